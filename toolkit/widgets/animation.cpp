/*
 * Drives animations from a shared frame clock. When an animation's tracker sees the target change,
 * it retargets the linear timing from the clock's change time and registers the animation with the
 * clock. Each frame then moves every registered animation to one reading of the time and drops
 * those that have arrived. Frames run only while some animation moves.
 */
#include "toolkit/widgets/animation.hpp"

#include <algorithm>

namespace tk {

LinearAnimation::Clock::time_point FrameClock::change_time() {
  // Cached until the next frame resets it, so all changes between two frames share one start time.
  if (!change_time_) change_time_ = EventLoop::now();
  return *change_time_;
}

void FrameClock::add(Animation* animation) {
  if (std::find(moving_.begin(), moving_.end(), animation) == moving_.end()) moving_.push_back(animation);
  schedule_frame();
}

void FrameClock::remove(Animation* animation) { std::erase(moving_, animation); }

void FrameClock::schedule_frame() {
  if (frame_pending_) return;  // the running chain of frames picks the new target up
  frame_pending_ = true;
  Timer& slot = timers_[next_slot_];
  next_slot_ = 1 - next_slot_;
  slot = EventLoop::instance().start_timer(frame_interval, [this] { frame(); }, false);
}

// Cleared first, so any `add` made while animations move arms a fresh frame.
void FrameClock::frame() {
  frame_pending_ = false;
  change_time_.reset();
  const auto now = EventLoop::now();
  // A moved value runs bindings, which may start or end animations of this
  // clock: go through a copy and skip those that left meanwhile.
  const std::vector<Animation*> moving = moving_;
  for (Animation* animation : moving) {
    if (std::find(moving_.begin(), moving_.end(), animation) == moving_.end()) continue;
    if (!animation->move_to(now)) remove(animation);
  }
  if (!moving_.empty()) schedule_frame();
}

Animation::Animation(std::function<float()> target, std::chrono::milliseconds duration,
                     std::shared_ptr<FrameClock> clock)
    : target_(std::move(target)),
      duration_(duration),
      clock_(clock ? std::move(clock) : std::make_shared<FrameClock>()),
      tracker_([this] { target_changed(); }) {}

// Deregisters, so the clock, which the shared pointer keeps alive, never calls a destroyed
// animation.
Animation::~Animation() { clock_->remove(this); }

float Animation::value() {
  if (!started_) {
    started_ = true;
    // Untracked, so the tracker depends on the target's properties and readers depend only on
    // `current_`.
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
  // Without an event loop no frame would come, and a zero duration means no motion, so the value
  // jumps straight to the target.
  if (!EventLoop::exists() || duration_.count() <= 0) {
    timing_.set(next);
    current_ = next;
    return;
  }
  timing_.retarget(next, duration_, clock_->change_time());
  clock_->add(this);
}

bool Animation::move_to(LinearAnimation::Clock::time_point now) {
  // Setting `current_` notifies its readers on each frame.
  current_ = timing_.value_at(now);
  return timing_.running_at(now);
}

AnimatedBinding animated(std::function<float()> target, std::chrono::milliseconds duration,
                         std::shared_ptr<FrameClock> clock) {
  return {std::make_shared<Animation>(std::move(target), duration, std::move(clock))};
}

}  // namespace tk
