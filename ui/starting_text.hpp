// Which characters of a field still are those it started with: a stored
// secret may be shown only once the user's edits replaced all of it, since a
// partial edit would show the rest.
#pragma once

#include <string>
#include <vector>

namespace norvane::ui {

class StartingText {
 public:
  explicit StartingText(std::string text);
  // After each edit, with the field's whole text and its caret (in code
  // points), which an edit leaves at the end of what it put in. An edit
  // changes one range; characters typed again as they were at their place
  // still count as the starting ones.
  void edited(const std::string& now, int caret);
  bool any_left() const;

 private:
  std::string text_;
  std::vector<bool> starting_;  // per byte of text_
};

}  // namespace norvane::ui
