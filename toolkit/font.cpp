/*
 * Loads TrueType font data through stb_truetype, chooses faces by family and weight, lays text out
 * into lines of placed glyphs, and draws those lines through one shared glyph atlas. FontRegistry
 * owns the faces; match falls back to asking the system once per family and then to the first face
 * registered. layout_text and layout_text_elided turn text into lines of glyph indices with
 * logical-pixel positions and byte offsets, using each face's cached glyph, advance and kerning
 * lookups. draw_text_line then rasterises each glyph at device size and subpixel phase into atlas
 * pages and hands the coverage masks to the canvas.
 */
#include "toolkit/font.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

// Third-party code compiled here: its own warnings are not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#pragma GCC diagnostic pop

#include "toolkit/canvas.hpp"
#include "toolkit/system_font.hpp"
#include "toolkit/utf.hpp"

namespace tk {

// One parsed font. `info` points into `data_`, so init must run only after construction, once the
// bytes sit in their final vector. Faces are held by unique_ptr, so that buffer never moves.
class FontFace {
 public:
  FontFace(std::vector<unsigned char> data, std::string family, int weight)
      : data_(std::move(data)), family(std::move(family)), weight(weight) {}

  bool init() {
    int offset = stbtt_GetFontOffsetForIndex(data_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, data_.data(), offset)) return false;
    int a, d, g;
    // Vertical metrics are in font units, and stb_truetype gives descent as a negative number.
    // em_scale maps one em to one pixel, so multiplying it by a pixel size gives that size's
    // scale.
    stbtt_GetFontVMetrics(&info, &a, &d, &g);
    ascent = static_cast<float>(a);
    descent = static_cast<float>(d);
    line_gap = static_cast<float>(g);
    em_scale = stbtt_ScaleForMappingEmToPixels(&info, 1.f);
    return true;
  }

  int glyph(char32_t c) const {
    // Lookups are memoised, including the 0 that stb_truetype returns for a character the font
    // lacks.
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) return it->second;
    int g = stbtt_FindGlyphIndex(&info, static_cast<int>(c));
    glyphs_.emplace(c, g);
    return g;
  }
  // In font units.
  float advance(int g) const {
    auto it = advances_.find(g);
    if (it != advances_.end()) return it->second;
    int adv, lsb;
    stbtt_GetGlyphHMetrics(&info, g, &adv, &lsb);
    advances_.emplace(g, static_cast<float>(adv));
    return static_cast<float>(adv);
  }
  float kern(int a, int b) const {
    // Packs the pair into one key: `a` in the high 32 bits, `b` in the low 32. `b` is cast to 32
    // bits so its sign cannot spill over `a`. For example, a=5 and b=7 give 0x0000000500000007.
    const std::uint64_t key = (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b);
    auto it = kerning_.find(key);
    if (it != kerning_.end()) return it->second;
    float k = static_cast<float>(stbtt_GetGlyphKernAdvance(&info, a, b));
    kerning_.emplace(key, k);
    return k;
  }
  std::string_view name() const { return family; }

  stbtt_fontinfo info{};
  float ascent = 0, descent = 0, line_gap = 0, em_scale = 0;

 private:
  std::vector<unsigned char> data_;

 public:
  std::string family;
  int weight;

 private:
  mutable std::unordered_map<char32_t, int> glyphs_;
  mutable std::unordered_map<int, float> advances_;
  mutable std::unordered_map<std::uint64_t, float> kerning_;
};

