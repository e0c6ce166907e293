/*
 * Terminates the held process and blocks until it has ended; an empty handle does nothing.
 */
#include "io/process_termination.hpp"

#include <windows.h>

namespace norvane {

void kill_process(const FoundProcess& process) {
  if (!process.handle) return;
  if (TerminateProcess(process.handle.get(), 1)) WaitForSingleObject(process.handle.get(), INFINITE);
}

}  // namespace norvane
