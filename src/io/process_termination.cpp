#include "io/process_termination.hpp"

#include <windows.h>

#include "io/handle.hpp"

namespace norvane {

void kill_process(std::uint32_t process_id) {
  OwnedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process_id));
  if (!process) return;
  if (TerminateProcess(process.get(), 1)) WaitForSingleObject(process.get(), INFINITE);
}

}  // namespace norvane
