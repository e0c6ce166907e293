/*
 * Behaviour shared by the widgets: two colour tables, scheme and font lookups that fall back when
 * the widget has no window, the focus frame, left-click handling for widgets such as ToggleSwitch,
 * and conversions among UTF-8, UTF-16 and UTF-32. draw_icon and parse_icon wrap SvgDocument for
 * the widgets' built-in icons.
 */
#include "toolkit/widgets/widget.hpp"

#include "toolkit/utf.hpp"
#include "toolkit/window.hpp"

namespace tk {

WidgetColors widget_colors(ColorScheme scheme) {
  // Only Dark has its own table; every other scheme gets the light one below.
  if (scheme == ColorScheme::Dark) {
    return {
        .text = Color::rgb(0xffffff),
        .text_disabled = Color::rgba(0xffffff5c),
        .placeholder = Color::rgba(0xffffff8a),
        .control = Color::rgb(0x2d2d2d),
        .control_hover = Color::rgb(0x383838),
        .control_pressed = Color::rgb(0x272727),
        .control_disabled = Color::rgb(0x262626),
        .border = Color::rgba(0xffffff1f),
        .border_strong = Color::rgba(0xffffff8a),
        .accent = Color::rgb(0x4cc2ff),
        .accent_hover = Color::rgb(0x48b2e9),
        .on_accent = Color::rgb(0x000000),
        .field = Color::rgb(0x2b2b2b),
        .selection = Color::rgba(0x4cc2ff66),
        .track = Color::rgba(0xffffff24),
        .thumb = Color::rgba(0xffffff66),
        .thumb_hover = Color::rgba(0xffffff99),
        .popup = Color::rgb(0x2c2c2c),
        .popup_border = Color::rgba(0xffffff24),
        .highlight = Color::rgba(0xffffff14),
        .focus = Color::rgb(0xffffff),
    };
  }
  return {
      .text = Color::rgba(0x000000e6),
      .text_disabled = Color::rgba(0x0000005c),
      .placeholder = Color::rgba(0x0000008a),
      .control = Color::rgb(0xffffff),
      .control_hover = Color::rgb(0xf5f5f5),
      .control_pressed = Color::rgb(0xebebeb),
      .control_disabled = Color::rgb(0xf5f5f5),
      .border = Color::rgba(0x00000024),
      .border_strong = Color::rgba(0x0000008a),
      .accent = Color::rgb(0x0067c0),
      .accent_hover = Color::rgb(0x1975c5),
      .on_accent = Color::rgb(0xffffff),
      .field = Color::rgb(0xffffff),
      .selection = Color::rgba(0x0067c04d),
      .track = Color::rgba(0x0000001f),
      .thumb = Color::rgba(0x00000059),
      .thumb_hover = Color::rgba(0x0000008a),
      .popup = Color::rgb(0xf9f9f9),
      .popup_border = Color::rgba(0x00000024),
      .highlight = Color::rgba(0x0000000f),
      .focus = Color::rgba(0x000000e6),
  };
}

ColorScheme Widget::scheme() const {
  const Window* w = window();
  // A widget not yet in a window draws with the light scheme.
  return w ? w->color_scheme.get() : ColorScheme::Light;
}

TextStyle Widget::text_style(float size, int weight) const {
  TextStyle style;
  // Family and weight come from the window only when there is one; otherwise TextStyle's own
  // defaults stay.
  if (const Window* w = window()) {
    style.family = w->default_font_family.get();
    style.weight = w->default_font_weight.get();
  }
  // A size of zero or less falls back to rem(), and weight overrides the window's only when
  // positive.
  style.size = size > 0 ? size : rem();
  if (weight > 0) style.weight = weight;
  return style;
}

void Widget::paint_focus_frame(Canvas& canvas, const Rect& r, float radius) const {
  if (!has_focus()) return;
  // Inset by one pixel on each side, the 2-pixel stroke centred on this path stays inside r.
  canvas.stroke_rounded_rect({r.x + 1, r.y + 1, r.width - 2, r.height - 2}, radius, 2, colors().focus);
}

void Widget::take_focus() {
  // Focus moves only to a focusable widget that lacks it, so a click on a disabled or hidden one
  // leaves the focus where it was.
  if (Window* w = window(); w && !has_focus() && focusable()) w->set_focus(this);
}

bool Widget::click_pointer_event(const PointerEvent& e, Property<bool>& pressed, Property<bool>& has_hover,
                                 const std::function<void()>& activate) {
  const bool inside = Rect{0, 0, size().width, size().height}.contains(e.position);
  switch (e.kind) {
    case PointerEvent::Kind::Press:
      if (e.button != PointerButton::Left) return false;
      if (!usable()) return true;
      take_focus();
      pressed = true;
      // Returning true lets the window grab this widget, so the moves and the release that follow
      // come here even outside the box.
      has_hover = inside;
      return true;
    case PointerEvent::Kind::Release:
      // A release without a press taken here is passed on; one outside the box only clears
      // pressed, so dragging off cancels the click.
      if (e.button != PointerButton::Left || !pressed.get()) return false;
      pressed = false;
      if (inside && usable()) activate();
      return true;
    case PointerEvent::Kind::Move:
      // Hover follows the pointer during a press too, so dragging out drops the hover look.
      has_hover = inside && usable();
      return true;
    case PointerEvent::Kind::Exit:
      has_hover = false;
      return true;
    case PointerEvent::Kind::Wheel:
      // Wheel events are not taken, so the window offers them to the next element in the hit
      // chain.
      return false;
  }
  return false;
}

std::u32string utf8_to_utf32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  // decode_utf8 advances i past each sequence; every code point takes at least one byte, so the
  // reserve is never too small.
  for (std::size_t i = 0; i < text.size();) out.push_back(decode_utf8(text, i));
  return out;
}

std::string utf32_to_utf8(std::u32string_view text) {
  std::string out;
  // The reserve is only a starting size: characters above U+007F take more than one byte.
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

std::u16string utf32_to_utf16(std::u32string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // U+1F600 becomes 0xF600 after the subtraction, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 +
    // 0x200 = 0xDE00.
    if (c >= 0x10000 && c <= 0x10ffff) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xd800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xdc00 + (c & 0x3ff)));
    } else {
      // Lone surrogate code points and values past U+10FFFF become U+FFFD.
      out.push_back((c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff ? u'\ufffd' : static_cast<char16_t>(c));
    }
  }
  return out;
}

std::u32string utf16_to_utf32(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    // Only a high surrogate followed by a low one forms a pair: D83D DE00 gives 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600; any unpaired surrogate becomes U+FFFD.
    if (u >= 0xd800 && u <= 0xdbff && i + 1 < text.size() && text[i + 1] >= 0xdc00 && text[i + 1] <= 0xdfff) {
      out.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xd800) << 10) + (text[i + 1] - 0xdc00));
      ++i;
    } else {
      out.push_back(u >= 0xd800 && u <= 0xdfff ? U'\ufffd' : u);
    }
  }
  return out;
}

}  // namespace tk

#include <memory>

#include "toolkit/svg.hpp"

namespace tk {

void draw_icon(Canvas& canvas, const SvgDocument& icon, const Rect& dest, Color color) {
  icon.draw(canvas, dest, 1.f, color);
}

std::shared_ptr<const SvgDocument> parse_icon(std::string_view svg_text) {
  auto result = SvgDocument::parse(svg_text);
  // When parsing fails an empty document is returned instead, so callers never get a null pointer.
  if (result) return *result;
  return std::make_shared<SvgDocument>();  // our own constants: cannot fail
}

}  // namespace tk
