// Names and paths from a manifest or a server are outside input: they must
// stay inside the folder they are meant for. The name checks themselves are
// the manifest's (package/manifest/manifest_names.hpp).
#pragma once

#include <filesystem>

#include "package/manifest/manifest_names.hpp"

namespace norvane {

// True when `inner`, taken lexically, lies strictly inside `base`.
bool lies_inside(const std::filesystem::path& base, const std::filesystem::path& inner);

}  // namespace norvane
