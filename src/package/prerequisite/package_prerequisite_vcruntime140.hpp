// The Visual C++ runtime's own rules: whether it is installed (vcruntime140.dll
// is found in the native system folders), and how its installer's exit code reads.
#pragma once

namespace norvane {

bool vcruntime140_installed();

// The redistributable reports "this or a newer version is already there" as
// exit code 1638: for it, that is a success.
inline constexpr bool vcruntime140_already_installed_is_success = true;

}  // namespace norvane
