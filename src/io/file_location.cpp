/*
 * Open handles are resolved to their final DOS paths, with the extended prefixes stripped.
 * lies_within compares a path with a folder element by element, after dropping the trailing dots
 * and blanks the system ignores.
 */
#include "io/file_location.hpp"

#include <windows.h>

#include <string>
#include <string_view>

#include "io/handle.hpp"
#include "io/path.hpp"

namespace norvane {
namespace {

// The name as the system keeps it: Win32 paths lose the dots and blanks that
// end a name ("Inc." is the folder "Inc").
std::wstring_view kept_name(std::wstring_view name) {
  // "." and ".." are kept as they are, since stripping their dots would leave nothing.
  if (name == L"." || name == L"..") return name;
  while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.remove_suffix(1);
  return name;
}

bool same_name(const std::wstring& a, const std::wstring& b) {
  std::wstring_view x = kept_name(a), y = kept_name(b);
  // The names are equal when compare_file_names returns 0 for the kept forms.
  return compare_file_names(x, y) == 0;
}

}  // namespace

Result<std::filesystem::path> final_path(void* handle) {
  // GetFinalPathNameByHandleW returns the length without the terminator when the path fits. When
  // it does not, it returns the size needed, terminator included. So n below the buffer size means
  // success, and otherwise the buffer grows to n+1 and the call is repeated.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return fail(Error::io_from_last_error("cannot tell where a file lies"));
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.assign(n + 1, L'\0');
  }
  // Example: `\\?\UNC\srv\share\f` becomes `\\srv\share\f`, dropping the 8 prefix characters and
  // adding back two backslashes.
  if (buffer.starts_with(L"\\\\?\\UNC\\")) return std::filesystem::path(L"\\\\" + buffer.substr(8));
  // Example: `\\?\C:\x` becomes `C:\x`.
  if (buffer.starts_with(L"\\\\?\\")) return std::filesystem::path(buffer.substr(4));
  return std::filesystem::path(buffer);
}

Result<std::filesystem::path> final_folder_path(const std::filesystem::path& folder) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder. Only attribute access is
  // asked for, and all sharing is allowed, so other users of the folder are not blocked.
  OwnedHandle handle(CreateFileW(extended_length_path(folder).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return fail(Error::io_from_last_error("cannot open " + path_to_utf8(folder)));
  return final_path(handle.get());
}

bool lies_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  // path advances in step with folder, so any extra elements of path mean it lies below folder.
  // Example: `C:\A\` iterates as `C:`, `\`, `A` and an empty element, and the empty one ends the
  // walk.
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    // A trailing separator leaves an empty last element.
    if (f->empty() && std::next(f) == folder.end()) break;
    if (p == path.end() || !same_name(p->native(), f->native())) return false;
  }
  return true;
}

}  // namespace norvane
