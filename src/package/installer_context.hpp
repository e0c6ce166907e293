// Everything the dialog and the installation need to know before they start:
// the offered packages, what is installed, the selection and the account.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "error.hpp"
#include "package/installed_state.hpp"
#include "package_extension_id.hpp"
#include "package/manifest/package_manifest.hpp"

namespace norvane {

struct InstallerContext {
  std::vector<PackageManifest> packages;  // ascending byte order of id
  std::map<std::string, InstalledState> installed;
  std::map<std::string, bool> selection;  // package id -> for the current user only
  std::map<std::string, std::map<std::string, PackageExtensionManifest>> extensions;
  std::set<PackageExtensionId> selected_extensions;
  std::chrono::system_clock::time_point changed_at;
  std::optional<std::string> account;
  std::optional<std::string> password;
  std::optional<Bytes> authentication_key;
  std::optional<std::string> token;
  std::string source;
  Channel channel = Channel::Stable;
  bool override_account = false;
  bool verified = false;
};

// Blocks on the package source. Fails when the package list cannot be read;
// every other failure only leaves its part out.
Result<InstallerContext> build_installer_context(const Arguments& arguments);
// Whether "Install" may be pressed.
bool install_allowed(const InstallerContext& context);

}  // namespace norvane
