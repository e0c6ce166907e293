/*
 * Draws and drives the switch. track() centres a fixed-size track, shrunk to fit a smaller box,
 * and paint draws it with a knob at its on or off end. Pointer clicks through click_pointer_event
 * and Space presses both end in toggle(), which reports the requested state through toggled and
 * sets checked first only when toggles_itself holds.
 */
#include "toolkit/widgets/toggle_switch.hpp"

#include <cmath>

namespace tk {

Rect ToggleSwitch::track() const {
  // A 50 x 30 box gives a 40 x 20 track at (5, 5); a 30-wide box gives a 30-wide track at x = 0.
  const float w = std::min(track_width, size().width), h = std::min(track_height, size().height);
  return {std::round((size().width - w) / 2), std::round((size().height - h) / 2), w, h};
}

void ToggleSwitch::paint(Canvas& canvas) {
  const WidgetColors c = colors();
  const Rect t = track();
  const bool on = checked.get();
  const float radius = t.height / 2;
  // The disabled look: the whole switch faded.
  const bool faded = !enabled.get();
  if (faded) canvas.begin_layer(0.4f);
  if (on) {
    canvas.fill_rounded_rect(t, radius, has_hover.get() ? c.accent_hover : c.accent);
  } else {
    canvas.fill_rounded_rect(t, radius, has_hover.get() ? c.highlight : transparent);
    canvas.stroke_rounded_rect(t, radius, 1, c.border_strong);
  }
  // The knob grows from 12 to 14 on hover and to 16 while pressed.
  const float knob = pressed.get() ? 16 : (has_hover.get() ? 14 : 12);
  // The knob's centre sits one radius in from the track's end, inside its rounded cap.
  const float cx = on ? t.right() - radius : t.x + radius;
  const float cy = t.y + radius;
  canvas.fill_rounded_rect({cx - knob / 2, cy - knob / 2, knob, knob}, knob / 2, on ? c.on_accent : c.border_strong);
  if (faded) canvas.restore();
  paint_focus_frame(canvas, {t.x - 3, t.y - 3, t.width + 6, t.height + 6}, radius + 3);
}

void ToggleSwitch::toggle() {
  const bool next = !checked.get();
  // checked changes before toggled fires, so a handler already reads the new state.
  if (toggles_itself.get()) checked = next;
  toggled(next);
}

bool ToggleSwitch::pointer_event(const PointerEvent& e) {
  return click_pointer_event(e, pressed, has_hover, [this] { toggle(); });
}

bool ToggleSwitch::key_event(const KeyEvent& e) {
  if (!usable() || e.kind != KeyEvent::Kind::Press || e.key != Key::Space) return false;
  // Repeats are taken but do nothing, so holding Space toggles only once.
  if (!e.repeat) toggle();
  return true;
}

}  // namespace tk
