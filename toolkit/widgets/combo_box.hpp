// A combo box: shows the current one of a list of texts and opens a list to
// choose another, with the mouse or the keyboard (Up and Down, Enter or Space
// to open and to choose, F4 or Alt+Down to drop the list, Escape to close). Up and Down also choose while it
// is closed. The list floats on the nearest PopupLayer around the box; with
// none, a click steps to the next text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/widgets/widget.hpp"

namespace tk {

class PopupLayer;

class ComboBox : public Widget {
 public:
  ComboBox();
  ~ComboBox() override;

  Property<std::vector<std::string>> items;
  Property<int> current_index{0};
  // The user chose another index (`current_index` already holds it).
  Callback<void(int)> activated;

  // Read-only state kept by the widget.
  Property<bool> is_open{false};
  Property<bool> has_hover{false};

  void open();
  void close();
  // Chooses an index as the user would (fires `activated` when it changes).
  void choose(int index);
  // The highlighted row of the open list.
  int highlighted() const { return highlighted_; }

  AxisHint measure_horizontal() override;
  AxisHint measure_vertical(float) override { return {control_height, control_height, control_height, 0}; }
  void paint(Canvas& canvas) override;
  bool pointer_event(const PointerEvent& e) override;
  bool key_event(const KeyEvent& e) override;
  void focus_changed(bool focused) override;
  std::string_view kind() const override { return "ComboBox"; }
  Role role() const override { return Role::ComboBox; }
  std::string label() const override;

  static constexpr float row_height = 32;
  static constexpr float list_padding = 4;
  static constexpr float chevron_room = 32;
  static constexpr float text_inset = 12;  // from the box's and a row's left edge

  class List;

 private:
  void set_highlight(int row);
  PopupLayer* opened_on() const;
  ElementRef layer_;
  std::shared_ptr<const SvgDocument> chevron_;
  int highlighted_ = -1;
  bool pressed_ = false;
};

}  // namespace tk
