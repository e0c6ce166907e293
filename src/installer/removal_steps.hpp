// Removal of an installed package, planned from the manifest kept in its
// install folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "error.hpp"
#include "installer/file_download.hpp"
#include "installer/install_step.hpp"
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
VoidResult remove_manifest_step(const std::filesystem::path& install_folder);

// The error a component's or child's exit code stands for: nothing for 0,
// InvalidHash, InvalidSize and Unauthorized for 100 to 102, else Unknown.
std::optional<Error> exit_code_error(std::uint32_t exit_code);

}  // namespace norvane
