// The Inter faces the program embeds are reduced at build time: they must
// still hold every character of the texts and of Latin, Greek and Cyrillic,
// place them as the full faces do, and draw the rest as the missing-glyph box.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <vector>

#include "localization/localization.hpp"
#include "toolkit/canvas.hpp"
#include "toolkit/font.hpp"
#include "toolkit/utf.hpp"
#include "ui/embedded_assets.hpp"

// Spans over the full Inter faces that the reduced embedded ones are compared against, one per
// weight in the order of `weights`.
std::span<const unsigned char> ui_test_inter_full_regular();
std::span<const unsigned char> ui_test_inter_full_semibold();
std::span<const unsigned char> ui_test_inter_full_black();

namespace norvane::testing {
namespace {

// Index i pairs each weight with the i-th reduced span and the i-th full span in SetUpTestSuite.
constexpr int weights[] = {400, 600, 900};

class EmbeddedInter : public ::testing::Test {
 protected:
  // Registers all six faces once for the suite under two family names. Every layout below then
  // picks the reduced or the full face by family alone.
  static void SetUpTestSuite() {
    auto& fonts = tk::FontRegistry::shared();
    const std::span<const unsigned char> reduced[] = {norvane_inter_regular(), norvane_inter_semibold(),
                                                      norvane_inter_black()};
    const std::span<const unsigned char> full[] = {ui_test_inter_full_regular(), ui_test_inter_full_semibold(),
                                                   ui_test_inter_full_black()};
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(fonts.add(reduced[i], "Inter Reduced", weights[i]));
      ASSERT_TRUE(fonts.add(full[i], "Inter Full", weights[i]));
    }
  }

