// Runs an event loop briefly while detached threads post without pause, then
// returns from main while they still post. A fault in any thread while the
// process ends is turned into exit code 77 (Wine would otherwise still
// report 0 for a process that faulted while it was ending). The closures own
// nothing: a thread cut off inside the heap while the process ends can hang
// Wine's own exit, which is not what this program looks at.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "toolkit/event_loop.hpp"

namespace {
LONG CALLBACK on_fault(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  if (code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_ILLEGAL_INSTRUCTION || code == STATUS_HEAP_CORRUPTION)
    TerminateProcess(GetCurrentProcess(), 77);
  return EXCEPTION_CONTINUE_SEARCH;
}
}  // namespace

int main() {
  AddVectoredExceptionHandler(1, on_fault);
  tk::EventLoop& loop = tk::EventLoop::instance();
  static std::atomic<long> accepted{0};
  for (int t = 0; t < 8; ++t) {
    std::thread([] {
      for (;;) {
        if (tk::post_to_ui([] {})) ++accepted;
      }
    }).detach();
  }
  tk::Timer stop = loop.start_timer(std::chrono::milliseconds(100), [&] { loop.quit(); }, false);
  if (!loop.run()) return 1;
  return accepted > 0 ? 0 : 1;
}
