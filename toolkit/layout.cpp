/*
 * Lays out box and grid containers from AxisHints {min, preferred, max, stretch}. Each child is
 * measured horizontally first, then vertically for the width it will get. distribute splits a
 * length along one axis: it shrinks toward the minima, or grows from the preferred sizes by
 * stretch, and it yields offsets for the alignment. BoxLayout uses it along its main axis and fits
 * each child to the cross axis. GridLayout builds column and row tracks from its children's hints,
 * distributes them with Stretch, and gives each child the box of the tracks it spans.
 */
#include "toolkit/layout.hpp"

#include <algorithm>
#include <cmath>

namespace tk {

namespace {
constexpr float epsilon = 1e-4f;

std::vector<Element*> cells_of(const Element& e) {
  std::vector<Element*> cells;
  // Only children whose takes_room() is true are measured and placed; the others are left out of
  // all sums and gaps.
  for (Element* c : e.layout_children_list())
    if (c->takes_room()) cells.push_back(c);
  return cells;
}

// Grows sizes toward their maxima by weights; returns what is left.
float grow(std::vector<float>& sizes, const std::vector<AxisHint>& cells, float extra, bool by_stretch) {
  // Each round gives every cell still below its max a share of `extra` by weight, capped at that
  // max; what capped cells could not take is handed out again next round. Extra 30 over two
  // weight-1 cells, A with 5 of room and B unbounded: round 1 gives A 5 and B 15, round 2 gives B
  // the last 10. The loop stops at 64 rounds, once nothing is left, or once no cell can grow.
  for (int round = 0; round < 64 && extra > epsilon; ++round) {
    float total = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      float w = by_stretch ? cells[i].stretch : 1.f;
      if (w > 0 && sizes[i] < cells[i].max - epsilon) total += w;
    }
    if (total <= 0) break;
    float given = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      float w = by_stretch ? cells[i].stretch : 1.f;
      if (w <= 0 || sizes[i] >= cells[i].max - epsilon) continue;
      float add = std::min(extra * w / total, cells[i].max - sizes[i]);
      sizes[i] += add;
      given += add;
    }
    extra -= given;
    if (given <= epsilon) break;
  }
  return std::max(0.f, extra);
}

AxisHint sum_hints(const std::vector<AxisHint>& cells, float spacing, float padding) {
  AxisHint r{0, 0, 0, 0};
  for (const auto& c : cells) {
    r.min += c.min;
    r.preferred += c.preferred;
    r.max += c.max;
  }
  // n cells have n - 1 gaps: three cells at spacing 4 add 8.
  float gaps = cells.empty() ? 0 : spacing * static_cast<float>(cells.size() - 1);
  // The sums are then forced into order 0 <= min <= preferred <= max.
  r.min = std::max(0.f, r.min + gaps + padding);
  r.preferred = std::max(r.min, r.preferred + gaps + padding);
  r.max = std::max(r.preferred, r.max + gaps + padding);
  return r;
}

AxisHint max_hints(const std::vector<AxisHint>& cells, float padding) {
  AxisHint r{0, 0, unbounded, 0};
  // With no cells, min and preferred are the padding alone, never below 0.
  if (cells.empty()) return {std::max(0.f, padding), std::max(0.f, padding), unbounded, 0};
  for (const auto& c : cells) {
    r.min = std::max(r.min, c.min);
    r.preferred = std::max(r.preferred, c.preferred);
    // Across the axis, every cell must fit: the largest min and preferred and the smallest max,
    // with max raised to at least min.
    r.max = std::min(r.max, c.max);
  }
  r.max = std::max(r.max, r.min);
  r.min = std::max(0.f, r.min + padding);
  r.preferred = std::max(r.min, r.preferred + padding);
  r.max = std::max(r.preferred, r.max + padding);
  return r;
}

// Offset of a cell of length `len` in `room` across the layout.
float cross_offset(Alignment a, float room, float len) {
  // Start, Stretch and any other alignment place the cell at 0.
  switch (a) {
    case Alignment::End: return room - len;
    case Alignment::Center: return (room - len) / 2;
    default: return 0;
  }
}
}  // namespace

