// A click area: fires `clicked` on a press and release of the left button
// inside it; shows its cursor while the pointer is over it. With
// `accepts_focus` it is also a Tab stop that fires on Enter or Space and
// draws a focus frame around its box while it has the focus.
#pragma once

#include "toolkit/element.hpp"

namespace tk {

class TouchArea : public Element {
 public:
  Callback<void()> clicked;
  Property<bool> enabled{true};
  Property<Cursor> mouse_cursor{Cursor::Default};
  Property<bool> accepts_focus{false};
  // Read-only state kept by the element.
  Property<bool> pressed{false};
  Property<bool> has_hover{false};

  bool pointer_event(const PointerEvent& e) override;
  bool key_event(const KeyEvent& e) override;
  bool focusable() const override { return accepts_focus.get() && enabled.get() && visible.get(); }
  void focus_changed(bool) override { request_redraw(); }
  void paint(Canvas& canvas) override;
  Cursor cursor() const override;
  std::string_view kind() const override { return "TouchArea"; }
};

}  // namespace tk
