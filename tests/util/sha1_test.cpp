#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "util/crypto.hpp"
#include "util/sha1_shani.hpp"

namespace norvane {
namespace {

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  char pair[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    out += pair;
  }
  return out;
}

Bytes random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
  return bytes;
}

// The digest of `data` fed to `hasher` in pieces whose sizes cycle through
// `pieces` (one piece of everything when it is empty).
Bytes digest_of(Result<Hasher> hasher, std::span<const std::uint8_t> data, const std::vector<std::size_t>& pieces) {
  EXPECT_TRUE(hasher);
  if (!hasher) return {};
  for (std::size_t i = 0; !data.empty(); ++i) {
    std::size_t piece = pieces.empty() ? data.size() : std::min(data.size(), pieces[i % pieces.size()]);
    EXPECT_TRUE(hasher->update(data.first(piece)));
    data = data.subspan(piece);
  }
  auto digest = hasher->finish();
  EXPECT_TRUE(digest);
  return digest ? *digest : Bytes{};
}

// Both the CPU's path and the system's fallback, whichever sha1() picks here.
TEST(Sha1, KnownAnswersOnBothPaths) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
       "rstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.substr(0, 16) + " (" + std::to_string(c.message.size()) + " bytes)");
    auto data = as_bytes_of(c.message);
    EXPECT_EQ(hex(digest_of(Hasher::sha1(), data, {})), c.digest);
    EXPECT_EQ(hex(digest_of(Hasher::sha1(), data, {1, 63, 64, 65, 4096})), c.digest);
    EXPECT_EQ(hex(digest_of(Hasher::system_sha1(), data, {})), c.digest);
    auto one_shot = sha1(data);
    ASSERT_TRUE(one_shot);
    EXPECT_EQ(hex(*one_shot), c.digest);
  }
}

// Every length around the block and padding boundaries (55, 56, 63, 64,
// 119, 120, ...), whole and in odd pieces, against BCrypt.
TEST(Sha1, MatchesSystemOnEveryLengthUpToFiveBlocks) {
  const Bytes data = random_bytes(300, 18);
  const std::vector<std::vector<std::size_t>> piece_patterns = {{}, {1}, {7}, {13, 64, 1}, {63, 65}, {55, 2, 100}};
  for (std::size_t length = 0; length <= data.size(); ++length) {
    SCOPED_TRACE(length);
    auto message = std::span(data).first(length);
    const Bytes expected = digest_of(Hasher::system_sha1(), message, {});
    ASSERT_EQ(expected.size(), 20u);
    for (const auto& pieces : piece_patterns) EXPECT_EQ(digest_of(Hasher::sha1(), message, pieces), expected);
  }
}

// Past 2^32 bytes: a byte count or bit length kept in 32 bits anywhere would
// show here. The same pieces, in a shifting mix of sizes, go to both.
TEST(Sha1, MatchesSystemOverAStreamPastFourGiB) {
  const Bytes pool = random_bytes((1u << 20) + 4099, 4);
  const std::uint64_t total = (std::uint64_t{9} << 29) + 13;  // 4.5 GiB and a partial block
  const std::size_t pieces[] = {1u << 20, 65537, 4099, 1, 262144 + 63};
  auto ours = Hasher::sha1();
  auto system = Hasher::system_sha1();
  ASSERT_TRUE(ours);
  ASSERT_TRUE(system);
  std::uint64_t done = 0;
  for (std::size_t i = 0; done < total; ++i) {
    std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(pieces[i % 5], total - done));
    auto chunk = std::span(pool).subspan((i * 4099) % (pool.size() - piece + 1), piece);
    ASSERT_TRUE(ours->update(chunk));
    ASSERT_TRUE(system->update(chunk));
    done += piece;
  }
  auto a = ours->finish();
  auto b = system->finish();
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(hex(*a), hex(*b));
}

// The run-time choice must agree with what the kernel reports: a false "yes"
// would run unknown instructions, a false "no" would give up the speed.
TEST(Sha1, CpuDetectionAgreesWithTheKernel) {
  std::ifstream cpuinfo("Z:\\proc\\cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line) && line.rfind("flags", 0) != 0) {
  }
  if (line.empty()) GTEST_SKIP() << "no Linux /proc/cpuinfo to compare with";
  std::istringstream words(line);
  bool sha = false, sse41 = false, ssse3 = false;
  for (std::string flag; words >> flag;) {
    sha |= flag == "sha_ni";
    sse41 |= flag == "sse4_1";
    ssse3 |= flag == "ssse3";
  }
  EXPECT_EQ(cpu_has_sha1_instructions(), sha && sse41 && ssse3);
}

}  // namespace
}  // namespace norvane
