// Input events as elements receive them. Positions are logical pixels in the
// receiving element's own coordinates.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/geometry.hpp"

namespace tk {

enum class PointerButton : std::uint8_t { None, Left, Right, Middle };

struct Modifiers {
  bool shift = false, control = false, alt = false;
};

struct PointerEvent {
  enum class Kind : std::uint8_t {
    Press,
    Release,
    Move,
    Exit,   // the pointer left the element that took the last Move
    Wheel,  // wheel_x / wheel_y in notches (one notch = 1, positive = away from the user / right)
  };
  Kind kind = Kind::Move;
  Point position;
  PointerButton button = PointerButton::None;
  float wheel_x = 0, wheel_y = 0;
  Modifiers modifiers;
};

enum class Key : std::uint16_t {
  Other,
  Tab,
  Enter,
  Escape,
  Space,
  Backspace,
  Delete,
  Insert,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
};

struct KeyEvent {
  enum class Kind : std::uint8_t {
    Press,    // a key went down (repeat true for auto-repeat)
    Release,  // a key went up
    Text,     // text typed (text holds UTF-8); comes after the Press of its key
  };
  Kind kind = Kind::Press;
  Key key = Key::Other;
  int virtual_key = 0;  // the Windows virtual-key code ('A'..'Z' and '0'..'9' are their ASCII codes)
  std::string text;
  Modifiers modifiers;
  bool repeat = false;
};

enum class Cursor : std::uint8_t { Default, Pointer, Text };

}  // namespace tk
