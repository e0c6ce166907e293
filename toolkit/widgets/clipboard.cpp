/*
 * Reads and writes Unicode text on the Win32 clipboard. Two scope guards pair each successful
 * OpenClipboard with CloseClipboard, and each GlobalLock with GlobalUnlock. Every early return
 * therefore leaves the clipboard closed and the memory unlocked.
 */
#include "toolkit/widgets/clipboard.hpp"

#include <windows.h>

#include <cstring>

namespace tk::clipboard {
namespace {

// Another program may hold the clipboard for a moment; try a few times.
bool open(HWND owner) {
  // Ten tries 10 ms apart: up to about 100 ms of waiting before giving up.
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (OpenClipboard(owner)) return true;
    Sleep(10);
  }
  return false;
}

class OpenClipboardScope {
 public:
  explicit OpenClipboardScope(HWND owner) : open_(open(owner)) {}
  ~OpenClipboardScope() {
    if (open_) CloseClipboard();
  }
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_;
};

class GlobalLockScope {
 public:
  explicit GlobalLockScope(HGLOBAL memory) : memory_(memory), data_(GlobalLock(memory)) {}
  ~GlobalLockScope() {
    if (data_) GlobalUnlock(memory_);
  }
  GlobalLockScope(const GlobalLockScope&) = delete;
  GlobalLockScope& operator=(const GlobalLockScope&) = delete;
  void* data() const { return data_; }

 private:
  HGLOBAL memory_;
  void* data_;
};

}  // namespace

std::optional<std::u16string> read_text() {
  // Checked before opening, so a clipboard without text is never held open.
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return std::nullopt;
  OpenClipboardScope scope(nullptr);
  if (!scope) return std::nullopt;
  HANDLE handle = GetClipboardData(CF_UNICODETEXT);
  if (!handle) return std::nullopt;
  // The handle stays the clipboard's; it is locked to read but never freed here.
  const auto memory = static_cast<HGLOBAL>(handle);
  GlobalLockScope lock(memory);
  if (!lock.data()) return std::nullopt;
  // The text ends at its terminator, or at the end of the block if a
  // careless writer left it out.
  const auto* chars = static_cast<const char16_t*>(lock.data());
  // GlobalSize may round the block up, so this bounds the scan rather than giving the text length.
  const std::size_t capacity = GlobalSize(memory) / sizeof(char16_t);
  std::size_t length = 0;
  while (length < capacity && chars[length] != 0) ++length;
  return std::u16string(chars, length);
}

bool write_text(std::u16string_view text, void* owner) {
  OpenClipboardScope scope(static_cast<HWND>(owner));
  if (!scope) return false;
  // Emptying also makes the window that opened the clipboard its owner.
  if (!EmptyClipboard()) return false;
  // One extra unit for the terminator; the block must be moveable to hand to the clipboard.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  if (!memory) return false;
  {
    GlobalLockScope lock(memory);
    if (!lock.data()) {
      GlobalFree(memory);
      return false;
    }
    std::memcpy(lock.data(), text.data(), text.size() * sizeof(char16_t));
    static_cast<char16_t*>(lock.data())[text.size()] = 0;
  }
  // On success the clipboard owns the memory.
  if (!SetClipboardData(CF_UNICODETEXT, memory)) {
    GlobalFree(memory);
    return false;
  }
  return true;
}

}  // namespace tk::clipboard
