// Whether the Visual C++ runtime is installed: vcruntime140.dll is found in
// the native system folders.
#pragma once

namespace norvane {

bool vcruntime140_installed();

}  // namespace norvane
