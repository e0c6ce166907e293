/*
 * A software rasteriser drawing into premultiplied 32-bit pixels. Canvas keeps a translation and
 * an integer device clip rectangle on a save/restore stack. begin_layer pushes an offscreen buffer
 * the size of the current clip, which the matching restore composites back at the layer's opacity.
 * Drawing writes through target(), with positions shifted by ox() and oy(). Paths are flattened to
 * polygons and filled by accumulating signed area per cell; a running sum along each row then
 * gives coverage. Bitmap stores premultiplied pixels and converts them to straight-alpha RGBA.
 */
#include "toolkit/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tk {

namespace {
// Rounded division by 255 for products of two bytes: 255*255 gives 255, and 128*255 gives 128.
inline std::uint32_t div255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// Pixels are premultiplied 0xAARRGGBB; two channels are scaled at once.
// `a` is a factor 0..256.
inline std::uint32_t scale_px(std::uint32_t p, std::uint32_t a) {
  // Red and blue each sit in the low byte of a 16-bit lane, so a factor of at most 256 cannot
  // carry into the next lane. Alpha and green are shifted down first and masked back into the high
  // bytes. A factor of 256 returns the pixel unchanged.
  const std::uint32_t rb = (((p & 0x00ff00ffu) * a) >> 8) & 0x00ff00ffu;
  const std::uint32_t ag = (((p >> 8) & 0x00ff00ffu) * a) & 0xff00ff00u;
  return rb | ag;
}
// Stretches 0..255 onto 0..256 so that 255 means full (256), 0 stays 0 and 128 becomes 129.
inline std::uint32_t factor(std::uint32_t v /*0..255*/) { return v + (v >> 7); }

// Source-over of a premultiplied pixel.
inline void over(std::uint32_t& d, std::uint32_t s) {
  // Computes d = s + d·(1 − sa). An opaque source simply replaces the destination.
  const std::uint32_t sa = s >> 24;
  if (sa == 255) {
    d = s;
    return;
  }
  // Only an all-zero source is skipped; zero alpha with nonzero colour still adds its colour.
  if (sa == 0 && s == 0) return;
  d = s + scale_px(d, 256 - factor(sa));
}

// Example: r = 200 at a = 128 stores red as 100.
inline std::uint32_t premultiply(Color c) {
  const std::uint32_t a = c.a;
  return (a << 24) | (div255(c.r * a) << 16) | (div255(c.g * a) << 8) | div255(c.b * a);
}

// A premultiplied colour at a coverage 0..255.
inline void blend_coverage(std::uint32_t& d, std::uint32_t premul, std::uint32_t coverage) {
  over(d, coverage == 255 ? premul : scale_px(premul, factor(coverage)));
}

inline void blend_premultiplied(std::uint32_t& d, std::uint32_t s, std::uint32_t alpha /*0..255*/) {
  over(d, alpha == 255 ? s : scale_px(s, factor(alpha)));
}

// Accumulates the signed area of one line into a coverage buffer of rows
// `stride` wide (the segment lies within [0, w] x [0, h]).
void accumulate_line(float* a, int stride, int h, Point p0, Point p1) {
  // Horizontal edges add no area. dir keeps the winding sign after the endpoints are swapped to
  // run downward.
  if (p0.y == p1.y) return;
  float dir = 1;
  if (p0.y > p1.y) {
    std::swap(p0, p1);
    dir = -1;
  }
  const float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
  float x = p0.x;
  int y0 = std::max(0, static_cast<int>(p0.y));
  if (p0.y < 0) x -= p0.y * dxdy;
  const int yend = std::min(h, static_cast<int>(std::ceil(p1.y)));
  for (int y = y0; y < yend; ++y) {
    float* line = a + static_cast<std::ptrdiff_t>(y) * stride;
    const float dy = std::min(static_cast<float>(y + 1), p1.y) - std::max(static_cast<float>(y), p0.y);
    const float xnext = x + dxdy * dy;
    const float d = dy * dir;
    float x0 = x, x1 = xnext;
    if (x0 > x1) std::swap(x0, x1);
    const float x0floor = std::floor(x0);
    const int x0i = static_cast<int>(x0floor);
    const float x1ceil = std::ceil(x1);
    const int x1i = static_cast<int>(x1ceil);
    // When the span touches at most two cells, the height d is split at the span's midpoint xmf.
    // For a vertical edge at x = 2.25 across a whole row, cell 2 gets 0.75 and cell 3 gets 0.25.
    // The row's running sum then gives 0.75 at pixel 2 and full coverage from pixel 3 on.
    if (x1i <= x0i + 1) {
      const float xmf = 0.5f * (x + xnext) - x0floor;
      line[x0i] += d - d * xmf;
      line[x0i + 1] += d * xmf;
    } else {
      // A wider span is a ramp: the first and last cells take triangles a0 and am, the cells
      // between take s each, and the split keeps the row's total at d.
      const float s = 1.f / (x1 - x0);
      const float x0f = x0 - x0floor;
      const float a0 = 0.5f * s * (1 - x0f) * (1 - x0f);
      const float x1f = x1 - x1ceil + 1;
      const float am = 0.5f * s * x1f * x1f;
      line[x0i] += d * a0;
      if (x1i == x0i + 2) {
        line[x0i + 1] += d * (1 - a0 - am);
      } else {
        const float a1 = s * (1.5f - x0f);
        line[x0i + 1] += d * (a1 - a0);
        for (int xi = x0i + 2; xi < x1i - 1; ++xi) line[xi] += d * s;
        const float a2 = a1 + static_cast<float>(x1i - x0i - 3) * s;
        line[x1i - 1] += d * (1 - a2 - am);
      }
      line[x1i] += d * am;
    }
    x = xnext;
  }
}

// Clips a segment to the region and accumulates it: parts left of the region
// become vertical lines on its left edge, parts right of it are dropped.
void add_segment(float* a, int stride, int w, int h, Point p0, Point p1) {
  const float fh = static_cast<float>(h), fw = static_cast<float>(w);
  // Segments wholly above or below the region, or horizontal ones, cannot change any row's
  // coverage.
  if ((p0.y <= 0 && p1.y <= 0) || (p0.y >= fh && p1.y >= fh) || p0.y == p1.y) return;
  auto at_y = [](Point a, Point b, float y) {
    float t = (y - a.y) / (b.y - a.y);
    return Point{a.x + (b.x - a.x) * t, y};
  };
  if (p0.y < 0) p0 = at_y(p0, p1, 0);
  else if (p0.y > fh) p0 = at_y(p0, p1, fh);
  if (p1.y < 0) p1 = at_y(p1, p0, 0);
  else if (p1.y > fh) p1 = at_y(p1, p0, fh);
  auto at_x = [](Point a, Point b, float x) {
    float t = (x - a.x) / (b.x - a.x);
    return Point{x, a.y + (b.y - a.y) * t};
  };
  // Right edge.
  if (p0.x >= fw && p1.x >= fw) return;
  if (p0.x > fw) p0 = at_x(p0, p1, fw);
  else if (p1.x > fw) p1 = at_x(p1, p0, fw);
  // Left edge.
  if (p0.x <= 0 && p1.x <= 0) {
    accumulate_line(a, stride, h, {0, p0.y}, {0, p1.y});
    return;
  }
  if (p0.x < 0) {
    Point m = at_x(p0, p1, 0);
    accumulate_line(a, stride, h, {0, p0.y}, m);
    p0 = m;
  } else if (p1.x < 0) {
    Point m = at_x(p1, p0, 0);
    accumulate_line(a, stride, h, p0, m);
    accumulate_line(a, stride, h, m, {0, p1.y});
    return;
  }
  accumulate_line(a, stride, h, p0, p1);
}
}  // namespace

