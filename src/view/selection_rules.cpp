/*
 * Derives what the selection page shows from the installer context and writes the page's edits
 * back into it. dependency_view turns the selection's prerequisites into rows and decides whether
 * elevation is needed and whether Install is enabled; the apply_* functions change the selection,
 * the extensions and the credentials. None of them locks anything: the controller calls them while
 * holding the dialog state's lock.
 */
#include "view/selection_rules.hpp"

#include "package/install_scope.hpp"
#include "package/prerequisite/package_prerequisite.hpp"

namespace norvane {

DependencyView dependency_view(const InstallerContext& context, bool elevated) {
  DependencyView view;
  // One row per prerequisite, taken from the installer for the native architecture: id, that
  // installer's url, the name and whether it is already installed.
  for (const Prerequisite& prerequisite : selection_prerequisites(context)) {
    const PrerequisiteInstaller& installer = installer_for_native_arch(prerequisite);
    view.rows.push_back({prerequisite.id, installer.url, prerequisite.name, installer.installed()});
  }
  // An elevated process never needs elevation. Otherwise, with one package selected for the
  // current user and no prerequisites, the flag stays false; one prerequisite row, or any package
  // selected for all users (current_user false), sets it.
  if (!elevated) {
    // Every prerequisite installs for all users.
    view.needs_elevation = !view.rows.empty();
    for (const auto& [id, current_user] : context.selection)
      if (!current_user) view.needs_elevation = true;
  }
  // Computed from the context alone, whatever the elevation.
  view.install_allowed = install_allowed(context);
  return view;
}

void apply_component_toggle(InstallerContext& context, const ui::ComponentEntry& entry) {
  // A selected entry's scope passes through allowed_current_user for every manifest with its id,
  // so with duplicate ids each one filters the result in turn; insert_or_assign lets a reselection
  // replace the stored scope.
  if (entry.selected) {
    bool current_user = entry.current_user;
    for (const PackageManifest& manifest : context.packages)
      if (manifest.id == entry.id) current_user = allowed_current_user(manifest, current_user);
    context.selection.insert_or_assign(entry.id, current_user);
  } else
    context.selection.erase(entry.id);
}

void apply_extension_toggle(InstallerContext& context, std::string_view package_id, std::string_view extension_id,
                            bool checked) {
  PackageExtensionId pair{std::string(package_id), std::string(extension_id)};
  // Inserting a pair already present, or erasing one that is absent, leaves the set as it was.
  if (checked)
    context.selected_extensions.insert(std::move(pair));
  else
    context.selected_extensions.erase(pair);
}

void apply_credentials(InstallerContext& context, const ui::ComponentEntry& entry,
                       std::chrono::system_clock::time_point now) {
  context.account = entry.account;
  context.password = entry.password;
  context.changed_at = now;
  context.authentication_key.reset();
}

// Stops at the first row with that id, so rows repeated after it keep their flag.
bool clear_auth_key_flag(std::vector<ui::ComponentEntry>& rows, std::string_view id) {
  for (ui::ComponentEntry& row : rows) {
    if (row.id != id) continue;
    row.has_auth_key = false;
    return true;
  }
  return false;
}

}  // namespace norvane
