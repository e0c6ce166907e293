// Opens a real window for the window test script: shows a 777 x 480 content,
// posts a closure from another thread, and hides the window once the script
// has looked at it (the file named by the second argument appears). Then it
// checks that a post after the loop ended is refused and its payload freed.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "support.hpp"
#include "toolkit/event_loop.hpp"
#include "toolkit/monitor.hpp"
#include "toolkit/rectangle.hpp"
#include "toolkit/text.hpp"
#include "toolkit/window.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_probe TITLE DONE-FILE\n");
    return 2;
  }
  tk_test::register_fonts();
  tk::Window window;
  window.title = std::string(argv[1]);
  auto& root = window.set_content(tk::make<tk::Rectangle>([](tk::Rectangle& r) {
    r.width = 777.f;
    r.height = 480.f;
    r.fill = tk::Color::rgb(0x3060c0);
  }));
  root.add(tk::make<tk::Text>([](tk::Text& t) {
    t.text = std::string("Probe");
    t.x = 20.f;
    t.y = 20.f;
  }));
  window.set_position(480, 500);  // away from the top left, where other tests put theirs
  if (auto r = window.show(); !r) {
    std::fprintf(stderr, "show failed: %s\n", r.error().message.c_str());
    return 1;
  }
  // Title-bar buttons: turning close off and on keeps minimize as it was.
  window.set_enabled_buttons(tk::button_close | tk::button_minimize);
  window.set_enabled_buttons(window.enabled_buttons() & ~tk::button_close);
  const unsigned without_close = window.enabled_buttons();
  window.set_enabled_buttons(window.enabled_buttons() | tk::button_close);
  const unsigned with_close = window.enabled_buttons();
  std::printf("buttons_without_close=%u buttons_with_close=%u\n", without_close, with_close);
  const bool buttons_ok = without_close == tk::button_minimize && with_close == (tk::button_close | tk::button_minimize);
  // The monitor of the window is the 1280 x 1024 test screen.
  auto area = tk::monitor_area(tk::monitor_of(window));
  auto primary = tk::monitor_area(tk::monitor_at(0, 0));
  const bool monitor_ok = area && primary && area->width == 1280 && area->height == 1024 && *area == *primary;
  std::printf("monitor=%dx%d\n", area ? static_cast<int>(area->width) : 0, area ? static_cast<int>(area->height) : 0);
  const DWORD ui_thread = GetCurrentThreadId();
  std::atomic<int> ran_on_ui{-1};
  std::thread([&] {
    bool accepted = tk::post_to_ui([&] { ran_on_ui = GetCurrentThreadId() == ui_thread ? 1 : 0; });
    if (!accepted) ran_on_ui = 2;
  }).join();

  const std::string done = argv[2];
  tk::Timer poll = tk::EventLoop::instance().start_timer(std::chrono::milliseconds(50), [&] {
    if (std::filesystem::exists(done)) window.hide();  // the last visible window: the loop ends
  });
  const tk::Size outer = window.outer_size();
  std::printf("outer=%dx%d\n", static_cast<int>(outer.width), static_cast<int>(outer.height));
  std::fflush(stdout);
  if (auto r = tk::EventLoop::instance().run(); !r) return 1;

  // After the end: refused, and the payload goes at once.
  auto payload = std::make_shared<int>(7);
  std::weak_ptr<int> watch = payload;
  bool accepted = true;
  std::thread([&, p = std::move(payload)]() mutable {
    accepted = tk::post_to_ui([p = std::move(p)] { std::printf("late closure ran\n"); });
  }).join();
  std::printf("ran_on_ui=%d refused_after_end=%d payload_dropped=%d\n", ran_on_ui.load(), accepted ? 0 : 1,
              watch.expired() ? 1 : 0);
  return ran_on_ui == 1 && !accepted && watch.expired() && buttons_ok && monitor_ok ? 0 : 1;
}
