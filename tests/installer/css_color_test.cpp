/*
 * Tests that parse_css_color turns named colours, hex forms and rgb/hsl notations into the
 * expected Rgba, and refuses malformed text with nullopt.
 */
#include "util/css_color.hpp"

#include <gtest/gtest.h>

namespace norvane {
namespace {

struct Case {
  const char* text;
  std::optional<Rgba> expected;
};

// Fractions round to the nearer whole: 50% of 255 is 127.5, which becomes 128, and 25% alpha is
// 63.75, which becomes 64. Out-of-range channels clamp: 300 becomes 255 and -5 becomes 0.
TEST(CssColor, ReadsEveryNotation) {
  const Case cases[] = {
      {"red", Rgba{255, 0, 0, 255}},
      {"  DarkOrange ", Rgba{0xff, 0x8c, 0x00, 255}},
      {"rebeccapurple", Rgba{0x66, 0x33, 0x99, 255}},
      {"transparent", Rgba{0, 0, 0, 0}},
      {"#0af", Rgba{0x00, 0xaa, 0xff, 255}},
      {"#0af8", Rgba{0x00, 0xaa, 0xff, 0x88}},
      {"#0073FF", Rgba{0x00, 0x73, 0xff, 255}},
      {"#ff8c0040", Rgba{0xff, 0x8c, 0x00, 0x40}},
      {"rgb(46, 160, 67)", Rgba{46, 160, 67, 255}},
      {"rgb(100%, 0%, 50%)", Rgba{255, 0, 128, 255}},
      {"RGBA(1,2,3,0.5)", Rgba{1, 2, 3, 128}},
      {"rgb(1 2 3 / 25%)", Rgba{1, 2, 3, 64}},
      {"hsl(0, 100%, 50%)", Rgba{255, 0, 0, 255}},
      {"hsl(120deg 100% 25%)", Rgba{0, 128, 0, 255}},
      {"hsla(240, 100%, 50%, 0)", Rgba{0, 0, 255, 0}},
      {"hsl(0.5turn, 100%, 50%)", Rgba{0, 255, 255, 255}},
      {"rgb(300, -5, 0)", Rgba{255, 0, 0, 255}},
  };
  // Streaming the text names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(parse_css_color(c.text), c.expected) << c.text;
}

TEST(CssColor, RefusesWhatIsNoColour) {
  // Refused cases include 2-, 5- and 7-digit hex, commas mixed with spaces, units such as px, and
  // an hsl saturation without a percent sign.
  for (const char* text : {"", "#", "#12", "#12345", "#1234567", "#gggggg", "reddish", "rgb(1,2)", "rgb(1,2,3,4,5)",
                           "rgb(1,2,3", "rgb(a,b,c)", "hsl(0, 1, 50%)", "rgb(1 2, 3)", "url(x)", "rgb(1px,2,3)"})
    EXPECT_EQ(parse_css_color(text), std::nullopt) << text;
}

}  // namespace
}  // namespace norvane
