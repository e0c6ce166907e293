// Start-menu shortcuts of component programs.
#pragma once

#include <filesystem>
#include <string>

#include "error.hpp"

namespace norvane {

// Start menu of the scope \ publisher \ name ".lnk"; refused when the name
// would leave the start menu.
Result<std::filesystem::path> start_menu_shortcut_path(const std::string& name, const std::string& folder_name,
                                                       bool all_users);

VoidResult create_shortcut_step(const std::string& name, const std::string& publisher,
                                const std::filesystem::path& program, bool all_users);
// Deletes the shortcut and then its folder when empty; always succeeds.
VoidResult remove_shortcut_step(const std::string& name, const std::string& publisher, bool all_users);

}  // namespace norvane
