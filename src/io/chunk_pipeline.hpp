// A file body moved in chunks from a reader thread to the thread that checks
// and writes it, so that reading, hashing and writing overlap. A few chunk
// buffers, allocated on first use and reused by every transfer of a run,
// bound the memory whatever the size of the files; the reader thread too is
// started once and kept.
#pragma once

#include <condition_variable>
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

 private:
  class ThreadedWriter;
  class InlineWriter;
  std::uint8_t* buffer(std::size_t index);
  VoidResult run_inline(const Producer& produce, const Consumer& consume);
  VoidResult run_threaded(const Producer& produce, const Consumer& consume);
  void reader_loop();

  const Shape shape_;
  std::mutex transfer_;  // one transfer at a time
  std::vector<std::unique_ptr<std::uint8_t[]>> buffers_;

  // Shared with the reader thread, under `lock_`.
  std::mutex lock_;
  std::condition_variable changed_;
  const Producer* job_ = nullptr;
  std::deque<std::size_t> free_;
  std::deque<std::pair<std::size_t, std::size_t>> full_;  // chunk index and its length
  bool producer_done_ = true;
  bool stopped_ = false;  // the consumer has failed
  std::optional<Error> failure_;
  bool closing_ = false;
  std::thread reader_;
};

}  // namespace norvane
