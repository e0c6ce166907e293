// Removing one file or one empty folder, for cleanups whose failure is left
// to a later run.
#pragma once

#include <filesystem>

namespace norvane {

// False when the file is still there (or never was).
bool delete_file(const std::filesystem::path& file);
// Only an empty folder goes; false when it stays.
bool remove_empty_folder(const std::filesystem::path& folder);

}  // namespace norvane