// The clip starts as the whole target.
Canvas::Canvas(PixelBuffer target, float scale)
    : base_(target), scale_(scale), clip_l_(0), clip_t_(0), clip_r_(target.width), clip_b_(target.height) {}

// Overwrites every pixel of the target, ignoring clip and blending.
void Canvas::clear(Color c) {
  const std::uint32_t v = premultiply(c);
  PixelBuffer& t = target();
  for (int y = 0; y < t.height; ++y) std::fill_n(t.pixels + static_cast<std::ptrdiff_t>(y) * t.stride, t.width, v);
}

void Canvas::save() { states_.push_back({tx_, ty_, clip_l_, clip_t_, clip_r_, clip_b_, false, 1.f}); }

// A restore without a matching save is ignored. The layer is popped before compositing, so it is
// drawn into target() at its origin less ox() and oy(). Zero source pixels are skipped, and the
// vector goes back to the pool afterwards.
void Canvas::restore() {
  if (states_.empty()) return;
  State s = states_.back();
  states_.pop_back();
  if (s.layer && !layers_.empty()) {
    Layer layer = std::move(layers_.back());
    layers_.pop_back();
    layer.buffer.pixels = layer.pixels.data();
    const std::uint32_t alpha = static_cast<std::uint32_t>(std::lround(std::clamp(layer.opacity, 0.f, 1.f) * 255));
    PixelBuffer& t = target();
    const int tox = ox(), toy = oy();
    for (int y = 0; y < layer.buffer.height; ++y) {
      const std::uint32_t* src = layer.buffer.pixels + static_cast<std::ptrdiff_t>(y) * layer.buffer.stride;
      std::uint32_t* dst = t.pixels + static_cast<std::ptrdiff_t>(y + layer.origin_y - toy) * t.stride +
                           (layer.origin_x - tox);
      for (int x = 0; x < layer.buffer.width; ++x)
        if (src[x]) blend_premultiplied(dst[x], src[x], alpha);
    }
    if (pool_) pool_->push_back(std::move(layer.pixels));
  }
  // Transform and clip are restored only after the layer has been composited, which needs the
  // values that were current inside it.
  tx_ = s.tx;
  ty_ = s.ty;
  clip_l_ = s.clip_l;
  clip_t_ = s.clip_t;
  clip_r_ = s.clip_r;
  clip_b_ = s.clip_b;
}

