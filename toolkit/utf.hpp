// UTF-8 helpers of the toolkit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tk {

// Decodes the code point at `i` and advances `i`; invalid bytes give U+FFFD.
char32_t decode_utf8(std::string_view s, std::size_t& i);
void append_utf8(std::string& out, char32_t c);
std::wstring utf8_to_wide(std::string_view s);
std::string wide_to_utf8(std::wstring_view s);

}  // namespace tk
