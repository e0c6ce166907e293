// Text helpers: UTF-8 is the system's text, UTF-16 only at the Windows edge.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view text);
// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::wstring to_utf16(std::string_view text);
// Strict forms: nothing when the input is not valid.
std::optional<std::string> to_utf8_strict(std::wstring_view text);
std::optional<std::wstring> to_utf16_strict(std::string_view text);
bool is_valid_utf8(std::string_view text);

std::string ascii_lower(std::string_view text);
bool eq_ascii_case(std::string_view a, std::string_view b);
// Cuts at every occurrence of the separator; empty pieces are kept.
std::vector<std::string> split(std::string_view text, char separator);
std::string join(const std::vector<std::string>& pieces, std::string_view separator);
// Replaces every occurrence of `what` (not empty) from left to right; the
// replacement text is not searched again.
void replace_all(std::string& text, std::string_view what, std::string_view with);
// Without the Unicode white space (ASCII blanks, tabs, line breaks, U+0085,
// U+00A0, U+2000..U+200A, ...) at both ends. A byte-order mark is none.
std::string_view trim_white_space(std::string_view text);

}  // namespace norvane
