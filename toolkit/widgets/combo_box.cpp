/*
 * Implements a drop-down chooser. The box paints the current text and a chevron, and opens a List
 * child on the nearest PopupLayer, sized to its rows. The list reports hovered and clicked rows
 * back through `set_highlight`, `choose` and `close`. The box holds the shared state:
 * `highlighted_` for the list's marked row and `layer_` to find the layer again. `is_open` is set
 * by `open` and cleared by `close` or by the layer's close callback.
 */
#include "toolkit/widgets/combo_box.hpp"

#include <algorithm>
#include <cmath>

#include "toolkit/svg.hpp"
#include "toolkit/widgets/popup_layer.hpp"
#include "toolkit/widgets/widget_icons.hpp"

namespace tk {

// The dropped-down list: one row per text, the highlighted row shaded, the
// current one marked with an accent bar.
class ComboBox::List : public Widget {
 public:
  // The box's destructor closes the list on its layer, so this reference does not outlive the box.
  explicit List(ComboBox& box) : box_(box) {}

  void paint(Canvas& canvas) override {
    const WidgetColors c = box_.colors();
    const Rect r{0, 0, size().width, size().height};
    canvas.fill_rounded_rect(r, 6, c.popup);
    canvas.stroke_rounded_rect(r, 6, 1, c.popup_border);
    const auto& texts = box_.items.get();
    const TextStyle style = box_.text_style();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const Rect row = row_rect(static_cast<int>(i));
      if (static_cast<int>(i) == box_.highlighted_) canvas.fill_rounded_rect(row, control_radius, c.highlight);
      if (static_cast<int>(i) == box_.current_index.get())
        canvas.fill_rounded_rect({row.x, row.y + 9, 3, row.height - 18}, 1.5f, c.accent);
      // Elided to the row width minus the inset on both sides.
      const TextLayout layout = layout_text_elided(texts[i], style, std::max(0.f, row.width - 2 * text_inset));
      if (!layout.lines.empty())
        draw_text_line(canvas, layout, 0, {row.x + text_inset, std::round(row.y + (row.height - layout.height) / 2)},
                       c.text);
    }
  }

  bool pointer_event(const PointerEvent& e) override {
    const int row = row_at(e.position);
    switch (e.kind) {
      case PointerEvent::Kind::Move:
        // Moves over the padding leave the highlight where it was.
        if (row >= 0) box_.set_highlight(row);
        return true;
      case PointerEvent::Kind::Press:
        return e.button == PointerButton::Left;
      case PointerEvent::Kind::Release:
        if (e.button != PointerButton::Left) return false;
        // A release in the padding keeps the list open.
        if (row >= 0) {
          box_.choose(row);
          box_.close();
        }
        return true;
      default:
        // Other events are consumed, so nothing under the popup reacts to them.
        return true;
    }
  }

  Rect row_rect(int i) const {
    // Row i starts at 4 + 32i and is inset 4 on each side.
    return {list_padding, list_padding + row_height * static_cast<float>(i), size().width - 2 * list_padding, row_height};
  }
  int row_at(Point p) const {
    const int count = static_cast<int>(box_.items.get().size());
    if (p.x < 0 || p.x >= size().width || p.y < list_padding) return -1;
    // Example: y 40 gives (40 - 4) / 32 = 1, so row 1. Points past the last item, including the
    // bottom padding, give -1.
    const int row = static_cast<int>((p.y - list_padding) / row_height);
    return row < count ? row : -1;
  }
  std::string_view kind() const override { return "ComboBoxList"; }
  bool focusable() const override { return false; }

 private:
  ComboBox& box_;
};

ComboBox::ComboBox() : chevron_(parse_icon(icons::chevron_down)) {}

ComboBox::~ComboBox() {
  // The layer it opened on, found again even when the box was taken out of
  // the tree first: its list must not outlive it.
  if (PopupLayer* layer = opened_on()) layer->close(this);
}

PopupLayer* ComboBox::opened_on() const { return static_cast<PopupLayer*>(layer_.get()); }

std::string ComboBox::label() const {
  const auto& texts = items.get();
  const int i = current_index.get();
  // Empty text when `current_index` is outside the items, as when there are none.
  return i >= 0 && i < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(i)] : std::string();
}

AxisHint ComboBox::measure_horizontal() {
  float widest = 0;
  const TextStyle style = text_style();
  for (const auto& t : items.get()) widest = std::max(widest, layout_text(t, style).width);
  // Example: a widest text of 100 gives 12 + 100 + 32 = 144.
  const float w = std::ceil(text_inset + widest + chevron_room);
  return {w, w, unbounded, 0};
}

void ComboBox::paint(Canvas& canvas) {
  const WidgetColors c = colors();
  const bool on = enabled.get();
  const Rect box{0, 0, size().width, size().height};
  // Unlike the button, the pressed colour follows `pressed_` alone and ignores the hover.
  const Color fill = !on ? c.control_disabled : pressed_ ? c.control_pressed : has_hover.get() ? c.control_hover : c.control;
  canvas.fill_rounded_rect(box, control_radius, fill);
  canvas.stroke_rounded_rect(box, control_radius, 1, c.border);
  // The text ends with an ellipsis before the chevron rather than under it.
  const TextLayout layout = layout_text_elided(label(), text_style(), std::max(0.f, box.width - text_inset - chevron_room));
  if (!layout.lines.empty())
    draw_text_line(canvas, layout, 0, {text_inset, std::round((box.height - layout.height) / 2)},
                   on ? c.text : c.text_disabled);
  const float icon = 16;
  // The 16-wide chevron is centred in its 32 of room and then pulled 4 left, so its left edge sits
  // at width - 28.
  draw_icon(canvas, *chevron_, {box.width - chevron_room + (chevron_room - icon) / 2 - 4, (box.height - icon) / 2, icon, icon},
            on ? c.text : c.text_disabled);
  paint_focus_frame(canvas, box, control_radius + 1);
}

