// How worker threads reach the window: one-shot closures posted to the UI
// thread, each owning a weak handle of the window and its payload.
#pragma once

#include <functional>

#include "ui/main_window.hpp"

namespace norvane {

using WindowClosure = std::move_only_function<void(ui::MainWindow&)>;

// From any thread. On the UI thread the closure first resolves the handle
// (a window that is gone is a fatal programming error: it lives as long as
// the loop) and then runs with it. When no event loop exists or it has
// ended, the closure and its payload are dropped at once and false is
// returned; callers other than centring ignore that.
bool post_to_window(ui::WeakMainWindow window, WindowClosure closure);

}  // namespace norvane
