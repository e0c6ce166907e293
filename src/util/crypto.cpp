/*
 * Uses Windows BCrypt for SHA-1 and SHA-512 hashing and AES-256-CBC decryption, and adds base64
 * encoding and decoding and base32 decoding. A Hasher owns a State holding either the program's
 * own Sha1 or a BCrypt provider, hash handle and hash object buffer. create or sha1 builds that
 * State, update feeds data any number of times, and finish gives the digest; sha1 and sha512 run
 * that sequence in one call.
 */
#include "util/crypto.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <optional>

#include "util/sha1.hpp"
#include "util/sha1_shani.hpp"

namespace norvane {

namespace {

// NTSTATUS values below zero are errors; zero and positive values mean success or information.
constexpr bool ok(NTSTATUS status) { return status >= 0; }

Error bcrypt_error(NTSTATUS status, std::string_view what) {
  return Error::windows_result(static_cast<std::int32_t>(status), std::string(what));
}

// These deleters let unique_ptr close the provider and the key on every return path, including
// early failures.
struct AlgorithmDeleter {
  void operator()(void* handle) const { BCryptCloseAlgorithmProvider(static_cast<BCRYPT_ALG_HANDLE>(handle), 0); }
};
using Algorithm = std::unique_ptr<void, AlgorithmDeleter>;

struct KeyDeleter {
  void operator()(void* handle) const { BCryptDestroyKey(static_cast<BCRYPT_KEY_HANDLE>(handle)); }
};
using Key = std::unique_ptr<void, KeyDeleter>;

Result<Algorithm> open_algorithm(const wchar_t* id) {
  BCRYPT_ALG_HANDLE handle = nullptr;
  NTSTATUS status = BCryptOpenAlgorithmProvider(&handle, id, nullptr, 0);
  if (!ok(status)) return fail(bcrypt_error(status, "BCryptOpenAlgorithmProvider"));
  return Algorithm(handle);
}

}  // namespace

struct Hasher::State {
  std::optional<Sha1> own;  // set: ours, and the BCrypt members stay empty
  Algorithm algorithm;
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::vector<std::uint8_t> object;
  // The digest size in bytes as the provider reports it; finish sizes its output from it.
  DWORD length = 0;

  ~State() {
    // The destructor body runs before the members are destroyed, so the hash goes while its buffer
    // and provider still exist.
    if (hash) BCryptDestroyHash(hash);
  }
};

Hasher::Hasher(std::unique_ptr<State> state) : state_(std::move(state)) {}
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;
Hasher::~Hasher() = default;

Result<Hasher> Hasher::create(const wchar_t* algorithm_id) {
  auto algorithm = open_algorithm(algorithm_id);
  if (!algorithm) return fail(algorithm.error());
  auto state = std::make_unique<State>();
  state->algorithm = std::move(*algorithm);
  DWORD object_length = 0, got = 0;
  NTSTATUS status = BCryptGetProperty(state->algorithm.get(), BCRYPT_OBJECT_LENGTH,
                                      reinterpret_cast<PUCHAR>(&object_length), sizeof object_length, &got, 0);
  if (!ok(status)) return fail(bcrypt_error(status, "BCryptGetProperty"));
  status = BCryptGetProperty(state->algorithm.get(), BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&state->length),
                             sizeof state->length, &got, 0);
  if (!ok(status)) return fail(bcrypt_error(status, "BCryptGetProperty"));
  // The object length sizes the working buffer that BCryptCreateHash is given.
  state->object.resize(object_length);
  status = BCryptCreateHash(state->algorithm.get(), &state->hash, state->object.data(), object_length, nullptr, 0, 0);
  if (!ok(status)) return fail(bcrypt_error(status, "BCryptCreateHash"));
  return Hasher(std::move(state));
}

Result<Hasher> Hasher::sha1() {
  // The own implementation is used only when the CPU check passes; otherwise the provider's SHA-1
  // is used.
  if (!cpu_has_sha1_instructions()) return system_sha1();
  auto state = std::make_unique<State>();
  state->own.emplace();
  return Hasher(std::move(state));
}

Result<Hasher> Hasher::system_sha1() { return create(BCRYPT_SHA1_ALGORITHM); }
Result<Hasher> Hasher::sha512() { return create(BCRYPT_SHA512_ALGORITHM); }

VoidResult Hasher::update(std::span<const std::uint8_t> data) {
  if (state_->own) {
    state_->own->update(data);
    return {};
  }
  // BCryptHashData takes a 32-bit length: feed very large spans in pieces.
  while (!data.empty()) {
    // Pieces of at most 2^30 bytes fit a ULONG, so a 3 GiB span takes three calls.
    std::size_t piece = std::min<std::size_t>(data.size(), 0x40000000);
    NTSTATUS status =
        BCryptHashData(state_->hash, const_cast<PUCHAR>(data.data()), static_cast<ULONG>(piece), 0);
    if (!ok(status)) return fail(bcrypt_error(status, "BCryptHashData"));
    data = data.subspan(piece);
  }
  return {};
}

Result<Bytes> Hasher::finish() {
  if (state_->own) {
    auto digest = state_->own->finish();
    return Bytes(digest.begin(), digest.end());
  }
  Bytes digest(state_->length);
  // With flags zero, the hash handle takes no more data after this call, so a Hasher yields one
  // digest.
  NTSTATUS status = BCryptFinishHash(state_->hash, digest.data(), state_->length, 0);
  if (!ok(status)) return fail(bcrypt_error(status, "BCryptFinishHash"));
  return digest;
}

