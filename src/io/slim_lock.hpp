// The system's slim reader-writer lock and condition variable, for hand-overs
// that happen once per chunk: cheaper to take and to wake than the C++
// runtime's mutex of this toolchain.
#pragma once

namespace norvane {

class SlimLock {
 public:
  SlimLock() = default;
  SlimLock(const SlimLock&) = delete;
  SlimLock& operator=(const SlimLock&) = delete;

  void lock();
  void unlock();

 private:
  friend class SlimCondition;
  void* lock_ = nullptr;  // an SRWLOCK, kept out of this header
};

class SlimCondition {
 public:
  SlimCondition() = default;
  SlimCondition(const SlimCondition&) = delete;
  SlimCondition& operator=(const SlimCondition&) = delete;

  // `lock` (a std::unique_lock of a SlimLock) is held on entry and on return.
  template <typename Lock, typename Predicate>
  void wait(Lock& lock, Predicate ready) {
    while (!ready()) sleep(*lock.mutex());
  }
  void notify_all();

 private:
  void sleep(SlimLock& lock);
  void* condition_ = nullptr;  // a CONDITION_VARIABLE
};

}  // namespace norvane
