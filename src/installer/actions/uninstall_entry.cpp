/*
 * Builds and writes the Uninstall registry entry of a package. uninstall_entry_values turns the
 * manifest and the folders into an ordered list of string and DWORD values, and
 * write_uninstall_entry_step creates the entry's key in the machine or user hive and writes those
 * values one by one. Both the uninstall command and its quiet form run setup.exe from the
 * publisher folder with the package's id and version. Removal deletes the whole subkey tree named
 * by the compact name.
 */
#include "installer/actions/uninstall_entry.hpp"

#include <charconv>
#include <cstdio>

#include "arguments.hpp"
#include "installer/package_folders.hpp"
#include "installer/plan/step_status.hpp"
#include "io/console.hpp"
#include "io/path.hpp"
#include "io/registry.hpp"
#include "io/utc_date.hpp"
#include "localization/localization.hpp"
#include "package/installed_state.hpp"
#include "util/version.hpp"

namespace norvane {
namespace {

// Parses one version part as a 32-bit number, and the whole string must be consumed: "7" gives 7,
// while "7b" or "4294967296" gives nothing, and the value is then left out.
std::optional<std::uint32_t> read_u32(const std::string& digits) {
  if (digits.empty()) return 0u;  // the version reader keeps "0" as ""
  std::uint32_t value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string uninstall_arguments(const PackageManifest& manifest, bool all_users) {
  std::string line;
  line += uninstall_fragment;
  // The id and version are joined by a slash, after the uninstall fragment and before any per-user
  // argument.
  line += manifest.id + "/" + manifest.version;
  append_current_user_arg(line, all_users);
  return line;
}

std::vector<RegistryValue> uninstall_entry_values(const PackageManifest& manifest,
                                                  const std::filesystem::path& publisher_folder,
                                                  const std::filesystem::path& install_folder, bool all_users,
                                                  const std::string& today) {
  std::vector<RegistryValue> values;
  // text always adds a string value, text_if adds one only when the data is non-empty, and dword
  // adds a 32-bit number; each call appends, so the call order below is the write order.
  auto text = [&](std::string name, std::string data) { values.push_back({std::move(name), std::move(data)}); };
  auto text_if = [&](std::string name, const std::string& data) {
    if (!data.empty()) text(std::move(name), data);
  };
  auto dword = [&](std::string name, std::uint32_t data) { values.push_back({std::move(name), data}); };

  text("DisplayName", localized_or_empty(manifest.full_title));
  // Only the first component marked as the icon counts: the loop stops there whether or not it has
  // a file.
  for (const auto& component : manifest.components) {
    if (!component.is_uninstall_icon) continue;
    // A component marked as the icon but without a file gives no icon.
    if (!component.files.empty())
      text("DisplayIcon", path_to_utf8(install_folder) + "\\" + component.files.front().target_path);
    break;
  }
  text_if("Comments", localized_or_empty(manifest.description));
  text_if("Contact", manifest.contact);
  std::string uninstall =
      program_command_line(publisher_folder / L"setup.exe", uninstall_arguments(manifest, all_users));
  text("UninstallString", uninstall);
  // The quiet command is the uninstall command with the silent argument appended, so the two
  // differ only in that argument.
  std::string quiet = uninstall;
  append_silent_arg(quiet);
  text("QuietUninstallString", quiet);
  text_if("DisplayVersion", manifest.version);
  // A version that fails to parse gives neither number; "2.10.3" gives VersionMajor 2 and
  // VersionMinor 10, and a one-part "5" gives only VersionMajor.
  if (auto version = Version::parse(manifest.version)) {
    if (!version->parts.empty())
      if (auto major = read_u32(version->parts[0])) dword("VersionMajor", *major);
    if (version->parts.size() > 1)
      if (auto minor = read_u32(version->parts[1])) dword("VersionMinor", *minor);
  }
  // Both flags are set to 1, so the entry offers removal only, with no Modify or Repair.
  dword("NoModify", 1);
  dword("NoRepair", 1);
  text("InstallDate", today);
  text("InstallLocation", path_to_utf8(install_folder));
  // EstimatedSize is in KiB: the sizes of every file of every component are summed and divided by
  // 1024, rounding down, so 3,000,000 bytes give 2929. The cast keeps only the low 32 bits of the
  // quotient.
  std::uint64_t total = 0;
  for (const auto& component : manifest.components)
    for (const auto& file : component.files) total += file.size;
  dword("EstimatedSize", static_cast<std::uint32_t>(total / 1024));
  text_if("Publisher", manifest.publisher);
  text_if("HelpLink", manifest.help_link);
  text_if("HelpTelephone", manifest.help_telephone);
  text_if("URLInfoAbout", manifest.url_info_about);
  text_if("URLUpdateInfo", manifest.url_update_info);
  return values;
}

std::string utc_install_date() {
  CalendarDate today = utc_today();
  char buffer[32];
  // The year is padded to four digits and the month and day to two, so month 3 and day 5 become 03
  // and 05.
  std::snprintf(buffer, sizeof buffer, "%04u%02u%02u", today.year, today.month, today.day);
  return buffer;
}

VoidResult write_uninstall_entry_step(const std::string& compact_name, const std::vector<RegistryValue>& values,
                                      bool all_users) {
  trace("Registering uninstall information");
  // The entry's key is uninstall_key_path followed by a backslash and the compact name, created in
  // the chosen hive's 64-bit view.
  auto key = RegistryKey::create(all_users ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser,
                                 std::string(uninstall_key_path) + "\\" + compact_name, RegistryView::View64);
  if (!key) return fail(as_windows_error(key.error()));
  // Each value is written as a string or a DWORD, depending on the type its variant holds. The
  // first failure stops the loop and leaves the values already written in place.
  for (const auto& value : values) {
    VoidResult written;
    if (auto* s = std::get_if<std::string>(&value.data)) written = key->set_string(value.name, *s);
    else written = key->set_dword(value.name, std::get<std::uint32_t>(value.data));
    if (!written) return fail(as_windows_error(written.error()));
  }
  return {};
}

VoidResult delete_uninstall_entry_step(const std::string& compact_name, bool all_users) {
  auto key = RegistryKey::create(all_users ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser,
                                 uninstall_key_path, RegistryView::View64);
  if (!key) return fail(as_windows_error(key.error()));
  // An entry already gone is removed: the removal of an installation whose
  // run was interrupted before its entry was written must still succeed.
  if (auto deleted = key->delete_subkey_tree(compact_name); !deleted && !is_not_found(deleted.error()))
    return fail(as_windows_error(deleted.error()));
  return {};
}

}  // namespace norvane
