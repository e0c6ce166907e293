// The style palette: foreground and background colours of the light and dark
// schemes; the scheme follows the Windows apps theme.
#pragma once

#include <cstdint>

#include "toolkit/geometry.hpp"

namespace tk {

enum class ColorScheme : std::uint8_t { Light, Dark };

struct Palette {
  Color foreground;
  Color background;
  friend bool operator==(const Palette&, const Palette&) = default;
};

constexpr Palette palette_for(ColorScheme scheme) {
  return scheme == ColorScheme::Dark ? Palette{Color::rgb(0xffffff), Color::rgb(0x1c1c1c)}
                                     : Palette{Color::rgba(0x000000e6), Color::rgb(0xfafafa)};
}

// AppsUseLightTheme of the current user (light when it cannot be read).
ColorScheme system_color_scheme();

}  // namespace tk
