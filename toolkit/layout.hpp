// Layouts: vertical, horizontal and grid. A layout distributes its length
// among its cells by their minimum, preferred and maximum sizes and stretch
// factors; padding is the room before the first and after the last cell,
// spacing the gap between cells.
//
// Along the layout's direction:
// - space below the preferred total shrinks cells from preferred toward
//   minimum, in proportion to (preferred - minimum);
// - space beyond it grows cells with a stretch factor > 0 in proportion to
//   it, up to their maximum; with alignment Stretch and no stretching cell,
//   every cell grows equally up to its maximum;
// - what is left is placed by the alignment (Start, End, Center; Stretch
//   leaves it at the end).
// Across it every cell takes the layout's inner width (clamped to the
// cell's maximum, then placed by cross_alignment).
#pragma once

#include <cstdint>
#include <unordered_map>

#include "toolkit/element.hpp"

namespace tk {

enum class Alignment : std::uint8_t { Stretch, Start, End, Center, SpaceBetween };

// Distributes `available` among cells; returns each cell's length.
std::vector<float> distribute(const std::vector<AxisHint>& cells, float available, Alignment alignment,
                              std::vector<float>* offsets, float spacing);

class BoxLayout : public Element {
 public:
  Property<Insets> padding{Insets{}};
  Property<float> spacing{0.f};
  Property<Alignment> alignment{Alignment::Stretch};
  // Placement across the layout's direction of a cell narrower than the layout.
  Property<Alignment> cross_alignment{Alignment::Stretch};

  AxisHint measure_horizontal() override;
  AxisHint measure_vertical(float width) override;
  void layout_children() override;
  std::string_view kind() const override { return vertical_ ? "VerticalLayout" : "HorizontalLayout"; }

 protected:
  explicit BoxLayout(bool vertical) : vertical_(vertical) {}

 private:
  std::vector<float> widths_for(const std::vector<Element*>& cells, float width);
  bool vertical_;
};

class VerticalLayout : public BoxLayout {
 public:
  VerticalLayout() : BoxLayout(true) {}
};

class HorizontalLayout : public BoxLayout {
 public:
  HorizontalLayout() : BoxLayout(false) {}
};

// A grid of cells; each child is placed with `place` (by default a child
// takes the next column of row 0).
class GridLayout : public Element {
 public:
  Property<Insets> padding{Insets{}};
  Property<float> horizontal_spacing{0.f}, vertical_spacing{0.f};

  struct Cell {
    int row = 0, column = 0, row_span = 1, column_span = 1;
  };
  // Adds a child at a cell.
  template <class E>
  E& add_at(std::unique_ptr<E> child, int row, int column, int row_span = 1, int column_span = 1) {
    E& ref = add(std::move(child));
    cells_[&ref] = Cell{row, column, row_span, column_span};
    return ref;
  }

  AxisHint measure_horizontal() override;
  AxisHint measure_vertical(float width) override;
  void layout_children() override;
  std::string_view kind() const override { return "GridLayout"; }

 private:
  struct Placed {
    Element* element;
    Cell cell;
  };
  std::vector<Placed> placed() const;
  std::vector<AxisHint> column_hints(const std::vector<Placed>& items, int columns);
  std::vector<AxisHint> row_hints(const std::vector<Placed>& items, int rows, const std::vector<float>& col_widths,
                                  float hspacing);
  std::unordered_map<const Element*, Cell> cells_;
};

}  // namespace tk
