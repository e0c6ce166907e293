/*
 * Resolves a Text element's style and colour from its own properties, its window and the palette,
 * then lays the text out and caches the result. It answers the layout's size queries and paints
 * each line with its alignment. layout_for serves both measuring and painting, so painting at the
 * measured width with unchanged text and style reuses the cached layout.
 */
#include "toolkit/text.hpp"

#include "toolkit/canvas.hpp"
#include "toolkit/window.hpp"

namespace tk {

TextStyle Text::style() const {
  TextStyle s;
  const Window* w = window();
  // Without a window, the family falls back to Inter, the weight to 400 and the colour to the
  // light palette.
  s.family = font_family.get() ? *font_family.get() : (w ? w->default_font_family.get() : std::string("Inter"));
  s.size = font_size.get() ? *font_size.get() : rem();
  s.weight = font_weight.get() ? *font_weight.get() : (w ? w->default_font_weight.get() : 400);
  s.letter_spacing = letter_spacing.get();
  return s;
}

Color Text::effective_color() const {
  if (auto c = color.get()) return *c;
  return window() ? window()->palette().foreground : palette_for(ColorScheme::Light).foreground;
}

Text::Fit Text::fit() const {
  if (wrap.get() == TextWrap::WordWrap) return Fit::Wrap;
  return elide.get() ? Fit::Elide : Fit::None;
}

const TextLayout& Text::layout_for(float w) {
  const Fit f = fit();
  // Text with no fit ignores width, so its cache key is -1 and resizing never lays it out again. A
  // layout with no face also forces a new layout.
  const float key_width = f == Fit::None ? -1.f : w;
  TextStyle s = style();
  const std::string& t = text.get();
  if (cache_.width != key_width || cache_.fit != f || !(cache_.style == s) || cache_.text != t || !cache_.layout.face) {
    cache_.text = t;
    cache_.style = s;
    cache_.width = key_width;
    cache_.fit = f;
    switch (f) {
      case Fit::None: cache_.layout = layout_text(t, s); break;
      case Fit::Wrap: cache_.layout = layout_text(t, s, w, true); break;
      case Fit::Elide: cache_.layout = layout_text_elided(t, s, w); break;
    }
  }
  return cache_.layout;
}

AxisHint Text::measure_horizontal() {
  // The widest line without wrapping or cuts.
  const Fit f = fit();
  float w;
  if (f != Fit::None) {
    TextStyle s = style();
    const std::string& t = text.get();
    if (natural_.width < 0 || natural_.text != t || !(natural_.style == s)) {
      natural_.text = t;
      natural_.style = s;
      natural_.width = layout_text(t, s).width;
    }
    w = natural_.width;
  } else {
    w = layout_for(unbounded).width;
  }
  // Text that wraps or elides can shrink to 0 and prefers its unwrapped width; plain text needs
  // that width.
  return {f == Fit::None ? w : 0.f, w, unbounded, 0};
}

AxisHint Text::measure_vertical(float w) {
  float h = layout_for(w).height;
  return {h, h, unbounded, 0};
}

void Text::paint(Canvas& canvas) {
  const Size box = size();
  const TextLayout& l = layout_for(box.width);
  const Color c = effective_color();
  float y = 0;
  switch (vertical_alignment.get()) {
    case VerticalAlignment::Top: break;
    // For example, a 40-high layout centred in a 100-high box starts at y = 30. Text taller than
    // its box gets a negative offset.
    case VerticalAlignment::Center: y = (box.height - l.height) / 2; break;
    case VerticalAlignment::Bottom: y = box.height - l.height; break;
  }
  const HorizontalAlignment ha = horizontal_alignment.get();
  for (std::size_t i = 0; i < l.lines.size(); ++i) {
    float x = 0;
    // Each line is aligned by its own width.
    if (ha == HorizontalAlignment::Center) x = (box.width - l.lines[i].width) / 2;
    else if (ha == HorizontalAlignment::Right) x = box.width - l.lines[i].width;
    draw_text_line(canvas, l, i, {x, y + l.line_height * static_cast<float>(i)}, c);
  }
}

}  // namespace tk
