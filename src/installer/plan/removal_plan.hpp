// Removal of an installed package, planned from the manifest kept in its
// install folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "error.hpp"
#include "installer/actions/file_download.hpp"
#include "installer/plan/plan.hpp"
#include "localization/localization.hpp"
#include "package/manifest/package_manifest.hpp"

namespace norvane {

struct FoundPackage {
  PackageManifest manifest;
  std::filesystem::path install_folder;
};

// The first subfolder of `folder` whose kept manifest has the id.
std::optional<FoundPackage> find_installed_package(const std::filesystem::path& folder, std::string_view package_id);
// The folder's "manifest.json" when it reads and carries the id.
std::optional<PackageManifest> read_installed_manifest(const std::filesystem::path& folder,
                                                       std::string_view package_id);

Result<Plan> plan_removal(const PackageManifest& manifest, const std::filesystem::path& install_folder,
                          const Localization& ui_texts, bool all_users, bool include_extension_folder);

// The removal of an earlier installation that a new one replaces: the steps
// of plan_removal without the Extension folder, and two of them held back so
// that until the new installation is registered a failed or killed run
// leaves the package found as installed, and the same command repairs it.
// The kept manifest stays when the new one replaces it in the same folder
// (`keep_manifest`); the Uninstall entry's removal is handed out, to run just
// before the new entry is written.
struct ReplacedRemoval {
  Plan removal;
  InstallStep entry_removal;
};
Result<ReplacedRemoval> plan_replaced_removal(const PackageManifest& manifest,
                                              const std::filesystem::path& install_folder,
                                              const Localization& ui_texts, bool all_users, bool keep_manifest);

// Steps for base \ relative and, for a folder, everything in it first.
void add_path_removal_steps(Plan& plan, const SharedStepStatus& status, const std::string& text,
                            const std::filesystem::path& base, const std::filesystem::path& relative);

// Removes the file (retrying) and then its emptied parent folders up to and
// including `base`.
VoidResult remove_with_retry(const std::filesystem::path& base, const std::filesystem::path& relative,
                             const RetryPolicy& retry = {});

// Step actions.
VoidResult unregister_component_step(const std::filesystem::path& program, bool all_users);
VoidResult kill_processes_step(const std::filesystem::path& program);
VoidResult delete_startup_step(const std::string& display_name, bool all_users);
VoidResult remove_file_step(const std::filesystem::path& base, const std::string& target_path);
// The part files a killed staging left anywhere below the install folder,
// then the kept manifest (and the folders left empty).
VoidResult remove_manifest_step(const std::filesystem::path& install_folder);

// The error a component's or child's exit code stands for: nothing for 0,
// InvalidHash, InvalidSize and Unauthorized for 100 to 102, else Unknown.
std::optional<Error> exit_code_error(std::uint32_t exit_code);

}  // namespace norvane
