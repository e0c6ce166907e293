/*
 * Derives a package's folders. The publisher folder sits under Program Files for all users, or
 * under the local application-data folder for one user, and the install folder named by the
 * manifest's target lies beneath it. A file's target is resolved under the install folder only
 * after its relative path is checked.
 */
#include "installer/package_folders.hpp"

#include "installer/safe_path.hpp"
#include "io/special_folders.hpp"
#include "util/strings.hpp"

namespace norvane {

std::filesystem::path install_root(bool all_users) {
  return all_users ? program_files_dir() : special_folder_path(csidl_local_appdata);
}

Result<PackageFolders> package_folders(const PackageManifest& manifest, const std::filesystem::path& root) {
  // The manifest's folder names are checked before they are joined, so a failing name yields no
  // folders.
  if (auto checked = check_folder_names(manifest); !checked) return fail(checked.error());
  PackageFolders folders;
  // The UTF-8 names become UTF-16 path parts: publisher P and target T give root\P\T.
  folders.publisher = root / std::filesystem::path(to_utf16(manifest.publisher));
  folders.install = folders.publisher / std::filesystem::path(to_utf16(manifest.target));
  return folders;
}

Result<PackageFolders> package_folders(const PackageManifest& manifest, bool all_users) {
  return package_folders(manifest, install_root(all_users));
}

Result<std::filesystem::path> file_target(const std::filesystem::path& install_folder, std::string_view target_path) {
  // The relative path is checked as targetPath and is joined to the install folder only if it
  // passes.
  auto relative = safe_relative_path("targetPath", target_path);
  if (!relative) return fail(relative.error());
  return install_folder / *relative;
}

}  // namespace norvane
