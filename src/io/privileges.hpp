// Privileges this process turns on for itself.
#pragma once

namespace norvane {

// SeDebugPrivilege, so that other users' processes can be opened. Where it
// cannot be had, the process goes on without it (the trace says why).
void enable_debug_privilege();

}  // namespace norvane
