// Helpers shared by the package tests: registry keys that remove themselves,
// hexadecimal digits, the fixture server's address.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "io/registry.hpp"

namespace norvane::test {

// A registry key (64-bit view unless said otherwise) deleted with its tree
// at creation and again at the end.
class ScopedKey {
 public:
  ScopedKey(RegistryRoot root, std::string path, RegistryView view = RegistryView::View64);
  ~ScopedKey();
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;
  const RegistryKey& key() const { return key_; }

 private:
  RegistryRoot root_;
  std::string path_;
  RegistryView view_;
  RegistryKey key_;
};

// Lower-case hexadecimal digits of the bytes.
std::string hex(std::span<const std::uint8_t> bytes);
std::string hex(std::string_view text);

// "http://127.0.0.1:PORT" of the fixture server, and its TLS twin on
// "https://localhost:PORT".
std::string server_base();
std::string tls_server_base();
// "http://127.0.0.1:PORT" of the fixture server's echo listener, which
// answers each request with the request line it received.
std::string echo_server_base();
std::filesystem::path fixture_source();

}  // namespace norvane::test
