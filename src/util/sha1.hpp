// SHA-1 over the CPU's compression function: the message buffering, the
// padding and the 64-bit length are ours.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace norvane {

// Use only when cpu_has_sha1_instructions() (util/sha1_shani.hpp).
class Sha1 {
 public:
  void update(std::span<const std::uint8_t> data);
  std::array<std::uint8_t, 20> finish();

 private:
  std::uint32_t state_[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  // Bytes so far; 64 bits on every build, as the padding's length is.
  std::uint64_t length_ = 0;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pending_size_ = 0;
};

}  // namespace norvane
