#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
}

// Every character of a wrapped text is on exactly one line, in order: the
// lines cover the text but for the blanks and line ends between them.
void expect_every_character_once(const tk::TextLayout& l) {
  std::size_t next = 0;
  for (const auto& line : l.lines) {
    for (; next < line.begin; ++next) EXPECT_TRUE(l.text[next] == ' ' || l.text[next] == '\n') << next;
    std::size_t covered = line.begin;
    for (const auto& g : line.glyphs) {
      EXPECT_GE(g.offset, covered);
      covered = g.offset + 1;
    }
    EXPECT_LE(line.end, l.text.size());
    next = line.end;
  }
  for (; next < l.text.size(); ++next) EXPECT_EQ(l.text[next], ' ') << next;
  std::size_t glyphs = 0, characters = 0;
  for (const auto& line : l.lines) glyphs += line.glyphs.size();
  for (const auto& line : l.lines)
    for (std::size_t i = line.begin; i < line.end; ++i) characters += (static_cast<unsigned char>(l.text[i]) & 0xc0) != 0x80;
  EXPECT_EQ(glyphs, characters);
}

std::string text_of(const tk::TextLayout& l, std::size_t line) {
  return l.text.substr(l.lines[line].begin, l.lines[line].end - l.lines[line].begin);
}

// A word wider than the line breaks where it no longer fits, after a path
// separator where it has some, so that no line is wider than the width.
TEST(Font, AWordWiderThanTheLineBreaksAtSeparatorsFirst) {
  tk_test::register_fonts();
  std::string path = "Z:\\";
  for (int i = 0; path.size() < 300; ++i) path += "folder-number-" + std::to_string(i) + "\\";
  const std::string source = "IO(NotFound: No such file or directory: " + path + ")";
  std::string no_separator = "Supercalifragilistic word";
  struct Case {
    const char* what;
    std::string text;
    tk::TextStyle style;
    float width;
    bool at_separators;
  };
  const Case cases[] = {
      {"a path in the detail's face", source, {"Courier New", 14, 400, 0}, 761, true},
      {"a path in Inter", source, inter(), 300, true},
      {"a word without separators", no_separator, inter(), 40, false},
      {"a word with letter spacing", std::string(60, 'W'), inter(14, 900, 2), 200, false},
      {"a glyph wider than the line", "WWW", inter(40), 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const tk::TextLayout l = tk::layout_text(c.text, c.style, c.width, true);
    ASSERT_GE(l.lines.size(), 2u);
    expect_every_character_once(l);
    for (std::size_t i = 0; i < l.lines.size(); ++i) {
      // Only a single character may be wider than the line.
      if (l.lines[i].glyphs.size() > 1) {
        EXPECT_LE(l.lines[i].width, c.width + 0.01f) << text_of(l, i);
      }
      EXPECT_GT(l.lines[i].glyphs.size(), 0u) << i;
    }
    if (c.at_separators) {
      // The path starts on a line of its own and breaks after separators,
      // each line as full as the next folder name allows.
      for (std::size_t i = 1; i + 1 < l.lines.size(); ++i) {
        EXPECT_TRUE(text_of(l, i).ends_with("\\")) << text_of(l, i);
        const std::string next = text_of(l, i + 1);
        const std::size_t separator = next.find('\\');
        const std::string more = text_of(l, i) + (separator == std::string::npos ? next : next.substr(0, separator + 1));
        EXPECT_GT(tk::layout_text(more, c.style).width, c.width) << more;
      }
    }
  }
  // A blank still comes first: the word moves to the next line before it
  // is broken there.
  const tk::TextLayout moved = tk::layout_text("Error " + std::string(30, 'x'), inter(), 100, true);
  ASSERT_GE(moved.lines.size(), 3u);
  EXPECT_EQ(text_of(moved, 0), "Error");
}

TEST(Font, BreaksAndCutsKeepMarksWithTheirCharacter) {
  tk_test::register_fonts();
  std::string accented;
  for (int i = 0; i < 40; ++i) accented += "e\u0301";
  const tk::TextLayout wrapped = tk::layout_text(accented, inter(), 50, true);
  ASSERT_GE(wrapped.lines.size(), 2u);
  for (std::size_t i = 1; i < wrapped.lines.size(); ++i) EXPECT_EQ(wrapped.text[wrapped.lines[i].begin], 'e');
  const tk::TextLayout cut = tk::layout_text_elided(accented, inter(), 50);
  ASSERT_TRUE(cut.lines[0].elided);
  EXPECT_EQ(cut.text[cut.lines[0].end], 'e');
}

TEST(Font, AnElidedLineEndsWithAnEllipsisWithinTheWidth) {
  tk_test::register_fonts();
  const std::string key = "clé d’authentification paramétrée";
  const float natural = tk::layout_text(key, inter()).width;
  // Fits: unchanged.
  const tk::TextLayout whole = tk::layout_text_elided(key, inter(), natural + 1);
  EXPECT_FALSE(whole.lines[0].elided);
  EXPECT_FLOAT_EQ(whole.width, natural);
  for (const float width : {200.f, 120.f, 30.f}) {
    SCOPED_TRACE(width);
    const tk::TextLayout l = tk::layout_text_elided(key, inter(), width);
    ASSERT_EQ(l.lines.size(), 1u);
    const tk::TextLine& line = l.lines[0];
    EXPECT_TRUE(line.elided);
    EXPECT_LE(line.width, width + 0.01f);
    // The characters kept are the start of the text, as many as fit.
    const std::string kept = text_of(l, 0);
    EXPECT_TRUE(key.starts_with(kept));
    if (!kept.empty()) {
      EXPECT_NE(kept.back(), ' ');
    }
    // One character more (with the blanks before it) would not fit.
    std::size_t more = kept.size();
    while (more < key.size() && key[more] == ' ') ++more;
    do ++more;
    while (more < key.size() && (static_cast<unsigned char>(key[more]) & 0xc0) == 0x80);
    EXPECT_GT(tk::layout_text(key.substr(0, more) + "\u2026", inter()).width, width);
  }
  // A blank before the cut is left out: "tous les…", not "tous les …".
  const float at_blank = tk::layout_text("tous les \u2026", inter()).width + 0.5f;
  EXPECT_EQ(text_of(tk::layout_text_elided("tous les utilisateurs", inter(), at_blank), 0), "tous les");
  // Too narrow for the ellipsis itself: nothing.
  const tk::TextLayout none = tk::layout_text_elided(key, inter(), 3);
  EXPECT_TRUE(none.lines[0].glyphs.empty());
  EXPECT_EQ(none.width, 0);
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
