/*
 * Keeps a from/to pair, a start time and a duration; value_at interpolates linearly between them
 * and clamps outside that interval, and retarget starts each new leg from the value at `now`.
 */
#include "toolkit/widgets/linear_animation.hpp"

namespace tk {

void LinearAnimation::retarget(float target, Clock::duration duration, Clock::time_point now) {
  from_ = value_at(now);
  to_ = target;
  start_ = now;
  duration_ = duration;
}

void LinearAnimation::set(float value) {
  from_ = to_ = value;
  duration_ = {};
}

float LinearAnimation::value_at(Clock::time_point now) const {
  // A zero duration, as set() leaves it, means the target is reached at once.
  if (duration_ <= Clock::duration::zero() || now >= start_ + duration_) return to_;
  if (now <= start_) return from_;
  const double t =
      std::chrono::duration<double>(now - start_).count() / std::chrono::duration<double>(duration_).count();
  return static_cast<float>(from_ + (to_ - from_) * t);
}

bool LinearAnimation::running_at(Clock::time_point now) const {
  return from_ != to_ && duration_ > Clock::duration::zero() && now < start_ + duration_;
}

}  // namespace tk