namespace {
std::string lower(std::string_view s) {
  // Folds ASCII letters only. Other bytes, including UTF-8 sequences, pass through unchanged.
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Name table string (UTF-16BE from the Windows platform) as UTF-8.
std::string name_string(const stbtt_fontinfo& info, int name_id) {
  int len = 0;
  // Reads the English entry of the Microsoft platform with Unicode BMP encoding. Its bytes come in
  // big-endian pairs, so an odd trailing byte is dropped. Surrogate pairs stay as two wchar_t
  // values for wide_to_utf8 to join.
  const char* s = stbtt_GetFontNameString(&info, &len, STBTT_PLATFORM_ID_MICROSOFT, STBTT_MS_EID_UNICODE_BMP,
                                          STBTT_MS_LANG_ENGLISH, name_id);
  if (!s) return {};
  std::wstring w;
  for (int i = 0; i + 1 < len; i += 2)
    w += static_cast<wchar_t>((static_cast<unsigned char>(s[i]) << 8) | static_cast<unsigned char>(s[i + 1]));
  return wide_to_utf8(w);
}

int os2_weight(const stbtt_fontinfo& info) {
  // Reads usWeightClass, which sits 4 bytes into the OS/2 table. 400 is used when the font has no
  // such table.
  stbtt_uint32 os2 = stbtt__find_table(info.data, static_cast<stbtt_uint32>(info.fontstart), "OS/2");
  if (!os2) return 400;
  return ttUSHORT(info.data + os2 + 4);
}

// Rasterised glyphs, packed in shelves on atlas pages.
class GlyphAtlas {
 public:
  struct Entry {
    // page -1 with w and h 0 marks a glyph that has nothing to draw.
    int page = -1;
    int x = 0, y = 0, w = 0, h = 0;
    int x0 = 0, y0 = 0;  // offset of the bitmap from the pen position on the baseline
  };

  const Entry& get(const FontFace* face, int glyph, float px, int subpixel) {
    // Size is quantised to eighths of a pixel, and the key packs glyph<<32 | size<<2 | subpixel,
    // with subpixel 0..3 in the low two bits. For example, px 13.5 gives 108, and with subpixel 2
    // the low part is 108<<2 | 2 = 434.
    const std::uint64_t size_q = static_cast<std::uint64_t>(std::lround(px * 8));
    const Key key{face, (static_cast<std::uint64_t>(glyph) << 32) | (size_q << 2) | static_cast<std::uint64_t>(subpixel)};
    auto it = entries_.find(key);
    if (it != entries_.end()) return it->second;
    Entry e;
    const float scale = face->em_scale * px;
    // The horizontal phase in pixels: subpixel 1 of 4 shifts the glyph by 0.25.
    const float shift = static_cast<float>(subpixel) / subpixels;
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBoxSubpixel(&face->info, glyph, scale, scale, shift, 0, &x0, &y0, &x1, &y1);
    e.w = x1 - x0;
    e.h = y1 - y0;
    e.x0 = x0;
    e.y0 = y0;
    // Empty glyphs such as blanks, and glyphs too large for a page, are still cached with w and h
    // 0, so they are not measured again.
    if (e.w > 0 && e.h > 0 && allocate(e)) {
      Page& p = pages_[e.page];
      // Rasterises straight into the page, using the page width as the row stride.
      stbtt_MakeGlyphBitmapSubpixel(&face->info, p.pixels.data() + e.y * page_size + e.x, e.w, e.h, page_size, scale,
                                    scale, shift, 0, glyph);
    } else {
      e.w = e.h = 0;
    }
    return entries_.emplace(key, e).first->second;
  }

  // Valid only for entries with a page. Callers skip entries whose w is 0.
  Mask mask(const Entry& e) const {
    return {pages_[e.page].pixels.data() + e.y * page_size + e.x, e.w, e.h, page_size};
  }

  static constexpr int subpixels = 4;

 private:
  static constexpr int page_size = 1024;
  struct Page {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(page_size) * page_size);
    // Shelf packing state for the page: the current shelf's top and height, and the next free x on
    // it.
    int shelf_y = 0, shelf_h = 0, cursor_x = 0;
  };
  struct Key {
    const FontFace* face;
    std::uint64_t id;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.face) ^ (std::hash<std::uint64_t>()(k.id) * 31);
    }
  };

  bool allocate(Entry& e) {
    // Each glyph reserves one extra column and row, so neighbouring bitmaps never touch. A new
    // shelf starts when the row is full, for example cursor_x 1000 + w 30 + 1 > 1024. A new page
    // starts when the shelf would pass the bottom. Only the last page ever receives glyphs.
    if (e.w + 1 > page_size || e.h + 1 > page_size) return false;
    if (pages_.empty()) pages_.emplace_back();
    Page* p = &pages_.back();
    if (p->cursor_x + e.w + 1 > page_size) {
      p->shelf_y += p->shelf_h;
      p->shelf_h = 0;
      p->cursor_x = 0;
    }
    if (p->shelf_y + e.h + 1 > page_size) {
      pages_.emplace_back();
      p = &pages_.back();
    }
    e.page = static_cast<int>(pages_.size() - 1);
    e.x = p->cursor_x;
    e.y = p->shelf_y;
    p->cursor_x += e.w + 1;
    p->shelf_h = std::max(p->shelf_h, e.h + 1);
    return true;
  }

  std::vector<Page> pages_;
  std::unordered_map<Key, Entry, KeyHash> entries_;
};
}  // namespace

