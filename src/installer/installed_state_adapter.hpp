// What the plan needs to know of a package's earlier installation.
#pragma once

#include <optional>

#include "installer/legacy_steps.hpp"
#include "package/manifest/package_manifest.hpp"

namespace norvane {

struct PlanInstalledState {
  enum class Kind { None, Own, Legacy } kind = Kind::None;
  bool all_users = true;
  std::optional<LegacyUninstall> legacy;  // for Legacy
  bool auto_uninstall = false;            // for Legacy
};

// The installed state of the manifest's package; a failed lookup counts as
// nothing installed.
PlanInstalledState plan_installed_state(const PackageManifest& manifest);

}  // namespace norvane
