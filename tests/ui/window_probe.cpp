// Opens the real main window for the native window test: centred as the
// setup centres it (optionally scaled beyond the screen), its title-bar
// buttons switched, its position reported once the second placement pass
// has run. Ends when the script's done file appears, then checks that a
// post after the end is dropped with its payload.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/event_loop.hpp"
#include "ui/main_window.hpp"
#include "view/invoke.hpp"
#include "view/resources.hpp"
#include "view/window_placement.hpp"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: ui_window_probe TITLE DONE-FILE normal|large\n");
    return 2;
  }
  auto made = norvane::ui::new_main_window();
  if (!made) {
    std::fprintf(stderr, "new_main_window: %s\n", made.error().message.c_str());
    return 1;
  }
  std::shared_ptr<norvane::ui::MainWindow> main = *made;
  main->set_window_title(argv[1]);
  norvane::apply_resources(*main->shared_globals());
  tk::Window& window = main->window();
  const bool large = std::string(argv[3]) == "large";
  if (large) window.set_scale_factor(3.f);
  // A page with buttons for the real clicks: Install starts disabled; the
  // first Cancel enables it, the second hides the window.
  int install_clicks = 0, cancel_clicks = 0;
  norvane::ui::ComponentEntry row;
  row.extensions = tk::make_vector_model<norvane::ui::ExtensionEntry>();
  row.id = "backup";
  row.title = "Backup";
  main->set_component_rows(tk::make_vector_model(std::vector<norvane::ui::ComponentEntry>{row}));
  main->set_install_allowed(false);
  // Each click as a line, which the script waits for before the next one.
  auto report_clicks = [&] {
    std::printf("clicks install=%d cancel=%d\n", install_clicks, cancel_clicks);
    std::fflush(stdout);
  };
  main->on_install_clicked([&] {
    ++install_clicks;
    report_clicks();
  });
  main->on_cancel_clicked([&] {
    if (++cancel_clicks == 1) main->set_install_allowed(true);
    else main->hide();
    report_clicks();
  });
  if (auto centred = norvane::center_window(*main); !centred) return 1;
  norvane::disable_maximize(window);

  // Close off and on again keeps minimize as it was.
  const unsigned start = window.enabled_buttons();
  norvane::set_close_button(window, false);
  const unsigned without_close = window.enabled_buttons();
  norvane::set_close_button(window, true);
  const unsigned with_close = window.enabled_buttons();
  const bool buttons_ok = start == (tk::button_close | tk::button_minimize) && without_close == tk::button_minimize &&
                          with_close == start;
  std::printf("buttons start=%u without_close=%u with_close=%u\n", start, without_close, with_close);

  // Runs after the second placement pass, which was posted first.
  norvane::post_to_window(main->as_weak(), [](norvane::ui::MainWindow& w) {
    HWND hwnd = static_cast<HWND>(w.window().native_handle());
    RECT r{};
    GetWindowRect(hwnd, &r);
    POINT client{0, 0};
    ClientToScreen(hwnd, &client);
    auto centre = [&](const char* name) {
      tk::Rect b = w.window().find(name)->window_geometry();
      const float s = w.window().scale_factor();
      return POINT{static_cast<LONG>((b.x + b.width / 2) * s), static_cast<LONG>((b.y + b.height / 2) * s)};
    };
    POINT install = centre("install"), cancel = centre("cancel");
    std::printf("outer=%ld,%ld,%ld,%ld client=%ld,%ld install=%ld,%ld cancel=%ld,%ld\n", r.left, r.top,
                r.right - r.left, r.bottom - r.top, client.x, client.y, install.x, install.y, cancel.x, cancel.y);
    std::fflush(stdout);
  });

  const std::string done = argv[2];
  tk::Timer poll = tk::EventLoop::instance().start_timer(std::chrono::milliseconds(50), [&] {
    if (std::filesystem::exists(done)) main->hide();
  });
  if (auto ran = tk::EventLoop::instance().run(); !ran) return 1;

  auto payload = std::make_shared<int>(1);
  std::weak_ptr<int> watch = payload;
  bool accepted = true;
  std::thread([&, p = std::move(payload)]() mutable {
    accepted = norvane::post_to_window(main->as_weak(), [p = std::move(p)](norvane::ui::MainWindow&) {
      std::printf("late closure ran\n");
    });
  }).join();
  std::printf("late_post_dropped=%d payload_freed=%d buttons_ok=%d install_clicks=%d cancel_clicks=%d\n",
              accepted ? 0 : 1, watch.expired() ? 1 : 0, buttons_ok ? 1 : 0, install_clicks, cancel_clicks);
  const bool clicks_ok = large || (install_clicks == 1 && cancel_clicks == 2);
  return !accepted && watch.expired() && buttons_ok && clicks_ok ? 0 : 1;
}
