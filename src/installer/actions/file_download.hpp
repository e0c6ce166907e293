// Downloads of component and extension files: the body is streamed into a
// temporary file beside the target while its SHA-1 is computed, checked, and
// only then moved into place (or kept for a staging to place), so a failed
// attempt leaves no partial target and a large file never has to fit in
// memory. Reading the source overlaps
// hashing and writing through the run's chunk pipeline.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "error.hpp"
#include "io/chunk_pipeline.hpp"
#include "installer/actions/retry.hpp"
#include "io/link_guard.hpp"
#include "package/source/shared_package_source.hpp"
#include "util/crypto.hpp"

namespace norvane {

// The buffers and reader thread that every file step of a run shares.
using SharedPipeline = std::shared_ptr<ChunkPipeline>;

struct ExpectedContent {
  std::optional<std::uint64_t> size;  // nothing: not checked (an extension without size)
  Bytes sha1;
};

// Told where a checked body that stays under its part name belongs, for a
// staging to put it there later.
using PartKeeper = std::function<void(const std::filesystem::path& part, const std::filesystem::path& target)>;

struct ComponentDownload {
  SharedSource source;
  SharedPipeline pipeline;
  std::string package_id;
  std::string os;
  std::string version;
  std::string target_path;  // '/'-separated
  ExpectedContent expected;
  std::filesystem::path install_folder;
  // Set: the checked body stays under its part name and is handed to it.
  // Empty: it is moved over its target at once.
  PartKeeper keep_part;
  StopFlag stop = nullptr;
  // The staging's guard of the install folder, which checks each folder
  // once; none: a guard of the step's own.
  const LinkGuard* guard = nullptr;
};
VoidResult download_component_file_step(const ComponentDownload& download, const RetryPolicy& retry = {});

struct ExtensionDownload {
  SharedSource source;
  SharedPipeline pipeline;
  std::string package_name;
  std::string extension_id;
  std::string os;
  std::string version;
  ExpectedContent expected;
  std::filesystem::path install_folder;
  PartKeeper keep_part;  // as for a component file
  StopFlag stop = nullptr;
};
VoidResult download_extension_file_step(const ExtensionDownload& download, const RetryPolicy& retry = {});

// Reads the written file back and checks its length and digest; no retry.
VoidResult verify_component_file_step(ChunkPipeline& pipeline, const std::filesystem::path& install_folder,
                                      const std::string& target_path, const ExpectedContent& expected);
// The same for the file at `path`.
VoidResult verify_file(ChunkPipeline& pipeline, const std::filesystem::path& path, const ExpectedContent& expected,
                       StopFlag stop = nullptr);

// The SHA-1 of a file, read ahead of the hash through `pipeline`. Reading
// stops once the file is longer than `limit`; `length` then says so.
Result<Bytes> file_sha1(ChunkPipeline& pipeline, const std::filesystem::path& path, std::uint64_t* length = nullptr,
                        std::optional<std::uint64_t> limit = std::nullopt, StopFlag stop = nullptr);
// The same with buffers of its own.
Result<Bytes> file_sha1(const std::filesystem::path& path, std::uint64_t* length = nullptr);

}  // namespace norvane
