/*
 * Moves a byte stream from a producer to one or two consumers through a fixed set of chunk
 * buffers. A transfer known to be small runs inline, where an InlineWriter fills one buffer and
 * hands it to the consumers each time it fills and once at the end. Otherwise a long-lived reader
 * thread runs the producer through a ThreadedWriter: it takes chunk indices from free_ and appends
 * filled ones to queued_. The calling thread consumes queued_ in order, and a second thread does
 * the same for the beside consumer. A chunk goes back to free_ only once every active consumer has
 * passed it; all shared state lives under lock_, and changed_ is the one condition every side
 * waits on and signals.
 */
#include "io/chunk_pipeline.hpp"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <system_error>

#include "io/path.hpp"

namespace norvane {
namespace {

// What the reading side is told once the other side has given up; the
// transfer's result is the other side's own error.
Error stopped_error() { return Error::io(IoKind::Interrupted, "the transfer was stopped"); }

// A producer that throws must not end the process from the reader thread.
VoidResult run_guarded(const ChunkPipeline::Producer& produce, ChunkWriter& writer) {
  try {
    return produce(writer);
  } catch (const std::exception& e) {
    return fail(Error::io(IoKind::Other, std::string("the transfer failed: ") + e.what()));
  }
}

}  // namespace

VoidResult read_file_into(const OwnedHandle& file, const std::filesystem::path& path, ChunkWriter& writer) {
  while (true) {
    auto room = writer.room();
    if (!room) return fail(room.error());
    DWORD got = 0;
    // ReadFile takes a DWORD length, so each read is capped at 1 GiB.
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(room->size(), 1u << 30));
    if (!ReadFile(file.get(), room->data(), want, &got, nullptr))
      return fail(Error::io_from_last_error("cannot read " + path_to_utf8(path)));
    // A successful read of zero bytes is the end of the file.
    if (got == 0) return {};
    if (auto r = writer.filled(got); !r) return r;
  }
}

class ChunkPipeline::InlineWriter final : public ChunkWriter {
 public:
  InlineWriter(std::span<std::uint8_t> buffer, const Consumer& consume, const Consumer* beside)
      : buffer_(buffer), consume_(consume), beside_(beside) {}

  Result<std::span<std::uint8_t>> room() override {
    // After a consumer failure, the producer is stopped at its next call.
    if (failure_) return fail(stopped_error());
    return buffer_.subspan(used_);
  }
  VoidResult filled(std::size_t size) override {
    // Clamped, so a size larger than the room cannot move past the buffer's end.
    used_ = std::min(used_ + size, buffer_.size());
    if (used_ < buffer_.size()) return {};
    return flush();
  }
  VoidResult flush() {
    if (failure_) return fail(stopped_error());
    if (used_ == 0) return {};
    auto consumed = consume_(buffer_.first(used_));
    // beside runs on the same bytes, and only when consume succeeded.
    if (consumed && beside_) consumed = (*beside_)(buffer_.first(used_));
    used_ = 0;
    if (consumed) return {};
    // The consumer's own error is kept for run_inline; the producer sees only the stop.
    failure_ = consumed.error();
    return fail(stopped_error());
  }
  const std::optional<Error>& failure() const { return failure_; }

 private:
  std::span<std::uint8_t> buffer_;
  const Consumer& consume_;
  const Consumer* beside_;
  std::size_t used_ = 0;
  std::optional<Error> failure_;
};

// Runs on the reader thread for one transfer.
class ChunkPipeline::ThreadedWriter final : public ChunkWriter {
 public:
  explicit ThreadedWriter(ChunkPipeline& pipeline) : p_(pipeline) {}

  Result<std::span<std::uint8_t>> room() override {
    if (!current_) {
      Guard guard(p_.lock_);
      // Blocks while every chunk is queued or being consumed.
      p_.changed_.wait(guard, [&] { return p_.stopped_ || !p_.free_.empty(); });
      if (p_.stopped_) return fail(stopped_error());
      current_ = p_.free_.front();
      p_.free_.pop_front();
      used_ = 0;
    }
    // E.g. chunk_size 4096 and used_ 1000 lend 3096 bytes from offset 1000.
    return std::span<std::uint8_t>(p_.buffer(*current_) + used_, p_.shape_.chunk_size - used_);
  }

