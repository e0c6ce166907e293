// Property animation: a value that follows a target binding, moving
// linearly from where it is to each new target over a fixed time. Frames come
// from a timer while it moves and stop when it rests.
//
//   picture.opacity = tk::animated([&] { return status.get() == 2 ? 1.f : 0.f; },
//                                  std::chrono::milliseconds(100));
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>

#include "toolkit/event_loop.hpp"
#include "toolkit/property.hpp"
#include "toolkit/widgets/linear_animation.hpp"

namespace tk {

class Animation {
 public:
  Animation(std::function<float()> target, std::chrono::milliseconds duration);
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  // The value now; inside a binding this records the dependency, so the
  // reader follows every frame. The first read takes the target at once.
  float value();
  bool running() const;
  float target() const { return timing_.target(); }

  static constexpr std::chrono::milliseconds frame_interval{16};

 private:
  void target_changed();
  void schedule_frame();
  void frame();

  std::function<float()> target_;
  std::chrono::milliseconds duration_;
  LinearAnimation timing_;
  Property<float> current_{0.f};
  ChangeTracker tracker_;
  bool started_ = false;
  // Frames are one-shot timers; each frame arms the next one in the other
  // slot, so no timer is stopped while its own tick runs.
  std::array<Timer, 2> timers_;
  std::size_t next_slot_ = 0;
  bool frame_pending_ = false;
};

// A binding for a float property that animates towards `target`.
struct AnimatedBinding {
  std::shared_ptr<Animation> animation;
  float operator()() const { return animation->value(); }
};
AnimatedBinding animated(std::function<float()> target, std::chrono::milliseconds duration);

}  // namespace tk
