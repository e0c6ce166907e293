/*
 * Text goes to the inherited standard output and error handles. One process-wide mutex serializes
 * all writers, so the text of one call is never interleaved with another call from this process.
 * trace adds the line feed.
 */
#include "io/console.hpp"

#include <windows.h>

#include <mutex>

namespace norvane {

namespace {

std::mutex& output_lock() {
  static std::mutex lock;
  return lock;
}

void write_handle(DWORD which, std::string_view text) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  // The lock is held for the whole loop, so partial writes of one call stay contiguous.
  std::lock_guard guard(output_lock());
  while (!text.empty()) {
    DWORD written = 0;
    // WriteFile may write less than asked, so the loop goes on from the rest. A failure or a
    // zero-byte write drops the remaining text silently.
    if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

}  // namespace

void write_stdout(std::string_view text) { write_handle(STD_OUTPUT_HANDLE, text); }
void write_stderr(std::string_view text) { write_handle(STD_ERROR_HANDLE, text); }

void trace(std::string_view line) {
  std::string text(line);
  text += '\n';
  write_stdout(text);
}

}  // namespace norvane
