/*
 * Runs a component's program through its dotnet command to register or uninstall it, and maps exit
 * codes to errors. Registration turns any nonzero exit into Unknown, while unregistration maps its
 * exit code through exit_code_error. The old component's uninstall before an upgrade ignores every
 * outcome.
 */
#include "installer/actions/component_registration.hpp"

#include <system_error>

#include "arguments.hpp"
#include "io/process.hpp"

namespace norvane {

std::optional<Error> exit_code_error(std::uint32_t exit_code) {
  switch (exit_code) {
    case 0: return std::nullopt;
    case 100: return Error::invalid_hash();
    case 101: return Error::invalid_size();
    case 102: return Error::unauthorized();
    default: return Error::unknown();
  }
}

VoidResult unregister_old_component_step(const std::filesystem::path& program, bool all_users) {
  std::error_code ec;
  // A missing program has nothing to unregister. An error from exists also counts as missing,
  // because the error code is not looked at.
  if (!std::filesystem::exists(program, ec)) return {};
  // The old program's own uninstall run may fail: the upgrade goes on.
  (void)run_dotnet_uninstall(program, all_users);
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
  // Unlike unregistration, any nonzero exit here becomes Unknown, including 100 to 102.
  if (result->exit_code != 0) return fail(Error::unknown());
  return {};
}

VoidResult unregister_component_step(const std::filesystem::path& program, bool all_users) {
  auto result = run_dotnet_uninstall(program, all_users);
  if (!result) return fail(result.error());
  // Exit 101, for example, fails the step with InvalidSize.
  if (auto error = exit_code_error(result->exit_code)) return fail(*error);
  return {};
}

}  // namespace norvane
