// A progress bar: `progress` as a fraction from 0 to 1, or, while
// `indeterminate`, a moving segment that shows activity without a value.
#pragma once

#include <chrono>

#include "toolkit/event_loop.hpp"
#include "toolkit/widgets/widget.hpp"

namespace tk {

class ProgressIndicator : public Widget {
 public:
  Property<float> progress{0.f};
  Property<bool> indeterminate{false};

  ProgressIndicator() = default;
  ~ProgressIndicator() override;

  AxisHint measure_horizontal() override { return {0, 100, unbounded, 0}; }
  AxisHint measure_vertical(float) override { return {min_height, min_height, unbounded, 0}; }
  void paint(Canvas& canvas) override;
  bool focusable() const override { return false; }
  std::string_view kind() const override { return "ProgressIndicator"; }
  Role role() const override { return Role::ProgressIndicator; }
  std::string label() const override;

  static constexpr float min_height = 3;
  // One sweep of the indeterminate segment across the bar.
  static constexpr std::chrono::milliseconds sweep{1600};

  // Where the indeterminate segment is at `t` (as fractions of the width).
  static std::pair<float, float> segment_at(std::chrono::steady_clock::time_point t);

 private:
  void keep_animating();
  Timer timer_;
  bool frame_pending_ = false;
};

}  // namespace tk
