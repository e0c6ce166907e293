/*
 * Builds protected values for tests. The plaintext is padded to whole blocks and encrypted with
 * AES-256-CBC under the key from machine_key_for, with a fixed IV. A format byte and a zero byte
 * go in front, then the IV, then the ciphertext. protect encodes that layout as unpadded base32.
 * encrypt_blocks is the cipher step on its own.
 */
#include "support/protect.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "package/backup_credentials.hpp"

namespace norvane::test {

// Emits 5-bit groups, most significant first, and zero-fills the last group without '=' padding.
// For example, 0xFF gives 31 ('7'), then its three remaining bits shifted left by two give 28
// ('4'): "74". bits never exceeds 12, so every bit still to be read remains in acc.
std::string base32_encode(std::span<const std::uint8_t> data) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::uint8_t byte : data) {
    acc = (acc << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out += alphabet[(acc >> bits) & 31];
    }
  }
  if (bits > 0) out += alphabet[(acc << (5 - bits)) & 31];
  return out;
}

Bytes encrypt_blocks(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t> iv,
                     std::span<const std::uint8_t> blocks) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  EXPECT_GE(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_AES_ALGORITHM, nullptr, 0), 0);
  // The chaining mode is set on the provider before the key is generated, so the key uses CBC.
  BCryptSetProperty(algorithm, BCRYPT_CHAINING_MODE, (PUCHAR)BCRYPT_CHAIN_MODE_CBC, sizeof(BCRYPT_CHAIN_MODE_CBC), 0);
  BCRYPT_KEY_HANDLE handle = nullptr;
  EXPECT_GE(BCryptGenerateSymmetricKey(algorithm, &handle, nullptr, 0, (PUCHAR)key.data(), 32, 0), 0);
  // BCryptEncrypt updates the IV buffer it is given, so a copy keeps the caller's iv unchanged.
  Bytes iv_copy(iv.begin(), iv.end());
  Bytes out(blocks.size());
  ULONG written = 0;
  // No padding flag is passed, so blocks must already be a whole number of 16-byte blocks, and the
  // output is the same size.
  EXPECT_GE(BCryptEncrypt(handle, (PUCHAR)blocks.data(), (ULONG)blocks.size(), nullptr, iv_copy.data(),
                          (ULONG)iv_copy.size(), out.data(), (ULONG)out.size(), &written, 0),
            0);
  BCryptDestroyKey(handle);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  out.resize(written);
  return out;
}

Bytes protect_raw(std::span<const std::uint8_t> plaintext, const std::string& identifier, std::uint8_t format) {
  auto key = machine_key_for(identifier);
  EXPECT_TRUE(key);
  Bytes padded(plaintext.begin(), plaintext.end());
  // The padding is always 1 to 16 bytes. A 16-byte plaintext gets a full extra block of sixteen
  // 16s, and a 5-byte plaintext gets eleven 11s.
  std::uint8_t padding = static_cast<std::uint8_t>(16 - padded.size() % 16);
  padded.insert(padded.end(), padding, padding);
  Bytes iv(16);
  // A fixed IV of 0xA0 to 0xAF makes the output repeatable from run to run.
  for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<std::uint8_t>(0xA0 + i);
  Bytes cipher = encrypt_blocks(*key, iv, padded);
  // The second byte is left zero; the IV starts at offset 2.
  Bytes out(2 + iv.size() + cipher.size());
  out[0] = format;
  std::copy(iv.begin(), iv.end(), out.begin() + 2);
  std::copy(cipher.begin(), cipher.end(), out.begin() + 2 + static_cast<std::ptrdiff_t>(iv.size()));
  return out;
}

std::string protect(std::span<const std::uint8_t> plaintext, const std::string& identifier) {
  return base32_encode(protect_raw(plaintext, identifier));
}

}  // namespace norvane::test
