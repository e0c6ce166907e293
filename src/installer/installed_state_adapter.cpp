/*
 * Turns the package's looked-up installed state into the plan's flat form. An own installation
 * gives its all_users flag. A legacy one also gives its auto-uninstall flag, both of its uninstall
 * commands and its registry location. Anything else leaves the defaults: nothing installed, for
 * all users.
 */
#include "installer/installed_state_adapter.hpp"

#include "package/installed_state.hpp"

namespace norvane {

PlanInstalledState plan_installed_state(const PackageManifest& manifest) {
  auto state = installed_state(manifest);
  PlanInstalledState planned;
  if (!state) return planned;  // a failed lookup counts as nothing installed
  // Own is checked first, so it wins over a legacy entry whenever the state offers one.
  if (const auto* own = state->own()) {
    planned.kind = PlanInstalledState::Kind::Own;
    planned.all_users = own->all_users;
  } else if (const auto* legacy = state->legacy()) {
    planned.kind = PlanInstalledState::Kind::Legacy;
    planned.all_users = legacy->all_users;
    planned.auto_uninstall = legacy->auto_uninstall;
    // Each command is copied as a program and its arguments, and the state's root and key become
    // the registry location of the legacy entry.
    planned.legacy = LegacyUninstall{{legacy->uninstall.program, legacy->uninstall.arguments},
                                     {legacy->quiet_uninstall.program, legacy->quiet_uninstall.arguments},
                                     legacy->root,
                                     legacy->key};
  }
  return planned;
}

}  // namespace norvane
