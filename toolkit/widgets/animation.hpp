// Property animation: a value that follows a target binding, moving
// linearly from where it is to each new target over a fixed time. Frames come
// from a frame clock while it moves and stop when it rests.
//
//   picture.opacity = tk::animated([&] { return status.get() == 2 ? 1.f : 0.f; },
//                                  std::chrono::milliseconds(100));
//
// Animations that must move together (the two halves of a cross-fade) share
// one clock: pass the same FrameClock to each.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/event_loop.hpp"
#include "toolkit/property.hpp"
#include "toolkit/widgets/linear_animation.hpp"

namespace tk {

class Animation;

// Frames for the animations that use it: one timer, and one reading of the
// time for all of them per frame, so they always show the same moment however
// late a frame comes. Targets that change between two frames all start
// moving at the time of the first of those changes.
class FrameClock {
 public:
  FrameClock() = default;
  FrameClock(const FrameClock&) = delete;
  FrameClock& operator=(const FrameClock&) = delete;

  static constexpr std::chrono::milliseconds frame_interval{16};

 private:
  friend class Animation;
  LinearAnimation::Clock::time_point change_time();
  void add(Animation* animation);
  void remove(Animation* animation);
  void schedule_frame();
  void frame();

  std::vector<Animation*> moving_;
  std::optional<LinearAnimation::Clock::time_point> change_time_;
  // Frames are one-shot timers; each frame arms the next one in the other
  // slot, so no timer is stopped while its own tick runs.
  std::array<Timer, 2> timers_;
  std::size_t next_slot_ = 0;
  bool frame_pending_ = false;
};

class Animation {
 public:
  // Without a clock the animation has one of its own.
  Animation(std::function<float()> target, std::chrono::milliseconds duration,
            std::shared_ptr<FrameClock> clock = nullptr);
  ~Animation();
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  // The value now; inside a binding this records the dependency, so the
  // reader follows every frame. The first read takes the target at once.
  float value();
  bool running() const;
  float target() const { return timing_.target(); }

 private:
  friend class FrameClock;
  void target_changed();
  // The value at the frame's time; whether it still moves.
  bool move_to(LinearAnimation::Clock::time_point now);

  std::function<float()> target_;
  std::chrono::milliseconds duration_;
  std::shared_ptr<FrameClock> clock_;
  LinearAnimation timing_;
  Property<float> current_{0.f};
  ChangeTracker tracker_;
  bool started_ = false;
};

// A binding for a float property that animates towards `target`.
struct AnimatedBinding {
  std::shared_ptr<Animation> animation;
  float operator()() const { return animation->value(); }
};
AnimatedBinding animated(std::function<float()> target, std::chrono::milliseconds duration,
                         std::shared_ptr<FrameClock> clock = nullptr);

}  // namespace tk
