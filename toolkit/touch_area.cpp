/*
 * Turns a left-button press then release, or Enter or Space, into the `clicked` callback, and
 * keeps `pressed` and `has_hover` for bindings to read. While disabled it ignores the pointer and
 * shows the default cursor. It paints nothing but its focus frame.
 */
#include "toolkit/touch_area.hpp"

#include "toolkit/canvas.hpp"
#include "toolkit/window.hpp"

namespace tk {

bool TouchArea::pointer_event(const PointerEvent& e) {
  if (!enabled.get()) return false;
  const bool inside = Rect{0, 0, size().width, size().height}.contains(e.position);
  switch (e.kind) {
    case PointerEvent::Kind::Press:
      if (e.button != PointerButton::Left) return false;
      pressed = true;
      return true;
    case PointerEvent::Kind::Release:
      if (e.button != PointerButton::Left) return false;
      // A release outside after a press inside only clears `pressed`. The release is still
      // consumed, so nothing below acts on it.
      if (pressed.get()) {
        pressed = false;
        if (inside) clicked();
      }
      return true;
    case PointerEvent::Kind::Move:
      has_hover = inside;
      return true;
    case PointerEvent::Kind::Exit:
      has_hover = false;
      return true;
    // Not consumed, so wheel events reach whatever handles scrolling.
    case PointerEvent::Kind::Wheel: return false;
  }
  return false;
}

bool TouchArea::key_event(const KeyEvent& e) {
  if (!focusable() || e.kind != KeyEvent::Kind::Press || (e.key != Key::Enter && e.key != Key::Space)) return false;
  // Held keys are consumed without firing again.
  if (!e.repeat) clicked();
  return true;
}

void TouchArea::paint(Canvas& canvas) {
  if (!has_focus()) return;
  // Just outside the box: the text it covers stays clear of the frame.
  canvas.stroke_rounded_rect({-2, -1, size().width + 4, size().height + 2}, 2, 1, window()->palette().foreground);
}

Cursor TouchArea::cursor() const { return enabled.get() ? mouse_cursor.get() : Cursor::Default; }

}  // namespace tk
