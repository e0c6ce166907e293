/*
 * Implements a scrolling container from three fixed children: a clipping Viewport that receives
 * the content, and a vertical and a horizontal ScrollBar that read the view's offsets and limits
 * through a reference. sync moves children added to the view into the viewport between passes.
 * layout_children decides which bars are needed, sizes the content, computes the scroll limits and
 * places the content at the negated offsets. Wheel, thumb drags and track clicks all scroll
 * through scroll_to, which clamps against the limits from the last layout.
 */
#include "toolkit/widgets/scroll_view.hpp"

#include <algorithm>
#include <cmath>

namespace tk {

// Clips the content and places it at the scroll offset.
class ScrollView::Viewport : public Element {
 public:
  Viewport() { clip = true; }
  void layout_children() override {
    // content_rect starts at minus the scroll offsets, and the clip hides what lies outside the
    // viewport.
    for (Element* child : layout_children_list()) child->set_geometry(content_rect);
  }
  std::string_view kind() const override { return "Viewport"; }
  Rect content_rect;
};

class ScrollView::ScrollBar : public Element {
 public:
  ScrollBar(ScrollView& view, bool vertical) : view_(view), vertical_(vertical) {}

  void paint(Canvas& canvas) override {
    if (!shown()) return;
    const WidgetColors c = widget_colors(scheme());
    const Rect t = thumb();
    const float r = std::min(t.width, t.height) / 2;
    canvas.fill_rounded_rect(t, r, hover_ || dragging_ ? c.thumb_hover : c.thumb);
  }

  bool pointer_event(const PointerEvent& e) override {
    if (!shown()) return false;
    using Kind = PointerEvent::Kind;
    const float along = vertical_ ? e.position.y : e.position.x;
    switch (e.kind) {
      case Kind::Press: {
        if (e.button != PointerButton::Left) return false;
        const Rect t = thumb();
        const float start = vertical_ ? t.y : t.x, length = vertical_ ? t.height : t.width;
        // A press on the thumb starts a drag; grab_offset_ keeps the pressed point of the thumb
        // under the pointer.
        if (along >= start && along < start + length) {
          dragging_ = true;
          grab_offset_ = along - start;
        } else {
          // A click on the track pages towards the pointer.
          const float page = vertical_ ? view_.viewport().height : view_.viewport().width;
          // One page is the viewport's length; at offset 100 with a 300 px viewport, a click below
          // the thumb asks for 400, which scroll_to clamps.
          const float delta = along < start ? -page : page;
          if (vertical_) view_.scroll_to(view_.scroll_x.get(), view_.scroll_y.get() + delta);
          else view_.scroll_to(view_.scroll_x.get() + delta, view_.scroll_y.get());
        }
        request_redraw();
        return true;
      }
      case Kind::Move:
        if (dragging_) {
          const float track = track_length(), length = thumb_length();
          const float max = vertical_ ? view_.max_scroll_y() : view_.max_scroll_x();
          // The thumb's free travel maps onto 0..max; with track 200, thumb 50, along 85 and grab
          // 10 the fraction is 75/150 = 0.5, so with max 600 the offset becomes 300.
          const float fraction = track > length ? (along - grab_offset_) / (track - length) : 0;
          const float to = std::clamp(fraction, 0.f, 1.f) * max;
          if (vertical_) view_.scroll_to(view_.scroll_x.get(), to);
          else view_.scroll_to(to, view_.scroll_y.get());
        }
        // Any move over a shown bar turns the highlight on; only Exit turns it off.
        if (!hover_) {
          hover_ = true;
          request_redraw();
        }
        return true;
      case Kind::Release:
        if (e.button != PointerButton::Left) return false;
        dragging_ = false;
        request_redraw();
        return true;
      case Kind::Exit:
        hover_ = false;
        request_redraw();
        return true;
      case Kind::Wheel:
        return false;
    }
    return false;
  }

  std::string_view kind() const override { return "ScrollBar"; }
  // A bar that is not shown is not there for assistive technologies either.
  Role role() const override { return shown() ? Role::ScrollBar : Role::None; }

  bool shown() const { return vertical_ ? view_.vertical_bar_shown() : view_.horizontal_bar_shown(); }
  float track_length() const { return vertical_ ? size().height : size().width; }
  float thumb_length() const {
    const Rect vp = view_.viewport();
    const float visible = vertical_ ? vp.height : vp.width;
    const float total = visible + (vertical_ ? view_.max_scroll_y() : view_.max_scroll_x());
    // The thumb is as long as the visible share of the track, but at least 20 px; track 200 with
    // 200 of 1000 visible gives 40, with 200 of 4000 it gives 20.
    if (total <= 0) return track_length();
    return std::min(track_length(), std::max(20.f, track_length() * visible / total));
  }
  Rect thumb() const {
    const float track = track_length(), length = thumb_length();
    const float max = vertical_ ? view_.max_scroll_y() : view_.max_scroll_x();
    const float offset = vertical_ ? view_.scroll_y.get() : view_.scroll_x.get();
    // The offset's share of the maximum places the thumb along its free travel; with no room to
    // scroll it stays at 0.
    const float at = max > 0 ? (track - length) * std::clamp(offset / max, 0.f, 1.f) : 0;
    // A thin thumb inside the bar's room.
    return vertical_ ? Rect{2, at, size().width - 4, length} : Rect{at, 2, length, size().height - 4};
  }

 private:
  ColorScheme scheme() const;
  ScrollView& view_;
  bool vertical_;
  bool dragging_ = false, hover_ = false;
  float grab_offset_ = 0;
};

}  // namespace tk

