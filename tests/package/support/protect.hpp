// A test-only encryptor: protects values the way the backup agent does, with
// the same machine-key settings, so that unprotect can be checked.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "util/crypto.hpp"

namespace norvane::test {

std::string base32_encode(std::span<const std::uint8_t> data);
// Format byte, unused byte, IV, AES-256-CBC of the plaintext padded with
// `padding` bytes of that value (1 to 16 makes a whole block).
Bytes protect_raw(std::span<const std::uint8_t> plaintext, const std::string& identifier, std::uint8_t format = 4);
std::string protect(std::span<const std::uint8_t> plaintext, const std::string& identifier);
Bytes encrypt_blocks(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t> iv,
                     std::span<const std::uint8_t> blocks);

}  // namespace norvane::test
