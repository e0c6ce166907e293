// What of a package is installed: the setup's own Uninstall entry, a legacy
// product's, or nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "error.hpp"
#include "io/command_line.hpp"
#include "io/registry.hpp"
#include "package/manifest/package_manifest.hpp"

namespace norvane {

struct InstalledState {
  struct None {
    bool operator==(const None&) const = default;
  };
  struct Own {
    std::string version;
    bool all_users = false;
    bool operator==(const Own&) const = default;
  };
  struct Legacy {
    std::string version;
    SplitCommandLine uninstall;
    SplitCommandLine quiet_uninstall;
    RegistryRoot root = RegistryRoot::LocalMachine;
    std::string key;  // the legacy entry's path below the root
    bool all_users = false;
    bool auto_uninstall = false;
    bool operator==(const Legacy&) const = default;
  };

  std::variant<None, Own, Legacy> value;

  bool is_none() const { return std::holds_alternative<None>(value); }
  const Own* own() const { return std::get_if<Own>(&value); }
  const Legacy* legacy() const { return std::get_if<Legacy>(&value); }
  bool operator==(const InstalledState&) const = default;
};

struct UninstallEntry {
  std::string display_version;
  std::string install_location;
  std::string uninstall_string;
  std::string quiet_uninstall_string;
  bool operator==(const UninstallEntry&) const = default;
};

// The Uninstall entries' key below either root.
inline constexpr std::string_view uninstall_key_path = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The root and path of the Uninstall key of a scope.
std::pair<RegistryRoot, std::string> uninstall_key(bool all_users);
// Nothing when the key cannot be opened or has no text DisplayVersion.
std::optional<UninstallEntry> read_uninstall_entry(RegistryRoot root, std::string_view key_path);
// The current user's installation when the package allows one, else the
// all-users one.
Result<InstalledState> installed_state(const PackageManifest& manifest);
Result<InstalledState> find_installation(const PackageManifest& manifest, bool all_users);

}  // namespace norvane
