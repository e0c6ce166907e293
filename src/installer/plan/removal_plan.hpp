// Removal of an installed package, planned from the manifest kept in its
// install folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "error.hpp"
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

}  // namespace norvane
