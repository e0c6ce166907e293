// Runs an event loop briefly and then returns from main while other threads
// still use it. A fault in any thread while the process ends is turned into
// exit code 77 (Wine would otherwise still report 0 for a process that
// faulted while it was ending).
//
//   late_poster          detached threads post without pause throughout
//   late_poster teardown a Timer made before the loop is stopped after the
//                        loop's own end, and a detached thread calls quit()
//                        throughout; exit code 78 when the loop still says
//                        it exists after its end (a use of what is gone,
//                        which need not fault)
//
// The closures own nothing: a thread cut off inside the heap while the
// process ends can hang Wine's own exit, which is not what this program
// looks at.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstring>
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

// Made before main, so destroyed after everything main made: the loop too.
bool teardown = false;
struct AfterTheLoop {
  ~AfterTheLoop() {
    if (teardown && tk::EventLoop::exists()) TerminateProcess(GetCurrentProcess(), 78);
  }
} after_the_loop;
tk::Timer made_before_the_loop;
}  // namespace

int main(int argc, char** argv) {
  AddVectoredExceptionHandler(1, on_fault);
  tk::EventLoop& loop = tk::EventLoop::instance();
  static std::atomic<long> calls{0};
  if (argc > 1 && std::strcmp(argv[1], "teardown") == 0) {
    teardown = true;
    made_before_the_loop = loop.start_timer(std::chrono::hours(1), [] {});
    std::thread([] {
      for (;;) {
        tk::EventLoop::instance().quit();
        ++calls;
      }
    }).detach();
    while (calls == 0) std::this_thread::yield();
    return 0;
  }
  for (int t = 0; t < 8; ++t) {
    std::thread([] {
      for (;;) {
        if (tk::post_to_ui([] {})) ++calls;
      }
    }).detach();
  }
  tk::Timer stop = loop.start_timer(std::chrono::milliseconds(100), [&] { loop.quit(); }, false);
  if (!loop.run()) return 1;
  return calls > 0 ? 0 : 1;
}
