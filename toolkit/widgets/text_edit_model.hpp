#pragma once
// The editing model of a one-line text field: text, caret, selection,
// keyboard and mouse editing and the horizontal scroll offset. It knows no
// window; the line edit feeds it keys and positions and draws what it says.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

enum class EditKey {
  Left,
  Right,
  WordLeft,
  WordRight,
  Home,
  End,
  Backspace,
  Delete,
};

class TextEditModel {
 public:
  // The x of every character boundary of a shown text (size + 1 values,
  // from 0 to the text's width), kerning included.
  using Measure = std::function<std::vector<float>(const std::u32string& shown)>;

  explicit TextEditModel(Measure measure);
  ~TextEditModel();
  TextEditModel(const TextEditModel&) = delete;
  TextEditModel& operator=(const TextEditModel&) = delete;

  const std::u32string& text() const { return text_; }
  // Replaces the whole text; the caret goes to its end, nothing is selected.
  // Returns whether the text changed.
  bool set_text(std::u32string text);

  // Masked fields show one mask character per character and treat the
  // text as a single word, so word moves give nothing away.
  void set_masked(bool masked);
  bool masked() const { return masked_; }
  static constexpr char32_t mask_character = U'\u2022';
  char32_t shown_character(std::size_t index) const;
  std::u32string shown_text() const;

  int caret() const;
  int selection_start() const;  // ordered: start <= end
  int selection_end() const;
  bool has_selection() const { return selection_start() != selection_end(); }
  std::u32string selected_text() const;

  // Each edit returns whether the text changed.
  bool type(char32_t c);
  bool insert(std::u32string_view text);  // as a paste: one line, no controls
  bool key(EditKey key, bool shift);
  bool delete_selection();
  void select_all();
  void set_caret(int index, bool extend_selection);

  // Pointer in text coordinates (x from the start of the unscrolled text).
  void press(float x, bool extend_selection);
  void drag(float x);

  // Geometry of the shown text.
  float x_of(int index) const;
  float text_width() const { return x_of(static_cast<int>(text_.size())); }
  int index_at(float x) const;

  // Horizontal scroll of a text longer than the visible width: keeps the
  // caret in view and wastes no room at the end.
  float scroll_x() const { return scroll_x_; }
  void scroll_to_caret(float visible_width);
  void reset_scroll() { scroll_x_ = 0; }

  // The text a paste may insert into a one-line field: the first line, with
  // control characters left out.
  static std::u32string one_line(std::u32string_view text);

 private:
  struct State;
  friend struct TextEditAccess;
  bool changed_since(const std::u32string& before) const { return before != text_; }

  const std::vector<float>& positions() const;

  Measure measure_;
  std::u32string text_;
  mutable std::vector<float> positions_;  // of the shown text; empty when stale
  bool masked_ = false;
  float scroll_x_ = 0;
  std::unique_ptr<State> state_;
};

}  // namespace tk
