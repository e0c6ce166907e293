// The release channel of a package version. Header-only: the command line of
// the base layer reads it as well as the package model.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "util/strings.hpp"

namespace norvane {

// The numbers (0, 1, 2) are used by the UI rows.
enum class Channel : std::uint8_t { Stable = 0, Testing = 1, Unstable = 2 };

constexpr std::string_view channel_name(Channel channel) {
  switch (channel) {
    case Channel::Stable: return "stable";
    case Channel::Testing: return "testing";
    case Channel::Unstable: return "unstable";
  }
  return "stable";
}

// The reader of `--channel`: never refuses text, only bytes that are not UTF-8
// (nothing then). Anything it does not know is the stable channel.
inline std::optional<Channel> parse_channel_lenient(std::string_view value) {
  if (!is_valid_utf8(value)) return std::nullopt;
  std::string lower = ascii_lower(value);
  if (lower == "unstable" || lower == "dev") return Channel::Unstable;
  if (lower == "testing" || lower == "int") return Channel::Testing;
  return Channel::Stable;
}

}  // namespace norvane