struct FontRegistry::Impl {
  std::vector<std::unique_ptr<FontFace>> faces;
  // Families are recorded before the system is asked, so a failed lookup is not repeated.
  std::vector<std::string> asked_system;  // lower-case families already asked of GDI
};

namespace {
GlyphAtlas& glyph_atlas() {
  // Shared by every layout and canvas. Entries accumulate for the life of the process.
  static GlyphAtlas atlas;
  return atlas;
}
}  // namespace

FontRegistry::FontRegistry() : impl_(std::make_unique<Impl>()) {}
FontRegistry::~FontRegistry() = default;

FontRegistry& FontRegistry::shared() {
  static FontRegistry registry;
  return registry;
}

VoidResult FontRegistry::add(std::span<const unsigned char> data, std::string family, int weight) {
  // Copies the bytes, because the face keeps pointers into them.
  auto face = std::make_unique<FontFace>(std::vector<unsigned char>(data.begin(), data.end()), std::move(family), weight);
  if (!face->init()) return fail("The font data cannot be read");
  if (face->family.empty()) {
    // Name ID 16 is the typographic family; ID 1 is the basic family, used when 16 is absent.
    face->family = name_string(face->info, 16);
    if (face->family.empty()) face->family = name_string(face->info, 1);
  }
  if (face->weight <= 0) face->weight = os2_weight(face->info);
  impl_->faces.push_back(std::move(face));
  return {};
}

VoidResult FontRegistry::add_system_font(const std::string& family, int weight) {
  // Recorded even if the lookup then fails.
  impl_->asked_system.push_back(lower(family));
  auto data = detail::system_font_data(family, weight);
  if (!data) return fail("The system has no font data for " + family);
  return add(*data, family, weight);
}

const FontFace* FontRegistry::match(std::string_view family, int weight) {
  const std::string want = lower(family);
  const FontFace* best = nullptr;
  int best_distance = 0;
  // Keeps the face with the nearest weight. Ties keep the earlier-added face, because the test is
  // a strict `<`. For example, faces of weight 400 and 700 asked for 600 give distances 200 and
  // 100, so 700 wins.
  auto consider = [&](bool any_family) {
    for (const auto& f : impl_->faces) {
      if (!any_family && lower(f->family) != want) continue;
      int d = std::abs(f->weight - weight);
      if (!best || d < best_distance) {
        best = f.get();
        best_distance = d;
      }
    }
  };
  consider(false);
  if (!best && !want.empty() &&
      std::find(impl_->asked_system.begin(), impl_->asked_system.end(), want) == impl_->asked_system.end()) {
    (void)add_system_font(std::string(family), weight);  // failure: fall back below
    consider(false);
  }
  // Any registered face beats none, so nullptr comes back only when the registry is empty.
  if (!best && !impl_->faces.empty()) return impl_->faces.front().get();
  return best;
}

namespace {
bool is_blank(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }
bool is_path_separator(char32_t c) { return c == '\\' || c == '/'; }
constexpr char32_t zero_width_joiner = 0x200D;
// Marks and selectors that belong to the character before them: a line
// neither breaks nor is cut before one (nor after a joiner).
bool continues_cluster(char32_t c) {
  // Combining-mark, variation-selector and modifier ranges, plus the joiner.
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
         c == zero_width_joiner || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0100 && c <= 0xE01EF);
}
char32_t char_at(std::string_view text, std::uint32_t offset) {
  std::size_t i = offset;
  // Returns 0 at or past the end, for example for a line's end offset.
  return i < text.size() ? decode_utf8(text, i) : 0;
}
// Whether a line may end before glyph `at` (`next` is that glyph's character).
bool cluster_starts(std::string_view text, const std::vector<PlacedGlyph>& glyphs, std::size_t at, char32_t next) {
  // A line may not end before a continuing mark, nor directly after a joiner.
  if (at == 0) return true;
  return !continues_cluster(next) && char_at(text, glyphs[at - 1].offset) != zero_width_joiner;
}
}  // namespace

