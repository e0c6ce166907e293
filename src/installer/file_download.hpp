// Downloads of component and extension files: the body is streamed into a
// temporary file beside the target while its SHA-1 is computed, checked, and
// only then moved into place, so a failed attempt leaves no partial target
// and a large file never has to fit in memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "error.hpp"
#include "package/source/package_source.hpp"
#include "util/crypto.hpp"

namespace norvane {

// The package source that a package's download steps share, one at a time.
struct SharedPackageSource {
  std::mutex lock;
  std::unique_ptr<PackageSource> source;
};
using SharedSource = std::shared_ptr<SharedPackageSource>;

struct RetryPolicy {
  unsigned attempts = 61;  // a first try and up to 60 retries
  std::chrono::milliseconds pause{1000};
};

struct ExpectedContent {
  std::optional<std::uint64_t> size;  // nothing: not checked (an extension without size)
  Bytes sha1;
};

struct ComponentDownload {
  SharedSource source;
  std::string package_id;
  std::string os;
  std::string version;
  std::string target_path;  // '/'-separated
  ExpectedContent expected;
  std::filesystem::path install_folder;
};
VoidResult download_component_file_step(const ComponentDownload& download, const RetryPolicy& retry = {});

struct ExtensionDownload {
  SharedSource source;
  std::string package_name;
  std::string extension_id;
  std::string os;
  std::string version;
  ExpectedContent expected;
  std::filesystem::path install_folder;
};
VoidResult copy_extension_file_step(const ExtensionDownload& download, const RetryPolicy& retry = {});

// Reads the written file back and checks its length and digest; no retry.
VoidResult verify_component_file_step(const std::filesystem::path& install_folder, const std::string& target_path,
                                      const ExpectedContent& expected);

// The SHA-1 of a file, read in pieces.
Result<Bytes> file_sha1(const std::filesystem::path& path, std::uint64_t* length = nullptr);

}  // namespace norvane
