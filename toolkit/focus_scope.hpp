// A focus scope: receives the key events that its focused descendants do not
// handle (and its own, when it takes focus itself).
#pragma once

#include "toolkit/element.hpp"

namespace tk {

class FocusScope : public Element {
 public:
  // Returns true when the key was handled.
  Callback<bool(const KeyEvent&)> key_pressed;
  Property<bool> accepts_focus{false};
  Property<bool> focused{false};  // kept by the element

  bool key_event(const KeyEvent& e) override { return key_pressed(e); }
  bool focusable() const override { return accepts_focus.get() && visible.get(); }
  void focus_changed(bool f) override { focused = f; }
  std::string_view kind() const override { return "FocusScope"; }
};

}  // namespace tk
