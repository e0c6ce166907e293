// Fonts and text: a font database of faces registered from memory (or taken
// from the system through GDI), text layout with kerning, letter spacing,
// word wrapping and ellipsis cuts, and glyph drawing through a cache of
// rasterised glyphs.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/error.hpp"
#include "toolkit/geometry.hpp"

namespace tk {

class Canvas;
class FontFace;

class FontRegistry {
 public:
  // The toolkit's font database, shared by every window of the process.
  static FontRegistry& shared();

  // Registers a face from font data (copied). Family and weight are read
  // from the font's own tables when not given.
  VoidResult add(std::span<const unsigned char> data, std::string family = {}, int weight = 0);
  // Registers a system font by family name, with the font data GDI gives.
  VoidResult add_system_font(const std::string& family, int weight = 400);
  // The registered face nearest to the request; a family that is not
  // registered is asked of the system once, then the first face serves.
  // Null when no face is registered at all.
  const FontFace* match(std::string_view family, int weight);

  FontRegistry();
  ~FontRegistry();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct TextStyle {
  std::string family = "Inter";
  float size = 14;  // logical pixels (em size)
  int weight = 400;
  float letter_spacing = 0;  // added after every glyph but the last of a line
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct PlacedGlyph {
  int glyph = 0;
  float x = 0;        // pen position from the line's start
  float advance = 0;  // including kerning and letter spacing
  std::uint32_t offset = 0;  // byte offset of the character in the text
};

struct TextLine {
  std::vector<PlacedGlyph> glyphs;
  float width = 0;
  std::uint32_t begin = 0, end = 0;  // byte range in the text (trailing blank excluded)
  // Cut at `end`: the last glyphs are an ellipsis that stands for the rest.
  bool elided = false;
};

struct TextLayout {
  const FontFace* face = nullptr;
  TextStyle style;
  std::string text;  // what was laid out; the lines' byte ranges refer to it
  std::vector<TextLine> lines;
  float width = 0;        // widest line
  float height = 0;       // lines * line_height (one line for an empty text)
  float line_height = 0;
  float ascent = 0;       // baseline below a line's top

  // Pen x of a byte offset in line `line`, and the offset nearest to x.
  float x_of_offset(std::size_t line, std::uint32_t offset) const;
  std::uint32_t offset_at_x(std::size_t line, float x) const;
};

// Lays out UTF-8 text; with wrap, lines break at word boundaries (blanks) so
// that they fit max_width; a word wider than the line breaks after its last
// path separator ("\\" or "/") that fits, else before the first character
// that does not fit, so that every character stays within max_width (a
// single character wider than it keeps a line of its own); "\n" always breaks.
TextLayout layout_text(std::string_view text, const TextStyle& style, float max_width = unbounded, bool wrap = false);

// Lays out text without wrapping; a line wider than max_width keeps the
// characters that fit before an ellipsis (U+2026, or "..." where the face has
// none), blanks before the cut left out. A width too small for the ellipsis
// itself leaves that line empty.
TextLayout layout_text_elided(std::string_view text, const TextStyle& style, float max_width);

// Draws one line of a layout with its pen starting at `origin` (logical:
// left end of the line's top edge).
void draw_text_line(Canvas& canvas, const TextLayout& layout, std::size_t line, Point origin, Color color);

}  // namespace tk
