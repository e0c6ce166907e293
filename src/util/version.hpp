// The one version comparison of the system.
//
// A text reads as a version when it is one or more groups of ASCII digits
// separated by single dots, nothing else: "10", "10.3.20709.1507", "007.1".
// Not versions: "", "1.", ".1", "1..2", "v1.2", "1.2-beta", " 1.2", "1,2".
// Groups compare as whole numbers (so 10.2 < 10.10, any length of digits),
// and a missing group counts as 0 (1.2 == 1.2.0).
#pragma once

#include <compare>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

struct Version {
  std::vector<std::string> parts;  // digit groups without leading zeros ("" is 0)

  static std::optional<Version> parse(std::string_view text);
  std::strong_ordering operator<=>(const Version& other) const;
  bool operator==(const Version& other) const { return (*this <=> other) == 0; }
};

// Nothing when either text is not a version.
std::optional<std::strong_ordering> compare_versions(std::string_view a, std::string_view b);

// True when the version named by a's file name is lower than b's. A name that
// is no version sorts below every version; two such names are not ordered.
bool version_lt(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace norvane
