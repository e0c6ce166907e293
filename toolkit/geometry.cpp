/*
 * Parses "#" followed by six or eight hex digits in either case into one value, which Color::rgb
 * (six digits, opaque) or Color::rgba (eight) splits into channels.
 */
#include "toolkit/geometry.hpp"

namespace tk {

std::optional<Color> parse_color(std::string_view text) {
  if (text.size() != 7 && text.size() != 9) return std::nullopt;
  if (text[0] != '#') return std::nullopt;
  std::uint32_t v = 0;
  for (char c : text.substr(1)) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    // Each digit shifts the value up 4 bits, so "#ff8000" accumulates to 0xff8000.
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return text.size() == 7 ? Color::rgb(v) : Color::rgba(v);
}

}  // namespace tk
