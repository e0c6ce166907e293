// A text element. Unset font settings take the window's defaults and an unset
// colour the palette's foreground. Text that does not fit overflows its box
// (unless the element clips), or, with `elide`, ends with an ellipsis where
// it no longer fits.
#pragma once

#include <optional>
#include <string>

#include "toolkit/element.hpp"
#include "toolkit/font.hpp"

namespace tk {

enum class HorizontalAlignment : std::uint8_t { Left, Center, Right };
enum class VerticalAlignment : std::uint8_t { Top, Center, Bottom };
enum class TextWrap : std::uint8_t { NoWrap, WordWrap };

class Text : public Element {
 public:
  Property<std::string> text;
  Property<std::optional<std::string>> font_family;
  Property<std::optional<float>> font_size;
  Property<std::optional<int>> font_weight;
  Property<std::optional<Color>> color;
  Property<float> letter_spacing{0.f};
  Property<HorizontalAlignment> horizontal_alignment{HorizontalAlignment::Left};
  Property<VerticalAlignment> vertical_alignment{VerticalAlignment::Top};
  Property<TextWrap> wrap{TextWrap::NoWrap};
  // A one-line text wider than its box is cut with an ellipsis within it
  // (its minimum width is then 0). Ignored while wrapping.
  Property<bool> elide{false};

  // The effective style and colour (defaults resolved).
  TextStyle style() const;
  Color effective_color() const;
  // The layout for a width (cached).
  const TextLayout& layout_for(float width);

  AxisHint measure_horizontal() override;
  AxisHint measure_vertical(float width) override;
  void paint(Canvas& canvas) override;
  std::string_view kind() const override { return "Text"; }
  Role role() const override { return Role::Text; }
  std::string label() const override { return text.get(); }

 private:
  enum class Fit : std::uint8_t { None, Wrap, Elide };
  Fit fit() const;
  struct Cached {
    std::string text;
    TextStyle style;
    float width = -1;
    Fit fit = Fit::None;
    TextLayout layout;
  };
  Cached cache_;
  // The natural width of a text that wraps or elides.
  struct Natural {
    std::string text;
    TextStyle style;
    float width = -1;
  };
  Natural natural_;
};

}  // namespace tk