std::vector<float> distribute(const std::vector<AxisHint>& cells, float available, Alignment alignment,
                              std::vector<float>* offsets, float spacing) {
  const std::size_t n = cells.size();
  std::vector<float> sizes(n);
  if (offsets) offsets->assign(n, 0);
  if (n == 0) return sizes;
  // `avail` is what is left for the cells once the n - 1 gaps are taken off.
  float avail = available - spacing * static_cast<float>(n - 1);
  float sum_min = 0, sum_pref = 0;
  for (const auto& c : cells) {
    sum_min += c.min;
    sum_pref += c.preferred;
  }
  float leftover = 0;
  // Below the sum of minima, cells keep their minima and together run past `available`.
  if (avail <= sum_min) {
    for (std::size_t i = 0; i < n; ++i) sizes[i] = cells[i].min;
  } else if (avail < sum_pref) {
    // Each cell gives up the deficit in proportion to its own shrink room (preferred - min). Cells
    // min 10 / pref 30 and min 20 / pref 30 with avail 50: deficit 10 and room 30 give 23.33 and
    // 26.67, which sum to 50.
    float deficit = sum_pref - avail, room = sum_pref - sum_min;
    for (std::size_t i = 0; i < n; ++i)
      sizes[i] = cells[i].preferred - deficit * (cells[i].preferred - cells[i].min) / room;
  } else {
    for (std::size_t i = 0; i < n; ++i) sizes[i] = cells[i].preferred;
    float extra = avail - sum_pref;
    // Growth goes by stretch when any cell has it. Otherwise growth is even, up to each max, but
    // only under Stretch alignment; every other case leaves the extra as leftover for the offsets.
    bool any_stretch = std::any_of(cells.begin(), cells.end(), [](const AxisHint& c) { return c.stretch > 0; });
    if (any_stretch) extra = grow(sizes, cells, extra, true);
    else if (alignment == Alignment::Stretch) extra = grow(sizes, cells, extra, false);
    leftover = extra;
  }
  if (offsets) {
    float pos = 0, gap = spacing;
    switch (alignment) {
      case Alignment::End: pos = leftover; break;
      case Alignment::Center: pos = leftover / 2; break;
      case Alignment::SpaceBetween:
        // SpaceBetween spreads the leftover over the gaps; a single cell stays at 0.
        if (n > 1) gap += leftover / static_cast<float>(n - 1);
        break;
      default: break;
    }
    for (std::size_t i = 0; i < n; ++i) {
      (*offsets)[i] = pos;
      pos += sizes[i] + gap;
    }
  }
  return sizes;
}

std::vector<float> BoxLayout::widths_for(const std::vector<Element*>& cells, float w) {
  Insets pad = padding.get();
  std::vector<AxisHint> hints;
  for (Element* c : cells) hints.push_back(c->horizontal_hint());
  // Same widths as layout_children gives a horizontal box, so measure_vertical asks each child's
  // height for its real width.
  return distribute(hints, w - pad.left - pad.right, alignment.get(), nullptr, spacing.get());
}

AxisHint BoxLayout::measure_horizontal() {
  Insets pad = padding.get();
  std::vector<AxisHint> hints;
  for (Element* c : cells_of(*this)) hints.push_back(c->horizontal_hint());
  // A vertical box lays children out across the horizontal axis (max_hints); a horizontal box lays
  // them out along it (sum_hints plus spacing).
  return vertical_ ? max_hints(hints, pad.left + pad.right) : sum_hints(hints, spacing.get(), pad.left + pad.right);
}

AxisHint BoxLayout::measure_vertical(float w) {
  Insets pad = padding.get();
  auto cells = cells_of(*this);
  std::vector<AxisHint> hints;
  if (vertical_) {
    float inner = w - pad.left - pad.right;
    for (Element* c : cells) {
      AxisHint hh = c->horizontal_hint();
      // Each child in a vertical box is measured at the inner width clamped to its own horizontal
      // range, as layout_children will size it.
      hints.push_back(c->vertical_hint(std::clamp(inner, hh.min, hh.max)));
    }
    return sum_hints(hints, spacing.get(), pad.top + pad.bottom);
  }
  auto widths = widths_for(cells, w);
  for (std::size_t i = 0; i < cells.size(); ++i) hints.push_back(cells[i]->vertical_hint(widths[i]));
  return max_hints(hints, pad.top + pad.bottom);
}

