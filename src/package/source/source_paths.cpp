/*
 * Turns paths and texts into percent-encoded URL segments, lists the entries of a folder that are
 * not plain files, and splits a text once at a separator. Each function stands alone and keeps no
 * state.
 */
#include "package/source/source_paths.hpp"

#include <system_error>

#include "io/folder_listing.hpp"
#include "io/path.hpp"
#include "util/strings.hpp"

namespace norvane {

// Each component is encoded on its own, so a relative path with the components "a b" and "c"
// becomes "a%20b/c" whatever the platform's separator.
std::string path_to_url_segments(const std::filesystem::path& path) {
  std::vector<std::string> pieces;
  for (const auto& component : path) {
    // A trailing separator shows up as an empty component: it is no segment.
    if (component.empty()) continue;
    pieces.push_back(url_segment(to_utf8(component.native())));
  }
  return join(pieces, "/");
}

std::string url_segment(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // Each byte gives two hex digits, high half first: a space (0x20) gives "%20", and a
      // two-byte UTF-8 letter gives two escapes.
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

Result<std::vector<std::filesystem::path>> list_folder_entries(const std::filesystem::path& folder,
                                                               const std::filesystem::path& relative) {
  // With an empty `relative`, the folder itself is listed and each entry comes back as its bare
  // name.
  std::filesystem::path root = relative.empty() ? folder : folder / relative;
  auto listed = list_folder(root);
  if (!listed) return fail(listed.error());
  std::vector<std::filesystem::path> entries;
  // A link counts as not a plain file, wherever it points.
  for (const auto& entry : *listed)
    if (entry.folder || entry.link) entries.push_back(relative / entry.name);
  return entries;
}

std::pair<std::string, std::optional<std::string>> split_once_owned(std::string_view text, char separator) {
  std::size_t at = text.find(separator);
  // "a=b=c" split at '=' gives "a" and "b=c"; "a=" gives "a" and an empty text, while "a" gives no
  // second part at all.
  if (at == std::string_view::npos) return {std::string(text), std::nullopt};
  return {std::string(text.substr(0, at)), std::string(text.substr(at + 1))};
}

}  // namespace norvane
