// The argument line of the configuration application started from the
// finish page.
#pragma once

#include <string>

#include "package/installer_context.hpp"

namespace norvane {

// The account only when no authentication key is configured: the
// application reads a configured key itself.
std::string configuration_arguments(const InstallerContext& context);

}  // namespace norvane
