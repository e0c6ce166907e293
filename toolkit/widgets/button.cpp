/*
 * Draws and measures a push button and routes its input to `clicked`. `draw_picture` is shared for
 * SVG and raster pictures. Width comes from the text and icon, height is the fixed control height,
 * and painting centres icon and text as one group.
 */
#include "toolkit/widgets/button.hpp"

#include <cmath>

#include "toolkit/svg.hpp"

namespace tk {

void draw_picture(Canvas& canvas, const Picture& picture, const Rect& dest, float opacity) {
  if (const SvgDocument* svg = picture.svg()) {
    svg->draw(canvas, dest, opacity);
  } else if (const Image* image = picture.raster()) {
    // Fit "contain", centred, as the image element does.
    const float s = std::min(dest.width / static_cast<float>(image->width), dest.height / static_cast<float>(image->height));
    const float w = image->width * s, h = image->height * s;
    canvas.draw_image(*image, {dest.x + (dest.width - w) / 2, dest.y + (dest.height - h) / 2, w, h}, opacity);
  }
}

AxisHint Button::measure_horizontal() {
  float w = layout_text(text.get(), text_style()).width + 2 * padding;
  if (!icon.get().empty()) w += icon_size + icon_gap;
  // Rounded up and at least `min_width`. With 16 of padding on each side, a 40-wide text gives 72,
  // so the width becomes 80.
  w = std::max(min_width, std::ceil(w));
  return {w, w, w, 0};
}

AxisHint Button::measure_vertical(float) { return {control_height, control_height, control_height, 0}; }

void Button::paint(Canvas& canvas) {
  const WidgetColors c = colors();
  const bool on = enabled.get();
  const Rect box{0, 0, size().width, size().height};
  // Pressed shows only while the pointer is still over the button, where a release would fire.
  const Color fill = !on                               ? c.control_disabled
                     : pressed.get() && has_hover.get() ? c.control_pressed
                     : has_hover.get()                  ? c.control_hover
                                                        : c.control;
  canvas.fill_rounded_rect(box, control_radius, fill);
  canvas.stroke_rounded_rect(box, control_radius, 1, c.border);

  const TextLayout layout = layout_text(text.get(), text_style());
  const bool has_icon = !icon.get().empty();
  const float content = layout.width + (has_icon ? icon_size + icon_gap : 0);
  // Rounded to a whole pixel so the text is not drawn blurred between pixels.
  float x = std::round((box.width - content) / 2);
  if (has_icon) {
    // The icon is dimmed to 40% when the button is disabled.
    draw_picture(canvas, icon.get(), {x, (box.height - icon_size) / 2, icon_size, icon_size}, on ? 1.f : 0.4f);
    x += icon_size + icon_gap;
  }
  if (!layout.lines.empty()) {
    const float y = std::round((box.height - layout.height) / 2);
    draw_text_line(canvas, layout, 0, {x, y}, on ? c.text : c.text_disabled);
  }
  paint_focus_frame(canvas, box, control_radius + 1);
}

bool Button::pointer_event(const PointerEvent& e) {
  return click_pointer_event(e, pressed, has_hover, [this] { clicked(); });
}

bool Button::key_event(const KeyEvent& e) {
  if (!usable() || e.kind != KeyEvent::Kind::Press) return false;
  // Space or Enter with Ctrl or Alt is not consumed, leaving such chords to other handlers.
  if ((e.key == Key::Space || e.key == Key::Enter) && !e.modifiers.control && !e.modifiers.alt) {
    if (!e.repeat) clicked();
    return true;
  }
  return false;
}

}  // namespace tk
