/*
 * Assembles the installer's starting state from the arguments: the packages the source offers,
 * their extensions, versions pinned on the command line, the account to use, what is already
 * installed and the initial selection. install_allowed then decides whether installing may start
 * for that selection.
 */
#include "package/installer_context.hpp"

#include "io/path.hpp"
#include "package/backup_configuration.hpp"
#include "package/install_scope.hpp"
#include "package/source/package_source.hpp"
#include "package/source/source_paths.hpp"

namespace norvane {

Result<InstallerContext> build_installer_context(const Arguments& arguments) {
  std::unique_ptr<PackageSource> source = package_source_from(arguments.source);
  InstallerContext context;

  std::optional<LeftOutPackage> first_left_out;
  auto listed = source->list_package_manifests(arguments.os, arguments.channel, &first_left_out);
  if (!listed) return fail(listed.error());
  std::map<std::string, PackageManifest> by_id;
  // Keyed by id, so a later listing with the same id replaces an earlier one, and the final
  // package list comes out sorted by id.
  for (const ListedPackage& package : *listed) by_id.insert_or_assign(package.manifest.id, package.manifest);

  for (const ListedPackage& package : *listed) {
    auto extensions = source->fetch_extensions(package.path, arguments.os, arguments.channel);
    if (!extensions) continue;  // that package offers no extensions then
    // Extensions are grouped by the file name of the package path and keyed by the file name of
    // their id; all of them start selected further down.
    auto& offered = context.extensions[path_file_name(package.path)];
    for (PackageExtensionManifest& extension : *extensions) {
      std::string id = path_file_name(path_from_utf8(extension.id));
      offered.insert_or_assign(std::move(id), std::move(extension));
    }
  }

  // Words such as backup-10.3.5 pin a version of a package.
  const std::vector<std::string> no_words;
  const std::vector<std::string>& words = arguments.pre_select ? *arguments.pre_select : no_words;
  for (const std::string& word : words) {
    // Split at the first '-': "backup-10.3.5" fetches package "backup" at version "10.3.5" and
    // replaces the listed manifest that has the same id.
    auto [package, version] = split_once_owned(word, '-');
    if (!version) continue;
    auto pinned = source->fetch_manifest(path_from_utf8(package), arguments.os, *version);
    if (!pinned) continue;  // the word pins nothing
    std::string id = pinned->id;
    by_id.insert_or_assign(std::move(id), std::move(*pinned));
  }
  for (auto& [id, manifest] : by_id) context.packages.push_back(std::move(manifest));
  // Nothing to offer is a failure, not an empty success.
  if (context.packages.empty()) return fail(no_package_offered(first_left_out));

  context.account = arguments.account;
  context.password = arguments.password;
  context.token = arguments.create_with_token;
  // A configuration file with an account replaces the command-line account and password entirely,
  // so a configured key leaves no password.
  if (auto configured = read_agent_configuration()) {
    context.account = std::move(configured->account);
    context.password = std::move(configured->password);
    context.authentication_key = std::move(configured->authentication_key);
  }

  for (const PackageManifest& manifest : context.packages) {
    auto state = installed_state(manifest);
    if (!state) continue;  // treated as not installed later
    // The selection value is true for the current user only. emplace keeps the first entry, so an
    // installed package stays in its installed scope even when a word names it later.
    if (const auto* own = state->own()) context.selection.emplace(manifest.id, !own->all_users);
    if (const auto* legacy = state->legacy()) context.selection.emplace(manifest.id, !legacy->all_users);
    context.installed.emplace(manifest.id, std::move(*state));
  }

  // A word equal to a package id selects that package in its default scope; when neither an
  // installation nor a word selected anything, every package is selected.
  for (const std::string& word : words) {
    for (const PackageManifest& manifest : context.packages) {
      if (manifest.id != word) continue;
      context.selection.emplace(manifest.id, default_current_user(manifest));
      break;
    }
  }
  if (context.selection.empty()) {
    for (const PackageManifest& manifest : context.packages) {
      context.selection.emplace(manifest.id, default_current_user(manifest));
    }
  }

  for (const auto& [package, offered] : context.extensions) {
    for (const auto& [extension, manifest] : offered) context.selected_extensions.insert({package, extension});
  }

  context.source = arguments.source;
  context.channel = arguments.channel;
  context.override_account = arguments.override_account;
  context.verified = false;
  context.changed_at = std::chrono::system_clock::now();
  return context;
}

// Unless verified, any selected package with a component that registers an account blocks
// installation; an empty selection always blocks it.
bool install_allowed(const InstallerContext& context) {
  if (context.selection.empty()) return false;
  if (context.verified) return true;
  for (const PackageManifest& manifest : context.packages) {
    if (!context.selection.contains(manifest.id)) continue;
    for (const PackageComponent& component : manifest.components) {
      if (component.register_account) return false;
    }
  }
  return true;
}

}  // namespace norvane
