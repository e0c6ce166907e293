/*
 * Answers questions about a path from the system's file attributes or its path search, without
 * opening the file.
 */
#include "io/path_kind.hpp"

#include <windows.h>

namespace norvane {

bool path_exists(const std::filesystem::path& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_plain_folder(const std::filesystem::path& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  // A junction or a symbolic link to a folder carries the reparse-point attribute, so it is not a
  // plain folder. A missing path gives false.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool found_in_folder(const std::filesystem::path& folder, const wchar_t* name) {
  wchar_t found[MAX_PATH];
  // Only a nonzero result matters here. A match whose full path exceeds MAX_PATH returns the size
  // it needs, which also counts as found.
  return SearchPathW(folder.c_str(), name, nullptr, MAX_PATH, found, nullptr) != 0;
}

}  // namespace norvane
