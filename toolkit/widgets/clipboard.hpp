#pragma once
// Unicode text on the Win32 clipboard (CF_UNICODETEXT).

#include <optional>
#include <string>
#include <string_view>

namespace tk::clipboard {

// The clipboard's text, or nothing when it holds no text or cannot be opened.
std::optional<std::u16string> read_text();

// Puts `text` on the clipboard, owned by `owner` (a window handle, or null).
// Returns whether the clipboard took it.
bool write_text(std::u16string_view text, void* owner = nullptr);

}  // namespace tk::clipboard
