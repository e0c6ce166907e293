// The reader thread and the consuming side of a transfer: every byte in
// order, a bounded number of chunks in flight, and either side's failure
// ending the transfer without a hang or a thread left behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>

#include "io/chunk_pipeline.hpp"
#include "test_process.hpp"

namespace {

using namespace norvane;
using test_common::threads_of_this_process;

constexpr std::size_t chunk = 4096;
// Three chunks of 4 KiB; bodies known to fit one chunk are run inline.
const ChunkPipeline::Shape small_shape{chunk, 3, chunk};

std::uint8_t pattern(std::size_t i) { return static_cast<std::uint8_t>(i * 31 + 7); }

// Writes `size` pattern bytes, at most `step` per read.
ChunkPipeline::Producer pattern_producer(std::size_t size, std::size_t step) {
  return [size, step](ChunkWriter& writer) -> VoidResult {
    for (std::size_t done = 0; done < size;) {
      auto room = writer.room();
      if (!room) return fail(room.error());
      std::size_t n = std::min({room->size(), step, size - done});
      for (std::size_t i = 0; i < n; ++i) (*room)[i] = pattern(done + i);
      done += n;
      if (auto r = writer.filled(n); !r) return r;
    }
    return {};
  };
}

// Writes until the other side stops it; counts the refusal.
ChunkPipeline::Producer endless_producer(int& refused) {
  return [&refused](ChunkWriter& writer) -> VoidResult {
    while (true) {
      auto room = writer.room();
      if (!room) {
        ++refused;
        return fail(room.error());
      }
      if (auto r = writer.filled(room->size()); !r) {
        ++refused;
        return r;
      }
    }
  };
}


TEST(ChunkPipeline, DeliversEveryByteInOrderWhateverTheReadSizes) {
  ChunkPipeline pipeline(small_shape);
  struct Case {
    std::size_t size;
    std::size_t step;
    bool announced;  // the size is known beforehand (inline when it fits one chunk)
  };
  const Case cases[] = {
      {0, 1, false},         {0, 1, true},          {1, 1, true},          {chunk - 1, 7, true},
      {chunk, chunk, true},  {chunk, 100, false},   {chunk + 1, 7, false}, {5 * chunk + 3, 1000, false},
      {5 * chunk + 3, chunk, false}, {40 * chunk, 3 * chunk, true},
  };
  // Alone, and with a second consumer beside that must see the same bytes.
  for (bool two : {false, true})
    for (const Case& c : cases) {
      std::vector<std::uint8_t> received[2];
      std::size_t chunks[2] = {0, 0};
      auto collect = [&](int k) {
        return [&, k](std::span<const std::uint8_t> piece) -> VoidResult {
          EXPECT_FALSE(piece.empty());
          received[k].insert(received[k].end(), piece.begin(), piece.end());
          ++chunks[k];
          return {};
        };
      };
      const auto expected = c.announced ? std::optional<std::uint64_t>(c.size) : std::nullopt;
      auto result = two ? pipeline.run(pattern_producer(c.size, c.step), collect(0), collect(1), expected)
                        : pipeline.run(pattern_producer(c.size, c.step), collect(0), expected);
      ASSERT_TRUE(result) << c.size << ": " << result.error().debug();
      for (int k = 0; k < (two ? 2 : 1); ++k) {
        ASSERT_EQ(received[k].size(), c.size) << "consumer " << k;
        for (std::size_t i = 0; i < c.size; ++i)
          ASSERT_EQ(received[k][i], pattern(i)) << "consumer " << k << ", byte " << i << " of " << c.size;
        EXPECT_EQ(chunks[k], (c.size + chunk - 1) / chunk) << "only full chunks before the last, size " << c.size;
      }
    }
}

// A chunk is filled again only once both consumers are done with it: the
// consumer beside, held on its first chunk, still reads it intact while the
// other runs ahead as far as the free chunks allow, and no farther.
TEST(ChunkPipeline, ASlowConsumerBesideHoldsItsChunkUntilDone) {
  ChunkPipeline pipeline(small_shape);
  std::mutex lock;
  std::condition_variable changed;
  std::size_t ahead = 0, beside = 0, most_ahead = 0;
  const std::size_t total = 20 * chunk;
  auto result = pipeline.run(
      pattern_producer(total, chunk),
      [&](std::span<const std::uint8_t>) -> VoidResult {
        std::lock_guard guard(lock);
        ++ahead;
        if (ahead > beside) most_ahead = std::max(most_ahead, ahead - beside);
        changed.notify_all();
        return {};
      },
      [&](std::span<const std::uint8_t> piece) -> VoidResult {
        std::unique_lock guard(lock);
        if (beside == 0) {
          EXPECT_FALSE(changed.wait_for(guard, std::chrono::milliseconds(300),
                                        [&] { return ahead > small_shape.chunks; }))
              << "the other consumer ran past the chunks in flight";
          for (std::size_t i = 0; i < piece.size(); ++i)
            if (piece[i] != pattern(i)) {
              ADD_FAILURE() << "byte " << i << " of the held chunk was overwritten";
              break;
            }
        }
        ++beside;
        return {};
      },
      std::nullopt);
  ASSERT_TRUE(result);
  EXPECT_EQ(ahead, 20u);
  EXPECT_EQ(beside, 20u) << "the call returns once the consumer beside has seen the last chunk";
  EXPECT_LE(most_ahead, small_shape.chunks);
}

// Either consumer's failure stops the transfer; where both fail, the result
// is the failure of the consumer on the calling thread.
TEST(ChunkPipeline, TheCallingConsumersFailureComesBeforeTheOneBeside) {
  ChunkPipeline pipeline(small_shape);
  struct Case {
    const char* what;
    int consume_fails;  // at this chunk (1-based), 0: never
    int beside_fails;
    bool inline_run;
    Error::Kind kind;
  };
  // Beside cannot get more chunks ahead than are in flight: its failure at
  // 2 + 3 comes after the other one's at 2, whatever the timing.
  const Case cases[] = {
      {"beside alone", 0, 2, false, Error::Kind::InvalidHash},
      {"beside alone, inline", 0, 1, true, Error::Kind::InvalidHash},
      {"here alone", 3, 0, false, Error::Kind::IO},
      {"both, beside later", 2, 2 + static_cast<int>(small_shape.chunks), false, Error::Kind::IO},
      {"both on the same chunk, inline", 1, 1, true, Error::Kind::IO},
  };
  for (const Case& c : cases) {
    int refused = 0, consumed = 0, besides = 0;
    auto result = pipeline.run(
        endless_producer(refused),
        [&](std::span<const std::uint8_t>) -> VoidResult {
          if (++consumed == c.consume_fails) return fail(Error::io(IoKind::Other, "disk full"));
          return {};
        },
        [&](std::span<const std::uint8_t>) -> VoidResult {
          if (++besides == c.beside_fails) return fail(Error::invalid_hash());
          return {};
        },
        c.inline_run ? std::optional<std::uint64_t>(1) : std::nullopt);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error().kind(), c.kind) << c.what << ": " << result.error().debug();
    EXPECT_EQ(refused, 1) << c.what << ": the producer is stopped";
  }
}

