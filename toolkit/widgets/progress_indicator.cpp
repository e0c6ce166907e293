#include "toolkit/widgets/progress_indicator.hpp"

#include <algorithm>
#include <cmath>

namespace tk {

ProgressIndicator::~ProgressIndicator() = default;

std::string ProgressIndicator::label() const {
  if (indeterminate.get()) return {};
  return std::to_string(static_cast<int>(std::lround(std::clamp(progress.get(), 0.f, 1.f) * 100))) + "%";
}

std::pair<float, float> ProgressIndicator::segment_at(std::chrono::steady_clock::time_point t) {
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  const float phase = static_cast<float>(since % sweep.count()) / static_cast<float>(sweep.count());
  constexpr float length = 0.3f;
  // The segment enters at the left and leaves at the right.
  const float start = -length + phase * (1 + length);
  return {std::max(0.f, start), std::min(1.f, start + length)};
}

void ProgressIndicator::paint(Canvas& canvas) {
  const WidgetColors c = colors();
  const Rect box{0, 0, size().width, size().height};
  const float radius = std::min(box.height / 2, 3.f);
  canvas.fill_rounded_rect(box, radius, c.track);
  if (indeterminate.get()) {
    const auto now = EventLoop::now();
    const auto [from, to] = segment_at(now);
    if (to > from) canvas.fill_rounded_rect({box.width * from, 0, box.width * (to - from), box.height}, radius, c.accent);
    keep_animating();
    return;
  }
  const float fraction = std::clamp(std::isnan(progress.get()) ? 0.f : progress.get(), 0.f, 1.f);
  if (fraction > 0) canvas.fill_rounded_rect({0, 0, box.width * fraction, box.height}, radius, c.accent);
}

// While the moving segment is painted, each frame asks for the next one a
// moment later; a hidden or removed bar is not painted and so stops asking.
void ProgressIndicator::keep_animating() {
  if (frame_pending_ || !EventLoop::exists()) return;
  frame_pending_ = true;
  timer_ = EventLoop::instance().start_timer(
      std::chrono::milliseconds(33),
      [this] {
        frame_pending_ = false;
        request_redraw();
      },
      false);
}

}  // namespace tk
