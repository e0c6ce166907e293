/*
 * Builds the configuration application's argument line: the credential arguments when no
 * authentication key is configured, otherwise an empty line.
 */
#include "view/configuration_application.hpp"

#include "arguments.hpp"

namespace norvane {

std::string configuration_arguments(const InstallerContext& context) {
  std::string line;
  if (!context.authentication_key)
    append_credential_args(line, context.account, context.password, context.token, context.override_account);
  return line;
}

}  // namespace norvane
