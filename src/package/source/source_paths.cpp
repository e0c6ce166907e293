#include "package/source/source_paths.hpp"

#include <system_error>

#include "io/path.hpp"
#include "util/strings.hpp"

namespace norvane {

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
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

namespace {

Error io_error_of(const std::error_code& code, const std::filesystem::path& path) {
  std::string where = to_utf8(path.native());
  // std::filesystem reports Win32 codes in the system category on Windows.
  if (code.category() == std::system_category()) {
    return Error::io_from_win32(static_cast<std::uint32_t>(code.value()), where);
  }
  IoKind kind = code == std::errc::no_such_file_or_directory ? IoKind::NotFound : IoKind::Other;
  return Error::io(kind, code.message() + ": " + where);
}

}  // namespace

Result<std::vector<std::filesystem::path>> list_folder_entries(const std::filesystem::path& folder,
                                                               const std::filesystem::path& relative) {
  std::filesystem::path root = relative.empty() ? folder : folder / relative;
  std::error_code code;
  std::filesystem::directory_iterator it(root, code);
  if (code) return fail(io_error_of(code, root));
  std::vector<std::filesystem::path> entries;
  for (; it != std::filesystem::directory_iterator(); it.increment(code)) {
    // A link counts as not a plain file, wherever it points.
    std::error_code status_code;
    auto status = it->symlink_status(status_code);
    if (status_code) return fail(io_error_of(status_code, it->path()));
    if (status.type() != std::filesystem::file_type::regular) entries.push_back(relative / it->path().filename());
  }
  if (code) return fail(io_error_of(code, root));
  return entries;
}

std::pair<std::string, std::optional<std::string>> split_once_owned(std::string_view text, char separator) {
  std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return {std::string(text), std::nullopt};
  return {std::string(text.substr(0, at)), std::string(text.substr(at + 1))};
}

}  // namespace norvane
