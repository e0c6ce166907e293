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
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(room->size(), 1u << 30));
    if (!ReadFile(file.get(), room->data(), want, &got, nullptr))
      return fail(Error::io_from_last_error("cannot read " + path_to_utf8(path)));
    if (got == 0) return {};
    if (auto r = writer.filled(got); !r) return r;
  }
}

class ChunkPipeline::InlineWriter final : public ChunkWriter {
 public:
  InlineWriter(std::span<std::uint8_t> buffer, const Consumer& consume) : buffer_(buffer), consume_(consume) {}

  Result<std::span<std::uint8_t>> room() override {
    if (failure_) return fail(stopped_error());
    return buffer_.subspan(used_);
  }
  VoidResult filled(std::size_t size) override {
    used_ = std::min(used_ + size, buffer_.size());
    if (used_ < buffer_.size()) return {};
    return flush();
  }
  VoidResult flush() {
    if (failure_) return fail(stopped_error());
    if (used_ == 0) return {};
    auto consumed = consume_(buffer_.first(used_));
    used_ = 0;
    if (consumed) return {};
    failure_ = consumed.error();
    return fail(stopped_error());
  }
  const std::optional<Error>& failure() const { return failure_; }

 private:
  std::span<std::uint8_t> buffer_;
  const Consumer& consume_;
  std::size_t used_ = 0;
  std::optional<Error> failure_;
};

// Runs on the reader thread for one transfer.
class ChunkPipeline::ThreadedWriter final : public ChunkWriter {
 public:
  explicit ThreadedWriter(ChunkPipeline& pipeline) : p_(pipeline) {}

  Result<std::span<std::uint8_t>> room() override {
    if (!current_) {
      std::unique_lock guard(p_.lock_);
      p_.changed_.wait(guard, [&] { return p_.stopped_ || !p_.free_.empty(); });
      if (p_.stopped_) return fail(stopped_error());
      current_ = p_.free_.front();
      p_.free_.pop_front();
      used_ = 0;
    }
    return std::span<std::uint8_t>(p_.buffer(*current_) + used_, p_.shape_.chunk_size - used_);
  }

  VoidResult filled(std::size_t size) override {
    if (!current_) return {};
    used_ = std::min(used_ + size, p_.shape_.chunk_size);
    if (used_ < p_.shape_.chunk_size) return {};
    std::lock_guard guard(p_.lock_);
    if (p_.stopped_) return fail(stopped_error());
    p_.full_.emplace_back(*current_, used_);
    current_.reset();
    p_.changed_.notify_all();
    return {};
  }

  // The last, partly filled chunk goes over with the producer's result.
  void finish(const VoidResult& result) {
    std::lock_guard guard(p_.lock_);
    if (current_) {
      if (result && used_ > 0 && !p_.stopped_)
        p_.full_.emplace_back(*current_, used_);
      else
        p_.free_.push_back(*current_);
      current_.reset();
    }
    if (!result && !p_.failure_) p_.failure_ = result.error();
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
    std::lock_guard guard(lock_);
    closing_ = true;
    changed_.notify_all();
  }
  if (reader_.joinable()) reader_.join();
}

std::uint8_t* ChunkPipeline::buffer(std::size_t index) {
  // Not zeroed: every byte handed on was read into it first.
  if (!buffers_[index]) buffers_[index] = std::make_unique_for_overwrite<std::uint8_t[]>(shape_.chunk_size);
  return buffers_[index].get();
}

VoidResult ChunkPipeline::run(const Producer& produce, const Consumer& consume,
                              std::optional<std::uint64_t> expected_size) {
  std::lock_guard one_at_a_time(transfer_);
  if (expected_size && *expected_size <= shape_.inline_limit) return run_inline(produce, consume);
  if (!reader_.joinable()) {
    try {
      reader_ = std::thread([this] { reader_loop(); });
    } catch (const std::system_error&) {
      // Without a second thread the transfer still works, only slower.
      return run_inline(produce, consume);
    }
  }
  return run_threaded(produce, consume);
}

VoidResult ChunkPipeline::run_inline(const Producer& produce, const Consumer& consume) {
  InlineWriter writer({buffer(0), shape_.chunk_size}, consume);
  VoidResult produced = run_guarded(produce, writer);
  if (produced) produced = writer.flush();
  if (writer.failure()) return fail(*writer.failure());
  return produced;
}

VoidResult ChunkPipeline::run_threaded(const Producer& produce, const Consumer& consume) {
  for (std::size_t i = 0; i < shape_.chunks; ++i) buffer(i);
  std::unique_lock guard(lock_);
  free_.clear();
  for (std::size_t i = 0; i < shape_.chunks; ++i) free_.push_back(i);
  full_.clear();
  stopped_ = false;
  failure_.reset();
  producer_done_ = false;
  job_ = &produce;
  changed_.notify_all();
  while (true) {
    changed_.wait(guard, [&] { return !full_.empty() || producer_done_; });
    if (failure_ || full_.empty()) break;
    auto [index, size] = full_.front();
    full_.pop_front();
    guard.unlock();
    VoidResult consumed = consume({buffers_[index].get(), size});
    guard.lock();
    free_.push_back(index);
    if (!consumed) {
      if (!failure_) failure_ = consumed.error();
      stopped_ = true;
    }
    changed_.notify_all();
    if (!consumed) break;
  }
  // The producer may still be in a read: it ends before its buffers and the
  // source it holds are given back.
  changed_.wait(guard, [&] { return producer_done_; });
  full_.clear();
  VoidResult result;
  if (failure_) result = fail(*failure_);
  failure_.reset();
  return result;
}

void ChunkPipeline::reader_loop() {
  std::unique_lock guard(lock_);
  while (true) {
    changed_.wait(guard, [&] { return closing_ || job_ != nullptr; });
    if (closing_) return;
    const Producer* job = job_;
    job_ = nullptr;
    guard.unlock();
    ThreadedWriter writer(*this);
    writer.finish(run_guarded(*job, writer));
    guard.lock();
  }
}

}  // namespace norvane
