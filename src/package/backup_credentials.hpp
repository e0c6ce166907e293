// Values the backup agent stores protected: Base32 text of a format byte, an
// initialisation vector and AES-256-CBC ciphertext under a key that only this
// machine can rebuild.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "util/crypto.hpp"

namespace norvane {

// The plaintext bytes, or nothing for any malformed value.
std::optional<Bytes> unprotect(std::string_view text);

// "QEL" of HKLM\SOFTWARE\Norvane (64-bit view), else the operating system's
// serial number, else "".
std::string machine_identifier();
// The machine key for an identifier. Never log or show it.
Result<std::array<std::uint8_t, 32>> machine_key_for(std::string_view identifier);

}  // namespace norvane
