// The status icons: one picture per check outcome, none for 0 and 1, and a
// cross-fade of 100 ms from the old picture to the new one.

#include "ui/status_icons.hpp"

#include <chrono>
#include <map>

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

  status = CredentialsStatus::Refused;
  std::optional<tk::Image> midway;
  float ok_midway = 0, ko_midway = 0;
  tk::Timer sampler = loop.start_timer(4ms, [&] {
    const float a = ok.opacity.get(), b = ko.opacity.get();
    if (!midway && a > 0.25f && a < 0.75f) {
      ok_midway = a;
      ko_midway = b;
      window.update();
      midway = window.render();
    }
  });
  tk::Timer end = loop.start_timer(300ms, [&] { loop.quit(); }, false);
  ASSERT_TRUE(loop.run().has_value());
  EXPECT_EQ(ok.opacity.get(), 0.f);
  EXPECT_EQ(ko.opacity.get(), 1.f);
  ASSERT_TRUE(midway) << "no frame between the two pictures";
  // Together: the two add up to one, within the frame (16 ms) that may lie
  // between the two pictures' updates.
  EXPECT_NEAR(ok_midway + ko_midway, 1.f, 0.2f);
  const auto [green, red] = green_and_red(*midway, area);
  EXPECT_GT(green, 10);
  EXPECT_LT(green, full_green - 10);
  EXPECT_GT(red, 10);
  const auto [no_green, full_red] = green_and_red(window.render(), area);
  EXPECT_EQ(no_green, 0);
  EXPECT_GT(full_red, red + 10);
}

}  // namespace
}  // namespace norvane::ui::testing