TextLayout layout_text(std::string_view text, const TextStyle& style, float max_width, bool wrap) {
  TextLayout out;
  out.style = style;
  out.text = std::string(text);
  // Positions are in logical pixels; drawing scales them later. Each glyph keeps the byte offset
  // of its character, and each line keeps the byte range [begin, end) it covers.
  const FontFace* face = FontRegistry::shared().match(style.family, style.weight);
  out.face = face;
  if (!face) {
    out.lines.emplace_back();
    return out;
  }
  const float scale = face->em_scale * style.size;
  out.ascent = face->ascent * scale;
  // descent is negative, so subtracting it adds the part below the baseline.
  out.line_height = (face->ascent - face->descent + face->line_gap) * scale;
  const float ls = style.letter_spacing;

  TextLine line;
  int previous = -1;
  float pen = 0;

  auto finish = [&](TextLine& l) { out.lines.push_back(std::move(l)); };

  // Where the line may end before the character `next` that overflows it:
  // after its last blank, else after its last path separator, else before
  // the character cluster that `next` belongs to. 0: it cannot end there.
  struct Break {
    std::size_t at = 0;
    bool blank = false;
  };
  auto break_point = [&](char32_t next) -> Break {
    const auto& g = line.glyphs;
    // Blanks that indent the line are no word boundary.
    std::size_t first_word = 0;
    while (first_word < g.size() && is_blank(char_at(text, g[first_word].offset))) ++first_word;
    for (std::size_t k = g.size(); k-- > first_word + 1;)
      if (is_blank(char_at(text, g[k].offset))) return {k + 1, true};
    for (std::size_t k = g.size(); k-- > 0;)
      if (is_path_separator(char_at(text, g[k].offset))) return {k + 1, false};
    std::size_t at = g.size();
    char32_t c = next;
    while (at > 0 && !cluster_starts(text, g, at, c)) c = char_at(text, g[--at].offset);
    return {at, false};
  };
  // Ends the line before glyph `at`; that glyph and those after it (or the
  // character at `pending_offset`, when none) start the next line.
  auto split = [&](Break b, std::uint32_t pending_offset) {
    TextLine next;
    // When the break is at the end (at == size), nothing moves: the next line starts at the
    // pending character, and the shift equals pen, so pen restarts at 0.
    const bool moves = b.at < line.glyphs.size();
    next.begin = moves ? line.glyphs[b.at].offset : pending_offset;
    const float shift = moves ? line.glyphs[b.at].x : pen;
    for (std::size_t k = b.at; k < line.glyphs.size(); ++k) {
      PlacedGlyph moved = line.glyphs[k];
      moved.x -= shift;
      next.glyphs.push_back(moved);
    }
    line.glyphs.resize(b.at);
    line.end = next.begin;
    if (b.blank) {
      // The blanks that end the line are not part of it.
      while (!line.glyphs.empty() && is_blank(char_at(text, line.glyphs.back().offset))) {
        line.end = line.glyphs.back().offset;
        line.glyphs.pop_back();
      }
    }
    // Nothing follows the line's last glyph any more: no kerning after it.
    if (!line.glyphs.empty()) line.glyphs.back().advance = face->advance(line.glyphs.back().glyph) * scale + ls;
    finish(line);
    line = std::move(next);
    pen -= shift;
  };

  std::size_t i = 0;
  while (i < text.size()) {
    const std::uint32_t offset = static_cast<std::uint32_t>(i);
    char32_t c = decode_utf8(text, i);
    // Carriage returns vanish: they get no glyph and leave kerning and pen as they were.
    if (c == '\r') continue;
    if (c == '\n') {
      // The line ends at the newline, and the next begins just after it. Kerning and pen restart.
      line.end = offset;
      finish(line);
      line = TextLine{};
      line.begin = static_cast<std::uint32_t>(i);
      previous = -1;
      pen = 0;
      continue;
    }
    const int g = face->glyph(c);
    if (previous >= 0) {
      // Kerning widens the previous glyph's advance, so every later x already includes it.
      const float k = face->kern(previous, g) * scale;
      if (!line.glyphs.empty()) line.glyphs.back().advance += k;
      pen += k;
    }
    PlacedGlyph pg{g, pen, face->advance(g) * scale + ls, offset};
    // Blanks may hang past the end; anything else moves on to a new line,
    // as often as the part moved still does not fit.
    while (wrap && !is_blank(c) && pen + pg.advance - ls > max_width + 0.01f) {
      const Break b = break_point(c);
      if (b.at == 0) break;
      split(b, offset);
      pg.x = pen;
    }
    line.glyphs.push_back(pg);
    pen += pg.advance;
    previous = g;
  }
  // The last line always ends at the end of the text, even when that text is empty.
  line.end = static_cast<std::uint32_t>(text.size());
  finish(line);
  // Widths: the pen after the last glyph without its letter spacing; blanks
  // that end a wrapped line do not count.
  out.width = 0;
  for (auto& l : out.lines) {
    std::size_t n = l.glyphs.size();
    while (wrap && n > 0 && is_blank(char_at(text, l.glyphs[n - 1].offset))) --n;
    l.width = n ? l.glyphs[n - 1].x + l.glyphs[n - 1].advance - ls : 0;
    out.width = std::max(out.width, l.width);
  }
  // Empty text still measures one line high.
  out.height = out.line_height * static_cast<float>(std::max<std::size_t>(1, out.lines.size()));
  return out;
}

