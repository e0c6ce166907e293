// A file body moved in chunks from a reader thread to the thread that checks
// and writes it, and optionally to a second consumer thread beside it (the
// hash), so that reading, hashing and writing overlap. A few chunk buffers,
// allocated on first use and reused by every transfer of a run, bound the
// memory whatever the size of the files; the threads too are started once
// and kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "error.hpp"
#include "io/handle.hpp"
#include "io/slim_lock.hpp"

namespace norvane {

// The reading side of a transfer: it asks for room, reads into it and says
// how much it put there. A full chunk goes to the other side at once, the
// last one when the reader returns.
class ChunkWriter {
 public:
  // The unfilled rest of the current chunk (never empty); waits for a free
  // one when all are in flight. An error once the other side has stopped.
  virtual Result<std::span<std::uint8_t>> room() = 0;
  // The first `size` bytes of the last room now hold data.
  virtual VoidResult filled(std::size_t size) = 0;

 protected:
  ~ChunkWriter() = default;
};

// The rest of an open file read into `writer`'s room, as much as it lends
// at a time; `path` names the file in errors.
VoidResult read_file_into(const OwnedHandle& file, const std::filesystem::path& path, ChunkWriter& writer);

class ChunkPipeline {
 public:
  struct Shape {
    std::size_t chunk_size = 1 << 20;
    std::size_t chunks = 4;
    // A body known to be at most this long is read and consumed on the
    // calling thread, one after the other: a hand-over would cost more.
    std::uint64_t inline_limit = 1 << 20;
  };
  ChunkPipeline();
  explicit ChunkPipeline(Shape shape);
  ~ChunkPipeline();
  ChunkPipeline(const ChunkPipeline&) = delete;
  ChunkPipeline& operator=(const ChunkPipeline&) = delete;

  const Shape& shape() const { return shape_; }

  using Producer = std::function<VoidResult(ChunkWriter&)>;
  using Consumer = std::function<VoidResult(std::span<const std::uint8_t>)>;

  // Runs `produce` on the reader thread and `consume` here, on each filled
  // chunk in order, and returns once both have ended. The first failure is
  // the result: a consumer failure stops the producer at its next room or
  // filled call (a read already under way ends first), a producer failure
  // ends the transfer without the chunks still queued. `expected_size`, when
  // known and within the inline limit, runs both here instead. One transfer
  // at a time: a second caller waits.
  VoidResult run(const Producer& produce, const Consumer& consume, std::optional<std::uint64_t> expected_size);

  // The same, with `beside` also run on each chunk, in order, on a thread of
  // its own (inline: after `consume`); a chunk is reused once both are done
  // with it, and the call returns once both have seen the last one. Either
  // consumer's failure stops the transfer; `consume`'s own failure is the
  // result whenever it has one, so that its error never depends on how far
  // the other thread got.
  VoidResult run(const Producer& produce, const Consumer& consume, const Consumer& beside,
                 std::optional<std::uint64_t> expected_size);

 private:
  class ThreadedWriter;
  class InlineWriter;
  using Guard = std::unique_lock<SlimLock>;
  std::uint8_t* buffer(std::size_t index);
  VoidResult run_inline(const Producer& produce, const Consumer& consume, const Consumer* beside);
  VoidResult run_threaded(const Producer& produce, const Consumer& consume, const Consumer* beside);
  bool start_threads(bool beside);
  // Consumer `role` (0 here, 1 beside) over the queued chunks, until the
  // last or a failure; its own failure is recorded.
  void consume_loop(Guard& guard, std::size_t role, const Consumer& consume);
  void release_consumed();
  void reader_loop();
  void beside_loop();

  const Shape shape_;
  std::mutex transfer_;  // one transfer at a time
  std::vector<std::unique_ptr<std::uint8_t[]>> buffers_;

  // Shared with the reader and beside threads, under `lock_`.
  SlimLock lock_;
  SlimCondition changed_;
  const Producer* job_ = nullptr;
  const Consumer* beside_job_ = nullptr;
  std::deque<std::size_t> free_;
  // Filled chunks (index and length) in order, until every consumer is done
  // with them; consumer k has finished the first `consumed_[k]`.
  std::deque<std::pair<std::size_t, std::size_t>> queued_;
  std::array<std::size_t, 2> consumed_{};
  std::size_t consumers_ = 1;
  bool producer_done_ = true;
  bool beside_done_ = true;
  bool stopped_ = false;  // a consumer has failed
  std::optional<Error> failure_;  // the producer's or the beside consumer's, the first
  std::optional<Error> consumer_failure_;
  bool closing_ = false;
  std::thread reader_;
  std::thread beside_;
};

}  // namespace norvane