  VoidResult filled(std::size_t size) override {
    // Without a current chunk there is nothing to mark as filled.
    if (!current_) return {};
    used_ = std::min(used_ + size, p_.shape_.chunk_size);
    if (used_ < p_.shape_.chunk_size) return {};
    Guard guard(p_.lock_);
    if (p_.stopped_) return fail(stopped_error());
    // A full chunk is queued at once, and the next room() takes a fresh one.
    p_.queued_.emplace_back(*current_, used_);
    current_.reset();
    p_.changed_.notify_all();
    return {};
  }

  // The last, partly filled chunk goes over with the producer's result.
  void finish(const VoidResult& result) {
    Guard guard(p_.lock_);
    if (current_) {
      // A partly filled last chunk is queued only when the producer succeeded and no consumer has
      // stopped; otherwise it goes back to free_.
      if (result && used_ > 0 && !p_.stopped_)
        p_.queued_.emplace_back(*current_, used_);
      else
        p_.free_.push_back(*current_);
      current_.reset();
    }
    // The first error of the producer and the beside consumer is kept.
    if (!result && !p_.failure_) p_.failure_ = result.error();
    // With the notify, this lets the consume loops end once the queue is drained, and lets
    // run_threaded return.
    p_.producer_done_ = true;
    p_.changed_.notify_all();
  }

 private:
  ChunkPipeline& p_;
  std::optional<std::size_t> current_;
  std::size_t used_ = 0;
};

ChunkPipeline::ChunkPipeline() : ChunkPipeline(Shape{}) {}

ChunkPipeline::ChunkPipeline(Shape shape)
    : shape_{std::max<std::size_t>(shape.chunk_size, 4096), std::max<std::size_t>(shape.chunks, 2),
             shape.inline_limit},
      buffers_(shape_.chunks) {}

ChunkPipeline::~ChunkPipeline() {
  {
    Guard guard(lock_);
    // Wakes the idle threads so they leave their loops; they are joined before the members they
    // use are destroyed.
    closing_ = true;
    changed_.notify_all();
  }
  if (reader_.joinable()) reader_.join();
  if (beside_.joinable()) beside_.join();
}

std::uint8_t* ChunkPipeline::buffer(std::size_t index) {
  // Not zeroed: every byte handed on was read into it first.
  if (!buffers_[index]) buffers_[index] = std::make_unique_for_overwrite<std::uint8_t[]>(shape_.chunk_size);
  return buffers_[index].get();
}

VoidResult ChunkPipeline::run(const Producer& produce, const Consumer& consume,
                              std::optional<std::uint64_t> expected_size) {
  // Held for the whole transfer, so the shared state is reset only while no other transfer runs.
  std::lock_guard one_at_a_time(transfer_);
  // With the default limit, a 1 MiB body runs inline and one a byte longer runs threaded; an
  // unknown size always tries the threads.
  if (expected_size && *expected_size <= shape_.inline_limit) return run_inline(produce, consume, nullptr);
  // Without the threads the transfer still works, only slower.
  if (!start_threads(false)) return run_inline(produce, consume, nullptr);
  return run_threaded(produce, consume, nullptr);
}

VoidResult ChunkPipeline::run(const Producer& produce, const Consumer& consume, const Consumer& beside,
                              std::optional<std::uint64_t> expected_size) {
  std::lock_guard one_at_a_time(transfer_);
  if (expected_size && *expected_size <= shape_.inline_limit) return run_inline(produce, consume, &beside);
  if (!start_threads(true)) return run_inline(produce, consume, &beside);
  return run_threaded(produce, consume, &beside);
}

