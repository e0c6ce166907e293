// A component's registration: its program run with " --install" (and the
// credentials), and its uninstall run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "error.hpp"

namespace norvane {

// Never fails: a program that cannot be run is not an error here.
VoidResult unregister_old_component_step(const std::filesystem::path& program, bool all_users);
// The argument text of a registration: " --install" and, for a component that
// registers an account, the credential fragments.
std::string registration_arguments(bool register_account, const std::optional<std::string>& account,
                                   const std::optional<std::string>& password,
                                   const std::optional<std::string>& token, bool override_account);
VoidResult register_component_step(const std::filesystem::path& program, const std::string& arguments,
                                   bool all_users);
VoidResult unregister_component_step(const std::filesystem::path& program, bool all_users);
// The error a component's or child's exit code stands for: nothing for 0,
// InvalidHash, InvalidSize and Unauthorized for 100 to 102, else Unknown.
std::optional<Error> exit_code_error(std::uint32_t exit_code);

}  // namespace norvane
