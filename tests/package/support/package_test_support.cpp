/*
 * Implements the shared test helpers: registry keys cleared around a test, lower-case hex text,
 * fixture server addresses read from a port file, and a sink that records a streamed body. Each
 * address function reads the port file afresh on every call.
 */
#include "support/package_test_support.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "io/path.hpp"
#include "util/strings.hpp"

namespace norvane::test {

namespace {

// Aborts because a fixture without its key cannot go on; ADD_FAILURE first records the reason in
// the test output.
RegistryKey create_or_die(RegistryRoot root, const std::string& path, RegistryView view) {
  auto key = RegistryKey::create(root, path, view);
  if (!key) {
    ADD_FAILURE() << "cannot create " << path << ": " << key.error().debug();
    std::abort();
  }
  return std::move(*key);
}

struct ServerPorts {
  std::string plain, tls, echo;
};

// The port file holds three whitespace-separated tokens in the order plain, TLS, echo. If the file
// is missing or short, the remaining ports stay empty.
ServerPorts server_ports() {
  std::ifstream file(std::filesystem::path(to_utf16(NORVANE_PACKAGE_SERVER_PORT_FILE)));
  ServerPorts ports;
  file >> ports.plain >> ports.tls >> ports.echo;
  return ports;
}

}  // namespace

ScopedKey::ScopedKey(RegistryRoot root, std::string path, RegistryView view)
    : root_(root), path_(std::move(path)), view_(view), key_((RegistryKey::delete_tree(root_, path_, view_), create_or_die(root_, path_, view_))) {}

ScopedKey::~ScopedKey() {
  // The result is discarded, so a key already gone at teardown is not a failure.
  auto ignored = RegistryKey::delete_tree(root_, path_, view_);
  (void)ignored;
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    // The high nibble comes first, so byte 0x3A becomes "3a".
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string hex(std::string_view text) {
  return hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string server_base() { return "http://127.0.0.1:" + server_ports().plain; }
std::string tls_server_base() { return "https://localhost:" + server_ports().tls; }
std::string echo_server_base() { return "http://127.0.0.1:" + server_ports().echo; }
std::filesystem::path fixture_source() { return std::filesystem::path(to_utf16(NORVANE_FIXTURE_SOURCE)); }

VoidResult RecordingSink::begin(const std::optional<std::string>& name, std::optional<std::uint64_t> announced) {
  ++begun;
  file_name = name;
  total = announced;
  return {};
}

VoidResult RecordingSink::filled(std::size_t size) {
  // At most the room's size is copied, even if the reported size is larger.
  body.append(reinterpret_cast<const char*>(room_.data()), std::min(size, room_.size()));
  ++fills;
  // The limit is checked after appending, so the recorded body can overshoot stop_after by up to
  // one fill before the error is returned.
  if (stop_after_ && body.size() >= *stop_after_) return fail(Error::invalid_size());
  return {};
}

}  // namespace norvane::test
