// The Run value that starts a component's program when the user logs on.
#pragma once

#include <filesystem>
#include <string>

#include "error.hpp"

namespace norvane {

// The Run value's data: the path, in double quotes when it holds a blank.
std::string startup_value_data(const std::filesystem::path& program);
VoidResult register_startup_step(const std::string& display_name, const std::filesystem::path& program,
                                 bool all_users);
VoidResult delete_startup_step(const std::string& display_name, bool all_users);

}  // namespace norvane