void BoxLayout::layout_children() {
  Insets pad = padding.get();
  auto cells = cells_of(*this);
  // Collapsed children take no room; give them an empty box.
  for (Element* c : layout_children_list())
    if (!c->takes_room()) c->set_geometry({pad.left, pad.top, 0, 0});
  const Size s = size();
  const float inner_w = s.width - pad.left - pad.right, inner_h = s.height - pad.top - pad.bottom;
  const Alignment cross = cross_alignment.get();
  std::vector<float> offsets;
  if (vertical_) {
    std::vector<AxisHint> hints;
    std::vector<float> widths;
    for (Element* c : cells) {
      AxisHint hh = c->horizontal_hint();
      widths.push_back(std::clamp(inner_w, hh.min, hh.max));
      hints.push_back(c->vertical_hint(widths.back()));
    }
    auto heights = distribute(hints, inner_h, alignment.get(), &offsets, spacing.get());
    for (std::size_t i = 0; i < cells.size(); ++i)
      cells[i]->set_geometry(
          {pad.left + cross_offset(cross, inner_w, widths[i]), pad.top + offsets[i], widths[i], heights[i]});
  } else {
    std::vector<AxisHint> hints;
    for (Element* c : cells) hints.push_back(c->horizontal_hint());
    auto widths = distribute(hints, inner_w, alignment.get(), &offsets, spacing.get());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      AxisHint vh = cells[i]->vertical_hint(widths[i]);
      // The height is clamped to the child's own range, so it can exceed inner_h when the child's
      // minimum is larger.
      float h = std::clamp(inner_h, vh.min, vh.max);
      cells[i]->set_geometry({pad.left + offsets[i], pad.top + cross_offset(cross, inner_h, h), widths[i], h});
    }
  }
}

// --- Grid ------------------------------------------------------------------

std::vector<GridLayout::Placed> GridLayout::placed() const {
  std::vector<Placed> out;
  int next_column = 0;
  // A child without an entry in cells_ goes to row 0, in the column after the furthest column used
  // so far. After an explicit cell at column 2, the next unplaced child lands in column 3.
  for (Element* c : layout_children_list()) {
    if (!c->takes_room()) continue;
    auto it = cells_.find(c);
    Cell cell = it != cells_.end() ? it->second : Cell{0, next_column, 1, 1};
    next_column = std::max(next_column, cell.column + cell.column_span);
    out.push_back({c, cell});
  }
  return out;
}

namespace {
// Spreads a spanning cell's need over the tracks it covers.
void spread(std::vector<AxisHint>& tracks, int first, int span, const AxisHint& need, float spacing) {
  // A single-span cell raises its track's min, preferred and stretch to its own.
  if (span == 1) {
    auto& t = tracks[first];
    t.min = std::max(t.min, need.min);
    t.preferred = std::max(t.preferred, need.preferred);
    t.max = std::max(t.max == unbounded ? 0.f : t.max, need.max);
    t.stretch = std::max(t.stretch, need.stretch);
    return;
  }
  float have_min = 0, have_pref = 0;
  for (int i = first; i < first + span; ++i) {
    have_min += tracks[i].min;
    have_pref += tracks[i].preferred;
  }
  float gaps = spacing * static_cast<float>(span - 1);
  // A spanning cell adds only what its tracks and the gaps between them lack, split evenly. Tracks
  // preferring 30 and 40 with spacing 10 and a need of 100 get 10 more each. Max and stretch are
  // not changed.
  float add_min = std::max(0.f, need.min - gaps - have_min) / static_cast<float>(span);
  float add_pref = std::max(0.f, need.preferred - gaps - have_pref) / static_cast<float>(span);
  for (int i = first; i < first + span; ++i) {
    tracks[i].min += add_min;
    tracks[i].preferred += add_pref;
  }
}

void finish_tracks(std::vector<AxisHint>& tracks) {
  for (auto& t : tracks) {
    // A max of 0 counts as unset and becomes unbounded; preferred is then clamped into [min, max].
    if (t.max == 0 || t.max == unbounded) t.max = unbounded;
    t.max = std::max(t.max, t.min);
    t.preferred = std::clamp(t.preferred, t.min, t.max);
  }
}

float span_length(const std::vector<float>& sizes, int first, int span, float spacing) {
  float s = spacing * static_cast<float>(span - 1);
  // Sizes 50 and 60 spanned at spacing 8 give 118. Tracks past the end of `sizes` add nothing.
  for (int i = first; i < first + span && i < static_cast<int>(sizes.size()); ++i) s += sizes[i];
  return s;
}
}  // namespace

