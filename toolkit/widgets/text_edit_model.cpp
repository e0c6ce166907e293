/*
 * Implements a one-line edit model on stb_textedit. The library keeps caret, selection and undo
 * state in State and runs keys, clicks, drags, cut and paste. The model owns the UTF-32 text, the
 * mask flag and a cache of character boundary positions. TextEditAccess is the bridge the
 * library's macros call: it hands out the shown characters and their widths, and its edits clear
 * the position cache. positions() refills that cache from the measure callback whenever its size
 * is not the text length plus one. Each editing method copies the text before calling the library
 * and compares it afterwards with changed_since.
 */
#include "toolkit/widgets/text_edit_model.hpp"

#include <algorithm>

// Set before the first include, so the state type is declared with UTF-32 characters and int
// positions.
#define STB_TEXTEDIT_CHARTYPE char32_t
#define STB_TEXTEDIT_POSITIONTYPE int
#include <stb_textedit.h>

namespace tk {

struct TextEditModel::State {
  STB_TexteditState stb{};
};

// stb_textedit reaches the model through these; they see the shown text
// (masked or not), so widths and word moves match what is drawn.
struct TextEditAccess {
  static int length(const TextEditModel* m) { return static_cast<int>(m->text_.size()); }
  static char32_t at(const TextEditModel* m, int i) {
    return m->shown_character(static_cast<std::size_t>(i));
  }
  // A character's width is the gap between its two boundaries; indices past the end are 0 wide.
  static float width(const TextEditModel* m, int line_start, int i) {
    const auto& x = m->positions();
    const auto index = static_cast<std::size_t>(line_start + i);
    return index + 1 < x.size() ? x[index + 1] - x[index] : 0.f;
  }
  // The whole text is one row spanning y 0 to 1, so clicks and drags passed with y = 0 always land
  // on it.
  static void layout_row(StbTexteditRow* row, const TextEditModel* m, int start) {
    row->x0 = 0;
    row->x1 = m->text_width();
    row->baseline_y_delta = 1;
    row->ymin = 0;
    row->ymax = 1;
    row->num_chars = length(m) - start;
  }
  static void erase(TextEditModel* m, int at, int n) {
    m->text_.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(n));
    m->positions_.clear();
  }
  static bool insert(TextEditModel* m, int at, const char32_t* chars, int n) {
    // Built anew rather than inserted in place: GCC 12 warns falsely
    // (-Wrestrict) about basic_string::insert here.
    const auto pos = static_cast<std::size_t>(at);
    std::u32string joined;
    joined.reserve(m->text_.size() + static_cast<std::size_t>(n));
    joined.append(m->text_, 0, pos);
    joined.append(chars, static_cast<std::size_t>(n));
    joined.append(m->text_, pos);
    m->text_ = std::move(joined);
    m->positions_.clear();
    return true;
  }
};

namespace {

// Used by the library's word moves; besides space and tab, no-break space and ideographic space
// also separate words.
bool is_space(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u00a0' || c == U'\u3000'; }

// Key codes above the code-point range, so typed characters never collide.
constexpr int key_base = 0x200000;
// ORed onto a key code to extend the selection.
constexpr int key_shift = 0x40000000;

}  // namespace

}  // namespace tk

