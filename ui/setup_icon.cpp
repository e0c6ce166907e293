#include <vector>

#include "toolkit/icon_resource.hpp"
#include "ui/embedded_assets.hpp"

// The icon group's id, as the icon.rc that src/CMakeLists.txt writes names it.
constexpr int setup_icon_group = 1;

std::span<const unsigned char> norvane_setup_icon() {
  static const std::vector<unsigned char> bytes =
      tk::icon_file_from_resources(setup_icon_group).value_or(std::vector<unsigned char>{});
  return bytes;
}
