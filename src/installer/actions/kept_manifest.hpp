// The manifest kept in the install folder, by which a later run finds and
// removes the package.
#pragma once

#include <filesystem>
#include <string>

#include "error.hpp"

namespace norvane {

VoidResult write_manifest_step(const std::filesystem::path& install_folder, const std::string& manifest_text);
// The part files a killed staging left anywhere below the install folder,
// then the kept manifest (and the folders left empty).
VoidResult remove_manifest_step(const std::filesystem::path& install_folder);

}  // namespace norvane