bool ChunkPipeline::start_threads(bool beside) {
  try {
    // Threads are started on first need and kept; the beside thread only once a beside consumer is
    // first used.
    if (!reader_.joinable()) reader_ = std::thread([this] { reader_loop(); });
    if (beside && !beside_.joinable()) beside_ = std::thread([this] { beside_loop(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

VoidResult ChunkPipeline::run_inline(const Producer& produce, const Consumer& consume, const Consumer* beside) {
  InlineWriter writer({buffer(0), shape_.chunk_size}, consume, beside);
  VoidResult produced = run_guarded(produce, writer);
  // The last, partly filled buffer is handed on only when the producer succeeded.
  if (produced) produced = writer.flush();
  // A consumer's error takes precedence over the stop error it made the producer see.
  if (writer.failure()) return fail(*writer.failure());
  return produced;
}

VoidResult ChunkPipeline::run_threaded(const Producer& produce, const Consumer& consume, const Consumer* beside) {
  // Every buffer is allocated here, before the job is posted, so buffer() on the reader thread
  // only reads existing slots.
  for (std::size_t i = 0; i < shape_.chunks; ++i) buffer(i);
  Guard guard(lock_);
  free_.clear();
  for (std::size_t i = 0; i < shape_.chunks; ++i) free_.push_back(i);
  queued_.clear();
  consumed_ = {};
  // How many consumers release_consumed waits for before freeing a chunk.
  consumers_ = beside ? 2 : 1;
  stopped_ = false;
  failure_.reset();
  consumer_failure_.reset();
  producer_done_ = false;
  beside_done_ = beside == nullptr;
  // Publishing the job pointers under the lock, then notifying, starts the reader and beside
  // loops.
  job_ = &produce;
  beside_job_ = beside;
  changed_.notify_all();
  // This thread is consumer 0.
  consume_loop(guard, 0, consume);
  // The producer may still be in a read and the other consumer in a chunk:
  // both end before the buffers and the source they hold are given back.
  changed_.wait(guard, [&] { return producer_done_ && beside_done_; });
  // Chunks left after a failure are dropped unconsumed.
  queued_.clear();
  VoidResult result;
  // consume's own error comes first, then the producer's or the beside consumer's.
  if (consumer_failure_)
    result = fail(*consumer_failure_);
  else if (failure_)
    result = fail(*failure_);
  failure_.reset();
  consumer_failure_.reset();
  return result;
}

void ChunkPipeline::consume_loop(Guard& guard, std::size_t role, const Consumer& consume) {
  while (true) {
    // Wakes on a stop, a failure, a chunk this consumer has not seen yet, or the producer's end.
    changed_.wait(guard, [&] { return stopped_ || failure_ || consumed_[role] < queued_.size() || producer_done_; });
    // A set failure_ ends both loops, so a producer failure skips the chunks still queued;
    // producer_done_ with nothing left is the normal end.
    if (stopped_ || failure_ || consumed_[role] == queued_.size()) return;
    auto [index, size] = queued_[consumed_[role]];
    // The chunk is consumed without the lock, so the producer and the other consumer keep going;
    // its buffer is not reused until consumed_ moves past it.
    guard.unlock();
    VoidResult consumed;
    try {
      consumed = consume({buffers_[index].get(), size});
    } catch (const std::exception& e) {
      // Beside, a throw would end the process.
      consumed = fail(Error::io(IoKind::Other, std::string("the transfer failed: ") + e.what()));
    }
    guard.lock();
    if (!consumed) {
      // Consumer 0's error goes to consumer_failure_; the beside consumer's shares failure_ with
      // the producer.
      auto& slot = role == 0 ? consumer_failure_ : failure_;
      if (!slot) slot = consumed.error();
      // stopped_ makes the producer's next room or filled call fail and makes the other consumer
      // leave.
      stopped_ = true;
      changed_.notify_all();
      return;
    }
    ++consumed_[role];
    release_consumed();
    changed_.notify_all();
  }
}

void ChunkPipeline::release_consumed() {
  // Counts are relative to the queue front, so freeing the front chunk lowers each count. E.g.
  // consumed_ {3,1} with two consumers frees one chunk and leaves {2,0}.
  while (!queued_.empty() && consumed_[0] > 0 && (consumers_ < 2 || consumed_[1] > 0)) {
    free_.push_back(queued_.front().first);
    queued_.pop_front();
    --consumed_[0];
    if (consumers_ == 2) --consumed_[1];
  }
}

void ChunkPipeline::reader_loop() {
  Guard guard(lock_);
  while (true) {
    // Idles between transfers until a job is posted or the pipeline closes.
    changed_.wait(guard, [&] { return closing_ || job_ != nullptr; });
    if (closing_) return;
    const Producer* job = job_;
    // Cleared so that the same job is not run twice.
    job_ = nullptr;
    guard.unlock();
    ThreadedWriter writer(*this);
    // finish hands over the last chunk and marks the producer done, whatever the result.
    writer.finish(run_guarded(*job, writer));
    guard.lock();
  }
}

void ChunkPipeline::beside_loop() {
  Guard guard(lock_);
  while (true) {
    changed_.wait(guard, [&] { return closing_ || beside_job_ != nullptr; });
    if (closing_) return;
    const Consumer* job = beside_job_;
    beside_job_ = nullptr;
    // consume_loop returns with the lock held, so beside_done_ is set under it.
    consume_loop(guard, 1, *job);
    beside_done_ = true;
    changed_.notify_all();
  }
}

}  // namespace norvane
