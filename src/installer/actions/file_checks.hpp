// The checks of written files (each read back whole from the disk, its length
// and SHA-1 compared), run in the order they were started on a thread of
// their own, so that the caller goes on meanwhile (with the next download).
// Each outcome is awaited by the number it was started with. The first
// failure ends the checking: the checks after it are dropped, and failed()
// tells the caller's own work to stop. The thread is joined when the object
// goes, a check under way stopped at its next chunk first: nothing it read
// is still open afterwards.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "error.hpp"
#include "installer/actions/file_download.hpp"
#include "io/slim_lock.hpp"

namespace norvane {

class FileChecks {
 public:
  // The checks read their files through `pipeline`.
  explicit FileChecks(SharedPipeline pipeline) : pipeline_(std::move(pipeline)) {}
  ~FileChecks();
  FileChecks(const FileChecks&) = delete;
  FileChecks& operator=(const FileChecks&) = delete;

  // Queues the check of the file at `path` as number `key` (a number not
  // used before). Waits while many checks are queued: the caller then runs
  // no farther ahead of them. Without a thread of its own the check runs
  // here, at once.
  void start(std::size_t key, std::filesystem::path path, ExpectedContent expected);
  // Waits for check `key`: its own failure, or an IO Interrupted error when
  // it was never started or was dropped after an earlier failure.
  VoidResult outcome(std::size_t key);
  // Waits until no check is queued or under way.
  void wait_all();
  // Set once a check has failed.
  const std::atomic<bool>& failed() const { return failed_; }
  // Stops the check under way at its next chunk, drops the queued ones and
  // joins the thread; no check runs afterwards.
  void stop();

 private:
  enum class State : std::uint8_t { None, Queued, Passed, Failed, Dropped };
  struct Job {
    std::size_t key;
    std::filesystem::path path;
    ExpectedContent expected;
  };
  using Guard = std::unique_lock<SlimLock>;
  void loop();
  // Records the outcome of check `key`; under the lock.
  void record(std::size_t key, const VoidResult& result);
  State& state(std::size_t key);

  SharedPipeline pipeline_;
  SlimLock lock_;
  SlimCondition changed_;
  std::deque<Job> queue_;
  bool busy_ = false;      // a check is under way
  bool closing_ = false;
  std::vector<State> states_;  // by key
  std::optional<Error> failure_;  // the first failed check's
  std::atomic<bool> failed_{false};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  bool no_thread_ = false;  // it could not be started: checks run in start()
};

}  // namespace norvane
