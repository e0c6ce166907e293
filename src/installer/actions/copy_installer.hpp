// The shared setup.exe in the publisher folder: the one every Uninstall entry
// of the publisher runs.
#pragma once

#include <filesystem>

#include "error.hpp"

namespace norvane {

VoidResult copy_installer_step(const std::filesystem::path& running_exe, const std::filesystem::path& target);

}  // namespace norvane
