/*
 * Posts window closures to the UI thread; the weak window handle is resolved only when the closure
 * runs there.
 */
#include "view/invoke.hpp"

#include "error.hpp"
#include "toolkit/event_loop.hpp"

namespace norvane {

bool post_to_window(ui::WeakMainWindow window, WindowClosure closure) {
  return tk::post_to_ui([window = std::move(window), closure = std::move(closure)]() mutable {
    std::shared_ptr<ui::MainWindow> target = window.upgrade();
    if (!target) fatal("The window is gone while its event loop runs");
    closure(*target);
  });
}

}  // namespace norvane
