/*
 * Computes SHA-1 on the CPU compression function. update keeps fewer than 64 bytes in pending_
 * between calls and compresses every complete block. finish pads the remainder and writes the five
 * state words big-endian. finish does not reset the object, so one Sha1 serves one message.
 */
#include "util/sha1.hpp"

#include <algorithm>
#include <cstring>

#include "util/sha1_shani.hpp"

namespace norvane {

void Sha1::update(std::span<const std::uint8_t> data) {
  if (data.empty()) return;
  length_ += data.size();
  // With 10 bytes pending and 100 arriving, 54 complete the pending block and 46 stay pending.
  if (pending_size_ > 0) {
    std::size_t take = std::min(data.size(), pending_.size() - pending_size_);
    std::memcpy(pending_.data() + pending_size_, data.data(), take);
    pending_size_ += take;
    data = data.subspan(take);
    if (pending_size_ < pending_.size()) return;
    sha1_shani_compress(state_, pending_.data(), 1);
    pending_size_ = 0;
  }
  // Whole blocks straight from the caller's buffer, without a copy.
  std::size_t blocks = data.size() / 64;
  if (blocks > 0) sha1_shani_compress(state_, data.data(), blocks);
  data = data.subspan(blocks * 64);
  std::memcpy(pending_.data(), data.data(), data.size());
  pending_size_ = data.size();
}

std::array<std::uint8_t, 20> Sha1::finish() {
  // A one bit, zeros up to 56 bytes into a block, then the length in bits,
  // big-endian.
  const std::uint64_t bits = length_ * 8;
  std::array<std::uint8_t, 128> tail{};
  std::memcpy(tail.data(), pending_.data(), pending_size_);
  tail[pending_size_] = 0x80;
  // The 0x80 and the 8 length bytes fit one block only below 56: 55 pending bytes need one block,
  // 56 need two.
  const std::size_t tail_size = pending_size_ < 56 ? 64 : 128;
  for (int i = 0; i < 8; ++i) tail[tail_size - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  sha1_shani_compress(state_, tail.data(), tail_size / 64);

  std::array<std::uint8_t, 20> digest{};
  for (int word = 0; word < 5; ++word)
    for (int i = 0; i < 4; ++i) digest[4 * word + i] = static_cast<std::uint8_t>(state_[word] >> (24 - 8 * i));
  return digest;
}

}  // namespace norvane
