// Text elements with a fixed size and weight relative to the window's default
// font size, so they follow a change of that default. The colour stays the
// palette's foreground; text and placement are the user's.
#pragma once

#include "toolkit/text.hpp"

namespace norvane::ui {

// Twice the default size, weight 600.
class TitleText : public tk::Text {
 public:
  TitleText();
};

// Three times the default size, weight 900.
class LargeText : public tk::Text {
 public:
  LargeText();
};

// One and a half times the default size, weight 600.
class HeadingText : public tk::Text {
 public:
  HeadingText();
};

}  // namespace norvane::ui
