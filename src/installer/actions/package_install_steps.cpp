#include "installer/actions/package_install_steps.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "arguments.hpp"
#include "installer/package_folders.hpp"
#include "io/console.hpp"
#include "io/file_in_use.hpp"
#include "io/link_guard.hpp"
#include "io/partial_file.hpp"
#include "io/path.hpp"
#include "io/process.hpp"
#include "io/process_list.hpp"
#include "io/process_termination.hpp"
#include "io/registry.hpp"

namespace norvane {
namespace {

bool same_contents(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  auto size = std::filesystem::file_size(a, ec);
  if (ec || std::filesystem::file_size(b, ec) != size || ec) return false;
  std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
  if (!left || !right) return false;
  return std::equal(std::istreambuf_iterator<char>(left), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(right), std::istreambuf_iterator<char>());
}

}  // namespace

VoidResult copy_installer_step(const std::filesystem::path& running_exe, const std::filesystem::path& target) {
  trace("Copying file " + path_to_utf8(running_exe) + " --> " + path_to_utf8(target));
  // The publisher folder's files get the install folder's checks: nothing
  // is written, renamed or deleted through a link.
  const auto folder = target.parent_path();
  const std::wstring name = target.filename().wstring();
  auto guard = LinkGuard::below(folder);
  if (!guard) return fail(guard.error());
  const auto part = partial_path(folder, name);
  if (auto ready = guard->make_folder(folder, {target, part}); !ready) return ready;
  if (auto removed = remove_moved_aside(*guard, folder, name); !removed) return removed;
  // Run from the publisher folder (a reinstall, an upgrade) the copy is
  // already in place, and copying a running file onto itself fails; a copy
  // of the same bytes may be running too and is left alone.
  if (same_file(running_exe, target) || same_contents(running_exe, target)) return {};
  // Every Uninstall entry of the publisher runs this copy: a kill halfway
  // must not leave it cut. Not flushed, as the package's files: the next run
  // replaces it.
  PartialFile partial(part);
  if (auto copied = partial.copy_from(running_exe); !copied) return copied;
  // The old copy may be running (its dialog open): it is renamed, which
  // Windows allows, and the new one takes its name.
  auto aside = move_aside(target);
  if (!aside) return fail(aside.error());
  if (auto moved = partial.move_to(target, PartialFile::Flush::No); !moved) {
    if (!aside->empty()) (void)move_back(*aside, target);
    return moved;
  }
  if (!aside->empty()) discard_moved_aside(*guard, *aside);
  return {};
}

VoidResult write_manifest_step(const std::filesystem::path& install_folder, const std::string& manifest_text) {
  auto path = install_folder / L"manifest.json";
  // Never written through a link into another product's folder.
  auto guard = LinkGuard::below(install_folder);
  if (!guard) return fail(guard.error());
  if (auto ready = guard->make_folder(install_folder, {path, partial_path(install_folder, L"manifest.json")}); !ready)
    return ready;
  trace("Writing " + path_to_utf8(path));
  // The next run removes the package by this file: old or new, never cut,
  // and on disk before its rename (one small file, a few milliseconds), as it
  // alone tells a later run what is installed.
  return replace_file_contents(path, {reinterpret_cast<const std::uint8_t*>(manifest_text.data()),
                                      manifest_text.size()});
}

VoidResult unregister_old_component_step(const std::filesystem::path& program, bool all_users) {
  std::error_code ec;
  if (!std::filesystem::exists(program, ec)) return {};
  // The old program's own uninstall run may fail: the upgrade goes on.
  (void)run_dotnet_uninstall(program, all_users);
  return {};
}

VoidResult kill_component_processes_step(const std::filesystem::path& program) {
  std::error_code ec;
  if (!std::filesystem::exists(program, ec)) return {};
  auto ids = processes_running_from(program);
  if (!ids) return {};  // this step never fails: the upgrade goes on
  for (std::uint32_t id : *ids) kill_process(id);
  return {};
}

std::string registration_arguments(bool register_account, const std::optional<std::string>& account,
                                   const std::optional<std::string>& password,
                                   const std::optional<std::string>& token, bool override_account) {
  std::string line;
  line += " --install";
  if (register_account) append_credential_args(line, account, password, token, override_account);
  return line;
}

VoidResult register_component_step(const std::filesystem::path& program, const std::string& arguments,
                                   bool all_users) {
  auto command = dotnet_command(program, arguments);
  auto result = run_and_wait(command.program, command.arguments, all_users, false);
  if (!result) return fail(result.error());
  if (result->exit_code != 0) return fail(Error::unknown());
  return {};
}

std::string startup_value_data(const std::filesystem::path& program) {
  std::string text = path_to_utf8(program);
  if (text.find(' ') != std::string::npos) return "\"" + text + "\"";
  return text;
}

VoidResult register_startup_step(const std::string& display_name, const std::filesystem::path& program,
                                 bool all_users) {
  trace("Registering startup application " + display_name + " --> " + path_to_utf8(program));
  auto key = RegistryKey::create(all_users ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser, run_key_path,
                                 RegistryView::View64);
  if (!key) return fail(as_windows_error(key.error()));
  if (auto set = key->set_string(display_name, startup_value_data(program)); !set)
    return fail(as_windows_error(set.error()));
  auto command = dotnet_command(program, "");
  auto started = start_process(command.program, command.arguments, false, false);
  if (!started) return fail(started.error());
  return {};  // the handle closes with `started`
}

VoidResult launch_configuration_step(const std::filesystem::path& program, bool all_users) {
  auto started = start_process(program, "", all_users, true);
  if (!started) return fail(started.error());
  return {};
}

}  // namespace norvane
