/*
 * Each watched process gets a list node that holds its handle and result file, and a thread of its
 * own that waits for either the process or the shared stop event, then drops the file and marks
 * the node ended. watch() removes ended nodes under the lock, and the destructor sets the event
 * and joins every thread that is left.
 */
#include "io/process_watch.hpp"

#include <windows.h>

#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

namespace norvane {

struct ProcessWatch::Watched {
  OwnedHandle process;
  std::optional<ProcessResultPipe> pipe;
  std::atomic<bool> ended{false};
  std::thread waiter;
};

// A manual-reset event, so one SetEvent releases every waiting thread at once and they all stay
// released.
ProcessWatch::ProcessWatch() : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

ProcessWatch::~ProcessWatch() {
  if (stop_) SetEvent(stop_.get());
  for (Watched& watched : watched_)
    if (watched.waiter.joinable()) watched.waiter.join();
}

void ProcessWatch::watch(OwnedHandle process, ProcessResultPipe pipe) {
  std::lock_guard guard(lock_);
  // Those that ended are dropped here: a long session keeps no threads.
  watched_.remove_if([](Watched& watched) {
    if (!watched.ended) return false;
    watched.waiter.join();
    return true;
  });
  Watched& watched = watched_.emplace_back();
  watched.process = std::move(process);
  watched.pipe.emplace(std::move(pipe));
  // Without the event no thread starts, and the result file lives until the watch is destroyed.
  if (!stop_) return;
  try {
    // The thread holds a reference into its node. std::list keeps node addresses stable, and a
    // node is erased only after its thread has been joined.
    watched.waiter = std::thread([&watched, stop = stop_.get()] {
      HANDLE both[] = {watched.process.get(), stop};
      WaitForMultipleObjects(2, both, FALSE, INFINITE);
      watched.pipe.reset();
      watched.ended = true;
    });
  } catch (const std::system_error&) {
  }
}

}  // namespace norvane