TEST(ChunkPipeline, AFailingConsumerStopsTheProducerAndIsTheResult) {
  ChunkPipeline pipeline(small_shape);
  for (bool inline_run : {true, false}) {
    int refused = 0;
    int consumed = 0;
    auto result = pipeline.run(
        endless_producer(refused),
        [&](std::span<const std::uint8_t>) -> VoidResult {
          if (++consumed == 3) return fail(Error::invalid_hash());
          return {};
        },
        inline_run ? std::optional<std::uint64_t>(1) : std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), Error::Kind::InvalidHash) << "the consumer's error, not the refusal";
    EXPECT_EQ(refused, 1) << inline_run;
    EXPECT_EQ(consumed, 3);
  }
}

TEST(ChunkPipeline, AFailingProducerEndsTheTransferWithItsError) {
  ChunkPipeline pipeline(small_shape);
  for (bool throws : {false, true}) {
    std::size_t received = 0;
    auto result = pipeline.run(
        [throws](ChunkWriter& writer) -> VoidResult {
          if (auto r = pattern_producer(2 * chunk + 5, 999)(writer); !r) return r;
          if (throws) throw std::runtime_error("lost");
          return fail(Error::io(IoKind::UnexpectedEof, "cut short"));
        },
        [&](std::span<const std::uint8_t> piece) -> VoidResult {
          received += piece.size();
          return {};
        },
        std::nullopt);
    ASSERT_FALSE(result);
    ASSERT_EQ(result.error().kind(), Error::Kind::IO);
    EXPECT_EQ(result.error().io_failure()->kind, throws ? IoKind::Other : IoKind::UnexpectedEof);
    EXPECT_LE(received, 2 * chunk) << "the unfinished last chunk is never handed on";
  }
}

