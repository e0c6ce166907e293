/*
 * Looks up a package's installation in the Uninstall key of the current user or the local machine,
 * in the 64-bit view. The setup's own entry, named by the package's compact name, wins. Otherwise
 * the legacy product's entry given by the manifest is read, possibly found by searching sibling
 * keys, and its uninstall commands are split for later running. An entry counts only when it has a
 * text DisplayVersion.
 */
#include "package/installed_state.hpp"

namespace norvane {

namespace {

constexpr std::string_view unsupported_legacy_value = "Ask the tech guy to implement it if you need it";

// The legacy entry's key: the path itself, or the first subkey of its parent
// with a value equal to the wanted one when its last segment is "*".
Result<std::optional<std::string>> legacy_key_path(const PackageManifest& manifest, RegistryRoot root) {
  const std::string& path = manifest.legacy_uninstall_path;
  // Any '*' in the path switches to the search; without one, the path is used as it stands even if
  // no key exists there.
  if (path.find('*') == std::string::npos) return std::optional<std::string>(path);

  // The wildcard form needs a value of "*=<wanted>": "*=Foo" looks for any value whose string data
  // is "Foo", and any other form is an error.
  std::size_t equals = manifest.legacy_uninstall_value.find('=');
  if (equals == std::string::npos || manifest.legacy_uninstall_value.substr(0, equals) != "*") {
    return fail(Error::io(IoKind::Other, std::string(unsupported_legacy_value)));
  }
  std::string wanted = manifest.legacy_uninstall_value.substr(equals + 1);

  std::size_t separator = path.find_last_of("\\/");
  // Example: "Software\\X\\Uninstall\\*" searches the subkeys of "Software\\X\\Uninstall"; a path
  // with no separator searches the root itself.
  std::string parent_path = separator == std::string::npos ? std::string() : path.substr(0, separator);
  auto parent = RegistryKey::open(root, parent_path, RegistryView::View64);
  if (!parent) return fail(as_windows_error(parent.error()));
  auto names = parent->subkey_names();
  if (!names) return fail(as_windows_error(names.error()));
  for (const std::string& name : *names) {
    auto subkey = parent->open_subkey(name);
    // Subkeys or values that cannot be read are skipped rather than failed. The first match in
    // enumeration order wins, and no match gives an empty optional rather than an error.
    if (!subkey) continue;
    auto values = subkey->value_names();
    if (!values) continue;
    for (const std::string& value : *values) {
      auto data = subkey->get_string(value);
      if (data && *data == wanted) return std::optional<std::string>(parent_path + "\\" + name);
    }
  }
  return std::optional<std::string>();
}

}  // namespace

std::pair<RegistryRoot, std::string> uninstall_key(bool all_users) {
  return {all_users ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser, std::string(uninstall_key_path)};
}

std::optional<UninstallEntry> read_uninstall_entry(RegistryRoot root, std::string_view key_path) {
  auto key = RegistryKey::open(root, key_path, RegistryView::View64);
  if (!key) return std::nullopt;
  auto version = key->get_string("DisplayVersion");
  if (!version) return std::nullopt;
  UninstallEntry entry;
  entry.display_version = std::move(*version);
  entry.install_location = key->get_string("InstallLocation").value_or(std::string());
  entry.uninstall_string = key->get_string("UninstallString").value_or(std::string());
  entry.quiet_uninstall_string = key->get_string("QuietUninstallString").value_or(std::string());
  return entry;
}

Result<InstalledState> find_installation(const PackageManifest& manifest, bool all_users) {
  auto [root, path] = uninstall_key(all_users);
  if (auto own = read_uninstall_entry(root, path + "\\" + compact_name(manifest))) {
    return InstalledState{InstalledState::Own{own->display_version, all_users}};
  }
  // Only a failed legacy search is an error; a missing legacy entry simply means nothing is
  // installed.
  if (manifest.legacy_uninstall_path.empty()) return InstalledState{};
  auto key_path = legacy_key_path(manifest, root);
  if (!key_path) return fail(key_path.error());
  if (!*key_path) return InstalledState{};
  auto entry = read_uninstall_entry(root, **key_path);
  if (!entry) return InstalledState{};
  InstalledState::Legacy legacy;
  legacy.version = entry->display_version;
  legacy.uninstall = split_command_line(entry->uninstall_string);
  legacy.quiet_uninstall = split_command_line(entry->quiet_uninstall_string);
  legacy.root = root;
  legacy.key = **key_path;
  legacy.all_users = all_users;
  legacy.auto_uninstall = manifest.auto_uninstall_legacy;
  return InstalledState{std::move(legacy)};
}

Result<InstalledState> installed_state(const PackageManifest& manifest) {
  if (manifest.allow_current_user) {
    auto found = find_installation(manifest, false);
    // An error or a current-user installation ends the search; only a clean "nothing" goes on to
    // the all-users scope.
    if (!found || !found->is_none()) return found;
  }
  if (manifest.allow_system) return find_installation(manifest, true);
  return InstalledState{};
}

}  // namespace norvane
