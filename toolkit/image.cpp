/*
 * Decodes raster images through stb_image (PNG, BMP, JPEG and GIF only) and .ico containers,
 * writes PNG files through stb_image_write, and builds Pictures. decode_ico chooses one directory
 * entry and decodes its data either as an embedded PNG through decode_image or as a 32-bit DIB.
 * Picture::decode looks at the leading bytes to choose between the SVG parser, decode_ico and
 * decode_image. Every failure comes back as a Result error, not an exception.
 */
#include "toolkit/image.hpp"

#include <cstring>
#include <filesystem>
#include <fstream>

// Third-party code compiled here: its own warnings are not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#include <stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "toolkit/svg.hpp"
#include "toolkit/utf.hpp"

namespace tk {

Result<Image> decode_image(std::span<const unsigned char> bytes) {
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels makes stb expand any source format to RGBA, so the copy below is always
  // width * height * 4 bytes whatever `n` reports.
  unsigned char* pixels =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  if (!pixels) return fail(std::string("The image cannot be decoded: ") + stbi_failure_reason());
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return img;
}

namespace {
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A 32-bit DIB of an icon entry: BITMAPINFOHEADER, bottom-up BGRA rows
// (height doubled for the AND mask, which 32-bit images do not need).
Result<Image> decode_dib(std::span<const unsigned char> d) {
  if (d.size() < 40) return fail("The icon image is truncated");
  // The first header field is the header's own length, and the pixel rows start right after it.
  const std::uint32_t header = u32(d.data());
  const int w = static_cast<int>(u32(d.data() + 4));
  const int h = static_cast<int>(u32(d.data() + 8)) / 2;
  const int bpp = u16(d.data() + 14);
  // Width and height are capped at 4096, so the `need` computation and the per-row arithmetic stay
  // within a 4096 * 4096 * 4 byte range.
  if (bpp != 32 || w <= 0 || h <= 0 || w > 4096 || h > 4096) return fail("Only 32-bit icon images are read");
  const std::size_t need = header + static_cast<std::size_t>(w) * h * 4;
  if (d.size() < need) return fail("The icon image is truncated");
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.resize(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    // Output row y comes from stored row h - 1 - y, because rows are stored bottom-up.
    const unsigned char* row = d.data() + header + static_cast<std::size_t>(h - 1 - y) * w * 4;
    for (int x = 0; x < w; ++x) {
      unsigned char* o = &img.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      // The stored order is blue, green, red, alpha, swapped here into RGBA.
      o[0] = row[x * 4 + 2];
      o[1] = row[x * 4 + 1];
      o[2] = row[x * 4 + 0];
      o[3] = row[x * 4 + 3];
    }
  }
  return img;
}
}  // namespace

Result<Image> decode_ico(std::span<const unsigned char> bytes, int preferred_size) {
  // Reserved word 0 and type 1 (icon) at the start of the file.
  if (bytes.size() < 6 || u16(bytes.data()) != 0 || u16(bytes.data() + 2) != 1)
    return fail("The data is not an icon file");
  const int count = u16(bytes.data() + 4);
  if (count == 0 || bytes.size() < 6 + static_cast<std::size_t>(count) * 16) return fail("The icon file is truncated");
  int best = -1, best_size = 0;
  for (int i = 0; i < count; ++i) {
    const unsigned char* e = bytes.data() + 6 + i * 16;
    // A width byte of 0 stands for 256 pixels.
    int size = e[0] ? e[0] : 256;
    bool better;
    // Sizes of at least preferred_size win over smaller ones; among the big enough, the smallest
    // wins; otherwise the largest. With preferred 32 and sizes 16, 48, 32 in turn: 48 replaces 16,
    // then 32 replaces 48. With sizes 16 and 24 only, 24 wins. On ties the earlier entry stays.
    if (best < 0) better = true;
    else if ((size >= preferred_size) != (best_size >= preferred_size)) better = size >= preferred_size;
    else if (size >= preferred_size) better = size < best_size;
    else better = size > best_size;
    if (better) {
      best = i;
      best_size = size;
    }
  }
  const unsigned char* e = bytes.data() + 6 + best * 16;
  const std::uint32_t length = u32(e + 8), offset = u32(e + 12);
  // Written as a subtraction after checking offset, so offset + length cannot wrap around.
  if (offset > bytes.size() || length > bytes.size() - offset) return fail("The icon file is truncated");
  auto data = bytes.subspan(offset, length);
  static constexpr unsigned char png_signature[] = {0x89, 'P', 'N', 'G'};
  // Entries whose data starts with the PNG signature are decoded as PNG; all others are read as
  // DIBs.
  if (data.size() >= 4 && std::memcmp(data.data(), png_signature, 4) == 0) return decode_image(data);
  return decode_dib(data);
}

VoidResult write_png(const Image& image, const std::string& path_utf8) {
  std::vector<unsigned char> out;
  // stb hands the encoded PNG over in chunks; each is appended to `out`, so the whole file is in
  // memory before anything is opened.
  auto sink = [](void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<unsigned char>*>(ctx);
    v->insert(v->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
  };
  if (!stbi_write_png_to_func(sink, &out, image.width, image.height, 4, image.rgba.data(), image.width * 4))
    return fail("The PNG image cannot be encoded");
  // The UTF-8 path goes through utf8_to_wide before it becomes a std::filesystem::path.
  std::ofstream f(std::filesystem::path(utf8_to_wide(path_utf8)), std::ios::binary);
  if (!f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size())))
    return fail("The PNG file cannot be written: " + path_utf8);
  return {};
}

Picture Picture::from_image(Image image) {
  Picture p;
  // Held as shared const, so copies of a Picture share the pixels, and operator== compares that
  // pointer.
  p.raster_ = std::make_shared<const Image>(std::move(image));
  return p;
}

Picture Picture::from_svg(std::shared_ptr<const SvgDocument> svg) {
  Picture p;
  p.svg_ = std::move(svg);
  return p;
}

Result<Picture> Picture::decode(std::span<const unsigned char> bytes) {
  // Only the first 512 bytes are searched for "<svg" or "<?xml". Any XML text therefore goes to
  // the SVG parser, whose error is passed back as it is.
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 512));
  if (text.find("<svg") != std::string_view::npos || text.find("<?xml") != std::string_view::npos) {
    auto svg = SvgDocument::parse({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (!svg) return std::unexpected(svg.error());
    return from_svg(std::move(*svg));
  }
  // Bytes 00 00 01 00: the reserved word and icon type of an .ico header.
  if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0) {
    auto img = decode_ico(bytes);
    if (!img) return std::unexpected(img.error());
    return from_image(std::move(*img));
  }
  auto img = decode_image(bytes);
  if (!img) return std::unexpected(img.error());
  return from_image(std::move(*img));
}

Size Picture::natural_size() const {
  // Raster pixels count as logical pixels one to one; an empty Picture has size zero.
  if (raster_) return {static_cast<float>(raster_->width), static_cast<float>(raster_->height)};
  if (svg_) return svg_->size();
  return {};
}

}  // namespace tk