void Canvas::translate(float dx, float dy) {
  tx_ += dx;
  ty_ += dy;
}

// Can only shrink the clip, rounded to whole device pixels. An empty intersection collapses to
// zero size instead of going negative: with a clip of 0..100 and a rectangle at 120..150, left
// becomes 120 and right is raised from 100 to 120.
void Canvas::clip_rect(const Rect& r) {
  Point a = to_device({r.x, r.y}), b = to_device({r.right(), r.bottom()});
  clip_l_ = std::max(clip_l_, static_cast<int>(std::lround(a.x)));
  clip_t_ = std::max(clip_t_, static_cast<int>(std::lround(a.y)));
  clip_r_ = std::min(clip_r_, static_cast<int>(std::lround(b.x)));
  clip_b_ = std::min(clip_b_, static_cast<int>(std::lround(b.y)));
  clip_r_ = std::max(clip_r_, clip_l_);
  clip_b_ = std::max(clip_b_, clip_t_);
}

void Canvas::begin_layer(float opacity) {
  save();
  states_.back().layer = true;
  Layer layer;
  layer.origin_x = clip_l_;
  layer.origin_y = clip_t_;
  layer.opacity = opacity;
  const int w = clip_r_ - clip_l_, h = clip_b_ - clip_t_;
  if (pool_ && !pool_->empty()) {
    layer.pixels = std::move(pool_->back());
    pool_->pop_back();
  }
  // The layer covers exactly the current clip and starts fully transparent; a pooled vector is
  // reused through assign.
  layer.pixels.assign(static_cast<std::size_t>(std::max(0, w)) * std::max(0, h), 0u);
  layer.buffer = {layer.pixels.data(), w, h, w};
  layers_.push_back(std::move(layer));
  // The pointer is set again after the move into layers_, so it refers to the vector that is kept.
  layers_.back().buffer.pixels = layers_.back().pixels.data();
}

Rect Canvas::device_clip() const {
  return {static_cast<float>(clip_l_), static_cast<float>(clip_t_), static_cast<float>(clip_r_ - clip_l_),
          static_cast<float>(clip_b_ - clip_t_)};
}

