/*
 * Checks files on one worker thread, created by the first start(), or inline in start() when that
 * thread cannot be created. Jobs are queued under lock_, and loop() verifies each one outside the
 * lock. record() keeps each job's state by key, and outcome() and wait_all() wait for those states
 * through changed_. The first failure drops every queued job, and stop() drops the rest and joins
 * the thread.
 */
#include "installer/actions/file_checks.hpp"

#include <system_error>

namespace norvane {
namespace {

// Enough to keep the thread busy between two downloads, few enough to bound
// what a long queue holds.
constexpr std::size_t queued_limit = 32;

Error not_checked() {
  return Error::io(IoKind::Interrupted, "the file was not checked: an earlier check failed");
}

}  // namespace

FileChecks::~FileChecks() { stop(); }

FileChecks::State& FileChecks::state(std::size_t key) {
  // Keys may come out of order: state(5) on an empty vector grows it to 6 entries, and the unseen
  // ones are None.
  if (key >= states_.size()) states_.resize(key + 1, State::None);
  return states_[key];
}

void FileChecks::start(std::size_t key, std::filesystem::path path, ExpectedContent expected) {
  Guard guard(lock_);
  if (closing_) return;
  if (failure_) {
    state(key) = State::Dropped;
    return;
  }
  // The thread is created at most once; after one failed creation, no_thread_ stays set and
  // creation is never retried.
  if (!thread_.joinable() && !no_thread_) {
    try {
      thread_ = std::thread([this] { loop(); });
    } catch (const std::system_error&) {
      no_thread_ = true;
    }
  }
  if (no_thread_) {
    state(key) = State::Queued;
    // The lock is released while verifying so that outcome() and stop() can run; stop() still cuts
    // this check short through stopping_.
    guard.unlock();
    auto result = verify_file(*pipeline_, path, expected, &stopping_);
    guard.lock();
    record(key, result);
    return;
  }
  // The caller blocks while 32 jobs are queued, until loop() pops one or stop() runs.
  changed_.wait(guard, [&] { return closing_ || queue_.size() < queued_limit; });
  if (closing_) return;
  state(key) = State::Queued;
  queue_.push_back(Job{key, std::move(path), std::move(expected)});
  changed_.notify_all();
}

void FileChecks::record(std::size_t key, const VoidResult& result) {
  if (result) {
    state(key) = State::Passed;
  } else if (!failure_) {
    state(key) = State::Failed;
    failure_ = result.error();
    failed_.store(true);
    // Nothing after the first failure is checked.
    for (const Job& job : queue_) state(job.key) = State::Dropped;
    queue_.clear();
  } else {
    state(key) = State::Dropped;
  }
  changed_.notify_all();
}

void FileChecks::loop() {
  Guard guard(lock_);
  while (true) {
    changed_.wait(guard, [&] { return closing_ || !queue_.empty(); });
    if (closing_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    guard.unlock();
    auto result = verify_file(*pipeline_, job.path, job.expected, &stopping_);
    guard.lock();
    busy_ = false;
    // A check cut short by stop() has no outcome worth keeping.
    if (!closing_) record(job.key, result);
    changed_.notify_all();
  }
}

VoidResult FileChecks::outcome(std::size_t key) {
  Guard guard(lock_);
  // A key never started is None, not Queued, so the wait returns at once with the not-checked
  // error.
  changed_.wait(guard, [&] { return closing_ || state(key) != State::Queued; });
  switch (state(key)) {
    case State::Passed: return {};
    case State::Failed: return fail(*failure_);
    default: return fail(not_checked());
  }
}

void FileChecks::wait_all() {
  Guard guard(lock_);
  changed_.wait(guard, [&] { return closing_ || (queue_.empty() && !busy_); });
}

void FileChecks::stop() {
  {
    Guard guard(lock_);
    closing_ = true;
    stopping_.store(true);
    for (const Job& job : queue_) state(job.key) = State::Dropped;
    queue_.clear();
    changed_.notify_all();
  }
  // The join runs outside the lock, because loop() needs lock_ to see closing_ and return.
  if (thread_.joinable()) thread_.join();
}

}  // namespace norvane
