/*
 * Parses dotted numeric versions and orders them. parse keeps each group as its digits without
 * leading zeros, so groups of any length compare without integer overflow. operator<=> treats
 * missing groups as zero. version_lt uses this to order file names, placing names that do not
 * parse before those that do.
 */
#include "util/version.hpp"

#include <algorithm>

#include "util/strings.hpp"

namespace norvane {

std::optional<Version> Version::parse(std::string_view text) {
  if (text.empty()) return std::nullopt;
  Version version;
  for (const std::string& group : split(text, '.')) {
    if (group.empty()) return std::nullopt;
    for (char c : group) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    std::size_t first = group.find_first_not_of('0');
    // "007" is stored as "7", and "000" as an empty string.
    version.parts.push_back(first == std::string::npos ? std::string() : group.substr(first));
  }
  return version;
}

std::strong_ordering Version::operator<=>(const Version& other) const {
  static const std::string zero;
  std::size_t n = std::max(parts.size(), other.parts.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& a = i < parts.size() ? parts[i] : zero;
    const std::string& b = i < other.parts.size() ? other.parts[i] : zero;
    // Without leading zeros the longer number is the larger one.
    if (auto c = a.size() <=> b.size(); c != 0) return c;
    // Equal lengths compare digit by digit, so "1.10" beats "1.9" by length, and "1.2" equals both
    // "1.02" and "1.2.0".
    if (auto c = a.compare(b) <=> 0; c != 0) return c;
  }
  return std::strong_ordering::equal;
}

std::optional<std::strong_ordering> compare_versions(std::string_view a, std::string_view b) {
  auto va = Version::parse(a);
  auto vb = Version::parse(b);
  if (!va || !vb) return std::nullopt;
  return *va <=> *vb;
}

namespace {

std::optional<Version> version_of_file_name(const std::filesystem::path& path) {
  auto name = to_utf8_strict(path.filename().wstring());
  return Version::parse(name.value_or(std::string()));
}

}  // namespace

bool version_lt(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto va = version_of_file_name(a);
  auto vb = version_of_file_name(b);
  if (va && vb) return *va < *vb;
  // Names that do not parse are equivalent to one another and precede every version.
  return !va && vb;
}

}  // namespace norvane
