// Names and paths from a manifest or a server are outside input: they must
// stay inside the folder they are meant for.
#pragma once

#include <filesystem>
#include <string_view>

#include "error.hpp"

namespace norvane {

// One plain name inside a folder: no separator, drive, "." or "..", reserved
// device name or character Windows refuses in names. `what` names the field
// in the error.
VoidResult check_plain_name(std::string_view what, std::string_view name);

// A '/'-separated relative path whose every piece is a plain name.
Result<std::filesystem::path> safe_relative_path(std::string_view what, std::string_view slashes_path);

// True when `inner`, taken lexically, lies strictly inside `base`.
bool lies_inside(const std::filesystem::path& base, const std::filesystem::path& inner);

}  // namespace norvane
