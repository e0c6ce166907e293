/*
 * Checks that an opacity bound through animated() starts at its target with no fade and then
 * climbs linearly from 0 to 1 over 100 ms once the bound status changes. A repeating 5 ms timer
 * samples the opacity against steady-clock time since the change, and a 250 ms timer quits the
 * loop.
 */
#include "toolkit/widgets/animation.hpp"

#include <algorithm>
#include <vector>

#include "toolkit/event_loop.hpp"
#include "toolkit/rectangle.hpp"
#include "widget_fixture.hpp"

namespace tk::testing {
namespace {

using namespace std::chrono_literals;
using Animations = WidgetTest;

TEST_F(Animations, AnOpacityMovesLinearlyToItsTargetIn100ms) {
  auto& loop = EventLoop::instance();
  // The loop must stop only through the quit timer, not by its window handling.
  loop.set_quit_on_last_window_hidden(false);
  Property<int> status{0};
  auto& picture = show(make<Rectangle>([&](Rectangle& r) {
    r.fill = Color::rgb(0x008000);
    r.opacity = animated([&] { return status.get() == 2 ? 1.f : 0.f; }, 100ms);
  }));
  // The first value is the target, without a fade.
  EXPECT_EQ(picture.opacity.get(), 0.f);

  struct Sample {
    std::chrono::steady_clock::duration at;
    float value;
  };
  std::vector<Sample> samples;
  const auto start = EventLoop::now();
  status = 2;
  Timer sampler = loop.start_timer(5ms, [&] { samples.push_back({EventLoop::now() - start, picture.opacity.get()}); });
  Timer end = loop.start_timer(250ms, [&] { loop.quit(); }, false);
  ASSERT_TRUE(loop.run().has_value());

  EXPECT_EQ(picture.opacity.get(), 1.f);
  ASSERT_FALSE(samples.empty());
  bool partly = false;
  for (const auto& s : samples) {
    const float elapsed = std::chrono::duration<float, std::milli>(s.at).count();
    // Never ahead of the clock; at most a frame or two behind it.
    EXPECT_LE(s.value, elapsed / 100.f + 0.02f) << elapsed;
    // Worked bounds: at 80 ms elapsed the value must lie between 0.3 and 0.82; from 150 ms on the
    // lower bound is clamped to 1.
    EXPECT_GE(s.value, std::min(1.f, (elapsed - 50.f) / 100.f)) << elapsed;
    partly = partly || (s.value > 0.f && s.value < 1.f);
  }
  EXPECT_TRUE(partly);
}

}  // namespace
}  // namespace tk::testing
