/*
 * Asks GDI for the font it would pick for a family and weight and returns the raw bytes of that
 * font's file, reading a whole collection when the font comes from one.
 */
#include "toolkit/system_font.hpp"

#include <windows.h>

#include "toolkit/utf.hpp"

namespace tk::detail {

std::optional<std::vector<unsigned char>> system_font_data(const std::string& family, int weight) {
  std::wstring face = utf8_to_wide(family);
  LOGFONTW lf{};
  lf.lfHeight = -64;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  // Limits matching to TrueType fonts.
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  HFONT font = CreateFontIndirectW(&lf);
  if (!font) return std::nullopt;
  HDC dc = CreateCompatibleDC(nullptr);
  std::optional<std::vector<unsigned char>> out;
  if (dc) {
    HGDIOBJ old = SelectObject(dc, font);
    // A font collection is read whole through its 'ttcf' tag; a plain font
    // file with table 0.
    const DWORD ttcf = 0x66637474;  // 'ttcf' in little-endian tag order
    // A null buffer asks only for the size. A failure or zero size for the collection tag means a
    // single font file.
    DWORD size = GetFontData(dc, ttcf, 0, nullptr, 0);
    DWORD table = ttcf;
    if (size == GDI_ERROR || size == 0) {
      table = 0;
      size = GetFontData(dc, 0, 0, nullptr, 0);
    }
    if (size != GDI_ERROR && size > 0) {
      std::vector<unsigned char> data(size);
      // The bytes are kept only when the full count was copied.
      if (GetFontData(dc, table, 0, data.data(), size) == size) out = std::move(data);
    }
    // The old object is put back before the DC is deleted, so the font is no longer selected when
    // it is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  DeleteObject(font);
  return out;
}

}  // namespace tk::detail
