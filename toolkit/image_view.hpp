// An image element: shows a Picture (SVG or raster) scaled uniformly to fit
// its box, centred ("contain"). Its preferred size is the picture's.
#pragma once

#include <optional>

#include "toolkit/element.hpp"
#include "toolkit/image.hpp"

namespace tk {

class ImageView : public Element {
 public:
  Property<Picture> source;
  // Draws a vector picture in this one colour (its shapes keep their own
  // opacity), as icons without colours of their own need; unset: as drawn.
  Property<std::optional<Color>> foreground_tint;

  AxisHint measure_horizontal() override;
  AxisHint measure_vertical(float width) override;
  void paint(Canvas& canvas) override;
  std::string_view kind() const override { return "Image"; }
  Role role() const override { return Role::Image; }

 private:
  // SVG rendered once per device size.
  struct Cached {
    Picture key;
    std::optional<Color> tint;
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
  };
  Cached cache_;
};

}  // namespace tk