TextLayout layout_text_elided(std::string_view text, const TextStyle& style, float max_width) {
  // Measured with layout_text's default width and wrap arguments; lines wider than max_width are
  // then cut.
  TextLayout out = layout_text(text, style);
  const FontFace* face = out.face;
  if (!face || !(out.width > max_width + 0.01f)) return out;
  const float scale = face->em_scale * style.size;
  const float ls = style.letter_spacing;
  std::vector<int> mark;
  // Uses the ellipsis glyph when the font maps it (index non-zero), otherwise three periods.
  if (const int g = face->glyph(0x2026)) mark = {g};
  else mark.assign(3, face->glyph('.'));
  auto plain_advance = [&](int g) { return face->advance(g) * scale + ls; };
  // The mark's width is its advances with the kerning between its own glyphs, minus the final
  // letter spacing.
  float mark_width = -ls;
  for (std::size_t k = 0; k < mark.size(); ++k)
    mark_width += plain_advance(mark[k]) + (k + 1 < mark.size() ? face->kern(mark[k], mark[k + 1]) * scale : 0.f);

  out.width = 0;
  for (auto& l : out.lines) {
    if (l.width > max_width + 0.01f) {
      // The pen where the ellipsis starts when the first n glyphs stay.
      auto mark_x = [&](std::size_t n) {
        if (n == 0) return 0.f;
        const PlacedGlyph& last = l.glyphs[n - 1];
        return last.x + plain_advance(last.glyph) + face->kern(last.glyph, mark.front()) * scale;
      };
      auto cut_offset = [&](std::size_t n) { return n < l.glyphs.size() ? l.glyphs[n].offset : l.end; };
      std::size_t n = l.glyphs.size();
      // Drops glyphs until the ellipsis fits, the cut does not split a cluster, and the last kept
      // glyph is not a blank. If even n = 0 leaves no room, the line ends up empty with no mark
      // and elided stays false.
      while (n > 0 && (mark_x(n) + mark_width > max_width + 0.01f ||
                       (n < l.glyphs.size() && !cluster_starts(text, l.glyphs, n, char_at(text, cut_offset(n)))) ||
                       is_blank(char_at(text, l.glyphs[n - 1].offset))))
        --n;
      const std::uint32_t cut = cut_offset(n);
      float pen = mark_x(n);
      // The last kept glyph's advance now reaches the mark, which folds in the kerning toward it.
      if (n > 0) l.glyphs[n - 1].advance = pen - l.glyphs[n - 1].x;
      l.glyphs.resize(n);
      l.end = cut;
      if (pen + mark_width <= max_width + 0.01f) {
        for (std::size_t k = 0; k < mark.size(); ++k) {
          const float kern = k + 1 < mark.size() ? face->kern(mark[k], mark[k + 1]) * scale : 0.f;
          // Mark glyphs carry the cut offset, so hit testing maps them to the cut point.
          l.glyphs.push_back({mark[k], pen, plain_advance(mark[k]) + kern, cut});
          pen += plain_advance(mark[k]) + kern;
        }
        l.elided = true;
      }
      l.width = l.glyphs.empty() ? 0 : l.glyphs.back().x + l.glyphs.back().advance - ls;
    }
    out.width = std::max(out.width, l.width);
  }
  return out;
}

