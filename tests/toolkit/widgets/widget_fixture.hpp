// A window without a native twin, with the fonts registered, and input
// delivered the way the native window hands it on.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "toolkit/font.hpp"
#include "toolkit/utf.hpp"
#include "toolkit/window.hpp"

std::span<const unsigned char> inter_regular();
std::span<const unsigned char> inter_semibold();

namespace tk::testing {

class WidgetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const bool registered = [] {
      return FontRegistry::shared().add(inter_regular(), "Inter", 400).has_value() &&
             FontRegistry::shared().add(inter_semibold(), "Inter", 600).has_value();
    }();
    ASSERT_TRUE(registered);
  }

  template <class E>
  E& show(std::unique_ptr<E> content) {
    E& ref = window.set_content(std::move(content));
    window.update();
    return ref;
  }

  // Centre of an element, in window coordinates.
  static Point centre(const Element& e) {
    const Rect r = e.window_geometry();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }

  void pointer(PointerEvent::Kind kind, Point at, Modifiers modifiers = {}) {
    PointerEvent e;
    e.kind = kind;
    e.position = at;
    e.button = kind == PointerEvent::Kind::Move ? PointerButton::None : PointerButton::Left;
    e.modifiers = modifiers;
    window.dispatch_pointer(e);
    window.update();
  }
  void click(Point at, Modifiers modifiers = {}) {
    pointer(PointerEvent::Kind::Move, at, modifiers);
    pointer(PointerEvent::Kind::Press, at, modifiers);
    pointer(PointerEvent::Kind::Release, at, modifiers);
  }
  void click(const Element& e) { click(centre(e)); }
  void wheel(Point at, float notches, Modifiers modifiers = {}) {
    PointerEvent e;
    e.kind = PointerEvent::Kind::Wheel;
    e.position = at;
    e.wheel_y = notches;
    e.modifiers = modifiers;
    window.dispatch_pointer(e);
    window.update();
  }

  // A key press as WM_KEYDOWN gives it (and its release).
  void key(Key k, Modifiers modifiers = {}, int virtual_key = 0) {
    KeyEvent e;
    e.kind = KeyEvent::Kind::Press;
    e.key = k;
    e.virtual_key = virtual_key;
    e.modifiers = modifiers;
    window.dispatch_key(e);
    e.kind = KeyEvent::Kind::Release;
    window.dispatch_key(e);
    window.update();
  }
  void control(char letter) { key(Key::Other, Modifiers{.control = true}, letter); }
  // Typed text, one character at a time as WM_CHAR delivers it.
  void type(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
      const std::size_t start = i;
      decode_utf8(utf8, i);
      KeyEvent e;
      e.kind = KeyEvent::Kind::Text;
      e.text = std::string(utf8.substr(start, i - start));
      window.dispatch_key(e);
    }
    window.update();
  }

  Window window;
};

}  // namespace tk::testing
