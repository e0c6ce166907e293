/*
 * Paints in local coordinates: fills the element's box with rounded corners, then strokes the
 * border only when its width is positive.
 */
#include "toolkit/rectangle.hpp"

#include "toolkit/canvas.hpp"

namespace tk {

void Rectangle::paint(Canvas& canvas) {
  const Rect box{0, 0, size().width, size().height};
  canvas.fill_rounded_rect(box, corner_radius.get(), fill.get());
  if (border_width.get() > 0) canvas.stroke_rounded_rect(box, corner_radius.get(), border_width.get(), border_color.get());
}

}  // namespace tk