float TextLayout::x_of_offset(std::size_t line, std::uint32_t offset) const {
  // Returns the x of the first glyph at or after `offset`. Past the last glyph it gives the line's
  // right edge without letter spacing; an empty or missing line gives 0.
  if (line >= lines.size()) return 0;
  const auto& l = lines[line];
  for (const auto& g : l.glyphs)
    if (g.offset >= offset) return g.x;
  return l.glyphs.empty() ? 0 : l.glyphs.back().x + l.glyphs.back().advance - style.letter_spacing;
}

std::uint32_t TextLayout::offset_at_x(std::size_t line, float x) const {
  if (line >= lines.size()) return 0;
  const auto& l = lines[line];
  // Rounds to the nearer edge: a glyph at x 10 with advance 8 takes every x below 14.
  for (const auto& g : l.glyphs)
    if (x < g.x + g.advance / 2) return g.offset;
  return l.end;
}

void draw_text_line(Canvas& canvas, const TextLayout& layout, std::size_t line, Point origin, Color color) {
  if (!layout.face || line >= layout.lines.size() || color.a == 0) return;
  GlyphAtlas& atlas = glyph_atlas();
  const float scale = canvas.scale();
  // Glyphs are rasterised at device size, and the baseline is rounded to a whole device pixel.
  const float px = layout.style.size * scale;
  const Point dev = canvas.to_device(origin);
  const int baseline = static_cast<int>(std::lround(dev.y + layout.ascent * scale));
  const Rect clip = canvas.device_clip();
  // Lines outside the clip draw nothing (a margin of a line for glyphs that
  // reach beyond their line).
  const float margin = layout.line_height * scale;
  // The clip is in device pixels, as is dev.
  if (dev.y + 2 * margin < clip.y || dev.y - margin > clip.bottom()) return;
  const TextLine& shown = layout.lines[line];
  // The probe receives the line's text, with the ellipsis when one was added, and its device
  // rectangle.
  if (const TextProbe* probe = canvas.text_probe()) {
    const std::size_t begin = std::min<std::size_t>(shown.begin, layout.text.size());
    std::string text = layout.text.substr(begin, std::max<std::size_t>(begin, shown.end) - begin);
    if (shown.elided) text += "\u2026";
    const float x0 = shown.glyphs.empty() ? 0 : shown.glyphs.front().x;
    (*probe)({std::move(text), {dev.x + x0 * scale, dev.y, (shown.width - x0) * scale, layout.line_height * scale}, clip});
  }
  for (const auto& g : shown.glyphs) {
    const float pen = dev.x + g.x * scale;
    const float fl = std::floor(pen);
    // The fractional pen is rounded to quarters, and a rounding to 4 carries into the next pixel.
    // For example, a fraction of 0.9 gives lround(3.6) = 4, which becomes sub 0 at ix + 1.
    int sub = static_cast<int>(std::lround((pen - fl) * GlyphAtlas::subpixels));
    int ix = static_cast<int>(fl);
    if (sub == GlyphAtlas::subpixels) {
      sub = 0;
      ++ix;
    }
    // x only grows along a line, so nothing after this glyph can fall inside the clip.
    if (static_cast<float>(ix) > clip.right() + 2) break;
    const auto& e = atlas.get(layout.face, g.glyph, px, sub);
    if (e.w == 0) continue;
    // x0 and y0 place the bitmap relative to the pen on the baseline; y0 is negative above the
    // baseline.
    canvas.draw_mask(atlas.mask(e), ix + e.x0, baseline + e.y0, color);
  }
}

}  // namespace tk
