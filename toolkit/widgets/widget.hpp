// The base of the standard widgets: an enabled state, the widget colours of
// the window's scheme, the text style of the window's default font and the
// focus frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/canvas.hpp"
#include "toolkit/element.hpp"
#include "toolkit/font.hpp"
#include "toolkit/palette.hpp"

namespace tk {

// Colours the widgets draw with, for one scheme.
struct WidgetColors {
  Color text, text_disabled, placeholder;
  Color control, control_hover, control_pressed, control_disabled;
  Color border, border_strong;
  Color accent, accent_hover, on_accent;
  Color field, selection;
  Color track, thumb, thumb_hover;
  Color popup, popup_border, highlight;
  Color focus;
};
WidgetColors widget_colors(ColorScheme scheme);

// Control heights and the like, in logical pixels.
inline constexpr float control_height = 32;
inline constexpr float control_radius = 4;

class Widget : public Element {
 public:
  Property<bool> enabled{true};

  bool focusable() const override { return enabled.get() && visible.get(); }
  void focus_changed(bool) override { request_redraw(); }

 protected:
  ColorScheme scheme() const;
  WidgetColors colors() const { return widget_colors(scheme()); }
  // The window's default font at `size` (the default size when 0).
  TextStyle text_style(float size = 0, int weight = 0) const;
  // A frame inside `r` that shows where the keyboard focus is.
  void paint_focus_frame(Canvas& canvas, const Rect& r, float radius) const;
  // Enabled and shown: the widget takes input.
  bool usable() const { return enabled.get() && visible.get(); }
  // Moves the keyboard focus here (a click on a widget focuses it).
  void take_focus();
  // Pointer handling of a widget that acts on a left click: pressed while the
  // button is down, hover while the pointer is over it, `activate` when the
  // button comes up inside. A disabled widget swallows the press, so nothing
  // behind it fires either.
  bool click_pointer_event(const PointerEvent& e, Property<bool>& pressed, Property<bool>& has_hover,
                           const std::function<void()>& activate);
};

// UTF-8 and UTF-32 for the text widgets (invalid bytes become U+FFFD).
std::u32string utf8_to_utf32(std::string_view text);
std::string utf32_to_utf8(std::u32string_view text);
std::u16string utf32_to_utf16(std::u32string_view text);
std::u32string utf16_to_utf32(std::u16string_view text);

}  // namespace tk

namespace tk {

class SvgDocument;

// Draws an SVG icon into `dest` (fit contain) in one colour, whatever its
// own fill says (its fill opacity is kept).
void draw_icon(Canvas& canvas, const SvgDocument& icon, const Rect& dest, Color color);

// Parses one of the widgets' own icons (widget_icons.hpp).
std::shared_ptr<const SvgDocument> parse_icon(std::string_view svg_text);

}  // namespace tk
