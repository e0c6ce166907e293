/*
 * Places the setup windows and edits their title-bar buttons. center_window moves the window off
 * the visible area, shows it, centres it on the monitor at (0,0) and posts
 * place_window_on_monitor, which later centres it again on the monitor that holds the window,
 * using the size the loop has laid out. Both passes go through center_on_monitor, which turns the
 * monitor's rectangle into a top-left point with each axis clamped to the monitor's start.
 */
#include "view/window_placement.hpp"

#include "toolkit/monitor.hpp"
#include "view/invoke.hpp"

namespace norvane {

namespace {
// Offset from the monitor's start: for a 1920-pixel-wide monitor and an 800-pixel window, (1920 -
// 800) / 2 = 560; a 2000-pixel window gives -40, clamped to 0.
int centred_offset(long start, long end, int length) {
  // Integer division truncating toward zero, as the placement rule says.
  int offset = static_cast<int>((end - start - length) / 2);
  return offset > 0 ? offset : 0;
}
}  // namespace

void center_on_monitor(tk::Window& window, int width, int height, tk::MonitorHandle monitor) {
  // A monitor whose area cannot be read ends the process.
  std::optional<tk::Rect> found = tk::monitor_area(monitor);
  if (!found) fatal("GetMonitorInfoW failed");
  // The monitor's rectangle is whole pixels.
  long left = static_cast<long>(found->x), top = static_cast<long>(found->y);
  // Right and bottom are computed as start plus extent in long, so the offset arithmetic stays in
  // long until the halved result is cast back to int.
  long right = left + static_cast<long>(found->width), bottom = top + static_cast<long>(found->height);
  window.set_position(left + centred_offset(left, right, width), top + centred_offset(top, bottom, height));
}

void place_window_on_monitor(ui::MainWindow& main) {
  tk::Window& window = main.window();
  // A window with no native window yet has no monitor or size to read, so it is left where it is.
  if (!window.native_handle()) return;
  tk::MonitorHandle monitor = tk::monitor_of(window);
  tk::Size size = window.outer_size();
  center_on_monitor(window, static_cast<int>(size.width), static_cast<int>(size.height), monitor);
}

VoidResult center_window(ui::MainWindow& main) {
  tk::Window& window = main.window();
  // The point (0,0) lies on the primary monitor, which is why the first pass centres on the
  // monitor found there.
  window.set_position(-1000, -1000);
  if (auto shown = main.show(); !shown) return fail(Error::ui_platform(shown.error().message));
  if (window.native_handle()) {
    tk::Size size = window.outer_size();
    center_on_monitor(window, static_cast<int>(size.width), static_cast<int>(size.height), tk::monitor_at(0, 0));
  }
  // The posted pass reads the window's monitor and outer size again once the loop has run, so it
  // can correct the first pass; a refused post is fatal, a failed show is returned.
  if (!post_to_window(main.as_weak(), [](ui::MainWindow& w) { place_window_on_monitor(w); }))
    fatal("The window placement could not be posted");
  return {};
}

void set_window_buttons(tk::Window& window, bool enable, unsigned bits) {
  if (!window.native_handle()) return;
  unsigned old = window.enabled_buttons();
  // With old = close | maximize, removing maximize leaves close only; adding bits already set
  // changes nothing.
  window.set_enabled_buttons(enable ? (old | bits) : (old & ~bits));
}

void set_close_button(tk::Window& window, bool on) { set_window_buttons(window, on, tk::button_close); }

void disable_maximize(tk::Window& window) { set_window_buttons(window, false, tk::button_maximize); }

}  // namespace norvane
