// Pixel images and pictures. An Image holds straight (not premultiplied)
// 8-bit RGBA pixels; a Picture is what an image element shows: a raster
// image or an SVG document, shared and compared by identity.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/error.hpp"
#include "toolkit/geometry.hpp"

namespace tk {

class SvgDocument;

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top-down

  Color pixel(int x, int y) const {
    const auto* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  bool empty() const { return width <= 0 || height <= 0; }
};

// Decodes PNG (and the other formats stb_image reads) into RGBA.
Result<Image> decode_image(std::span<const unsigned char> bytes);
// Decodes the image of a .ico container nearest to (not smaller than, when
// there is one) `preferred_size` pixels square.
Result<Image> decode_ico(std::span<const unsigned char> bytes, int preferred_size = 256);
// Writes a PNG file.
VoidResult write_png(const Image& image, const std::string& path_utf8);

class Picture {
 public:
  Picture() = default;
  static Picture from_image(Image image);
  static Picture from_svg(std::shared_ptr<const SvgDocument> svg);
  // Recognises the format from the bytes: SVG text, .ico, or a raster format.
  static Result<Picture> decode(std::span<const unsigned char> bytes);

  bool empty() const { return !raster_ && !svg_; }
  // The natural size in logical pixels.
  Size natural_size() const;
  const Image* raster() const { return raster_.get(); }
  const SvgDocument* svg() const { return svg_.get(); }
  friend bool operator==(const Picture& a, const Picture& b) { return a.raster_ == b.raster_ && a.svg_ == b.svg_; }

 private:
  std::shared_ptr<const Image> raster_;
  std::shared_ptr<const SvgDocument> svg_;
};

}  // namespace tk