void ComboBox::set_highlight(int row) {
  if (row == highlighted_) return;
  highlighted_ = row;
  // The list paints its highlight from this box's state, so it must be repainted as well.
  if (PopupLayer* layer = opened_on(); layer && layer->popup()) layer->popup()->request_redraw();
  request_redraw();
}

void ComboBox::choose(int index) {
  const int count = static_cast<int>(items.get().size());
  // Out-of-range and unchanged indexes do nothing, so `activated` fires only on a real change.
  if (index < 0 || index >= count || index == current_index.get()) return;
  current_index = index;
  activated(index);
}

void ComboBox::open() {
  if (!usable() || is_open.get()) return;
  PopupLayer* layer = PopupLayer::around(*this);
  const int count = static_cast<int>(items.get().size());
  // Nothing opens without a layer or with no items.
  if (!layer || count == 0) return;
  // Below the box when the list fits there, else above it, else as far up
  // as the layer allows.
  const Rect me = window_geometry();
  const Rect area = layer->window_geometry();
  const float height = row_height * static_cast<float>(count) + 2 * list_padding;
  // As wide as the box, or as its longest text needs within the layer.
  const float width = std::max(me.width, std::min(measure_horizontal().preferred, area.width));
  // Example: a box at y 68 and 32 high, in a layer at 0 that is 180 high, with three items (104
  // high). Below would start at 102 and end at 206, too low. Above gives -38, so the list lands at
  // 180 - 104 = 76.
  float y = me.bottom() + 2 - area.y;
  if (y + height > area.height) y = me.y - 2 - height - area.y;
  if (y < 0) y = std::max(0.f, area.height - height);
  // Kept level with the box's left edge unless that would pass the layer's right edge, and never
  // left of 0.
  float x = std::min(me.x - area.x, std::max(0.f, area.width - width));
  // Opening highlights the current row, clamped so an out-of-range index still lands on a row.
  highlighted_ = std::clamp(current_index.get(), 0, count - 1);
  // The callback clears `is_open` whenever the layer closes the list itself.
  layer->open(this, std::make_unique<List>(*this), {x, y, width, height}, [this] { is_open = false; });
  // Kept so `close` reaches the same layer the list went to.
  layer_ = layer->weak_ref();
  is_open = true;
}

void ComboBox::close() {
  if (!is_open.get()) return;
  if (PopupLayer* layer = opened_on()) layer->close(this);
  is_open = false;
}

void ComboBox::focus_changed(bool focused) {
  // Losing focus closes the list, so keys never drive a list the box no longer controls.
  if (!focused) close();
  Widget::focus_changed(focused);
}

bool ComboBox::pointer_event(const PointerEvent& e) {
  const bool inside = Rect{0, 0, size().width, size().height}.contains(e.position);
  switch (e.kind) {
    case PointerEvent::Kind::Press:
      if (e.button != PointerButton::Left) return false;
      if (!usable()) return true;
      take_focus();
      pressed_ = true;
      request_redraw();
      return true;
    case PointerEvent::Kind::Release:
      // Only a release that follows this box's own press counts.
      if (e.button != PointerButton::Left || !pressed_) return false;
      pressed_ = false;
      request_redraw();
      if (!inside || !usable()) return true;
      if (is_open.get()) {
        close();
      } else if (PopupLayer::around(*this)) {
        open();
      } else {
        // Nowhere to drop a list: step through the texts instead.
        const int count = static_cast<int>(items.get().size());
        // Example: with three texts, index 2 wraps to 0.
        if (count > 0) choose((current_index.get() + 1) % count);
      }
      return true;
    case PointerEvent::Kind::Move:
      has_hover = inside && usable();
      return true;
    case PointerEvent::Kind::Exit:
      has_hover = false;
      return true;
    case PointerEvent::Kind::Wheel:
      return false;
  }
  return false;
}

bool ComboBox::key_event(const KeyEvent& e) {
  if (!usable() || e.kind != KeyEvent::Kind::Press) return false;
  const int count = static_cast<int>(items.get().size());
  // F4 and Alt+Up/Down drop the list or take its highlighted row, as on
  // Windows; Alt+F4 stays the window's.
  constexpr int vk_f4 = 0x73;
  const bool drop_key = (e.virtual_key == vk_f4 && !e.modifiers.alt) ||
                        ((e.key == Key::Down || e.key == Key::Up) && e.modifiers.alt);
  if (drop_key) {
    if (!is_open.get()) {
      open();
    } else {
      choose(highlighted_);
      close();
    }
    return true;
  }
  if (is_open.get()) {
    switch (e.key) {
      case Key::Up: set_highlight(std::max(0, highlighted_ - 1)); return true;
      case Key::Down: set_highlight(std::min(count - 1, highlighted_ + 1)); return true;
      case Key::Home: set_highlight(0); return true;
      case Key::End: set_highlight(count - 1); return true;
      case Key::Enter:
      case Key::Space:
        choose(highlighted_);
        close();
        return true;
      case Key::Escape: close(); return true;
      case Key::Tab: close(); return false;  // and the focus moves on
      default: return true;  // the open list keeps the keyboard
    }
  }
  switch (e.key) {
    // While closed, Up and Down choose directly. With no items `count - 1` is -1, and `choose`
    // ignores it.
    case Key::Up: choose(std::max(0, current_index.get() - 1)); return true;
    case Key::Down: choose(std::min(count - 1, current_index.get() + 1)); return true;
    case Key::Enter:
    // Opens the list; a choice is made only from the open list.
    case Key::Space: open(); return true;
    default: return false;
  }
}

}  // namespace tk
