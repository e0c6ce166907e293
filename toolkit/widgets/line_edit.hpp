// A one-line text field: text with caret and selection, a placeholder while
// the text is empty, clipboard keys, horizontal scrolling of a long text while
// it is edited (without the focus it shows its start, cut with an ellipsis
// like the placeholder), and a password mode that masks the characters, shows
// a reveal control (unless it is unavailable) and refuses to copy or cut.
// Text and placeholder end before the reveal control.
#pragma once

#include <memory>
#include <string>

#include "toolkit/widgets/text_edit_model.hpp"
#include "toolkit/widgets/widget.hpp"

namespace tk {

class LineEdit : public Widget {
 public:
  LineEdit();
  ~LineEdit() override;

  // The text (UTF-8). A user's edit sets it, replacing any binding.
  Property<std::string> text;
  Property<std::string> placeholder;
  Property<bool> password{false};
  // Fired after every change of the text by the user, with the new text.
  Callback<void(const std::string&)> edited;

  // Read-only state kept by the widget: the password shown in the clear.
  Property<bool> revealed{false};
  // While false the reveal control shows nothing and does nothing, and the
  // password stays masked whatever `revealed` says.
  Property<bool> reveal_available{true};

  // Editing as the keys do; each returns whether the text changed.
  bool paste();
  bool copy();
  bool cut();
  void select_all();

  // Caret and selection in characters (code points), for tests.
  int caret() const { return model_.caret(); }
  std::string selected_text() const;
  float scroll_offset() const { return model_.scroll_x(); }

  AxisHint measure_horizontal() override { return {48, 200, unbounded, 0}; }
  AxisHint measure_vertical(float) override { return {control_height, control_height, control_height, 0}; }
  void paint(Canvas& canvas) override;
  bool pointer_event(const PointerEvent& e) override;
  bool key_event(const KeyEvent& e) override;
  void focus_changed(bool focused) override;
  Cursor cursor() const override;
  std::string_view kind() const override { return "LineEdit"; }
  Role role() const override { return Role::TextInput; }
  // A password is never exposed, not even to assistive technologies.
  std::string label() const override { return password.get() ? placeholder.get() : text.get(); }

  // Geometry in the widget's coordinates.
  Rect text_area() const;
  Rect reveal_area() const;  // empty unless in password mode
  static constexpr float padding = 10;
  static constexpr float reveal_width = 28;

 private:
  void sync_from_property();
  // The scroll offset of the text as drawn: none without the focus.
  float shown_scroll() const;
  void commit();
  void after_edit(bool changed);

  TextEditModel model_;
  std::string synced_;  // the text the model holds, as last read from or written to `text`
  std::shared_ptr<const SvgDocument> eye_, eye_off_;
  bool dragging_ = false;
  bool reveal_hover_ = false;
};

}  // namespace tk
