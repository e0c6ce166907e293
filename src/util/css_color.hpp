// Reads a CSS colour text: named colours, #rgb, #rgba, #rrggbb, #rrggbbaa,
// rgb(), rgba(), hsl() and hsla().
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace norvane {

struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  bool operator==(const Rgba&) const = default;
};

// Nothing when the text is not a colour. Names and function names are read
// without regard to ASCII case; surrounding white space is ignored.
std::optional<Rgba> parse_css_color(std::string_view text);

}  // namespace norvane
