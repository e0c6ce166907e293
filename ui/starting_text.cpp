/*
 * Tracks, byte by byte, whether the field still holds its starting text. edited() compares the old
 * and new text, keeps the marks of the shared prefix and suffix, and marks the bytes between them
 * as replaced. any_left() reports whether any starting byte survives.
 */
#include "ui/starting_text.hpp"

#include <algorithm>

namespace norvane::ui {

StartingText::StartingText(std::string text) : text_(std::move(text)), starting_(text_.size(), true) {}

namespace {
// The byte offset of a code point index in UTF-8 text.
std::size_t byte_offset(const std::string& text, int code_points) {
  std::size_t at = 0;
  for (int seen = 0; at < text.size(); ++at) {
    const bool lead = (static_cast<unsigned char>(text[at]) & 0xc0) != 0x80;
    if (lead && seen++ == code_points) break;
  }
  return at;
}
}  // namespace

void StartingText::edited(const std::string& now, int caret) {
  const std::size_t shorter = std::min(text_.size(), now.size());
  std::size_t prefix = 0;
  while (prefix < shorter && text_[prefix] == now[prefix]) ++prefix;
  // What follows the caret is what followed the edited range before.
  const std::size_t after_caret = now.size() - std::min(now.size(), byte_offset(now, std::max(caret, 0)));
  const std::size_t most = std::min(shorter - prefix, after_caret);
  std::size_t suffix = 0;
  while (suffix < most && text_[text_.size() - 1 - suffix] == now[now.size() - 1 - suffix]) ++suffix;
  std::vector<bool> starting(starting_.begin(), starting_.begin() + static_cast<std::ptrdiff_t>(prefix));
  starting.resize(now.size() - suffix, false);
  starting.insert(starting.end(), starting_.end() - static_cast<std::ptrdiff_t>(suffix), starting_.end());
  starting_ = std::move(starting);
  text_ = now;
}

bool StartingText::any_left() const { return std::find(starting_.begin(), starting_.end(), true) != starting_.end(); }

}  // namespace norvane::ui
