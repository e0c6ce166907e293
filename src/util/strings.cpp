/*
 * Converts between UTF-8 and UTF-16 through code points. decode_utf8 reads and validates one
 * sequence, append_utf8 and append_utf16 write one code point, and the Strict flag chooses between
 * failing and substituting U+FFFD. Beside these are byte-level ASCII helpers, split, join,
 * replace_all, and a trim that matches Unicode white space as UTF-8 byte sequences.
 */
#include "util/strings.hpp"

#include <cstdint>

namespace norvane {

namespace {

// Decodes one UTF-8 sequence at `i`; nothing when it is invalid (overlong,
// surrogate, beyond U+10FFFF or truncated).
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t& i) {
  // Expects i < s.size(). i moves only past a valid sequence, so the caller decides how to skip
  // bad bytes.
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len;
  char32_t cp;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    return std::nullopt;
  }
  if (i + len > s.size()) return std::nullopt;
  for (int k = 1; k < len; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong forms and surrogates: C0 80 decodes to 0, which is below 0x80 for two bytes,
  // and ED A0 80 decodes to U+D800.
  static constexpr char32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += len;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC, since 0x20AC >> 12 is 2, (0x20AC >> 6) & 0x3F is 2 and 0x20AC &
    // 0x3F is 0x2C.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void append_utf16(std::wstring& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<wchar_t>(cp);
  } else {
    // U+1F600 less 0x10000 is 0xF600; its top ten bits 0x3D and low ten bits 0x200 give D83D DE00.
    cp -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (cp >> 10));
    out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
  }
}

template <bool Strict>
std::optional<std::string> utf16_to_8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The char16_t cast reads each unit as 16 bits, whatever the width or sign of wchar_t.
    char32_t c = static_cast<char16_t>(text[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if constexpr (Strict) return std::nullopt;
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

template <bool Strict>
std::optional<std::wstring> utf8_to_16(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto cp = decode_utf8(text, i);
    if (!cp) {
      if constexpr (Strict) return std::nullopt;
      // Lenient mode skips one byte per failure, so the truncated sequence E2 82 gives two U+FFFD.
      ++i;
      cp = 0xFFFD;
    }
    append_utf16(out, *cp);
  }
  return out;
}

}  // namespace

// The lenient forms never return nothing, so their optional is unwrapped directly.
std::string to_utf8(std::wstring_view text) { return *utf16_to_8<false>(text); }
std::wstring to_utf16(std::string_view text) { return *utf8_to_16<false>(text); }
std::optional<std::string> to_utf8_strict(std::wstring_view text) { return utf16_to_8<true>(text); }
std::optional<std::wstring> to_utf16_strict(std::string_view text) { return utf8_to_16<true>(text); }

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!decode_utf8(text, i)) return false;
  }
  return true;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // Only A-Z change, and bytes from 0x80 up are untouched, so UTF-8 text keeps its sequences.
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool eq_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

// "a,,b" gives "a", "", "b". An empty text gives one empty piece, and a trailing separator gives a
// trailing empty piece.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += separator;
    out += pieces[i];
  }
  return out;
}

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  if (what.empty()) return;
  std::size_t at = 0;
  while ((at = text.find(what, at)) != std::string::npos) {
    text.replace(at, what.size(), with);
    // Moving past the inserted text stops a replacement that contains what, such as "a" into "aa",
    // from looping forever.
    at += with.size();
  }
}

namespace {

// The non-ASCII white space of Unicode as UTF-8.
constexpr std::string_view unicode_spaces[] = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The length of the white space that `text` starts with (`at_end`: ends with),
// one character at most.
std::size_t white_space_at(std::string_view text, bool at_end) {
  // ASCII is tried first, then each table entry byte for byte. A result of 0 ends the trim loops.
  if (text.empty()) return 0;
  if (ascii_space(at_end ? text.back() : text.front())) return 1;
  for (std::string_view space : unicode_spaces) {
    if (at_end ? text.ends_with(space) : text.starts_with(space)) return space.size();
  }
  return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (std::size_t n = white_space_at(text, false)) text.remove_prefix(n);
  while (std::size_t n = white_space_at(text, true)) text.remove_suffix(n);
  return text;
}

}  // namespace norvane
