#include "toolkit/widgets/animation.hpp"

namespace tk {

Animation::Animation(std::function<float()> target, std::chrono::milliseconds duration)
    : target_(std::move(target)), duration_(duration), tracker_([this] { target_changed(); }) {}

float Animation::value() {
  if (!started_) {
    started_ = true;
    const float initial = untracked([&] { return tracker_.track(target_); });
    timing_.set(initial);
    untracked([&] { current_ = initial; });
  }
  return current_.get();
}

bool Animation::running() const { return timing_.running_at(EventLoop::now()); }

void Animation::target_changed() {
  // Told at once, inside the change of a property the target reads.
  const float next = untracked([&] { return tracker_.track(target_); });
  if (next == timing_.target()) return;
  timing_.retarget(next, duration_, EventLoop::now());
  if (!EventLoop::exists() || duration_.count() <= 0) {
    timing_.set(next);
    current_ = next;
    return;
  }
  schedule_frame();
}

void Animation::schedule_frame() {
  if (frame_pending_) return;  // the running chain of frames picks the new target up
  frame_pending_ = true;
  Timer& slot = timers_[next_slot_];
  next_slot_ = 1 - next_slot_;
  slot = EventLoop::instance().start_timer(frame_interval, [this] { frame(); }, false);
}

void Animation::frame() {
  frame_pending_ = false;
  const auto now = EventLoop::now();
  current_ = timing_.value_at(now);
  if (timing_.running_at(now)) schedule_frame();
}

AnimatedBinding animated(std::function<float()> target, std::chrono::milliseconds duration) {
  return {std::make_shared<Animation>(std::move(target), duration)};
}

}  // namespace tk
