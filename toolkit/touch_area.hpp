// A click area: fires `clicked` on a press and release of the left button
// inside it; shows its cursor while the pointer is over it.
#pragma once

#include "toolkit/element.hpp"

namespace tk {

class TouchArea : public Element {
 public:
  Callback<void()> clicked;
  Property<bool> enabled{true};
  Property<Cursor> mouse_cursor{Cursor::Default};
  // Read-only state kept by the element.
  Property<bool> pressed{false};
  Property<bool> has_hover{false};

  bool pointer_event(const PointerEvent& e) override;
  Cursor cursor() const override;
  std::string_view kind() const override { return "TouchArea"; }
};

}  // namespace tk