#include "toolkit/window.hpp"

namespace tk {

ColorScheme ScrollView::ScrollBar::scheme() const {
  return window() ? window()->color_scheme.get() : ColorScheme::Light;
}

ScrollView::ScrollView() {
  auto viewport = std::make_unique<Viewport>();
  viewport_ = viewport.get();
  add(std::move(viewport));
  // The three fixed children are added first; sync moves every other child into the viewport.
  auto v = std::make_unique<ScrollBar>(*this, true);
  vertical_ = v.get();
  add(std::move(v));
  auto h = std::make_unique<ScrollBar>(*this, false);
  horizontal_ = h.get();
  add(std::move(h));
}

ScrollView::~ScrollView() = default;

Element* ScrollView::content() const {
  // Once sync has run, the content is the viewport's first child.
  if (!viewport_->children().empty()) return viewport_->children().front().get();
  // Not yet moved into the viewport (before the first layout pass).
  for (const auto& child : children()) {
    if (child.get() != viewport_ && child.get() != vertical_ && child.get() != horizontal_) return child.get();
  }
  return nullptr;
}

void ScrollView::sync() {
  // Children added to the view itself become the viewport's content.
  for (std::size_t i = 0; i < children().size();) {
    Element* child = children()[i].get();
    if (child == viewport_ || child == vertical_ || child == horizontal_) {
      ++i;
      continue;
    }
    // i is not advanced here, because the next child moves into index i after take_child.
    viewport_->insert_child(viewport_->children().size(), take_child(i));
  }
}

AxisHint ScrollView::measure_horizontal() {
  Element* c = content();
  const float preferred = c ? c->horizontal_hint().preferred : 0;
  return {0, preferred, unbounded, 0};
}

AxisHint ScrollView::measure_vertical(float width) {
  Element* c = content();
  const float preferred = c ? c->vertical_hint(width).preferred : 0;
  return {0, preferred, unbounded, 0};
}

void ScrollView::layout_children() {
  const float w = size().width, h = size().height;
  Element* c = content();
  float vw = w, vh = h;
  float cw = vw, ch = vh;
  show_v_ = show_h_ = false;
  if (c) {
    const float min_w = c->horizontal_hint().min;
    // The content is at least as wide as the viewport and its minimum width, and as high as its
    // minimum height at that width.
    auto solve = [&] {
      cw = std::max(vw, min_w);
      ch = std::max(vh, c->vertical_hint(cw).min);
    };
    solve();
    // A vertical bar narrows the viewport, which may raise the content's height, so the size is
    // solved again; the 0.5 px tolerance keeps rounding from showing a bar.
    if (ch > vh + 0.5f) {
      show_v_ = true;
      vw = std::max(0.f, w - bar_thickness);
      solve();
    }
    if (cw > vw + 0.5f) {
      show_h_ = true;
      vh = std::max(0.f, h - bar_thickness);
      solve();
      // A horizontal bar shortens the viewport and may in turn call for a vertical bar.
      if (!show_v_ && ch > vh + 0.5f) {
        show_v_ = true;
        vw = std::max(0.f, w - bar_thickness);
        solve();
      }
    }
  }
  max_x_ = std::max(0.f, cw - vw);
  max_y_ = std::max(0.f, ch - vh);
  // The offsets are clamped for placement only; the properties are corrected by the next
  // scroll_to.
  const float sx = std::clamp(scroll_x.get(), 0.f, max_x_);
  const float sy = std::clamp(scroll_y.get(), 0.f, max_y_);
  viewport_rect_ = {0, 0, vw, vh};
  viewport_->set_geometry(viewport_rect_);
  viewport_->content_rect = {-sx, -sy, cw, ch};
  // Each bar runs along its side of the viewport, so with both bars shown the corner square stays
  // empty.
  vertical_->set_geometry(show_v_ ? Rect{w - bar_thickness, 0, bar_thickness, vh} : Rect{});
  horizontal_->set_geometry(show_h_ ? Rect{0, h - bar_thickness, vw, bar_thickness} : Rect{});
}

void ScrollView::scroll_to(float x, float y) {
  scroll_x = std::clamp(x, 0.f, max_x_);
  scroll_y = std::clamp(y, 0.f, max_y_);
}

void ScrollView::ensure_visible(const Rect& r) {
  float x = std::clamp(scroll_x.get(), 0.f, max_x_), y = std::clamp(scroll_y.get(), 0.f, max_y_);
  const Rect vp = viewport_rect_;
  // The left and top edges are checked last, so a rectangle larger than the viewport shows its
  // left or top edge.
  if (r.right() > x + vp.width) x = r.right() - vp.width;
  if (r.x < x) x = r.x;
  if (r.bottom() > y + vp.height) y = r.bottom() - vp.height;
  if (r.y < y) y = r.y;
  scroll_to(x, y);
}

bool ScrollView::pointer_event(const PointerEvent& e) {
  if (e.kind != PointerEvent::Kind::Wheel) return false;
  float dx = e.wheel_x, dy = e.wheel_y;
  // Shift turns the wheel sideways: away from the user shows what lies left.
  if (e.modifiers.shift) {
    // With Shift the vertical wheel amount moves sideways, added to any horizontal amount.
    dx -= dy;
    dy = 0;
  }
  const float x = scroll_x.get(), y = scroll_y.get();
  // A notch away from the user shows what lies above.
  scroll_to(x + dx * wheel_step, y - dy * wheel_step);
  // The event counts as handled only when an offset moved, so a view at its limit does not hold
  // the wheel.
  return scroll_x.get() != x || scroll_y.get() != y;
}

}  // namespace tk
