// Placement and title-bar buttons of the setup's windows. Positions and sizes
// are physical pixels; sizes are outer sizes (frame included).
#pragma once

#include "error.hpp"
#include "toolkit/monitor.hpp"
#include "toolkit/window.hpp"
#include "ui/main_window.hpp"

namespace norvane {

// Off screen, shown, centred on the primary monitor, and centred again on the
// nearest monitor once the loop has laid the window out. A toolkit error is
// returned as UiPlatform; a refused post of the second pass is fatal.
VoidResult center_window(ui::MainWindow& window);
// The second pass (what center_window posts).
void place_window_on_monitor(ui::MainWindow& window);
// Moves the window so that a window of that size is centred on the monitor;
// an axis where it does not fit starts at the monitor's edge.
void center_on_monitor(tk::Window& window, int width, int height, tk::MonitorHandle monitor);

// Adds (enable) or removes the title-bar button bits (tk::TitleBarButtons).
// Nothing happens to a window without a native window.
void set_window_buttons(tk::Window& window, bool enable, unsigned bits);
void set_close_button(tk::Window& window, bool on);
void disable_maximize(tk::Window& window);

}  // namespace norvane
