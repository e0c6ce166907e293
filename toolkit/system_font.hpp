// The data of an installed system font, as GDI gives it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tk::detail {

// The font file GDI uses for the family (it may substitute another face when
// the family is not installed). Nothing when GDI gives no data.
std::optional<std::vector<unsigned char>> system_font_data(const std::string& family, int weight);

}  // namespace tk::detail
