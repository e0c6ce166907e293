// Points, sizes, rectangles and colours of the toolkit. Lengths are logical
// pixels unless a name says otherwise.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace tk {

inline constexpr float unbounded = std::numeric_limits<float>::infinity();

struct Point {
  float x = 0, y = 0;
  friend constexpr bool operator==(Point, Point) = default;
  friend constexpr Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
};

struct Size {
  float width = 0, height = 0;
  friend constexpr bool operator==(Size, Size) = default;
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
  constexpr float right() const { return x + width; }
  constexpr float bottom() const { return y + height; }
  constexpr bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  constexpr bool empty() const { return width <= 0 || height <= 0; }
  constexpr Rect intersected(const Rect& o) const {
    float l = std::max(x, o.x), t = std::max(y, o.y);
    float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    return {l, t, std::max(0.f, r - l), std::max(0.f, b - t)};
  }
};

// Per-side lengths (padding). Negative values are allowed.
struct Insets {
  float left = 0, top = 0, right = 0, bottom = 0;
  constexpr Insets() = default;
  constexpr Insets(float all) : left(all), top(all), right(all), bottom(all) {}
  constexpr Insets(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
  friend constexpr bool operator==(const Insets&, const Insets&) = default;
};

// A straight (not premultiplied) 8-bit RGBA colour.
struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend constexpr bool operator==(Color, Color) = default;
  // 0xrrggbb, opaque.
  static constexpr Color rgb(std::uint32_t v) {
    return {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v), 0xff};
  }
  // 0xrrggbbaa.
  static constexpr Color rgba(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
  }
  constexpr Color with_alpha(std::uint8_t alpha) const { return {r, g, b, alpha}; }
};

inline constexpr Color transparent{};

// Parses "#rrggbb" or "#rrggbbaa"; nothing for anything else.
std::optional<Color> parse_color(std::string_view text);

// 2D affine transform: x' = a x + c y + e, y' = b x + d y + f.
struct Transform {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  constexpr Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // this * o: o is applied first.
  constexpr Transform then_after(const Transform& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.e + c * o.f + e,
            b * o.e + d * o.f + f};
  }
  static constexpr Transform translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static constexpr Transform scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
};

}  // namespace tk
