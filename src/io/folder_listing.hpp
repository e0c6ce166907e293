// The entries of one folder, listed by the system's own search so that a
// path of any length lists that folder (the runtime library's iterator lists
// the current directory instead for long paths under Wine), or fails with an
// error naming it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "error.hpp"

namespace norvane {

struct FolderEntry {
  std::wstring name;  // the entry's own name, never "." or ".."
  bool folder = false;  // a folder, or a link to one
  bool link = false;    // a reparse point: a junction, a symbolic link
};

// In the system's listing order. An IO error naming the folder when it
// cannot be listed whole.
Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder);

}  // namespace norvane