#define STB_TEXTEDIT_STRING tk::TextEditModel
#define STB_TEXTEDIT_STRINGLEN(obj) tk::TextEditAccess::length(obj)
#define STB_TEXTEDIT_LAYOUTROW(r, obj, n) tk::TextEditAccess::layout_row(r, obj, n)
#define STB_TEXTEDIT_GETWIDTH(obj, n, i) tk::TextEditAccess::width(obj, n, i)
// Codes below 0x110000 are characters to insert; the key codes above key_base insert nothing.
#define STB_TEXTEDIT_KEYTOTEXT(k) ((k) < 0x110000 ? static_cast<int>(k) : -1)
#define STB_TEXTEDIT_GETCHAR(obj, i) tk::TextEditAccess::at(obj, i)
#define STB_TEXTEDIT_NEWLINE U'\n'
#define STB_TEXTEDIT_IS_SPACE(c) tk::is_space(c)
#define STB_TEXTEDIT_DELETECHARS(obj, i, n) tk::TextEditAccess::erase(obj, i, n)
#define STB_TEXTEDIT_INSERTCHARS(obj, i, c, n) tk::TextEditAccess::insert(obj, i, c, n)
#define STB_TEXTEDIT_K_SHIFT tk::key_shift
#define STB_TEXTEDIT_K_LEFT (tk::key_base + 1)
#define STB_TEXTEDIT_K_RIGHT (tk::key_base + 2)
#define STB_TEXTEDIT_K_UP (tk::key_base + 3)
#define STB_TEXTEDIT_K_DOWN (tk::key_base + 4)
#define STB_TEXTEDIT_K_LINESTART (tk::key_base + 5)
#define STB_TEXTEDIT_K_LINEEND (tk::key_base + 6)
#define STB_TEXTEDIT_K_TEXTSTART (tk::key_base + 7)
#define STB_TEXTEDIT_K_TEXTEND (tk::key_base + 8)
#define STB_TEXTEDIT_K_DELETE (tk::key_base + 9)
#define STB_TEXTEDIT_K_BACKSPACE (tk::key_base + 10)
#define STB_TEXTEDIT_K_UNDO (tk::key_base + 11)
#define STB_TEXTEDIT_K_REDO (tk::key_base + 12)
#define STB_TEXTEDIT_K_WORDLEFT (tk::key_base + 13)
#define STB_TEXTEDIT_K_WORDRIGHT (tk::key_base + 14)
#define STB_TEXTEDIT_K_PGUP (tk::key_base + 15)
#define STB_TEXTEDIT_K_PGDOWN (tk::key_base + 16)
#define STB_TEXTEDIT_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb_textedit.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace tk {

TextEditModel::TextEditModel(Measure measure)
    : measure_(std::move(measure)), state_(std::make_unique<State>()) {
  // The 1 selects stb's single-line mode.
  stb_textedit_initialize_state(&state_->stb, 1);
}

TextEditModel::~TextEditModel() = default;

bool TextEditModel::set_text(std::u32string text) {
  const bool changed = text != text_;
  text_ = std::move(text);
  positions_.clear();
  // Reinitialising also drops the undo history, then the caret goes to the end with no selection.
  stb_textedit_initialize_state(&state_->stb, 1);
  state_->stb.cursor = static_cast<int>(text_.size());
  state_->stb.select_start = state_->stb.select_end = state_->stb.cursor;
  scroll_x_ = 0;
  return changed;
}

void TextEditModel::set_masked(bool masked) {
  if (masked == masked_) return;
  masked_ = masked;
  // Masked and plain texts differ in width, so the boundaries must be measured again.
  positions_.clear();
}

const std::vector<float>& TextEditModel::positions() const {
  // The size check doubles as the dirty flag: edits clear the vector, and it is rebuilt on the
  // next read.
  if (positions_.size() != text_.size() + 1) {
    positions_ = measure_(shown_text());
    // A measure that gives too little is padded rather than trusted.
    positions_.resize(text_.size() + 1, positions_.empty() ? 0.f : positions_.back());
  }
  return positions_;
}

char32_t TextEditModel::shown_character(std::size_t index) const {
  // Reads past the end return 0.
  if (index >= text_.size()) return 0;
  return masked_ ? mask_character : text_[index];
}

std::u32string TextEditModel::shown_text() const {
  return masked_ ? std::u32string(text_.size(), mask_character) : text_;
}

int TextEditModel::caret() const { return std::clamp(state_->stb.cursor, 0, static_cast<int>(text_.size())); }

int TextEditModel::selection_start() const {
  const int n = static_cast<int>(text_.size());
  return std::clamp(std::min(state_->stb.select_start, state_->stb.select_end), 0, n);
}

int TextEditModel::selection_end() const {
  const int n = static_cast<int>(text_.size());
  return std::clamp(std::max(state_->stb.select_start, state_->stb.select_end), 0, n);
}

std::u32string TextEditModel::selected_text() const {
  return text_.substr(static_cast<std::size_t>(selection_start()),
                      static_cast<std::size_t>(selection_end() - selection_start()));
}

bool TextEditModel::type(char32_t c) {
  // Controls (Backspace, Enter, Tab, Ctrl+letters arrive as WM_CHAR too)
  // and lone surrogates are not text.
  if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
    return false;
  const std::u32string before = text_;
  // A character's key code is its own code point, below key_base.
  stb_textedit_key(this, &state_->stb, static_cast<int>(c));
  return changed_since(before);
}

bool TextEditModel::insert(std::u32string_view text) {
  std::u32string line = one_line(text);
  const std::u32string before = text_;
  // Nothing left to insert: the selection is deleted as a paste of nothing would replace it.
  if (line.empty()) {
    delete_selection();
  } else {
    stb_textedit_paste(this, &state_->stb, line.data(), static_cast<int>(line.size()));
  }
  return changed_since(before);
}

