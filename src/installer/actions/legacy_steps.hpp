// Removal of a legacy product that a package replaces.
#pragma once

#include <filesystem>
#include <string>

#include "error.hpp"
#include "package/installed_state.hpp"

namespace norvane {

// Runs the product's own (quiet, with --silent) uninstall command and waits,
// then deletes its entry; whatever happens, the step succeeds.
VoidResult legacy_uninstall_step(const InstalledState::Legacy& legacy, bool silent, bool current_user);

// Runs the new program with its legacy-uninstall argument and waits; only a
// start failure is an error.
VoidResult uninstall_legacy_by_component_step(const std::filesystem::path& program, const std::string& argument,
                                              bool all_users, bool silent);

}  // namespace norvane
