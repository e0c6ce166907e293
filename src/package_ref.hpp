// A package reference: a package id, optionally "/" and a version.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvane {

struct PackageRef {
  std::string package_id;
  std::optional<std::string> version;

  // Cuts at the first "/": the rest (further slashes, or nothing) is the
  // version; a text without "/" has no version.
  static PackageRef parse(std::string_view text) {
    std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return {std::string(text), std::nullopt};
    return {std::string(text.substr(0, slash)), std::string(text.substr(slash + 1))};
  }

  // The written form "id/version"; a reference without version has none.
  std::optional<std::string> to_text() const {
    if (!version) return std::nullopt;
    return package_id + "/" + *version;
  }

  bool operator==(const PackageRef&) const = default;
};

}  // namespace norvane
