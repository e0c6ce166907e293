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

// Timer ticks come late on a busy machine, so the checks hold for any
// delay: a value is never ahead of the clock, and a value that changed
// between two samples was computed between them.
TEST_F(Animations, AnOpacityMovesLinearlyToItsTarget) {
  constexpr auto duration = 400ms;
  auto& loop = EventLoop::instance();
  loop.set_quit_on_last_window_hidden(false);
  Property<int> status{0};
  const AnimatedBinding binding = animated([&] { return status.get() == 2 ? 1.f : 0.f; }, duration);
  auto& picture = show(make<Rectangle>([&](Rectangle& r) {
    r.fill = Color::rgb(0x008000);
    r.opacity = binding;
  }));
  // The first value is the target, without a fade.
  EXPECT_EQ(picture.opacity.get(), 0.f);

  struct Sample {
    std::chrono::steady_clock::time_point at;
    float value;
  };
  const auto before = EventLoop::now();
  status = 2;
  const auto after = EventLoop::now();
  std::vector<Sample> samples{{after, picture.opacity.get()}};
  Timer sampler = loop.start_timer(5ms, [&] {
    samples.push_back({EventLoop::now(), picture.opacity.get()});
    if (samples.back().value == 1.f) loop.quit();
  });
  Timer give_up = loop.start_timer(20s, [&] { loop.quit(); }, false);
  ASSERT_TRUE(loop.run().has_value());

  ASSERT_EQ(samples.back().value, 1.f);
  EXPECT_FALSE(binding.animation->running());
  const auto share = [&](std::chrono::steady_clock::duration d) {
    return std::clamp(std::chrono::duration<float>(d) / std::chrono::duration<float>(duration), 0.f, 1.f);
  };
  bool partly = false;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    const Sample& previous = samples[i - 1];
    EXPECT_LE(s.value, share(s.at - before) + 1e-4f) << i;
    EXPECT_GE(s.value, previous.value) << i;
    if (s.value != previous.value) {
      EXPECT_GE(s.value, share(previous.at - after) - 1e-4f) << i;
    }
    partly = partly || (s.value > 0.f && s.value < 1.f);
  }
  EXPECT_TRUE(partly);
}

}  // namespace
}  // namespace tk::testing
