// The status icons: one picture per check outcome, none for 0 and 1, and a
// cross-fade of 100 ms from the old picture to the new one.

#include "ui/status_icons.hpp"

#include <chrono>
#include <cmath>
#include <map>
#include <optional>

#include "card_fixture.hpp"
#include "toolkit/event_loop.hpp"

namespace norvane::ui::testing {
namespace {

using namespace std::chrono_literals;
using StatusIcons = CardTest;

const char* const pictures[] = {"status_ok", "status_ko", "status_alert", "status_lock_off", "status_lan_disconnect"};

TEST_F(StatusIcons, EachOutcomeShowsItsOwnPicture) {
  const std::map<int, const char*> shown{
      {0, nullptr}, {1, nullptr}, {2, "status_ok"}, {3, "status_ko"},
      {4, "status_lock_off"}, {5, "status_lan_disconnect"}, {6, "status_alert"},
  };
  for (const auto& [value, picture] : shown) {
    SCOPED_TRACE(value);
    const auto status = static_cast<CredentialsStatus>(value);
    host(make_status_icons([status] { return status; }));
    const tk::Image image = window.render();
    const tk::Rect area = element("status_icons").window_geometry();
    for (const char* name : pictures)
      EXPECT_EQ(element(name).opacity.get(), picture && std::string(name) == picture ? 1.f : 0.f) << name;
    // Something is drawn exactly when a picture shows.
    EXPECT_EQ(darkest(image, area) < 200, picture != nullptr);
  }
}

// How green (positive) or red (negative) the most coloured pixel of a
// rectangle is.
std::pair<int, int> green_and_red(const tk::Image& image, const tk::Rect& r) {
  int green = 0, red = 0;
  for (int y = int(r.y); y < int(r.bottom()); ++y)
    for (int x = int(r.x); x < int(r.right()); ++x) {
      const tk::Color c = image.pixel(x, y);
      green = std::max(green, int(c.g) - int(c.r));
      red = std::max(red, int(c.r) - int(c.g));
    }
  return {green, red};
}

// Frames come whenever the machine lets them, so the checks hold for any
// delay: in every frame the two pictures add up to one, and the picture of a
// frame partway shows each colour as strongly as its opacity.
TEST_F(StatusIcons, ANewOutcomeCrossFadesInAHundredMilliseconds) {
  auto& loop = tk::EventLoop::instance();
  loop.set_quit_on_last_window_hidden(false);
  tk::Property<CredentialsStatus> status{CredentialsStatus::Accepted};
  host(make_status_icons([&] { return status.get(); }));
  auto& ok = element("status_ok");
  auto& ko = element("status_ko");
  const tk::Rect area = element("status_icons").window_geometry();
  const auto [full_green, no_red] = green_and_red(window.render(), area);
  EXPECT_GT(full_green, 100);
  EXPECT_EQ(no_red, 0);

  const auto changed = tk::EventLoop::now();
  status = CredentialsStatus::Refused;
  std::optional<tk::Image> partway;
  float ok_partway = 0, ko_partway = 0;
  int samples = 0;
  tk::Timer sampler = loop.start_timer(4ms, [&] {
    const float a = ok.opacity.get(), b = ko.opacity.get();
    ++samples;
    EXPECT_NEAR(a + b, 1.f, 1e-4f) << "sample " << samples;
    // The one nearest to halfway is kept.
    if (a > 0.f && a < 1.f && (!partway || std::abs(a - 0.5f) < std::abs(ok_partway - 0.5f))) {
      ok_partway = a;
      ko_partway = b;
      window.update();
      partway = window.render();
    }
    if (b == 1.f) loop.quit();
  });
  tk::Timer give_up = loop.start_timer(20s, [&] { loop.quit(); }, false);
  ASSERT_TRUE(loop.run().has_value());
  EXPECT_GE(tk::EventLoop::now() - changed, status_fade);
  EXPECT_EQ(ok.opacity.get(), 0.f);
  EXPECT_EQ(ko.opacity.get(), 1.f);
  ASSERT_TRUE(partway) << "no frame between the two pictures";
  const auto [no_green, full_red] = green_and_red(window.render(), area);
  EXPECT_EQ(no_green, 0);
  EXPECT_GT(full_red, 100);
  // Each picture drawn at its opacity over the background (within rounding).
  const auto [green, red] = green_and_red(*partway, area);
  EXPECT_NEAR(green, ok_partway * full_green, 3) << "ok at " << ok_partway;
  EXPECT_NEAR(red, ko_partway * full_red, 3) << "ko at " << ko_partway;
}

}  // namespace
}  // namespace norvane::ui::testing
