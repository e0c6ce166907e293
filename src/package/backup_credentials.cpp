/*
 * Decodes values the backup agent stores protected and derives the per-machine AES key they are
 * encrypted with. machine_key_for hashes the identifier, placed between a configured prefix and
 * suffix, with SHA-512, rehashes it for a configured number of rounds and keeps the first 32
 * bytes. unprotect checks the Base32 layout, decrypts with that key and strips the trailing
 * padding count.
 */
#include "package/backup_credentials.hpp"

#include <algorithm>

#include "norvane/config.hpp"

namespace norvane {

namespace {

constexpr std::uint8_t protected_format = 4;
constexpr std::size_t header_length = 18;  // format, unused byte, 16-byte IV

bool ascii_only(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

Result<std::array<std::uint8_t, 32>> machine_key_for(std::string_view identifier) {
  std::string key_text = std::string(config::machine_key_prefix) + std::string(identifier) + config::machine_key_suffix;
  auto digest = sha512(as_bytes_of(key_text));
  std::fill(key_text.begin(), key_text.end(), '\0');
  if (!digest) return fail(digest.error());
  Sha512Digest d = *digest;
  for (unsigned round = 0; round < config::machine_key_rounds; ++round) {
    // Each round flips bits of the first byte by the configured mask before hashing again; the key
    // text and the digest are zeroed after use.
    d[0] ^= config::machine_key_mask;
    auto next = sha512(d);
    if (!next) return fail(next.error());
    d = *next;
  }
  std::array<std::uint8_t, 32> key{};
  std::copy_n(d.begin(), key.size(), key.begin());
  d.fill(0);
  return key;
}

std::optional<Bytes> unprotect(std::string_view text) {
  if (!ascii_only(text)) return std::nullopt;
  auto bytes = base32_decode(text);
  if (!bytes || bytes->size() < header_length || (*bytes)[0] != protected_format) return std::nullopt;
  std::span<const std::uint8_t> all(*bytes);
  // Bytes 2 to 17 are the IV; byte 1 is never read.
  auto iv = all.subspan<2, 16>();
  auto ciphertext = all.subspan(header_length);
  if (ciphertext.empty() || ciphertext.size() % 16 != 0) return std::nullopt;

  auto key = machine_key_for(machine_identifier());
  if (!key) return std::nullopt;
  auto plaintext = aes256_cbc_decrypt(*key, iv, ciphertext);
  key->fill(0);
  if (!plaintext) return std::nullopt;
  // The last byte says how many bytes of padding end the plaintext.
  std::size_t padding = plaintext->back();
  // Example: 32 plaintext bytes ending in 3 keep 29; a count equal to or above the length is
  // rejected.
  if (padding > plaintext->size() || padding == plaintext->size()) return std::nullopt;
  plaintext->resize(plaintext->size() - padding);
  return std::move(*plaintext);
}

}  // namespace norvane