  static tk::TextLayout lay_out(const std::string& text, const char* family, int weight) {
    return tk::layout_text(text, tk::TextStyle{family, 14.f, weight});
  }
  // A character counts as present only when it lays out as exactly one glyph whose id is not 0,
  // the OpenType missing-glyph slot.
  static bool has(char32_t c, const char* family, int weight) {
    std::string s;
    tk::append_utf8(s, c);
    auto layout = lay_out(s, family, weight);
    return !layout.lines.empty() && layout.lines[0].glyphs.size() == 1 && layout.lines[0].glyphs[0].glyph != 0;
  }
  // Every character of every text of every language.
  static std::set<char32_t> text_characters() {
    // decode_utf8 advances i past each character. The inner loop therefore visits every character
    // of every language in both tables, and the set drops duplicates.
    std::set<char32_t> found;
    for (const Localization& table : {ui_texts(), error_texts()})
      for (const auto& [id, languages] : table)
        for (const auto& [language, text] : languages)
          for (std::size_t i = 0; i < text.size();) found.insert(tk::decode_utf8(text, i));
    return found;
  }
  // Draws one black line at (5, 5) on a white 60 by 40 bitmap and returns the raw RGBA bytes, so
  // two drawings compare byte for byte.
  static std::vector<std::uint8_t> drawn(const std::string& text, const char* family, int weight) {
    tk::Bitmap bitmap(60, 40);
    tk::Canvas canvas(bitmap.buffer(), 1.f);
    canvas.clear(tk::Color::rgb(0xffffff));
    tk::draw_text_line(canvas, lay_out(text, family, weight), 0, {5, 5}, tk::Color::rgb(0x000000));
    return bitmap.to_image().rgba;
  }
};

TEST_F(EmbeddedInter, HasEveryCharacterOfTheTextsAndOfLatinGreekAndCyrillic) {
  const std::set<char32_t> texts = text_characters();
  ASSERT_TRUE(texts.contains(U'é') && texts.contains(U'\u2019')) << "the French texts are read";
  // Printable ASCII, Latin-1 through Latin Extended-B, Latin Extended Additional, Greek, Greek
  // Extended, Cyrillic with its supplement, and General Punctuation.
  const std::pair<char32_t, char32_t> scripts[] = {
      {0x20, 0x7e}, {0xa0, 0x24f}, {0x1e00, 0x1eff}, {0x370, 0x3ff}, {0x1f00, 0x1fff}, {0x400, 0x52f}, {0x2000, 0x206f}};
  for (int weight : weights) {
    for (char32_t c : texts)
      if (c >= 0x20) {
        EXPECT_TRUE(has(c, "Inter Reduced", weight)) << "text character U+" << std::hex << int(c);
      }
    int checked = 0;
    for (auto [first, last] : scripts)
      for (char32_t c = first; c <= last; ++c)
        if (has(c, "Inter Full", weight)) {
          ++checked;
          EXPECT_TRUE(has(c, "Inter Reduced", weight)) << "U+" << std::hex << int(c) << " weight " << std::dec << weight;
        }
    // Only characters the full face has are required of the reduced one. The count shows the loop
    // really checked characters; if the full face had no glyphs in these ranges, every check would
    // be skipped.
    EXPECT_GT(checked, 900) << weight;
  }
}

TEST_F(EmbeddedInter, KernsAndAdvancesAsTheFullFace) {
  std::set<char32_t> characters = text_characters();
  // Letters that commonly form kerning pairs are added, so that enough pairs differ in position.
  for (char32_t c : std::u32string(U"AVTYWLokeyw\u0391\u03a5\u0410\u0422\u0443")) characters.insert(c);
  std::vector<std::string> single;
  for (char32_t c : characters)
    if (c >= 0x20) tk::append_utf8(single.emplace_back(), c);
  for (int weight : weights) {
    int kerned = 0;
    for (const std::string& a : single) {
      const float alone = lay_out(a, "Inter Full", weight).width;
      for (const std::string& b : single) {
        const auto reduced = lay_out(a + b, "Inter Reduced", weight);
        const auto full = lay_out(a + b, "Inter Full", weight);
        ASSERT_EQ(reduced.lines[0].glyphs.size(), 2u);
        ASSERT_EQ(full.lines[0].glyphs.size(), 2u);
        EXPECT_FLOAT_EQ(reduced.lines[0].glyphs[1].x, full.lines[0].glyphs[1].x) << a << b << " weight " << weight;
        EXPECT_FLOAT_EQ(reduced.width, full.width) << a << b << " weight " << weight;
        // The second glyph sits away from the first one's own width only when the full face kerns
        // the pair.
        if (full.lines[0].glyphs[1].x != alone) ++kerned;
      }
      if (HasFailure()) return;  // one character's row tells enough
    }
    EXPECT_GT(kerned, 100) << "pairs the full face kerns, weight " << weight;
  }
}

TEST_F(EmbeddedInter, DrawsWhatItLacksAsTheMissingGlyphBox) {
  // Inter has no CJK: both faces draw their (same) missing-glyph box.
  const std::string absent = "\u4e2d";
  const std::string blank = "";
  for (int weight : weights) {
    const auto box = drawn(absent, "Inter Reduced", weight);
    EXPECT_TRUE(box == drawn(absent, "Inter Full", weight)) << weight;
    EXPECT_FALSE(box == drawn(blank, "Inter Reduced", weight)) << "the box is drawn, weight " << weight;
    // A character of the full face that the reduced one leaves out.
    char32_t dropped = 0;
    // Finds the first character from U+2190 to U+2BFF that the full face has and the reduced one
    // lacks. The reduced face must draw it exactly as the box, and the full face must draw
    // something else.
    for (char32_t c = 0x2190; c < 0x2c00 && !dropped; ++c)
      if (has(c, "Inter Full", weight) && !has(c, "Inter Reduced", weight)) dropped = c;
    ASSERT_NE(dropped, 0u);
    std::string s;
    tk::append_utf8(s, dropped);
    EXPECT_TRUE(drawn(s, "Inter Reduced", weight) == box) << "U+" << std::hex << int(dropped);
    EXPECT_FALSE(drawn(s, "Inter Full", weight) == box) << "U+" << std::hex << int(dropped);
  }
}

}  // namespace
}  // namespace norvane::testing