bool TextEditModel::key(EditKey key, bool shift) {
  // A masked text is one word: word moves go to its ends.
  if (masked_ && key == EditKey::WordLeft) key = EditKey::Home;
  if (masked_ && key == EditKey::WordRight) key = EditKey::End;
  int code = 0;
  switch (key) {
    case EditKey::Left:
      code = STB_TEXTEDIT_K_LEFT;
      break;
    case EditKey::Right:
      code = STB_TEXTEDIT_K_RIGHT;
      break;
    case EditKey::WordLeft:
      code = STB_TEXTEDIT_K_WORDLEFT;
      break;
    case EditKey::WordRight:
      code = STB_TEXTEDIT_K_WORDRIGHT;
      break;
    case EditKey::Home:
      code = STB_TEXTEDIT_K_LINESTART;
      break;
    case EditKey::End:
      code = STB_TEXTEDIT_K_LINEEND;
      break;
    case EditKey::Backspace:
      code = STB_TEXTEDIT_K_BACKSPACE;
      break;
    case EditKey::Delete:
      code = STB_TEXTEDIT_K_DELETE;
      break;
  }
  // Shift+Backspace and Shift+Delete edit like the plain keys.
  if (shift && key != EditKey::Backspace && key != EditKey::Delete) code |= key_shift;
  const std::u32string before = text_;
  stb_textedit_key(this, &state_->stb, code);
  return changed_since(before);
}

bool TextEditModel::delete_selection() {
  const std::u32string before = text_;
  // stb_textedit_cut deletes the selection only; the clipboard is handled by the caller.
  stb_textedit_cut(this, &state_->stb);
  return changed_since(before);
}

void TextEditModel::select_all() {
  state_->stb.select_start = 0;
  state_->stb.select_end = static_cast<int>(text_.size());
  state_->stb.cursor = state_->stb.select_end;
}

void TextEditModel::set_caret(int index, bool extend_selection) {
  index = std::clamp(index, 0, static_cast<int>(text_.size()));
  auto& s = state_->stb;
  if (extend_selection) {
    // With no selection the current caret becomes the anchor: caret 3, set_caret(7, true) selects
    // 3 to 7.
    if (s.select_start == s.select_end) s.select_start = s.cursor;
    s.select_end = index;
  } else {
    s.select_start = s.select_end = index;
  }
  s.cursor = index;
}

void TextEditModel::press(float x, bool extend_selection) {
  // Shift-click uses set_caret, which extends from the existing anchor instead of starting a new
  // selection.
  if (extend_selection) {
    set_caret(index_at(x), true);
    return;
  }
  stb_textedit_click(this, &state_->stb, x, 0);
}

void TextEditModel::drag(float x) { stb_textedit_drag(this, &state_->stb, x, 0); }

float TextEditModel::x_of(int index) const {
  index = std::clamp(index, 0, static_cast<int>(text_.size()));
  return positions()[static_cast<std::size_t>(index)];
}

int TextEditModel::index_at(float x) const {
  const auto& p = positions();
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    // A point before a character's midpoint lands before it; with boundaries 0, 10, 20, x = 4
    // gives 0, x = 6 gives 1 and x = 16 gives 2.
    if (x < (p[i] + p[i + 1]) / 2) return static_cast<int>(i);
  }
  return static_cast<int>(text_.size());
}

void TextEditModel::scroll_to_caret(float visible_width) {
  if (visible_width <= 0) {
    scroll_x_ = 0;
    return;
  }
  const float caret_x = x_of(caret());
  const float width = text_width();
  // A caret past the right edge scrolls so it sits at that edge; one left of the view scrolls to
  // it.
  if (caret_x - scroll_x_ > visible_width) scroll_x_ = caret_x - visible_width;
  if (caret_x < scroll_x_) scroll_x_ = caret_x;
  // After a deletion, pull the text back so no room is wasted at the end.
  if (width - scroll_x_ < visible_width) scroll_x_ = std::max(0.0f, width - visible_width);
}

std::u32string TextEditModel::one_line(std::u32string_view text) {
  std::u32string out;
  for (char32_t c : text) {
    // Only the first line is kept; "a\tb\nc" becomes "a b".
    if (c == U'\r' || c == U'\n' || c == U'\u2028' || c == U'\u2029') break;
    if (c == U'\t') {
      out.push_back(U' ');
      continue;
    }
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
      continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace tk
