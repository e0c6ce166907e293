// The built-in catalogue of runtimes the packages need, and which of them a
// set of packages still has to install on this machine.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/platform.hpp"
#include "package/manifest/package_manifest.hpp"

namespace norvane {

struct InstallerContext;

struct PrerequisiteInstaller {
  std::string url;
  std::string passive_arguments;  // with --silent
  std::string silent_arguments;   // without --silent
  std::function<bool()> installed;
  // Whether exit code 1638 ("this or a newer version is already
  // installed") is a success.
  bool already_installed_is_success = false;
};

struct Prerequisite {
  std::string id;
  std::string name;
  std::map<Architecture, PrerequisiteInstaller> installers;  // one per machine kind
  std::uint32_t estimated_size = 0;  // bytes; the weight of its steps
  bool system_wide = true;
  std::vector<std::string> includes;  // ids it contains
};

// Every entry, in catalogue order (the order of every prerequisite list).
std::vector<Prerequisite> prerequisite_catalogue();

// The entries that `ids` and the manifests' dependencies need, without those
// that another needed entry includes, in catalogue order, and only those
// whose installer for this machine says they are not installed. Unknown ids
// are ignored.
std::vector<Prerequisite> known_prerequisites(std::span<const std::string> ids,
                                              std::span<const PackageManifest> manifests);
// known_prerequisites of the packages in the context's selection.
std::vector<Prerequisite> selection_prerequisites(const InstallerContext& context);
// Ends the process when the entry has no installer for the native machine.
const PrerequisiteInstaller& installer_for_native_arch(const Prerequisite& prerequisite);

}  // namespace norvane
