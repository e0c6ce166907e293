/*
 * Builds the selection page's rows: component_rows makes one ComponentEntry per package of the
 * context, and component_row fills each one from the manifest, the context's account fields, the
 * installed state and the selection. The version texts come from comparing the offered version
 * with the installed one, and the extension rows from the context's extensions listed under the
 * package id. Everything is read from the context, and nothing is written back.
 */
#include "view/component_rows.hpp"

#include "installer/plan/step_status.hpp"
#include "package/install_scope.hpp"
#include "util/version.hpp"

namespace norvane {

tk::Color row_tint(std::string_view css_color) {
  Rgba tint = tint_of(css_color);
  return tk::Color{tint.r, tint.g, tint.b, tint.a};
}

VersionTexts version_texts(const InstalledState* installed, std::string_view offered) {
  if (installed == nullptr) return {};
  const std::string* version = nullptr;
  if (const auto* own = installed->own()) version = &own->version;
  // This is read after the own install, so a legacy install's version takes its place when both
  // exist.
  if (const auto* legacy = installed->legacy()) version = &legacy->version;
  if (version == nullptr) return {};
  auto order = compare_versions(offered, *version);
  if (!order) return {};
  // Example: offered 10.10 against installed 10.2 compares greater, so upgrade_from is "10.2". An
  // equal or older offered version gives reinstall_version instead.
  if (*order > 0) return {*version, {}};
  return {{}, *version};
}

std::vector<ui::ExtensionEntry> extension_rows(const InstallerContext& context, const std::string& package_id) {
  std::vector<ui::ExtensionEntry> rows;
  auto found = context.extensions.find(package_id);
  if (found == context.extensions.end()) return rows;
  for (const auto& [id, extension] : found->second)
    rows.push_back({localized_or_empty(extension.description), id, localized_or_empty(extension.title), true});
  return rows;
}

ui::ComponentEntry component_row(const InstallerContext& context, const PackageManifest& manifest) {
  ui::ComponentEntry row;
  row.extensions = tk::make_vector_model(extension_rows(context, manifest.id));
  row.tint = row_tint(manifest.color);
  row.account = context.account.value_or("");
  auto installed = context.installed.find(manifest.id);
  VersionTexts versions =
      version_texts(installed == context.installed.end() ? nullptr : &installed->second, manifest.version);
  row.reinstall_version = std::move(versions.reinstall_version);
  row.upgrade_from = std::move(versions.upgrade_from);
  row.description = localized_or_empty(manifest.description);
  row.id = manifest.id;
  row.password = context.password.value_or("");
  row.short_title = localized_or_empty(manifest.short_title);
  row.title = localized_or_empty(manifest.title);
  row.version = manifest.version;
  row.channel = static_cast<std::uint8_t>(manifest.channel);
  row.allow_all_users = manifest.allow_system;
  row.allow_current_user = manifest.allow_current_user;
  row.has_auth_key = context.authentication_key.has_value();
  auto selected = context.selection.find(manifest.id);
  row.selected = selected != context.selection.end();
  // A selected package takes its scope from its selection entry through allowed_current_user. An
  // unselected one shows the manifest's default.
  row.current_user = row.selected ? allowed_current_user(manifest, selected->second) : default_current_user(manifest);
  // One component that registers an account is enough to ask for the account on the row.
  for (const PackageComponent& component : manifest.components)
    if (component.register_account) row.needs_account = true;
  return row;
}

std::vector<ui::ComponentEntry> component_rows(const InstallerContext& context) {
  std::vector<ui::ComponentEntry> rows;
  rows.reserve(context.packages.size());
  for (const PackageManifest& manifest : context.packages) rows.push_back(component_row(context, manifest));
  return rows;
}

}  // namespace norvane
