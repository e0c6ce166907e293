// The software renderer: draws into a premultiplied 32-bit BGRA pixel buffer
// (the byte order of a Windows DIB section). Coordinates given to the drawing
// calls are logical pixels, mapped to device pixels by the current scale and
// translation. Knows nothing of elements.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/geometry.hpp"
#include "toolkit/image.hpp"
#include "toolkit/path.hpp"

namespace tk {

// A view of premultiplied BGRA pixels, stride in pixels.
struct PixelBuffer {
  std::uint32_t* pixels = nullptr;
  int width = 0, height = 0, stride = 0;
};

// An 8-bit coverage mask (a glyph).
struct Mask {
  const std::uint8_t* data = nullptr;
  int width = 0, height = 0, stride = 0;
};

// A line of text as drawn, in device pixels: the text (an ellipsis included),
// the extent its glyphs' advances cover and the clip it was drawn under.
// Tests use it to check that every text fits where it is drawn.
struct DrawnText {
  std::string text;
  Rect extent;
  Rect clip;
};
using TextProbe = std::function<void(const DrawnText&)>;

class Canvas {
 public:
  // `scale` maps logical to device pixels.
  Canvas(PixelBuffer target, float scale);
  // Buffers kept between frames for opacity layers (optional; the canvas
  // takes from and returns to it).
  using LayerPool = std::vector<std::vector<std::uint32_t>>;
  void set_layer_pool(LayerPool* pool) { pool_ = pool; }
  // Told of every text line drawn (optional, not owned).
  void set_text_probe(const TextProbe* probe) { probe_ = probe; }
  const TextProbe* text_probe() const { return probe_; }

  float scale() const { return scale_; }
  int width() const { return base_.width; }
  int height() const { return base_.height; }

  void clear(Color c);

  // State: translation, clip and layers nest with save/restore.
  void save();
  void restore();
  void translate(float dx, float dy);  // logical
  void clip_rect(const Rect& r);       // logical, intersected with the current clip
  // Everything until the matching restore() is composed at `opacity`.
  void begin_layer(float opacity);
  // Device rectangle of the current clip.
  Rect device_clip() const;
  // Logical point to device point.
  Point to_device(Point p) const { return {(p.x + tx_) * scale_, (p.y + ty_) * scale_}; }
  // The current logical-to-device transform.
  Transform transform() const { return {scale_, 0, 0, scale_, tx_ * scale_, ty_ * scale_}; }

  void fill_rect(const Rect& r, Color c);
  void fill_rounded_rect(const Rect& r, float radius, Color c);
  void stroke_rounded_rect(const Rect& r, float radius, float width, Color c);
  // `t` maps path coordinates to logical pixels.
  void fill_path(const Path& path, Color c, const Transform& t = {}, FillRule rule = FillRule::NonZero);
  // Fills polygons already in device pixels.
  void fill_polygons(const std::vector<std::vector<Point>>& polygons, Color c, FillRule rule);
  // Draws an image into a logical rectangle, scaled (bilinear).
  void draw_image(const Image& image, const Rect& dest, float opacity = 1.f);
  // Draws a premultiplied BGRA image 1:1 at a device position.
  void draw_device_pixels(const PixelBuffer& src, int x, int y, float opacity = 1.f);
  // Tints a coverage mask with a colour at a device position.
  void draw_mask(const Mask& mask, int x, int y, Color c);

 private:
  struct State {
    float tx, ty;
    int clip_l, clip_t, clip_r, clip_b;
    bool layer;
    float opacity;
  };
  struct Layer {
    std::vector<std::uint32_t> pixels;
    PixelBuffer buffer;
    int origin_x, origin_y;
    float opacity;
  };
  PixelBuffer& target() { return layers_.empty() ? base_ : layers_.back().buffer; }
  int ox() const { return layers_.empty() ? 0 : layers_.back().origin_x; }
  int oy() const { return layers_.empty() ? 0 : layers_.back().origin_y; }

  PixelBuffer base_;
  float scale_;
  float tx_ = 0, ty_ = 0;
  int clip_l_, clip_t_, clip_r_, clip_b_;
  std::vector<State> states_;
  std::vector<Layer> layers_;
  std::vector<float> accumulation_;
  LayerPool* pool_ = nullptr;
  const TextProbe* probe_ = nullptr;
};

// An offscreen pixel buffer that owns its pixels.
class Bitmap {
 public:
  Bitmap(int width, int height);
  PixelBuffer buffer() { return {pixels_.data(), width_, height_, width_}; }
  // Straight RGBA copy.
  Image to_image() const;
  int width() const { return width_; }
  int height() const { return height_; }
  // Changes the size; the pixels are then undefined.
  void resize(int width, int height);

 private:
  int width_, height_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace tk
