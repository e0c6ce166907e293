// Helpers shared by the package tests: registry keys that remove themselves,
// hexadecimal digits, the fixture server's address.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/registry.hpp"
#include "package/source/package_source.hpp"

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
// A body sink that lends room of an odd size and keeps what it is given;
// with `stop_after`, it refuses the body once that many bytes have come.
class RecordingSink final : public BodySink {
 public:
  explicit RecordingSink(std::size_t room_size = 100'003, std::optional<std::size_t> stop_after = std::nullopt)
      : room_(room_size), stop_after_(stop_after) {}
  VoidResult begin(const std::optional<std::string>& file_name, std::optional<std::uint64_t> total) override;
  Result<std::span<std::uint8_t>> room() override { return std::span<std::uint8_t>(room_); }
  VoidResult filled(std::size_t size) override;

  int begun = 0;
  std::optional<std::string> file_name;
  std::optional<std::uint64_t> total;
  std::string body;
  int fills = 0;

 private:
  std::vector<std::uint8_t> room_;
  std::optional<std::size_t> stop_after_;
};

// "http://127.0.0.1:PORT" of the fixture server, and its TLS twin on
// "https://localhost:PORT".
std::string server_base();
std::string tls_server_base();
// "http://127.0.0.1:PORT" of the fixture server's echo listener, which
// answers each request with the request line it received.
std::string echo_server_base();
std::filesystem::path fixture_source();

}  // namespace norvane::test
