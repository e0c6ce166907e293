// Ending another process from outside.
#pragma once

#include <cstdint>

namespace norvane {

// Terminates with exit code 1 and waits for the end; never fails (a process
// that is gone or cannot be opened is left as it is).
void kill_process(std::uint32_t process_id);

}  // namespace norvane
