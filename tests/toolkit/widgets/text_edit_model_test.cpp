/*
 * Exercises TextEditModel with a measurer that makes every character 10 units wide, so caret
 * positions, mouse hits and scroll offsets become plain numbers. The tests feed it typed
 * characters, edit keys with a Shift flag, pasted strings, and pointer presses and drags. They
 * then compare the text, caret, selection and scroll offset against the expected values.
 */
#include "toolkit/widgets/text_edit_model.hpp"

#include <gtest/gtest.h>

namespace tk {
namespace {

// Every character 10 wide, so positions are easy to read.
TextEditModel fixed_width_model() {
  // The measurer returns one x per caret position: n shown characters give n+1 edges, 0, 10, ...,
  // 10n.
  return TextEditModel([](const std::u32string& shown) {
    std::vector<float> x;
    for (std::size_t i = 0; i <= shown.size(); ++i) x.push_back(10.0f * static_cast<float>(i));
    return x;
  });
}

TEST(TextEditModel, TypingInsertsAtTheCaretAndReportsEachChange) {
  auto m = fixed_width_model();
  EXPECT_TRUE(m.type(U'é'));
  EXPECT_TRUE(m.type(U't'));
  EXPECT_TRUE(m.type(U'é'));
  EXPECT_EQ(m.text(), U"été");
  EXPECT_EQ(m.caret(), 3);
  // Controls that arrive as WM_CHAR are not text.
  for (char32_t c : {U'\b', U'\r', U'\t', U'\x1b', char32_t{0x01}, char32_t{0xd800}})
    EXPECT_FALSE(m.type(c)) << static_cast<int>(c);
  // Backspace, carriage return, tab, escape, the 0x01 control and a lone surrogate were each
  // refused, so the text still holds only the three typed characters.
  EXPECT_EQ(m.text(), U"été");
}

TEST(TextEditModel, KeysMoveSelectAndDelete) {
  struct Case {
    const char* name;
    std::vector<std::pair<EditKey, bool>> keys;
    std::u32string text;
    int caret;
    std::u32string selected;
  };
  // Every case starts from "hello world" with the caret at 11, the end, where set_text leaves it.
  // For example, "backspace at end" ends with caret 10.
  const std::vector<Case> cases = {
      {"home", {{EditKey::Home, false}}, U"hello world", 0, U""},
      {"backspace at end", {{EditKey::Backspace, false}}, U"hello worl", 10, U""},
      {"delete at start", {{EditKey::Home, false}, {EditKey::Delete, false}}, U"ello world", 0, U""},
      {"delete at end does nothing", {{EditKey::Delete, false}}, U"hello world", 11, U""},
      {"shift+left selects", {{EditKey::Left, true}, {EditKey::Left, true}}, U"hello world", 9, U"ld"},
      {"shift+home selects all before",
       {{EditKey::Left, false}, {EditKey::Home, true}},
       U"hello world",
       0,
       U"hello worl"},
      {"backspace deletes the selection",
       {{EditKey::Left, true}, {EditKey::Left, true}, {EditKey::Backspace, false}},
       U"hello wor",
       9,
       U""},
      {"word left", {{EditKey::WordLeft, false}}, U"hello world", 6, U""},
      {"word left twice", {{EditKey::WordLeft, false}, {EditKey::WordLeft, false}}, U"hello world", 0, U""},
      {"word right from start",
       {{EditKey::Home, false}, {EditKey::WordRight, false}},
       U"hello world",
       6,
       U""},
      {"shift+word left", {{EditKey::WordLeft, true}}, U"hello world", 6, U"world"},
      {"right collapses a selection to its end",
       {{EditKey::Left, true}, {EditKey::Left, true}, {EditKey::Right, false}},
       U"hello world",
       11,
       U""},
  };
  for (const auto& c : cases) {
    auto m = fixed_width_model();
    m.set_text(U"hello world");
    // Applies the keys in order. The bool in each pair says whether Shift is held.
    for (auto [k, shift] : c.keys) m.key(k, shift);
    EXPECT_EQ(m.text(), c.text) << c.name;
    EXPECT_EQ(m.caret(), c.caret) << c.name;
    EXPECT_EQ(m.selected_text(), c.selected) << c.name;
  }
}

TEST(TextEditModel, TypingReplacesTheSelection) {
  auto m = fixed_width_model();
  m.set_text(U"abc");
  m.select_all();
  EXPECT_EQ(m.selected_text(), U"abc");
  EXPECT_TRUE(m.type(U'x'));
  EXPECT_EQ(m.text(), U"x");
  EXPECT_FALSE(m.has_selection());
}

TEST(TextEditModel, PasteTakesTheFirstLineWithoutControls) {
  auto m = fixed_width_model();
  m.set_text(U"ab");
  m.key(EditKey::Left, false);
  // The caret sits between a and b. The tab becomes a space, 0x01 is dropped, and everything from
  // the line break on is cut. "x yz" goes in, the text becomes "ax yzb" and the caret moves to 1 +
  // 4 = 5.
  EXPECT_TRUE(m.insert(U"x\ty\x01z\r\nsecond line"));
  EXPECT_EQ(m.text(), U"ax yzb");
  EXPECT_EQ(m.caret(), 5);
  // A text that begins with a line break has an empty first line, so nothing would be inserted.
  EXPECT_EQ(TextEditModel::one_line(U"\nrest"), U"");
  // An empty paste over a selection still removes the selection.
  m.select_all();
  EXPECT_TRUE(m.insert(U""));
  EXPECT_EQ(m.text(), U"");
}

TEST(TextEditModel, MouseSelectsByHalfCharacters) {
  auto m = fixed_width_model();
  m.set_text(U"abcdef");
  m.press(16, false);  // past the middle of 'b': after it
  EXPECT_EQ(m.caret(), 2);
  // 41 falls inside e, which spans 40 to 50, but before its midpoint at 45. The drag ends at 4,
  // and the selection from 2 to 4 is "cd".
  m.drag(41);
  EXPECT_EQ(m.selected_text(), U"cd");
  // Presses beyond either end clamp the caret to 6 or 0.
  m.press(200, false);
  EXPECT_EQ(m.caret(), 6);
  m.press(-5, false);
  EXPECT_EQ(m.caret(), 0);
  m.press(31, true);  // shift+click extends
  // 31 falls before d's midpoint at 35, so the caret goes to 3. With Shift held, the selection
  // runs from the old caret at 0 to 3.
  EXPECT_EQ(m.selected_text(), U"abc");
}

TEST(TextEditModel, MaskedTextShowsBulletsAndIsOneWord) {
  auto m = fixed_width_model();
  m.set_masked(true);
  m.set_text(U"pass word");
  // Nine bullets: the space is masked like every other character.
  EXPECT_EQ(m.shown_text(), std::u32string(9, U'\u2022'));
  // Masked text has no word breaks, so WordLeft goes to 0 and Shift+WordRight selects everything.
  m.key(EditKey::WordLeft, false);
  EXPECT_EQ(m.caret(), 0);
  m.key(EditKey::WordRight, true);
  EXPECT_EQ(m.selected_text(), U"pass word");
}

TEST(TextEditModel, ScrollKeepsTheCaretInViewAndWastesNoRoom) {
  auto m = fixed_width_model();
  m.set_text(U"0123456789012345678901234567890123456789");  // 400 wide
  // The text is 400 wide and the caret sits at its end, x 400. A scroll of 300 puts the caret on
  // the right edge of the 100-wide field.
  m.scroll_to_caret(100);
  EXPECT_FLOAT_EQ(m.scroll_x(), 300);
  m.key(EditKey::Home, false);
  m.scroll_to_caret(100);
  EXPECT_FLOAT_EQ(m.scroll_x(), 0);
  // The caret at 15 is at x 150. From offset 0 it needs only 150 - 100 = 50 to show.
  for (int i = 0; i < 15; ++i) m.key(EditKey::Right, false);
  m.scroll_to_caret(100);
  EXPECT_FLOAT_EQ(m.scroll_x(), 50);
  // Deleting the tail pulls the text back to fill the field.
  m.key(EditKey::End, false);
  m.scroll_to_caret(100);
  // Five characters remain, 50 wide, which fits in 100. The offset drops all the way to 0, not
  // just to 50, which would have been enough to show the caret at x 50.
  for (int i = 0; i < 35; ++i) m.key(EditKey::Backspace, false);
  m.scroll_to_caret(100);
  EXPECT_FLOAT_EQ(m.scroll_x(), 0);
}

}  // namespace
}  // namespace tk