TEST(ChunkPipeline, TheProducerRunsAtMostTheChunksAhead) {
  ChunkPipeline pipeline(small_shape);
  std::mutex lock;
  std::condition_variable changed;
  std::size_t filled = 0, consumed = 0, most_ahead = 0;
  bool producer_done = false;
  auto result = pipeline.run(
      [&](ChunkWriter& writer) -> VoidResult {
        for (int i = 0; i < 20; ++i) {
          auto room = writer.room();
          if (!room) return fail(room.error());
          if (auto r = writer.filled(room->size()); !r) return r;
          std::lock_guard guard(lock);
          ++filled;
          most_ahead = std::max(most_ahead, filled - consumed);
        }
        std::lock_guard guard(lock);
        producer_done = true;
        changed.notify_all();
        return {};
      },
      [&](std::span<const std::uint8_t>) -> VoidResult {
        std::unique_lock guard(lock);
        // A slow consumer: the producer must wait for free chunks instead of
        // running ahead (it must not finish before the consumer moves on).
        if (consumed == 0) {
          EXPECT_FALSE(changed.wait_for(guard, std::chrono::milliseconds(300), [&] { return producer_done; }));
        }
        ++consumed;
        return {};
      },
      std::nullopt);
  ASSERT_TRUE(result);
  EXPECT_EQ(consumed, 20u);
  EXPECT_LE(most_ahead, small_shape.chunks);
}

TEST(ChunkPipeline, IsReusedAfterFailuresAndLeavesNoThreadBehind) {
  const std::size_t before = threads_of_this_process();
  {
    ChunkPipeline pipeline(small_shape);
    int refused = 0;
    auto stopped = pipeline.run(
        endless_producer(refused), [](std::span<const std::uint8_t>) { return fail(Error::invalid_size()); },
        std::nullopt);
    ASSERT_FALSE(stopped);
    auto broken = pipeline.run([](ChunkWriter&) -> VoidResult { return fail(Error::unknown()); },
                               [](std::span<const std::uint8_t>) -> VoidResult { return {}; }, std::nullopt);
    ASSERT_FALSE(broken);
    std::size_t received = 0;
    auto good = pipeline.run(
        pattern_producer(10 * chunk, chunk), [&](std::span<const std::uint8_t> piece) -> VoidResult {
          received += piece.size();
          return {};
        },
        std::nullopt);
    ASSERT_TRUE(good);
    EXPECT_EQ(received, 10 * chunk);
    EXPECT_EQ(threads_of_this_process(), before + 1) << "one reader thread, kept for every transfer";
    std::atomic<std::size_t> both = 0;
    auto count = [&](std::span<const std::uint8_t> piece) -> VoidResult {
      both += piece.size();
      return {};
    };
    for (int i = 0; i < 2; ++i) {
      both = 0;
      ASSERT_TRUE(pipeline.run(pattern_producer(10 * chunk, chunk), count, count, std::nullopt));
      EXPECT_EQ(both, 20 * chunk);
    }
    EXPECT_EQ(threads_of_this_process(), before + 2) << "and one consumer thread beside, kept as well";
  }
  EXPECT_EQ(threads_of_this_process(), before);
}

}  // namespace
