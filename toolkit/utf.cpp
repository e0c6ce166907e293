/*
 * Converts between UTF-8 and UTF-16 held in wide strings, one code point at a time. `decode_utf8`
 * reads one sequence and `append_utf8` writes one, and the two wide converters wrap them with
 * surrogate-pair handling.
 */
#include "toolkit/utf.hpp"

namespace tk {

char32_t decode_utf8(std::string_view s, std::size_t& i) {
  // The caller keeps `i` below `s.size()`. A lone continuation byte, or a lead byte above 0xf4,
  // gives U+FFFD after consuming that one byte.
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xf0 ? 3 : b0 >= 0xe0 ? 2 : b0 >= 0xc0 ? 1 : -1;
  if (extra < 0 || b0 > 0xf4) return 0xfffd;
  // Keeps the lead byte's payload bits: for a three-byte lead, `extra` is 2 and the mask 0x3f >> 2
  // keeps its low four bits.
  char32_t c = b0 & (0x3f >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) return 0xfffd;
    c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3f);
  }
  if (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0xfffd;
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Example: 0xE9 becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

std::wstring utf8_to_wide(std::string_view s) {
  std::wstring out;
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = decode_utf8(s, i);
    // Code points above the BMP split into a surrogate pair. For example, 0x1F600 less 0x10000 is
    // 0xF600, giving 0xD83D and 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<wchar_t>(0xd800 + (c >> 10));
      out += static_cast<wchar_t>(0xdc00 + (c & 0x3ff));
    } else {
      out += static_cast<wchar_t>(c);
    }
  }
  return out;
}

std::string wide_to_utf8(std::wstring_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = static_cast<char16_t>(s[i]);
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < s.size()) {
      char32_t lo = static_cast<char16_t>(s[i + 1]);
      if (lo >= 0xdc00 && lo < 0xe000) {
        c = 0x10000 + ((c - 0xd800) << 10) + (lo - 0xdc00);
        ++i;
      }
    } else if (c >= 0xd800 && c < 0xe000) {
      c = 0xfffd;
    }
    append_utf8(out, c);
  }
  return out;
}

}  // namespace tk
