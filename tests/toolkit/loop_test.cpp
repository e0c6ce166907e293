/*
 * Exercises the Windows event loop: posting work from another thread, one-shot and repeating
 * timers, the rule that ends run when the last visible window is hidden, close requests, and the
 * system colour scheme. All tests share the single EventLoop::instance, so its settings outlive
 * each test; the first test asserts that no loop exists and therefore has to run before any test
 * that calls instance.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "toolkit/event_loop.hpp"
#include "toolkit/rectangle.hpp"
#include "toolkit/window.hpp"

namespace {

using namespace std::chrono_literals;

// A 50 x 30 window placed at -2000, -2000, far to the upper left, so showing it normally puts
// nothing on the visible desktop.
std::unique_ptr<tk::Window> small_window() {
  auto w = std::make_unique<tk::Window>();
  w->set_content(tk::make<tk::Rectangle>([](tk::Rectangle& r) {
    r.width = 50.f;
    r.height = 30.f;
  }));
  w->set_position(-2000, -2000);
  return w;
}

TEST(EventLoop, PostWithoutAnEventLoopIsRefusedAndDropped) {
  ASSERT_FALSE(tk::EventLoop::exists());
  auto payload = std::make_shared<int>(1);
  std::weak_ptr<int> watch = payload;
  EXPECT_FALSE(tk::post_to_ui([p = std::move(payload)] {}));
  // The refused callable was destroyed together with its captured pointer, so the post keeps
  // nothing alive.
  EXPECT_TRUE(watch.expired());
}

TEST(EventLoop, EndsWhenTheLastVisibleWindowIsHidden) {
  auto w = small_window();
  ASSERT_TRUE(w->show());
  // Posted before the loop runs, from another thread: runs once it does.
  int ran = 0;
  std::thread([&] { EXPECT_TRUE(tk::post_to_ui([&] { ++ran; })); }).join();
  // Judging by the repeating timer below, where it is left out, the false argument makes this
  // timer fire once; hiding the only visible window then ends run.
  tk::Timer t = tk::EventLoop::instance().start_timer(20ms, [&] { w->hide(); }, false);
  ASSERT_TRUE(tk::EventLoop::instance().run());
  EXPECT_EQ(ran, 1);
  // Once run has returned, posting is refused again.
  EXPECT_FALSE(tk::post_to_ui([] {}));
}

TEST(EventLoop, WithTheRuleOffOnlyQuitEndsIt) {
  auto w = small_window();
  auto& loop = tk::EventLoop::instance();
  loop.set_quit_on_last_window_hidden(false);
  // The loop outlives the test: the tests after it expect the rule on.
  struct RuleBack {
    tk::EventLoop& loop;
    ~RuleBack() { loop.set_quit_on_last_window_hidden(true); }
  } rule_back{loop};
  ASSERT_TRUE(w->show());
  bool running_after_hide = false;
  tk::Timer hide = loop.start_timer(20ms, [&] { w->hide(); }, false);
  tk::Timer later = loop.start_timer(150ms, [&] {
    running_after_hide = loop.running() && !w->is_visible();
    loop.quit();
  }, false);
  ASSERT_TRUE(loop.run());
  EXPECT_TRUE(running_after_hide);
}

TEST(EventLoop, RepeatingTimerStopsWithItsHandle) {
  auto w = small_window();
  auto& loop = tk::EventLoop::instance();
  ASSERT_TRUE(w->show());
  int ticks = 0;
  tk::Timer repeating;
  repeating = loop.start_timer(10ms, [&] {
    // The timer stops itself from inside its own callback on the third tick; the 200 ms one-shot
    // later ends the loop, so ticks stays at 3.
    if (++ticks == 3) repeating.stop();
  });
  tk::Timer end = loop.start_timer(200ms, [&] { w->hide(); }, false);
  ASSERT_TRUE(loop.run());
  EXPECT_EQ(ticks, 3);
}

TEST(Window, CloseRequestHidesUnlessTheHandlerKeepsIt) {
  auto w = small_window();
  ASSERT_TRUE(w->show());
  auto hwnd = static_cast<HWND__*>(w->native_handle());
  ASSERT_NE(hwnd, nullptr);
  w->close_requested = [] { return tk::CloseResponse::KeepWindowShown; };
  // SendMessageW delivers WM_CLOSE synchronously, so visibility can be checked right after;
  // KeepWindowShown vetoes the hide.
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(w->is_visible());
  // With no handler the close request hides the window.
  w->close_requested = nullptr;
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(w->is_visible());
}

}  // namespace

namespace {

TEST(Palette, SchemeFollowsTheAppsTheme) {
  const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  auto set = [&](DWORD v) {
    // Writes the per-user AppsUseLightTheme value; 0 reads as the dark scheme and 1 as light.
    return RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &v, sizeof v) == ERROR_SUCCESS;
  };
  ASSERT_TRUE(set(0));
  EXPECT_EQ(tk::system_color_scheme(), tk::ColorScheme::Dark);
  tk::Window dark;
  EXPECT_EQ(dark.palette().background, tk::Color::rgb(0x1c1c1c));
  ASSERT_TRUE(set(1));
  EXPECT_EQ(tk::system_color_scheme(), tk::ColorScheme::Light);
  // Removing the value checks the fallback used when it is absent.
  RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme");
  EXPECT_EQ(tk::system_color_scheme(), tk::ColorScheme::Light);  // no value: light
}

}  // namespace