std::vector<AxisHint> GridLayout::column_hints(const std::vector<Placed>& items, int columns) {
  std::vector<AxisHint> tracks(columns, AxisHint{0, 0, 0, 0});
  for (const auto& p : items)
    if (p.cell.column_span == 1) spread(tracks, p.cell.column, 1, p.element->horizontal_hint(), 0);
  for (const auto& p : items)
    if (p.cell.column_span > 1)
      spread(tracks, p.cell.column, p.cell.column_span, p.element->horizontal_hint(), horizontal_spacing.get());
  finish_tracks(tracks);
  return tracks;
}

std::vector<AxisHint> GridLayout::row_hints(const std::vector<Placed>& items, int rows,
                                            const std::vector<float>& col_widths, float hspacing) {
  std::vector<AxisHint> tracks(rows, AxisHint{0, 0, 0, 0});
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& p : items) {
      // Pass 0 takes single-span rows, pass 1 spanning rows, for the same reason as in
      // column_hints.
      if ((p.cell.row_span == 1) != (pass == 0)) continue;
      // Each child's height is asked for the full width of the columns it spans, gaps included.
      float w = span_length(col_widths, p.cell.column, p.cell.column_span, hspacing);
      spread(tracks, p.cell.row, p.cell.row_span, p.element->vertical_hint(w), vertical_spacing.get());
    }
  finish_tracks(tracks);
  return tracks;
}

namespace {
int extent(const std::vector<GridLayout::Cell>& cells, bool rows) {
  int n = 0;
  // The track count is the furthest end of any cell, so empty tracks in between still count, as
  // zero-sized tracks.
  for (const auto& c : cells) n = std::max(n, rows ? c.row + c.row_span : c.column + c.column_span);
  return n;
}
}  // namespace

AxisHint GridLayout::measure_horizontal() {
  auto items = placed();
  std::vector<Cell> cells;
  for (auto& p : items) cells.push_back(p.cell);
  auto cols = column_hints(items, extent(cells, false));
  Insets pad = padding.get();
  return sum_hints(cols, horizontal_spacing.get(), pad.left + pad.right);
}

AxisHint GridLayout::measure_vertical(float w) {
  auto items = placed();
  std::vector<Cell> cells;
  for (auto& p : items) cells.push_back(p.cell);
  Insets pad = padding.get();
  auto cols = column_hints(items, extent(cells, false));
  // Stretch makes columns grow evenly when none has stretch, matching layout_children, so rows are
  // measured at the widths they will get.
  auto widths = distribute(cols, w - pad.left - pad.right, Alignment::Stretch, nullptr, horizontal_spacing.get());
  auto rows = row_hints(items, extent(cells, true), widths, horizontal_spacing.get());
  return sum_hints(rows, vertical_spacing.get(), pad.top + pad.bottom);
}

void GridLayout::layout_children() {
  auto items = placed();
  std::vector<Cell> cells;
  for (auto& p : items) cells.push_back(p.cell);
  Insets pad = padding.get();
  const Size s = size();
  std::vector<float> xs, ys;
  auto cols = column_hints(items, extent(cells, false));
  auto widths = distribute(cols, s.width - pad.left - pad.right, Alignment::Stretch, &xs, horizontal_spacing.get());
  auto rows = row_hints(items, extent(cells, true), widths, horizontal_spacing.get());
  auto heights = distribute(rows, s.height - pad.top - pad.bottom, Alignment::Stretch, &ys, vertical_spacing.get());
  for (const auto& p : items) {
    float w = span_length(widths, p.cell.column, p.cell.column_span, horizontal_spacing.get());
    float h = span_length(heights, p.cell.row, p.cell.row_span, vertical_spacing.get());
    AxisHint hh = p.element->horizontal_hint();
    // The spanned box is clamped to the child's own hint range. The child sits at the start of its
    // first track, so a smaller clamped size leaves room after it.
    w = std::clamp(w, hh.min, hh.max);
    AxisHint vh = p.element->vertical_hint(w);
    h = std::clamp(h, vh.min, vh.max);
    p.element->set_geometry({pad.left + xs[p.cell.column], pad.top + ys[p.cell.row], w, h});
  }
}

}  // namespace tk
