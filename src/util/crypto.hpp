// Digests, the AES block cipher and the Base64 / Base32 encodings, over the
// system's own cryptography (BCrypt) where a cipher or digest is involved;
// SHA-1 runs on the CPU's SHA instructions where it has them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

namespace norvane {

using Bytes = std::vector<std::uint8_t>;
using Sha1Digest = std::array<std::uint8_t, 20>;
using Sha512Digest = std::array<std::uint8_t, 64>;

inline std::span<const std::uint8_t> as_bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// An incremental digest, so that large downloads are hashed as they arrive.
class Hasher {
 public:
  // Our SHA-1 on the CPU's SHA instructions where it has them (the downloads
  // hash every byte twice), BCrypt's otherwise.
  static Result<Hasher> sha1();
  // BCrypt's SHA-1 whatever the CPU: the fallback of sha1().
  static Result<Hasher> system_sha1();
  static Result<Hasher> sha512();

  Hasher(Hasher&&) noexcept;
  Hasher& operator=(Hasher&&) noexcept;
  ~Hasher();

  VoidResult update(std::span<const std::uint8_t> data);
  // Ends the digest; the hasher cannot be used afterwards.
  Result<Bytes> finish();

 private:
  struct State;
  static Result<Hasher> create(const wchar_t* algorithm_id);
  explicit Hasher(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

Result<Sha1Digest> sha1(std::span<const std::uint8_t> data);
Result<Sha512Digest> sha512(std::span<const std::uint8_t> data);

// Raw AES-256 in CBC mode: no padding is removed.
Result<Bytes> aes256_cbc_decrypt(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 16> iv,
                                 std::span<const std::uint8_t> ciphertext);

// Standard Base64 (RFC 4648, "=" padding).
std::string base64_encode(std::span<const std::uint8_t> data);
// Only the canonical encoding: length a multiple of 4, padding only at the
// end, unused bits of the last data character zero, no white space.
std::optional<Bytes> base64_decode(std::string_view text);

// Base32 (RFC 4648 alphabet, upper case), strict: only A-Z and 2-7; bits left over that do not fill a byte are dropped.
std::optional<Bytes> base32_decode(std::string_view text);

}  // namespace norvane
