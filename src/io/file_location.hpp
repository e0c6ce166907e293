// Where an open file or folder really lies: the path the system resolves it
// to, every link on the way followed.
#pragma once

#include <filesystem>

#include "error.hpp"

namespace norvane {

// The handle's final path, without a "\\?\" prefix.
Result<std::filesystem::path> final_path(void* handle);
// The final path of an existing folder.
Result<std::filesystem::path> final_folder_path(const std::filesystem::path& folder);
// Whether `path` is `folder` itself or lies below it; both absolute and
// normalized (final paths are), names compared as the system does: without
// regard to case or to the dots and blanks that end a name.
bool lies_within(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace norvane
