// A component's running processes: stopped before its files change, and its
// program started for its configuration.
#pragma once

#include <filesystem>

#include "error.hpp"

namespace norvane {

// Before an upgrade; never fails: a program that cannot be stopped is not an
// error here.
VoidResult kill_component_processes_step(const std::filesystem::path& program);
// Before a removal: fails when the processes cannot be listed.
VoidResult kill_processes_step(const std::filesystem::path& program);
VoidResult launch_configuration_step(const std::filesystem::path& program, bool all_users);

}  // namespace norvane