namespace {

template <std::size_t N>
Result<std::array<std::uint8_t, N>> one_shot(Result<Hasher> hasher, std::span<const std::uint8_t> data) {
  if (!hasher) return fail(hasher.error());
  if (auto r = hasher->update(data); !r) return fail(r.error());
  auto digest = hasher->finish();
  if (!digest) return fail(digest.error());
  std::array<std::uint8_t, N> out{};
  // N is 20 for SHA-1 and 64 for SHA-512, matching the digest sizes, so every byte is copied.
  std::copy_n(digest->begin(), std::min(N, digest->size()), out.begin());
  return out;
}

}  // namespace

Result<Sha1Digest> sha1(std::span<const std::uint8_t> data) { return one_shot<20>(Hasher::sha1(), data); }
Result<Sha512Digest> sha512(std::span<const std::uint8_t> data) { return one_shot<64>(Hasher::sha512(), data); }

Result<Bytes> aes256_cbc_decrypt(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 16> iv,
                                 std::span<const std::uint8_t> ciphertext) {
  auto algorithm = open_algorithm(BCRYPT_AES_ALGORITHM);
  if (!algorithm) return fail(algorithm.error());
  NTSTATUS status = BCryptSetProperty(algorithm->get(), BCRYPT_CHAINING_MODE,
                                      reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC)),
                                      sizeof(BCRYPT_CHAIN_MODE_CBC), 0);
  if (!ok(status)) return fail(bcrypt_error(status, "BCryptSetProperty"));
  BCRYPT_KEY_HANDLE key_handle = nullptr;
  status = BCryptGenerateSymmetricKey(algorithm->get(), &key_handle, nullptr, 0, const_cast<PUCHAR>(key.data()),
                                      static_cast<ULONG>(key.size()), 0);
  if (!ok(status)) return fail(bcrypt_error(status, "BCryptGenerateSymmetricKey"));
  // Declared after `algorithm`, the key is destroyed first on every return.
  Key owned_key(key_handle);
  // BCrypt may update the IV buffer in place: hand it a copy.
  std::array<std::uint8_t, 16> iv_copy{};
  std::copy(iv.begin(), iv.end(), iv_copy.begin());
  Bytes plaintext(ciphertext.size());
  ULONG written = 0;
  // With flags zero, no padding is removed, and the ciphertext must be a whole number of 16-byte
  // blocks for BCryptDecrypt to succeed; the output is cut to the bytes actually written.
  status = BCryptDecrypt(key_handle, const_cast<PUCHAR>(ciphertext.data()), static_cast<ULONG>(ciphertext.size()),
                         nullptr, iv_copy.data(), static_cast<ULONG>(iv_copy.size()), plaintext.data(),
                         static_cast<ULONG>(plaintext.size()), &written, 0);
  if (!ok(status)) return fail(bcrypt_error(status, "BCryptDecrypt"));
  plaintext.resize(written);
  return plaintext;
}

namespace {

constexpr char base64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  // Any other character, "=" and white space included, is invalid.
  return -1;
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> data) {
  std::string out;
  // Four characters go to each started group of three bytes, so 5 bytes reserve 8.
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += base64_alphabet[(v >> 18) & 63];
    out += base64_alphabet[(v >> 12) & 63];
    out += base64_alphabet[(v >> 6) & 63];
    out += base64_alphabet[v & 63];
  }
  std::size_t rest = data.size() - i;
  // One leftover byte gives two characters and "=="; two leftover bytes give three characters and
  // "=", with the low bits filled with zeros.
  if (rest == 1) {
    std::uint32_t v = data[i] << 16;
    out += base64_alphabet[(v >> 18) & 63];
    out += base64_alphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
    out += base64_alphabet[(v >> 18) & 63];
    out += base64_alphabet[(v >> 12) & 63];
    out += base64_alphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<Bytes> base64_decode(std::string_view text) {
  // Only padded text is accepted; an empty text decodes to no bytes.
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  std::size_t data_chars = text.size() - padding;
  std::uint32_t acc = 0;
  int bits = 0;
  // For "TQ==", the two data characters give 12 bits: one byte, plus 4 leftover bits that must be
  // zero.
  for (std::size_t i = 0; i < data_chars; ++i) {
    int v = base64_value(text[i]);
    if (v < 0) return std::nullopt;  // also an "=" before the end
    // Each character adds six bits, and a byte is taken whenever eight are pending; older bits
    // shift out of the 32-bit accumulator without effect.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  // Leftover bits carry no data and must be zero in the canonical form.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

std::optional<Bytes> base32_decode(std::string_view text) {
  Bytes out;
  out.reserve(text.size() * 5 / 8);
  std::uint32_t acc = 0;
  int bits = 0;
  // Only upper-case letters and the digits 2 to 7 are accepted; lower case, "=" padding or any
  // other character gives nothing.
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') {
      v = c - 'A';
    } else if (c >= '2' && c <= '7') {
      v = c - '2' + 26;
    } else {
      return std::nullopt;
    }
    // At most 12 bits are pending before a byte is taken, so keeping 16 is enough.
    acc = ((acc << 5) | static_cast<std::uint32_t>(v)) & 0xFFFF;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  // Leftover bits under eight are dropped: 8 characters give 40 bits and 5 bytes, and 7 give 35
  // bits and 4 bytes.
  return out;
}

}  // namespace norvane
