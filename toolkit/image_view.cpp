/*
 * Sizes and paints an image element. The horizontal hint prefers the picture's natural width with
 * no minimum and no maximum. The vertical hint derives the height from the width it is given,
 * keeping the aspect ratio. Raster pictures are drawn straight into the destination rectangle. SVG
 * pictures are rasterised into `cache_` at device resolution and copied to the canvas as device
 * pixels.
 */
#include "toolkit/image_view.hpp"

#include <cmath>

#include "toolkit/canvas.hpp"
#include "toolkit/svg.hpp"

namespace tk {

AxisHint ImageView::measure_horizontal() {
  const float w = source.get().natural_size().width;
  return {0, w, unbounded, 0};
}

AxisHint ImageView::measure_vertical(float w) {
  const Size n = source.get().natural_size();
  // Keeps the aspect ratio for the width it is given.
  const float h = n.width > 0 && std::isfinite(w) && w > 0 ? w * n.height / n.width : n.height;
  return {0, h, unbounded, 0};
}

void ImageView::paint(Canvas& canvas) {
  const Picture& p = source.get();
  const Size box = size();
  const Size n = p.natural_size();
  if (p.empty() || n.width <= 0 || n.height <= 0 || box.width <= 0 || box.height <= 0) return;
  // Contain: scaled uniformly to fit, centred.
  const float s = std::min(box.width / n.width, box.height / n.height);
  const Rect dest{(box.width - n.width * s) / 2, (box.height - n.height * s) / 2, n.width * s, n.height * s};
  if (const Image* img = p.raster()) {
    canvas.draw_image(*img, dest);
    return;
  }
  const SvgDocument* svg = p.svg();
  // Rendered once per device size into a cached bitmap, drawn at a whole
  // device pixel.
  const Point a = canvas.to_device({dest.x, dest.y});
  const int dw = static_cast<int>(std::lround(dest.width * canvas.scale()));
  const int dh = static_cast<int>(std::lround(dest.height * canvas.scale()));
  if (dw <= 0 || dh <= 0) return;
  const std::optional<Color> tint = foreground_tint.get();
  // The cached bitmap is reused only when the picture is the same shared document (identity), the
  // tint is the same and the device size is the same. Moving the element alone redraws nothing.
  if (!(cache_.key == p) || cache_.tint != tint || cache_.w != dw || cache_.h != dh) {
    cache_.key = p;
    cache_.tint = tint;
    cache_.w = dw;
    cache_.h = dh;
    // Cleared to zero before drawing, so areas the SVG leaves unpainted stay transparent rather
    // than keeping an earlier render.
    cache_.pixels.assign(static_cast<std::size_t>(dw) * dh, 0u);
    // The offscreen canvas works in device pixels at scale 1 with a stride of dw, so the SVG fills
    // exactly dw x dh.
    Canvas off({cache_.pixels.data(), dw, dh, dw}, 1.f);
    svg->draw(off, {0, 0, static_cast<float>(dw), static_cast<float>(dh)}, 1.f, tint);
  }
  canvas.draw_device_pixels({cache_.pixels.data(), dw, dh, dw}, static_cast<int>(std::lround(a.x)),
                            static_cast<int>(std::lround(a.y)));
}

}  // namespace tk
