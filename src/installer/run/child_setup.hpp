// The split of an installation into an elevated child run (system
// prerequisites and all-users packages) and a per-user child run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "error.hpp"
#include "io/process.hpp"
#include "package/installer_context.hpp"
#include "package/prerequisite/package_prerequisite.hpp"

namespace norvane {

// The argument line of a child run.
std::string child_argument_line(const std::vector<Prerequisite>& prerequisites,
                                const std::vector<PackageManifest>& packages, bool elevated,
                                std::uint32_t progress_min, std::uint32_t progress_max,
                                const InstallerContext& context, bool silent);

// Starts nothing when both lists are empty (exit code 0, empty map).
Result<ProcessResult> run_child_setup(const std::vector<Prerequisite>& prerequisites,
                                      const std::vector<PackageManifest>& packages, bool elevated,
                                      std::uint32_t progress_min, std::uint32_t progress_max,
                                      const InstallerContext& context, bool silent);

struct InstallationOutcome {
  ResultMap results;  // the elevated child's entries, then the per-user child's
  // The exit codes of the two runs (0 for a run that started nothing or was skipped).
  std::uint32_t elevated_exit_code = 0;
  std::uint32_t user_exit_code = 0;
};

struct SelectedPackages {
  std::vector<PackageManifest> all_users, current_user;
};
// The selected packages in `packages` order, each in a scope it allows.
SelectedPackages split_selected_packages(const InstallerContext& context);

// The share of the elevated run in percent.
std::uint32_t elevated_share(std::size_t system_prerequisites, std::size_t all_users_packages,
                             std::size_t prerequisites, std::size_t selected);

Result<InstallationOutcome> run_installation_outcome(const InstallerContext& context, bool silent);
// The merged result map, with "err" added for the summed exit codes 100 to 102.
Result<ResultMap> run_installation(const InstallerContext& context, bool silent);

}  // namespace norvane
