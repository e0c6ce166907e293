// The actions of a package's install steps. Each receives at planning time
// everything it needs and runs once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "error.hpp"

namespace norvane {

VoidResult copy_installer_step(const std::filesystem::path& running_exe, const std::filesystem::path& target);
VoidResult write_manifest_step(const std::filesystem::path& install_folder, const std::string& manifest_text);

// Never fail: a program that cannot be run or stopped is not an error here.
VoidResult unregister_old_component_step(const std::filesystem::path& program, bool all_users);
VoidResult kill_component_processes_step(const std::filesystem::path& program);

// The argument text of a registration: " --install" and, for a component that
// registers an account, the credential fragments.
std::string registration_arguments(bool register_account, const std::optional<std::string>& account,
                                   const std::optional<std::string>& password,
                                   const std::optional<std::string>& token, bool override_account);
VoidResult register_component_step(const std::filesystem::path& program, const std::string& arguments,
                                   bool all_users);
VoidResult register_startup_step(const std::string& display_name, const std::filesystem::path& program,
                                 bool all_users);
// The Run value's data: the path, in double quotes when it holds a blank.
std::string startup_value_data(const std::filesystem::path& program);
VoidResult launch_configuration_step(const std::filesystem::path& program, bool all_users);

}  // namespace norvane