// Antialiases by giving each pixel the fraction of it that the rectangle covers, cx times cy.
void Canvas::fill_rect(const Rect& r, Color c) {
  if (c.a == 0 || r.empty()) return;
  Point a = to_device({r.x, r.y}), b = to_device({r.right(), r.bottom()});
  const float l = std::max(a.x, static_cast<float>(clip_l_)), t = std::max(a.y, static_cast<float>(clip_t_));
  const float rr = std::min(b.x, static_cast<float>(clip_r_)), bb = std::min(b.y, static_cast<float>(clip_b_));
  if (rr <= l || bb <= t) return;
  PixelBuffer& tg = target();
  const std::uint32_t premul = premultiply(c);
  const int x0 = static_cast<int>(std::floor(l)), x1 = static_cast<int>(std::ceil(rr));
  const int y0 = static_cast<int>(std::floor(t)), y1 = static_cast<int>(std::ceil(bb));
  const int oxx = ox(), oyy = oy();
  for (int y = y0; y < y1; ++y) {
    const float cy = std::min(bb, static_cast<float>(y + 1)) - std::max(t, static_cast<float>(y));
    std::uint32_t* row = tg.pixels + static_cast<std::ptrdiff_t>(y - oyy) * tg.stride - oxx;
    for (int x = x0; x < x1; ++x) {
      const float cx = std::min(rr, static_cast<float>(x + 1)) - std::max(l, static_cast<float>(x));
      const float cov = cx * cy;
      if (cov >= 0.999f) {
        // The inside of the span at once.
        int end = x + 1;
        while (end < x1 && std::min(rr, static_cast<float>(end + 1)) - static_cast<float>(end) >= 0.999f) ++end;
        // A plain store is valid only when the row is fully covered and the colour is opaque;
        // otherwise the run is blended at coverage cy.
        if (cy >= 0.999f && (premul >> 24) == 255) {
          std::fill(row + x, row + end, premul);
        } else {
          const std::uint32_t s = cy >= 0.999f ? premul : scale_px(premul, factor(static_cast<std::uint32_t>(cy * 255 + 0.5f)));
          for (int k = x; k < end; ++k) over(row[k], s);
        }
        // Set to end − 1 because the loop's own increment moves on to end.
        x = end - 1;
        continue;
      }
      const std::uint32_t cv = static_cast<std::uint32_t>(std::clamp(cov, 0.f, 1.f) * 255 + 0.5f);
      if (cv) blend_coverage(row[x], premul, cv);
    }
  }
}

void Canvas::fill_rounded_rect(const Rect& r, float radius, Color c) {
  if (radius <= 0) {
    fill_rect(r, c);
    return;
  }
  Path p;
  p.add_rounded_rect(r, radius);
  fill_path(p, c);
}

void Canvas::stroke_rounded_rect(const Rect& r, float radius, float w, Color c) {
  if (w <= 0 || c.a == 0) return;
  Path p;
  p.add_rounded_rect(r, radius);
  p.add_rounded_rect({r.x + w, r.y + w, r.width - 2 * w, r.height - 2 * w}, std::max(0.f, radius - w));
  // The even-odd rule leaves only the ring between the outer shape and the inner one, which is
  // inset by w with its radius reduced by w. Example: a 10×10 rectangle with w = 2 leaves an inner
  // 6×6 hole at offset 2.
  fill_path(p, c, {}, FillRule::EvenOdd);
}

void Canvas::fill_path(const Path& path, Color c, const Transform& t, FillRule rule) {
  if (c.a == 0 || path.empty()) return;
  // The canvas transform is combined with t, and curves are flattened with a tolerance of 0.2.
  fill_polygons(path.flatten(transform().then_after(t), 0.2f), c, rule);
}

