#include <gtest/gtest.h>

#include "support.hpp"
#include "toolkit/font.hpp"

namespace {

tk::TextStyle inter(float size = 14, int weight = 400, float spacing = 0) {
  return {"Inter", size, weight, spacing};
}

TEST(Font, KerningTightensPairs) {
  tk_test::register_fonts();
  const float av = tk::layout_text("AV", inter(40)).width;
  const float a = tk::layout_text("A", inter(40)).width, v = tk::layout_text("V", inter(40)).width;
  EXPECT_LT(av, a + v - 1);
}

TEST(Font, LetterSpacingGoesBetweenGlyphs) {
  tk_test::register_fonts();
  const float plain = tk::layout_text("Backup", inter(154, 900)).width;
  const float tight = tk::layout_text("Backup", inter(154, 900, -5.6f)).width;
  EXPECT_NEAR(tight, plain - 5 * 5.6f, 0.01);
}

TEST(Font, WeightsAreDistinctFaces) {
  tk_test::register_fonts();
  auto& fonts = tk::FontRegistry::shared();
  const tk::FontFace* regular = fonts.match("Inter", 400);
  EXPECT_NE(regular, fonts.match("Inter", 900));
  EXPECT_NE(regular, fonts.match("Inter", 600));
  EXPECT_EQ(fonts.match("inter", 450), regular);  // nearest weight, any case
  EXPECT_GT(tk::layout_text("Install", inter(14, 900)).width, tk::layout_text("Install", inter(14, 400)).width);
}

TEST(Font, SystemFontByNameIsMonospacedCourier) {
  tk_test::register_fonts();
  tk::TextStyle mono{"Courier New", 14, 400, 0};
  const float narrow = tk::layout_text("iiii", mono).width, wide = tk::layout_text("MMMM", mono).width;
  EXPECT_GT(narrow, 0);
  EXPECT_NEAR(narrow, wide, 0.01);
  EXPECT_NE(tk::FontRegistry::shared().match("Courier New", 400), tk::FontRegistry::shared().match("Inter", 400));
}

TEST(Font, LinesBreakAtNewlinesAndEmptyTextHasOneLine) {
  tk_test::register_fonts();
  auto empty = tk::layout_text("", inter());
  EXPECT_EQ(empty.lines.size(), 1u);
  EXPECT_GT(empty.height, 14);
  auto two = tk::layout_text("first\nsecond", inter());
  ASSERT_EQ(two.lines.size(), 2u);
  EXPECT_FLOAT_EQ(two.height, 2 * two.line_height);
  // A word longer than the width stays whole on its line.
  auto longword = tk::layout_text("Supercalifragilistic word", inter(), 40, true);
  ASSERT_EQ(longword.lines.size(), 2u);
  EXPECT_GT(longword.lines[0].width, 40);
}

TEST(Font, CaretOffsetsMapToPositions) {
  tk_test::register_fonts();
  auto l = tk::layout_text("abc", inter());
  EXPECT_EQ(l.x_of_offset(0, 0), 0);
  EXPECT_GT(l.x_of_offset(0, 2), l.x_of_offset(0, 1));
  EXPECT_EQ(l.offset_at_x(0, l.x_of_offset(0, 2) + 0.1f), 2u);
  EXPECT_EQ(l.offset_at_x(0, 1000), 3u);
}

}  // namespace
