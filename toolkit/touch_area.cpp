#include "toolkit/touch_area.hpp"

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
    case PointerEvent::Kind::Wheel: return false;
  }
  return false;
}

Cursor TouchArea::cursor() const { return enabled.get() ? mouse_cursor.get() : Cursor::Default; }

}  // namespace tk
