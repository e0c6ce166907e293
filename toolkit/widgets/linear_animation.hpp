#pragma once
// Timing of a linear animation: a value that moves from where it is to a
// target over a fixed time.

#include <chrono>

namespace tk {

class LinearAnimation {
 public:
  using Clock = std::chrono::steady_clock;

  LinearAnimation() = default;
  explicit LinearAnimation(float value) : from_(value), to_(value) {}

  // Starts moving from the value shown at `now` (so a retarget mid-way
  // continues from where it was) to `target`.
  void retarget(float target, Clock::duration duration, Clock::time_point now);
  // Jumps to `value` without animating.
  void set(float value);

  float value_at(Clock::time_point now) const;
  bool running_at(Clock::time_point now) const;
  float target() const { return to_; }

 private:
  float from_ = 0;
  float to_ = 0;
  Clock::time_point start_{};
  Clock::duration duration_{};
};

}  // namespace tk
