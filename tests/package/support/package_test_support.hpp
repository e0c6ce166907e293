// Helpers shared by the package tests: temporary folders, files, registry
// keys that remove themselves, the fixture server's address.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "io/registry.hpp"

namespace norvane::test {

// A fresh folder below the temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the folder, creating its parents.
  void write(const std::filesystem::path& relative, std::string_view content) const;
  void make_folder(const std::filesystem::path& relative) const;

 private:
  std::filesystem::path path_;
};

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

// "http://127.0.0.1:PORT" of the fixture server, and its TLS twin on
// "https://localhost:PORT".
std::string server_base();
std::string tls_server_base();
// "http://127.0.0.1:PORT" of the fixture server's echo listener, which
// answers each request with the request line it received.
std::string echo_server_base();
std::filesystem::path fixture_source();

}  // namespace norvane::test
