// The id of a package extension: "package:extension".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvane {

struct PackageExtensionId {
  std::string package_id;
  std::string extension_id;

  // Exactly one ":" makes an extension id; either side may be empty.
  static std::optional<PackageExtensionId> parse(std::string_view text) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
    return PackageExtensionId{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
  }

  std::string to_text() const { return package_id + ":" + extension_id; }

  bool operator==(const PackageExtensionId&) const = default;
  auto operator<=>(const PackageExtensionId&) const = default;
};

}  // namespace norvane
