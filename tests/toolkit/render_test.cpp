/*
 * Checks drawing: colour parsing, palette backgrounds, group and nested opacity, alpha blending,
 * hiding, clipping, stacking order, anti-aliased corners, text colour, scaling and alignment, SVG
 * parsing and drawing, image views, and ICO and PNG decoding. Most tests render a Window into a
 * tk::Image and compare single pixels; near allows a small per-channel difference where blending
 * rounds, and str prints a colour for failure messages. The fill helper builds rectangles whose
 * unset position or size is left to the parent, and ink finds the box covered by dark pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support.hpp"
#include "toolkit/canvas.hpp"
#include "toolkit/image_view.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/rectangle.hpp"
#include "toolkit/svg.hpp"
#include "toolkit/text.hpp"
#include "toolkit/window.hpp"

namespace {

using tk::make;

// Compares each of the four channels and passes when none differs by more than tolerance.
bool near(tk::Color a, tk::Color b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

std::string str(tk::Color c) {
  char buf[16];
  // Formats as # followed by red, green, blue and alpha, two hex digits each; the 16 byte buffer
  // holds the 9 characters and the terminator.
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
  return buf;
}

// Builds a filled rectangle; each unset optional leaves that coordinate or size to the parent.
std::unique_ptr<tk::Rectangle> fill(tk::Color c, std::optional<float> x = {}, std::optional<float> y = {},
                                    std::optional<float> w = {}, std::optional<float> h = {}) {
  return make<tk::Rectangle>([&](tk::Rectangle& r) {
    r.fill = c;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
  });
}

TEST(Color, ParsesHexForms) {
  EXPECT_EQ(tk::parse_color("#fafafa"), tk::Color::rgb(0xfafafa));
  // Eight digits add an alpha channel after red, green and blue.
  EXPECT_EQ(tk::parse_color("#80808020"), (tk::Color{0x80, 0x80, 0x80, 0x20}));
  // Rejected: five digits, no leading #, and non-hex digits.
  EXPECT_EQ(tk::parse_color("#12345"), std::nullopt);
  EXPECT_EQ(tk::parse_color("fafafa"), std::nullopt);
  EXPECT_EQ(tk::parse_color("#gg0000"), std::nullopt);
}

TEST(Render, BackgroundFollowsThePaletteOfTheScheme) {
  tk::Window w;
  // A transparent 10 x 10 rectangle lets the window background show at (5, 5).
  w.set_content(fill(tk::transparent, {}, {}, 10.f, 10.f));
  w.color_scheme = tk::ColorScheme::Light;
  EXPECT_EQ(w.render().pixel(5, 5), tk::Color::rgb(0xfafafa));
  w.color_scheme = tk::ColorScheme::Dark;
  EXPECT_EQ(w.render().pixel(5, 5), tk::Color::rgb(0x1c1c1c));
  EXPECT_EQ(w.palette().foreground, tk::Color::rgb(0xffffff));
  EXPECT_EQ(tk::palette_for(tk::ColorScheme::Light).foreground, tk::Color::rgba(0x000000e6));
}

TEST(Render, OpacityAppliesToTheWholeSubtreeOnce) {
  // Two overlapping opaque rectangles in a group at 0.8: where they overlap
  // the result is the front one at 0.8 over the background, not the two
  // blended in turn.
  tk::Window w;
  w.background = tk::Color::rgb(0xffffff);
  w.set_content(make<tk::Element>(
      [](tk::Element& e) {
        e.width = 40.f;
        e.height = 20.f;
        e.opacity = 0.8f;
      },
      fill(tk::Color::rgb(0x0000ff), 0.f, 0.f, 30.f, 20.f), fill(tk::Color::rgb(0xff0000), 10.f, 0.f, 30.f, 20.f)));
  tk::Image img = w.render();
  const tk::Color overlap = img.pixel(20, 10);
  // Red at 0.8 over white: green and blue become 255 × 0.2 = 51 = 0x33, red stays 0xff.
  EXPECT_TRUE(near(overlap, {0xff, 0x33, 0x33, 0xff})) << str(overlap);
  const tk::Color blue_only = img.pixel(5, 10);
  // Left of x 10 only the blue rectangle is drawn, giving 0x33, 0x33, 0xff the same way.
  EXPECT_TRUE(near(blue_only, {0x33, 0x33, 0xff, 0xff})) << str(blue_only);
}

TEST(Render, TranslucentColourBlendsOverWhatIsBeneath) {
  tk::Window w;
  w.background = tk::Color::rgb(0xffffff);
  w.set_content(fill(*tk::parse_color("#80808020"), {}, {}, 8.f, 8.f));
  // Alpha 0x20 is 32/255, about 0.125: 128 × 0.125 + 255 × 0.875 ≈ 239, within the tolerance of
  // 0xf0.
  const tk::Color c = w.render().pixel(4, 4);
  // 0x20 of grey over white.
  EXPECT_TRUE(near(c, {0xf0, 0xf0, 0xf0, 0xff})) << str(c);
}

TEST(Render, HiddenElementDrawsNothing) {
  tk::Window w;
  w.background = tk::Color::rgb(0xffffff);
  auto& r = w.set_content(fill(tk::Color::rgb(0x000000), {}, {}, 8.f, 8.f));
  // Setting visible after set_content is enough; render picks it up without an explicit update.
  r.visible = false;
  EXPECT_EQ(w.render().pixel(4, 4), tk::Color::rgb(0xffffff));
}

TEST(Render, ClippingCutsChildrenOnlyWhereAsked) {
  // A child placed beyond its parent's box is drawn there (the watermark
  // reaching out of its card) unless the parent clips.
  for (bool clip : {false, true}) {
    tk::Window w;
    w.background = tk::Color::rgb(0xffffff);
    w.set_content(make<tk::Element>(
        [](tk::Element& e) {
          e.width = 60.f;
          e.height = 60.f;
        },
        make<tk::Element>(
            [clip](tk::Element& card) {
              card.x = 10.f;
              card.y = 20.f;
              card.width = 20.f;
              card.height = 20.f;
              card.clip = clip;
            },
            fill(tk::Color::rgb(0x00ff00), 0.f, -15.f, 40.f, 10.f))));
    tk::Image img = w.render();
    // (45, 10) lies outside the card, inside the child.
    EXPECT_EQ(img.pixel(45, 10) == tk::Color::rgb(0x00ff00), !clip) << "clip " << clip;
  }
}

TEST(Render, LaterChildrenDrawInFront) {
  tk::Window w;
  w.set_content(tk::make_with<tk::Element>(fill(tk::Color::rgb(0xff0000), {}, {}, 10.f, 10.f),
                                           fill(tk::Color::rgb(0x0000ff), {}, {}, 10.f, 10.f)));
  // Both rectangles cover (5, 5); the second child, drawn later, shows.
  EXPECT_EQ(w.render().pixel(5, 5), tk::Color::rgb(0x0000ff));
}

TEST(Render, RoundedCornersAreAntiAliased) {
  tk::Window w;
  w.background = tk::Color::rgb(0xffffff);
  w.set_content(make<tk::Rectangle>([](tk::Rectangle& r) {
    r.width = 40.f;
    r.height = 20.f;
    r.corner_radius = 8.f;
    r.fill = tk::Color::rgb(0x000000);
  }));
  tk::Image img = w.render();
  EXPECT_EQ(img.pixel(0, 0), tk::Color::rgb(0xffffff));   // outside the corner
  EXPECT_EQ(img.pixel(20, 10), tk::Color::rgb(0x000000));  // inside
  // On the arc: partly covered.
  const tk::Color edge = img.pixel(2, 2);
  // The corner arc is centred at (8, 8) with radius 8; the middle of pixel (2, 2) lies about 7.8
  // from that centre, right on the arc, so the pixel is only partly black.
  EXPECT_TRUE(edge.r > 0x10 && edge.r < 0xf0) << str(edge);
}

TEST(Render, TextUsesThePaletteForegroundAndScalesWithDpi) {
  tk_test::register_fonts();
  tk::Window w;
  w.background = tk::Color::rgb(0xffffff);
  w.color_scheme = tk::ColorScheme::Light;
  w.set_content(make<tk::Text>([](tk::Text& t) { t.text = std::string("Install"); }));
  tk::Image img = w.render();
  int darkest = 255;
  // Keeps the lowest red value of any pixel, which is the most covered text pixel.
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) darkest = std::min<int>(darkest, img.pixel(x, y).r);
  // Black at 0xe6 over white gives 0x19 at full coverage.
  EXPECT_NEAR(darkest, 0x19, 3);
  const int w1 = img.width;
  w.set_scale_factor(2.f);
  // Scale factor 2 doubles the rendered width, within 1 px for rounding.
  EXPECT_NEAR(w.render().width, 2 * w1, 1);
}

TEST(Svg, PathCommandsAndArcsFillTheExpectedArea) {
  // A 20 x 20 view box: a circle drawn with two arcs, a square with H/V and
  // relative commands, a quadratic and a smooth cubic segment.
  auto doc = tk::SvgDocument::parse(R"svg(<?xml version="1.0"?>
    <svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20" width="20" height="20">
      <!-- comment -->
      <path d="M5,5a5 5 0 1 0 10 0a5,5 0 1,0 -10,0z" fill="#ff0000"/>
      <g transform="translate(0 10)" opacity="0.5">
        <path d="M0 0h4v4H0z m6 0 l4 0 0 4 -4 0z"/>
      </g>
      <path d="M12 12 Q16 12 16 16 T 20 20 S 12 20 12 16 Z" fill="#00f" fill-opacity=".5"/>
    </svg>)svg");
  ASSERT_TRUE(doc) << doc.error().message;
  EXPECT_EQ((*doc)->size(), (tk::Size{20, 20}));
  // The group adds no shape of its own: the three path elements give three shapes.
  EXPECT_EQ((*doc)->shapes().size(), 3u);
  // The 20 unit view box is drawn into 40 px, so every coordinate is doubled.
  tk::Bitmap bmp(40, 40);
  tk::Canvas canvas(bmp.buffer(), 1.f);
  canvas.clear(tk::Color::rgb(0xffffff));
  (*doc)->draw(canvas, {0, 0, 40, 40});
  tk::Image img = bmp.to_image();
  // Circle centre (10, 5) * 2.
  EXPECT_EQ(img.pixel(20, 10), tk::Color::rgb(0xff0000));
  EXPECT_EQ(img.pixel(2, 2), tk::Color::rgb(0xffffff));
  // Black squares at half opacity.
  EXPECT_TRUE(near(img.pixel(4, 24), {0x80, 0x80, 0x80, 0xff}, 3)) << str(img.pixel(4, 24));
  // After z the pen returns to (0, 0), so m6 0 starts the second square at x 6; it covers x 6 to
  // 10, pixels 12 to 20.
  EXPECT_TRUE(near(img.pixel(16, 24), {0x80, 0x80, 0x80, 0xff}, 3));
  // Pixel x 10 lies in the view box gap from x 4 to x 6.
  EXPECT_EQ(img.pixel(10, 24), tk::Color::rgb(0xffffff));  // the gap between them
}

TEST(Svg, RejectsWhatItCannotRead) {
  // Refused in turn: a root that is not svg, L without coordinates, an unknown command letter, and
  // a viewBox with only three numbers.
  EXPECT_FALSE(tk::SvgDocument::parse("<html></html>"));
  EXPECT_FALSE(tk::SvgDocument::parse(R"(<svg viewBox="0 0 10 10"><path d="M0 0 L"/></svg>)"));
  EXPECT_FALSE(tk::SvgDocument::parse(R"(<svg viewBox="0 0 10 10"><path d="X1 2"/></svg>)"));
  EXPECT_FALSE(tk::SvgDocument::parse(R"(<svg viewBox="0 0 10"></svg>)"));
}

TEST(ImageView, FitsContainAndCentres) {
  auto doc = tk::SvgDocument::parse(R"(<svg viewBox="0 0 10 5"><rect width="10" height="5" fill="#000"/></svg>)");
  ASSERT_TRUE(doc);
  tk::Window w;
  w.background = tk::Color::rgb(0xffffff);
  w.set_content(make<tk::ImageView>([&](tk::ImageView& v) {
    v.source = tk::Picture::from_svg(*doc);
    v.width = 40.f;
    v.height = 40.f;
  }));
  tk::Image img = w.render();
  // 40 x 20 drawn centred: rows 10 to 30.
  EXPECT_EQ(img.pixel(20, 5), tk::Color::rgb(0xffffff));
  EXPECT_EQ(img.pixel(20, 20), tk::Color::rgb(0x000000));
  EXPECT_EQ(img.pixel(20, 35), tk::Color::rgb(0xffffff));
}

std::vector<unsigned char> tiny_ico() {
  // One 2 x 2 32-bit DIB entry: bottom-up rows, BGRA.
  std::vector<unsigned char> dib(40 + 16 + 8, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, 2);
  // The height field is 4, twice the image height, because an ICO entry counts the colour rows and
  // the mask rows together.
  put32(8, 4);
  dib[12] = 1;
  dib[14] = 32;
  const unsigned char px[16] = {0, 0, 255, 255, 0, 255, 0, 255,    // bottom row: red, green
                                255, 0, 0, 255, 255, 255, 255, 128};  // top row: blue, white at 128
  std::copy(px, px + 16, dib.begin() + 40);
  // The 6 byte header (reserved, type 1, one image), then the directory entry: 2 x 2, no palette,
  // 1 plane, 32 bits; its size and the offset 22 = 6 + 16 are appended below.
  std::vector<unsigned char> ico = {0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 32, 0};
  std::uint32_t size = static_cast<std::uint32_t>(dib.size()), offset = 22;
  for (int i = 0; i < 4; ++i) ico.push_back(static_cast<unsigned char>(size >> (8 * i)));
  for (int i = 0; i < 4; ++i) ico.push_back(static_cast<unsigned char>(offset >> (8 * i)));
  ico.insert(ico.end(), dib.begin(), dib.end());
  return ico;
}

TEST(Image, DecodesIcoEntriesAndPng) {
  auto ico = tiny_ico();
  auto img = tk::decode_ico(ico);
  ASSERT_TRUE(img) << img.error().message;
  EXPECT_EQ(img->width, 2);
  // Rows are stored bottom-up, so image row 0 is the last row in the data: blue, then white at
  // alpha 128.
  EXPECT_EQ(img->pixel(0, 0), tk::Color::rgb(0x0000ff));
  EXPECT_EQ(img->pixel(1, 0), (tk::Color{255, 255, 255, 128}));
  EXPECT_EQ(img->pixel(0, 1), tk::Color::rgb(0xff0000));
  // Picture::decode recognises the container from its bytes.
  auto pic = tk::Picture::decode(ico);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->natural_size(), (tk::Size{2, 2}));
  // A PNG written by us reads back the same.
  const std::string path = tk_test::output_path("roundtrip.png");
  ASSERT_TRUE(tk::write_png(*img, path));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> bytes(4096);
  // Reads at most 4096 bytes and shrinks the vector to the count fread returned.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  auto back = tk::decode_image(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rgba, img->rgba);
  // Three bytes are too short for an ICO header and are refused.
  EXPECT_FALSE(tk::decode_ico(std::vector<unsigned char>{1, 2, 3}));
}

}  // namespace

// Declared at global scope; returns the bytes the next test decodes as a picture.
std::span<const unsigned char> tk_test_mdi_alert();

namespace {

TEST(Svg, IconExtractedFromTheIconFontAtBuildTime) {
  auto bytes = tk_test_mdi_alert();
  auto pic = tk::Picture::decode(bytes);
  ASSERT_TRUE(pic) << pic.error().message;
  ASSERT_NE(pic->svg(), nullptr);
  EXPECT_EQ(pic->natural_size(), (tk::Size{24, 24}));
  tk::Bitmap bmp(48, 48);
  tk::Canvas canvas(bmp.buffer(), 1.f);
  // The 24 x 24 icon drawn into 48 px doubles every coordinate; the bitmap is not cleared first,
  // so pixels the icon leaves untouched keep alpha 0.
  pic->svg()->draw(canvas, {0, 0, 48, 48});
  tk::Image img = bmp.to_image();
  // The warning triangle: filled near its base, empty above its apex, with
  // the exclamation mark cut out of it.
  EXPECT_EQ(img.pixel(8, 40), tk::Color::rgb(0xd08000));
  EXPECT_EQ(img.pixel(24, 2).a, 0);
  EXPECT_EQ(img.pixel(24, 24).a, 0);
}

}  // namespace

namespace {

TEST(Render, NestedOpacitiesMultiply) {
  tk::Window w;
  w.background = tk::Color::rgb(0xffffff);
  w.set_content(make<tk::Element>(
      [](tk::Element& e) {
        e.width = 10.f;
        e.height = 10.f;
        e.opacity = 0.5f;
      },
      make<tk::Rectangle>([](tk::Rectangle& r) {
        r.opacity = 0.5f;
        r.fill = tk::Color::rgb(0x000000);
      })));
  const tk::Color c = w.render().pixel(5, 5);
  // Opacities multiply: 0.5 × 0.5 = 0.25 black over white gives 255 × 0.75 ≈ 191 = 0xbf.
  EXPECT_TRUE(near(c, {0xbf, 0xbf, 0xbf, 0xff}, 2)) << str(c);  // a quarter of black over white
}

}  // namespace

namespace {

// The box holding every pixel darker than the background.
tk::Rect ink(const tk::Image& img) {
  // Starts from an empty box; if no pixel has red below 0x80, l stays at the width and r at -1, so
  // the returned width is negative.
  int l = img.width, t = img.height, r = -1, b = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.pixel(x, y).r < 0x80) {
        l = std::min(l, x);
        t = std::min(t, y);
        r = std::max(r, x);
        b = std::max(b, y);
      }
  // r and b are inclusive pixel indices, hence the + 1 in each size.
  return {static_cast<float>(l), static_cast<float>(t), static_cast<float>(r - l + 1), static_cast<float>(b - t + 1)};
}

TEST(Render, TextAlignsWithinItsBox) {
  tk_test::register_fonts();
  tk::Window w;
  w.background = tk::Color::rgb(0xffffff);
  w.color_scheme = tk::ColorScheme::Light;
  auto& t = w.set_content(make<tk::Text>([](tk::Text& t) {
    t.text = std::string("Exit");
    t.width = 200.f;
    t.height = 100.f;
  }));
  // By default the text sits at the left and top of its 200 x 100 box.
  const tk::Rect left_top = ink(w.render());
  EXPECT_LT(left_top.x, 4);
  EXPECT_LT(left_top.y, 10);
  t.horizontal_alignment = tk::HorizontalAlignment::Right;
  t.vertical_alignment = tk::VerticalAlignment::Bottom;
  const tk::Rect right_bottom = ink(w.render());
  EXPECT_GT(right_bottom.right(), 196);
  EXPECT_GT(right_bottom.bottom(), 85);
  t.horizontal_alignment = tk::HorizontalAlignment::Center;
  t.vertical_alignment = tk::VerticalAlignment::Center;
  const tk::Rect centre = ink(w.render());
  EXPECT_NEAR(centre.x + centre.width / 2, 100, 3);
  // Centring moves the ink without changing its width, so it matches the left-top width within 1
  // px.
  EXPECT_NEAR(centre.width, left_top.width, 1);
}

}  // namespace