void Canvas::fill_polygons(const std::vector<std::vector<Point>>& polygons, Color c, FillRule rule) {
  float minx = 1e30f, miny = 1e30f, maxx = -1e30f, maxy = -1e30f;
  for (const auto& poly : polygons)
    for (Point p : poly) {
      minx = std::min(minx, p.x);
      miny = std::min(miny, p.y);
      maxx = std::max(maxx, p.x);
      maxy = std::max(maxy, p.y);
    }
  // No points at all leaves the bounds inverted.
  if (minx > maxx) return;
  const int x0 = std::max(clip_l_, static_cast<int>(std::floor(minx)));
  const int y0 = std::max(clip_t_, static_cast<int>(std::floor(miny)));
  const int x1 = std::min(clip_r_, static_cast<int>(std::ceil(maxx)));
  const int y1 = std::min(clip_b_, static_cast<int>(std::ceil(maxy)));
  // Lines left of the region still count: the region starts at x0 but the
  // polygon's winding is carried in from the left edge.
  if (x1 <= x0 || y1 <= y0) return;
  // Two spare columns per row: accumulate_line may write up to index w + 1 when an edge lies on
  // the right border.
  const int w = x1 - x0, h = y1 - y0, stride = w + 2;
  accumulation_.assign(static_cast<std::size_t>(stride) * h, 0.f);
  float* a = accumulation_.data();
  const Point origin{static_cast<float>(x0), static_cast<float>(y0)};
  for (const auto& poly : polygons) {
    if (poly.size() < 2) continue;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      // The last point joins the first, so polygons are closed implicitly.
      Point p0 = poly[i] - origin, p1 = poly[(i + 1) % poly.size()] - origin;
      add_segment(a, stride, w, h, p0, p1);
    }
  }
  PixelBuffer& tg = target();
  const std::uint32_t premul = premultiply(c);
  const int oxx = ox(), oyy = oy();
  for (int y = 0; y < h; ++y) {
    const float* line = a + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint32_t* row = tg.pixels + static_cast<std::ptrdiff_t>(y + y0 - oyy) * tg.stride + (x0 - oxx);
    float acc = 0;
    for (int x = 0; x < w; ++x) {
      acc += line[x];
      // The running sum is signed coverage. The nonzero rule clamps it to 1; even-odd folds it, so
      // 1.5 becomes 0.5 and 2 becomes 0.
      float cov = std::fabs(acc);
      if (rule == FillRule::EvenOdd) {
        cov = std::fmod(cov, 2.f);
        if (cov > 1) cov = 2 - cov;
      } else if (cov > 1) {
        cov = 1;
      }
      // Skips near-zero coverage left over from float rounding.
      if (cov > 0.002f) blend_coverage(row[x], premul, static_cast<std::uint32_t>(cov * 255 + 0.5f));
    }
  }
}

// The mask is an 8-bit coverage map placed at device coordinates. The source pointer is offset by
// −x so that it can be indexed by the device column.
void Canvas::draw_mask(const Mask& m, int x, int y, Color c) {
  if (c.a == 0) return;
  const int l = std::max(x, clip_l_), t = std::max(y, clip_t_);
  const int r = std::min(x + m.width, clip_r_), b = std::min(y + m.height, clip_b_);
  PixelBuffer& tg = target();
  const std::uint32_t premul = premultiply(c);
  const int oxx = ox(), oyy = oy();
  for (int yy = t; yy < b; ++yy) {
    const std::uint8_t* src = m.data + static_cast<std::ptrdiff_t>(yy - y) * m.stride - x;
    std::uint32_t* row = tg.pixels + static_cast<std::ptrdiff_t>(yy - oyy) * tg.stride - oxx;
    for (int xx = l; xx < r; ++xx)
      if (src[xx]) blend_coverage(row[xx], premul, src[xx]);
  }
}

// Same placement as draw_mask, for premultiplied pixels, with opacity rounded to 0..255; zero
// opacity draws nothing.
void Canvas::draw_device_pixels(const PixelBuffer& s, int x, int y, float opacity) {
  const std::uint32_t alpha = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.f, 1.f) * 255));
  if (!alpha) return;
  const int l = std::max(x, clip_l_), t = std::max(y, clip_t_);
  const int r = std::min(x + s.width, clip_r_), b = std::min(y + s.height, clip_b_);
  PixelBuffer& tg = target();
  const int oxx = ox(), oyy = oy();
  for (int yy = t; yy < b; ++yy) {
    const std::uint32_t* src = s.pixels + static_cast<std::ptrdiff_t>(yy - y) * s.stride - x;
    std::uint32_t* row = tg.pixels + static_cast<std::ptrdiff_t>(yy - oyy) * tg.stride - oxx;
    for (int xx = l; xx < r; ++xx)
      if (src[xx]) blend_premultiplied(row[xx], src[xx], alpha);
  }
}

