// One setup plan at a time on the machine: a named mutex in the Global
// namespace that every user can wait on, held from before the installed state
// is read for a plan until the plan has ended. A setup that a plan starts (our
// own setup.exe run as a legacy uninstall command) does not wait for the
// ancestor that holds the lock for it: the holder marks itself with a second
// named object named by its process id and start time, and the descendant
// looks for that mark of each running ancestor in turn.
#pragma once

#include <cstdint>
#include <optional>

#include "error.hpp"
#include "io/handle.hpp"

namespace norvane {

class MachineLock {
 public:
  // Waits for the lock (one trace line says so when it must), or takes none
  // when an ancestor of this process holds it. A holder that ended without
  // releasing it (a killed setup) leaves it to the next one. An IO error when
  // the lock cannot be made or waited for.
  static Result<MachineLock> acquire();

  MachineLock(MachineLock&&) = default;
  MachineLock& operator=(MachineLock&&) = default;
  // Releases the lock; on the thread that acquired it (a mutex is held by a
  // thread).
  ~MachineLock();

  bool held() const { return static_cast<bool>(mutex_); }

 private:
  MachineLock() = default;
  OwnedHandle mutex_;  // owned by this thread while set
  OwnedHandle mark_;   // this process's holder mark
};

}  // namespace norvane
