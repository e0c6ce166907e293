// How downloads and removals retry: the policy and the one loop that
// follows it.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "error.hpp"

namespace norvane {

struct RetryPolicy {
  unsigned attempts = 61;  // a first try and up to 60 retries
  std::chrono::milliseconds pause{1000};
};

// Once it is set, a transfer ends at its next chunk with an IO Interrupted
// error, and a download tries no more.
using StopFlag = const std::atomic<bool>*;

// The error of a transfer ended by its stop flag.
Error stopped_transfer();

inline bool stopped(StopFlag stop) { return stop && stop->load(std::memory_order_relaxed); }

// Runs `attempt` until it succeeds or the policy's attempts are spent, with
// the policy's pause after each failed one. `final_failure`, once set by an
// attempt, ends the retries with its result; so does the stop flag, during
// the attempt or the pause after it.
template <typename Attempt>
VoidResult with_retries(const RetryPolicy& retry, StopFlag stop, Attempt&& attempt,
                        const bool* final_failure = nullptr) {
  unsigned attempts = std::max(1u, retry.attempts);
  for (unsigned n = 1;; ++n) {
    if (stopped(stop)) return fail(stopped_transfer());
    auto result = attempt();
    if (result || n >= attempts || (final_failure && *final_failure)) return result;
    if (stopped(stop)) return fail(stopped_transfer());
    // The pause in short naps, so that a stop ends it too.
    for (auto left = retry.pause; left.count() > 0 && !stopped(stop); left -= std::chrono::milliseconds(50))
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(50)));
  }
}

}  // namespace norvane
