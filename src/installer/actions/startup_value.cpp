/*
 * Writes and removes a program's value under the Run key, in the machine's hive for all users or
 * the current user's otherwise, always in the 64-bit registry view. Registering also starts the
 * program at once, with the command dotnet_command builds for it, so it runs without waiting for
 * the next logon.
 */
#include "installer/actions/startup_value.hpp"

#include "installer/package_folders.hpp"
#include "io/console.hpp"
#include "io/path.hpp"
#include "io/process.hpp"
#include "io/registry.hpp"

namespace norvane {

std::string startup_value_data(const std::filesystem::path& program) {
  std::string text = path_to_utf8(program);
  // Only a blank leads to quoting: C:\Program Files\App\a.exe is written inside double quotes,
  // while C:\Apps\a.exe is written bare.
  if (text.find(' ') != std::string::npos) return "\"" + text + "\"";
  return text;
}

VoidResult register_startup_step(const std::string& display_name, const std::filesystem::path& program,
                                 bool all_users) {
  trace("Registering startup application " + display_name + " --> " + path_to_utf8(program));
  auto key = RegistryKey::create(all_users ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser, run_key_path,
                                 RegistryView::View64);
  if (!key) return fail(as_windows_error(key.error()));
  // The value is written before the program is started, so a failed start still leaves the Run
  // value in place and returns the start's error.
  if (auto set = key->set_string(display_name, startup_value_data(program)); !set)
    return fail(as_windows_error(set.error()));
  auto command = dotnet_command(program, "");
  auto started = start_process(command.program, command.arguments, false, false);
  if (!started) return fail(started.error());
  return {};  // the handle closes with `started`
}

VoidResult delete_startup_step(const std::string& display_name, bool all_users) {
  auto key = RegistryKey::create(all_users ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser, run_key_path,
                                 RegistryView::View64);
  // Only a failure to open the key is an error; the value's own deletion result is ignored.
  if (!key) return fail(as_windows_error(key.error()));
  (void)key->delete_value(display_name);  // a value already gone is fine
  return {};
}

}  // namespace norvane