void Canvas::draw_image(const Image& img, const Rect& dest, float opacity) {
  if (img.empty() || dest.empty()) return;
  Point a = to_device({dest.x, dest.y}), b = to_device({dest.right(), dest.bottom()});
  const int l = std::max(clip_l_, static_cast<int>(std::lround(a.x)));
  const int t = std::max(clip_t_, static_cast<int>(std::lround(a.y)));
  const int r = std::min(clip_r_, static_cast<int>(std::lround(b.x)));
  const int bb = std::min(clip_b_, static_cast<int>(std::lround(b.y)));
  if (r <= l || bb <= t) return;
  const float sx = static_cast<float>(img.width) / (b.x - a.x), sy = static_cast<float>(img.height) / (b.y - a.y);
  const std::uint32_t alpha = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.f, 1.f) * 255));
  PixelBuffer& tg = target();
  const int oxx = ox(), oyy = oy();
  auto texel = [&](int x, int y, float* out) {
    x = std::clamp(x, 0, img.width - 1);
    y = std::clamp(y, 0, img.height - 1);
    const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
    const float al = p[3] / 255.f;
    out[0] += p[0] * al * out[4];
    out[1] += p[1] * al * out[4];
    out[2] += p[2] * al * out[4];
    out[3] += p[3] * out[4];
  };
  for (int y = t; y < bb; ++y) {
    std::uint32_t* row = tg.pixels + static_cast<std::ptrdiff_t>(y - oyy) * tg.stride - oxx;
    // Maps device pixel centres to texel centres. Example: a 2-texel-wide image over 4 device
    // pixels has sx = 0.5, so pixel 0 gives u = −0.25, ux = −1 and fx = 0.75. Clamping then makes
    // both samples texel 0.
    const float v = (static_cast<float>(y) + 0.5f - a.y) * sy - 0.5f;
    const int vy = static_cast<int>(std::floor(v));
    const float fy = v - static_cast<float>(vy);
    for (int x = l; x < r; ++x) {
      const float u = (static_cast<float>(x) + 0.5f - a.x) * sx - 0.5f;
      const int ux = static_cast<int>(std::floor(u));
      const float fx = u - static_cast<float>(ux);
      float acc[5] = {0, 0, 0, 0, (1 - fx) * (1 - fy)};
      texel(ux, vy, acc);
      acc[4] = fx * (1 - fy);
      texel(ux + 1, vy, acc);
      acc[4] = (1 - fx) * fy;
      texel(ux, vy + 1, acc);
      acc[4] = fx * fy;
      texel(ux + 1, vy + 1, acc);
      // Colour channels are capped at alpha, so the sample stays a valid premultiplied pixel.
      const std::uint32_t pa = static_cast<std::uint32_t>(std::clamp(acc[3], 0.f, 255.f) + 0.5f);
      if (!pa) continue;
      const std::uint32_t s = (pa << 24) |
                              (static_cast<std::uint32_t>(std::min(acc[0], static_cast<float>(pa)) + 0.5f) << 16) |
                              (static_cast<std::uint32_t>(std::min(acc[1], static_cast<float>(pa)) + 0.5f) << 8) |
                              static_cast<std::uint32_t>(std::min(acc[2], static_cast<float>(pa)) + 0.5f);
      blend_premultiplied(row[x], s, alpha);
    }
  }
}

// Negative sizes become zero, and the pixels start fully transparent.
Bitmap::Bitmap(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * height_, 0u) {}

void Bitmap::resize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // Existing values keep their places in the flat vector, and any new ones are zero.
  pixels_.resize(static_cast<std::size_t>(width_) * height_);
}

Image Bitmap::to_image() const {
  Image img;
  img.width = width_;
  img.height = height_;
  img.rgba.resize(pixels_.size() * 4);
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    const std::uint32_t p = pixels_[i];
    const std::uint32_t a = p >> 24;
    std::uint8_t* o = &img.rgba[i * 4];
    if (a == 0) {
      o[0] = o[1] = o[2] = o[3] = 0;
      continue;
    }
    // Un-premultiplies with rounding: red 100 at alpha 128 gives 199. A pixel with zero alpha
    // becomes all zero.
    o[0] = static_cast<std::uint8_t>(std::min(255u, (((p >> 16) & 0xff) * 255 + a / 2) / a));
    o[1] = static_cast<std::uint8_t>(std::min(255u, (((p >> 8) & 0xff) * 255 + a / 2) / a));
    o[2] = static_cast<std::uint8_t>(std::min(255u, ((p & 0xff) * 255 + a / 2) / a));
    o[3] = static_cast<std::uint8_t>(a);
  }
  return img;
}

}  // namespace tk
