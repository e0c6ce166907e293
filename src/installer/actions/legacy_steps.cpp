#include "installer/actions/legacy_steps.hpp"

#include "io/path.hpp"
#include "io/process.hpp"

namespace norvane {

VoidResult legacy_uninstall_step(const InstalledState::Legacy& legacy, bool silent, bool current_user) {
  const SplitCommandLine& command = silent ? legacy.quiet_uninstall : legacy.uninstall;
  // The old product's uninstaller is its own business: its outcome does not
  // stop the installation of its replacement.
  // A command from the user's own registry is the user's to change: it never
  // runs with the administrator's rights.
  if (legacy.root == RegistryRoot::CurrentUser)
    (void)run_as_user_and_wait(path_from_utf8(command.program), command.arguments, !silent);
  else
    (void)run_command_and_wait(path_from_utf8(command.program), command.arguments, !current_user, !silent);
  (void)RegistryKey::delete_tree(legacy.root, legacy.key, RegistryView::Default);
  return {};
}

VoidResult uninstall_legacy_by_component_step(const std::filesystem::path& program, const std::string& argument,
                                              bool all_users, bool silent) {
  auto command = dotnet_command(program, argument);
  auto result = run_and_wait(command.program, command.arguments, all_users, !silent);
  if (!result) return fail(result.error());
  return {};
}

}  // namespace norvane
