// Internal to the window: the observer of one frame. Everything read while a
// frame is laid out and painted is recorded; a change of any of it makes the
// window dirty.
#pragma once

#include "toolkit/window.hpp"

namespace tk {

class Window::FrameObserver final : public detail::Observer {
 public:
  explicit FrameObserver(Window& w) : window_(w) {}
  void invalidated() override { window_.request_redraw(); }

 private:
  Window& window_;
};

}  // namespace tk
