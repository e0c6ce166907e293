// What a path names, as the system reports its attributes.
#pragma once

#include <filesystem>

namespace norvane {

bool path_exists(const std::filesystem::path& path);
// A folder, not a link or junction to one.
bool is_plain_folder(const std::filesystem::path& path);
// The system's search for `name` in `folder` alone.
bool found_in_folder(const std::filesystem::path& folder, const wchar_t* name);

}  // namespace norvane
