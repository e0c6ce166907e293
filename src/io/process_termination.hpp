// Ending another process from outside.
#pragma once

#include "io/process_list.hpp"

namespace norvane {

// Terminates the held process with exit code 1 and waits for its end; never
// fails (a process that has ended already stays ended).
void kill_process(const FoundProcess& process);

}  // namespace norvane
