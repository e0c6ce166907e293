// A viewport over content larger than it. The content is as wide as the
// larger of the visible width and its minimum width, and as high as the
// larger of the visible height and its minimum height; scroll bars appear
// along the axes where it does not fit. The wheel scrolls vertically
// (horizontally with Shift), the thumbs can be dragged and a click on a track
// pages towards the pointer.
#pragma once

#include "toolkit/widgets/widget.hpp"

namespace tk {

class ScrollView : public Widget {
 public:
  ScrollView();
  ~ScrollView() override;

  // The scroll offsets; kept within the content by the view.
  Property<float> scroll_x{0.f}, scroll_y{0.f};

  // The content: the first child added (make<ScrollView>(configure, content)).
  Element* content() const;

  void scroll_to(float x, float y);
  // Scrolls as little as needed to show `r` (content coordinates).
  void ensure_visible(const Rect& r);
  float max_scroll_x() const { return max_x_; }
  float max_scroll_y() const { return max_y_; }
  Rect viewport() const { return viewport_rect_; }
  bool vertical_bar_shown() const { return show_v_; }
  bool horizontal_bar_shown() const { return show_h_; }

  AxisHint measure_horizontal() override;
  AxisHint measure_vertical(float width) override;
  void layout_children() override;
  void sync() override;
  bool pointer_event(const PointerEvent& e) override;
  bool focusable() const override { return false; }
  std::string_view kind() const override { return "ScrollView"; }
  Role role() const override { return Role::ScrollArea; }

  static constexpr float bar_thickness = 10;
  static constexpr float wheel_step = 48;  // per notch: three lines

  class Viewport;
  class ScrollBar;

 private:
  Viewport* viewport_;
  ScrollBar* vertical_;
  ScrollBar* horizontal_;
  Rect viewport_rect_;
  float max_x_ = 0, max_y_ = 0;
  bool show_v_ = false, show_h_ = false;
};

}  // namespace tk
