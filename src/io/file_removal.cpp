/*
 * DeleteFileW and RemoveDirectoryW are wrapped so that their success comes back as a bool.
 * RemoveDirectoryW fails on a folder that still has entries.
 */
#include "io/file_removal.hpp"

#include <windows.h>

namespace norvane {

bool delete_file(const std::filesystem::path& file) { return DeleteFileW(file.c_str()) != 0; }

bool remove_empty_folder(const std::filesystem::path& folder) { return RemoveDirectoryW(folder.c_str()) != 0; }

}  // namespace norvane
