// A push button: a text with an optional picture beside it. Fires `clicked`
// on a press and release inside it, or on Space or Enter while focused.
#pragma once

#include <string>

#include "toolkit/image.hpp"
#include "toolkit/widgets/widget.hpp"

namespace tk {

class Button : public Widget {
 public:
  Property<std::string> text;
  Property<Picture> icon;  // drawn left of the text; empty: none
  Callback<void()> clicked;

  // Read-only state kept by the widget.
  Property<bool> pressed{false};
  Property<bool> has_hover{false};

  AxisHint measure_horizontal() override;
  AxisHint measure_vertical(float width) override;
  void paint(Canvas& canvas) override;
  bool pointer_event(const PointerEvent& e) override;
  bool key_event(const KeyEvent& e) override;
  std::string_view kind() const override { return "Button"; }
  Role role() const override { return Role::Button; }
  std::string label() const override { return text.get(); }

  static constexpr float icon_size = 20;
  static constexpr float icon_gap = 8;
  static constexpr float padding = 16;
  static constexpr float min_width = 80;
};

// Draws a picture into a logical rectangle (SVG or raster).
void draw_picture(Canvas& canvas, const Picture& picture, const Rect& dest, float opacity = 1.f);

}  // namespace tk
