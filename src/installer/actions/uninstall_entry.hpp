// The Uninstall entry through which Windows lists and removes a package.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "error.hpp"
#include "package/manifest/package_manifest.hpp"

namespace norvane {

struct RegistryValue {
  std::string name;
  std::variant<std::string, std::uint32_t> data;  // REG_SZ or REG_DWORD

  bool operator==(const RegistryValue&) const = default;
};

// The uninstall arguments: " --uninstall=id/version", and " --current-user"
// for a per-user package.
std::string uninstall_arguments(const PackageManifest& manifest, bool all_users);

// The values in the order they are written. `today` is the UTC date as
// YYYYMMDD; the full title and the description are the manifest's texts in
// the UI language.
std::vector<RegistryValue> uninstall_entry_values(const PackageManifest& manifest,
                                                  const std::filesystem::path& publisher_folder,
                                                  const std::filesystem::path& install_folder, bool all_users,
                                                  const std::string& today);

// Today's date in UTC, YYYYMMDD.
std::string utc_install_date();

VoidResult write_uninstall_entry_step(const std::string& compact_name, const std::vector<RegistryValue>& values,
                                      bool all_users);
// Deletes the entry's tree; a missing entry is a Windows error.
VoidResult delete_uninstall_entry_step(const std::string& compact_name, bool all_users);

}  // namespace norvane
