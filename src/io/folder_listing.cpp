/*
 * A folder is listed with FindFirstFileExW on an extended-length "folder\*" pattern, asking for
 * basic information and large fetches. SearchHandle closes the search on every return. Entries are
 * collected without "." and "..", and failures become IO errors naming the folder.
 */
#include "io/folder_listing.hpp"

#include <windows.h>

#include "io/path.hpp"

namespace norvane {
namespace {

struct SearchHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~SearchHandle() {
    if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
  }
};

Error listing_error(DWORD code, const std::filesystem::path& folder) {
  return Error::io_from_win32(code, "cannot list " + path_to_utf8(folder));
}

}  // namespace

Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder) {
  // Going through extended_length_path lets folders longer than MAX_PATH be listed.
  const std::wstring pattern = (extended_length_path(folder) / L"*").native();
  WIN32_FIND_DATAW found{};
  SearchHandle search;
  search.handle =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  std::vector<FolderEntry> entries;
  if (search.handle == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    // Only a drive's root can hold nothing at all, not even "." and "..".
    DWORD attributes = GetFileAttributesW(extended_length_path(folder).c_str());
    // ERROR_FILE_NOT_FOUND for a path that exists and is a folder is read as empty, and gives an
    // empty list. Any other failure, or a path that is not a folder, is an error.
    if (code == ERROR_FILE_NOT_FOUND && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return entries;
    return fail(listing_error(code, folder));
  }
  for (;;) {
    // The entry from FindFirstFileExW is handled on the first pass, before any FindNextFileW.
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..")
      entries.push_back({std::move(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                         (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    if (!FindNextFileW(search.handle, &found)) {
      DWORD code = GetLastError();
      // ERROR_NO_MORE_FILES is the normal end of the listing. Any other failure drops the entries
      // gathered so far.
      if (code == ERROR_NO_MORE_FILES) return entries;
      return fail(listing_error(code, folder));
    }
  }
}

}  // namespace norvane
