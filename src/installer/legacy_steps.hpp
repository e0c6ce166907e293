// Removal of a legacy product that a package replaces.
#pragma once

#include <filesystem>
#include <string>

#include "error.hpp"
#include "io/registry.hpp"

namespace norvane {

struct LegacyCommand {
  std::string program;
  std::string arguments;
};

struct LegacyUninstall {
  LegacyCommand uninstall;        // "UninstallString"
  LegacyCommand quiet_uninstall;  // "QuietUninstallString"
  RegistryRoot root = RegistryRoot::LocalMachine;
  std::string key_path;
};

// Runs the product's own (quiet, with --silent) uninstall command and waits,
// then deletes its entry; whatever happens, the step succeeds.
VoidResult legacy_uninstall_step(const LegacyUninstall& legacy, bool silent, bool current_user);

// Runs the new program with its legacy-uninstall argument and waits; only a
// start failure is an error.
VoidResult uninstall_legacy_by_component_step(const std::filesystem::path& program, const std::string& argument,
                                              bool all_users, bool silent);

}  // namespace norvane
