// Where a package lives for a scope: install root \ publisher \ target.
#pragma once

#include <filesystem>

#include "error.hpp"
#include "package/manifest/package_manifest.hpp"

namespace norvane {

// 64-bit Program Files for all users, the local application-data folder for
// the current user.
std::filesystem::path install_root(bool all_users);

struct PackageFolders {
  std::filesystem::path publisher;  // holds the shared "setup.exe"
  std::filesystem::path install;    // the package's own folder
};

// Refuses a publisher or target that is no plain name (an empty target too).
Result<PackageFolders> package_folders(const PackageManifest& manifest, const std::filesystem::path& root);
Result<PackageFolders> package_folders(const PackageManifest& manifest, bool all_users);

// The file's path below the install folder, refused when its targetPath
// would leave that folder.
Result<std::filesystem::path> file_target(const std::filesystem::path& install_folder, std::string_view target_path);

// The startup values' key below either root.
inline constexpr std::string_view run_key_path = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace norvane
