/*
 * Implements a one-line text field on top of a TextEditModel, which holds the code points, caret,
 * selection and horizontal scroll. The `text` property is the outside copy of that text. Each
 * entry point (paint, keys, pointer, clipboard) first calls sync_from_property, which reloads the
 * model only when `text` differs from the string last synced, so a change made from outside resets
 * caret and scroll while the user's own edits keep them. Edits end in after_edit, which commits a
 * changed text back to `text` and fires `edited`, then scrolls the caret into view and redraws.
 */
#include "toolkit/widgets/line_edit.hpp"

#include <cmath>

#include "toolkit/svg.hpp"
#include "toolkit/widgets/clipboard.hpp"
#include "toolkit/widgets/widget_icons.hpp"
#include "toolkit/window.hpp"

namespace tk {

// The measure callback returns shown.size() + 1 boundaries: the left edge of each character, then
// the line width. The layout works in UTF-8 byte offsets, so the loop steps a byte offset per code
// point; for U"aé" the offsets asked for are 0 and 1, followed by the width.
LineEdit::LineEdit()
    : model_([this](const std::u32string& shown) {
        // Boundary positions from the same layout that draws the text.
        const std::string utf8 = utf32_to_utf8(shown);
        const TextLayout layout = layout_text(utf8, text_style());
        std::vector<float> x;
        x.reserve(shown.size() + 1);
        std::uint32_t offset = 0;
        for (char32_t c : shown) {
          x.push_back(layout.lines.empty() ? 0.f : layout.x_of_offset(0, offset));
          // The UTF-8 length of the code point (1, 2, 3 or 4 bytes), which keeps `offset` on the
          // layout's byte positions.
          offset += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        }
        // The last boundary is the whole line's width; an empty layout gives 0 for every boundary.
        x.push_back(layout.lines.empty() ? 0.f : layout.lines[0].width);
        return x;
      }),
      eye_(parse_icon(icons::eye)),
      eye_off_(parse_icon(icons::eye_off)) {}

LineEdit::~LineEdit() = default;

void LineEdit::sync_from_property() {
  const std::string& current = text.get();
  // The model is reloaded only when `text` changed since the last sync or commit, because set_text
  // moves the caret to the end and clears the scroll.
  if (current != synced_) {
    synced_ = current;
    model_.set_text(utf8_to_utf32(current));
  }
  // Masking is recomputed on every sync; set_masked ignores an unchanged value, so the cached
  // positions survive.
  model_.set_masked(password.get() && !(revealed.get() && reveal_available.get()));
}

Rect LineEdit::reveal_area() const {
  if (!password.get()) return {};
  // The control sits 2 px in from the right, top and bottom; a 200x32 field gives {170, 2, 28,
  // 28}.
  return {size().width - reveal_width - 2, 2, reveal_width, std::max(0.f, size().height - 4)};
}

// Drawing and hit tests both use this, so an unfocused or disabled field shows its start while the
// model keeps its scroll.
float LineEdit::shown_scroll() const { return has_focus() && enabled.get() ? model_.scroll_x() : 0.f; }

Rect LineEdit::text_area() const {
  // In password mode the text ends where the reveal control begins; for width 200 that is {10, 0,
  // 160, h}.
  const float right = password.get() ? reveal_area().x : size().width - padding;
  return {padding, 0, std::max(0.f, right - padding), size().height};
}

std::string LineEdit::selected_text() const { return utf32_to_utf8(model_.selected_text()); }

void LineEdit::commit() {
  // synced_ is set before `text` is assigned, so the next sync sees them equal and leaves the
  // caret where the user put it.
  synced_ = utf32_to_utf8(model_.text());
  text = synced_;
  edited(synced_);
}

void LineEdit::after_edit(bool changed) {
  if (changed) commit();
  // Runs whether or not the text changed, since caret moves and selections also need the caret in
  // view.
  model_.scroll_to_caret(text_area().width);
  request_redraw();
}

bool LineEdit::paste() {
  if (!usable()) return false;
  sync_from_property();
  const auto clip = clipboard::read_text();
  if (!clip) return false;
  // The model's insert keeps only the first line of the clipboard text and drops control
  // characters, so a multi-line paste stays one line.
  const bool changed = model_.insert(utf16_to_utf32(*clip));
  after_edit(changed);
  return changed;
}

bool LineEdit::copy() {
  // A password never leaves the field.
  if (password.get() || !model_.has_selection()) return false;
  return clipboard::write_text(utf32_to_utf16(model_.selected_text()), window() ? window()->native_handle() : nullptr);
}

bool LineEdit::cut() {
  if (!usable() || password.get() || !model_.has_selection()) return false;
  // The selection is deleted only after the copy succeeded, so a failed clipboard write leaves the
  // text as it was.
  if (!copy()) return false;
  const bool changed = model_.delete_selection();
  after_edit(changed);
  return changed;
}

void LineEdit::select_all() {
  sync_from_property();
  model_.select_all();
  after_edit(false);
}

void LineEdit::focus_changed(bool focused) {
  // Clearing the drag means a later move without a press does not extend the selection.
  dragging_ = false;
  // Tabbing into a field selects its text, as Windows fields do.
  if (focused) {
    sync_from_property();
    model_.select_all();
    // Scrolls directly rather than through after_edit, so gaining the focus never commits or fires
    // `edited`.
    model_.scroll_to_caret(text_area().width);
  }
  request_redraw();
}

Cursor LineEdit::cursor() const {
  if (!usable()) return Cursor::Default;
  return reveal_hover_ ? Cursor::Default : Cursor::Text;
}

void LineEdit::paint(Canvas& canvas) {
  sync_from_property();
  const WidgetColors c = colors();
  const bool on = enabled.get();
  const bool focused = has_focus() && on;
  const Rect box{0, 0, size().width, size().height};

  canvas.fill_rounded_rect(box, control_radius, on ? c.field : c.control_disabled);
  canvas.stroke_rounded_rect(box, control_radius, 1, focused ? c.accent : c.border);
  // The underline: thin at rest, thick in the accent colour while focused.
  canvas.save();
  // The clip keeps only the bottom 2 px of a second rounded fill, so the underline follows the
  // corner radius.
  canvas.clip_rect({0, box.height - 2, box.width, 2});
  canvas.fill_rounded_rect(box, control_radius, focused ? c.accent : (on ? c.border_strong : c.border));
  canvas.restore();
  if (!focused) {
    // Without the focus the upper of those 2 px is painted over with the field colour, leaving a 1
    // px line.
    canvas.fill_rect({1, box.height - 2, box.width - 2, 1}, on ? c.field : c.control_disabled);
  }

  const Rect area = text_area();
  const TextStyle style = text_style();
  canvas.save();
  canvas.clip_rect(area);
  if (model_.text().empty()) {
    const TextLayout layout = layout_text_elided(placeholder.get(), style, area.width);
    if (!layout.lines.empty())
      draw_text_line(canvas, layout, 0, {area.x, std::round((box.height - layout.height) / 2)}, c.placeholder);
  } else {
    // The text being edited scrolls; shown without the focus, it starts at
    // its beginning and ends with an ellipsis where it does not fit.
    const std::string shown = utf32_to_utf8(model_.shown_text());
    // Focused text is laid out in full so it can scroll; otherwise it is elided to the text area's
    // width.
    const TextLayout layout = focused ? layout_text(shown, style) : layout_text_elided(shown, style, area.width);
    const float y = std::round((box.height - layout.height) / 2);
    const float x0 = area.x - shown_scroll();
    if (focused && model_.has_selection()) {
      // Selection edges come from the model's boundaries, measured on the same shown text, shifted
      // by the scroll.
      const float s = model_.x_of(model_.selection_start()), e = model_.x_of(model_.selection_end());
      canvas.fill_rect({x0 + s, y, e - s, layout.height}, c.selection);
    }
    if (!layout.lines.empty()) draw_text_line(canvas, layout, 0, {x0, y}, on ? c.text : c.text_disabled);
  }
  if (focused) {
    // The caret is as high as an empty line, so it keeps its height when the text is empty.
    const float line = layout_text("", style).height;
    const float x = std::round(area.x - model_.scroll_x() + model_.x_of(model_.caret()));
    // The min keeps the 1 px caret inside the clip when it sits at the text area's right edge.
    canvas.fill_rect({std::min(x, area.right() - 1), std::round((box.height - line) / 2), 1, line}, c.text);
  }
  canvas.restore();

  if (password.get() && reveal_available.get()) {
    const Rect r = reveal_area();
    if (reveal_hover_ && on) canvas.fill_rounded_rect(r, control_radius, c.highlight);
    const float icon = 16;
    draw_icon(canvas, revealed.get() ? *eye_off_ : *eye_,
              {r.x + (r.width - icon) / 2, r.y + (r.height - icon) / 2, icon, icon}, on ? c.text : c.text_disabled);
  }
}

bool LineEdit::pointer_event(const PointerEvent& e) {
  using Kind = PointerEvent::Kind;
  const Rect reveal = reveal_area();
  // Handled even when disabled, so the reveal highlight never stays on after the pointer leaves.
  if (e.kind == Kind::Exit) {
    reveal_hover_ = false;
    request_redraw();
    return true;
  }
  if (e.kind == Kind::Wheel) return false;
  if (!usable()) return e.kind == Kind::Press;  // swallowed: nothing behind a disabled field reacts
  sync_from_property();
  // Computed before take_focus, so on a first click shown_scroll is 0, matching the reset_scroll
  // below.
  const float text_x = e.position.x - text_area().x + shown_scroll();
  switch (e.kind) {
    case Kind::Press:
      if (e.button != PointerButton::Left) return false;
      if (!has_focus()) {
        take_focus();
        // The click lands in the text as it was shown, from its start.
        model_.reset_scroll();
      }
      if (reveal_available.get() && reveal.contains(e.position)) {
        // Toggling syncs at once so the masking changes before the redraw; the caret and text stay
        // as they were.
        revealed = !revealed.get();
        sync_from_property();
        after_edit(false);
        return true;
      }
      // With Shift the press extends the selection from its anchor instead of placing the caret.
      model_.press(text_x, e.modifiers.shift);
      dragging_ = true;
      after_edit(false);
      return true;
    case Kind::Move: {
      // The reveal control is not highlighted while a selection is being dragged across it.
      const bool over_reveal = !dragging_ && reveal_available.get() && reveal.contains(e.position);
      if (over_reveal != reveal_hover_) {
        reveal_hover_ = over_reveal;
        request_redraw();
      }
      if (dragging_) {
        model_.drag(text_x);
        after_edit(false);
      }
      return true;
    }
    case Kind::Release:
      if (e.button != PointerButton::Left) return false;
      dragging_ = false;
      return true;
    default:
      return false;
  }
}

bool LineEdit::key_event(const KeyEvent& e) {
  if (!usable()) return false;
  sync_from_property();
  if (e.kind == KeyEvent::Kind::Text) {
    // Ctrl+Alt is let through because AltGr characters arrive with both modifiers.
    if (e.modifiers.control && !e.modifiers.alt) return false;  // Ctrl+letter controls, not text
    bool changed = false;
    const std::u32string typed = utf8_to_utf32(e.text);
    // type() is evaluated before `||`, so every character is typed; `changed` stays true once any
    // went in.
    for (char32_t ch : typed) changed = model_.type(ch) || changed;
    after_edit(changed);
    return true;
  }
  if (e.kind != KeyEvent::Kind::Press) return false;
  const bool shift = e.modifiers.shift, control = e.modifiers.control;
  auto edit = [&](EditKey k) {
    after_edit(model_.key(k, shift));
    return true;
  };
  switch (e.key) {
    case Key::Left: return edit(control ? EditKey::WordLeft : EditKey::Left);
    case Key::Right: return edit(control ? EditKey::WordRight : EditKey::Right);
    case Key::Home: return edit(EditKey::Home);
    case Key::End: return edit(EditKey::End);
    case Key::Backspace: return edit(EditKey::Backspace);
    case Key::Delete: return edit(EditKey::Delete);
    case Key::Insert:
      if (shift && !control) {
        // The key counts as handled even when the clipboard held nothing.
        paste();
        return true;
      }
      return false;
    default: break;
  }
  if (control && !e.modifiers.alt) {
    switch (e.virtual_key) {
      case 'A': select_all(); return true;
      case 'C': copy(); return true;
      case 'X': cut(); return true;
      case 'V': paste(); return true;
      default: break;
    }
  }
  // Other keys (Up, Down, Enter, Tab) are left to the widgets around the field.
  return false;
}

}  // namespace tk
