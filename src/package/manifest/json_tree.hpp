// A JSON document as read, members in document order and repeated names kept,
// so that the manifest readers can tell a repeated key from a new one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.hpp"

namespace norvane {

struct JsonNode {
  enum class Type : std::uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

  Type type = Type::Null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsigned_integer = 0;
  double floating = 0;
  std::string text;  // a string's value, or a number's own spelling
  std::vector<JsonNode> items;
  std::vector<std::pair<std::string, JsonNode>> members;
};

// Parses one JSON document; a malformed one is a Json error with the parser's
// message.
Result<JsonNode> parse_json_tree(std::string_view text);

// How a value is named in a type error, e.g. `string "x"` or `map`.
std::string describe_json_node(const JsonNode& node);

}  // namespace norvane
