// Where packages come from: the maker's package server or a folder laid out
// like it. Callers use the interface and never learn which kind they hold.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "channel.hpp"
#include "io/chunk_pipeline.hpp"
#include "package/manifest/package_manifest.hpp"

namespace norvane {

struct FetchedFile {
  Bytes bytes;
  std::optional<std::string> file_name;  // as the source sent it, when it did
};

// Where a file's body goes as it arrives. The source reads straight into
// the room the sink lends, so the body is never copied on the way; an error
// from the sink stops the transfer and is its result.
class BodySink : public ChunkWriter {
 public:
  // Once, before the first byte: the file name the source sent and the
  // length it announced, when it did.
  virtual VoidResult begin(const std::optional<std::string>& file_name, std::optional<std::uint64_t> total) = 0;
  // room() lends the space for the next read, filled() is told how much of
  // it now holds the body's next bytes.

 protected:
  ~BodySink() = default;
};

// A sink that keeps the whole body and the file name in `into`.
class BodyCollector final : public BodySink {
 public:
  explicit BodyCollector(FetchedFile& into) : into_(into) {}
  VoidResult begin(const std::optional<std::string>& file_name, std::optional<std::uint64_t> total) override;
  Result<std::span<std::uint8_t>> room() override;
  VoidResult filled(std::size_t size) override;
  // Drops the room not filled.
  void finish();

 private:
  FetchedFile& into_;
  std::size_t used_ = 0;
};

struct ListedPackage {
  std::filesystem::path path;  // the package's name as listed
  PackageManifest manifest;
  Channel channel = Channel::Stable;
};

// A listed (or asked for) package that is not offered, and why.
struct LeftOutPackage {
  std::string id;
  Error error;
};

// Writes the trace line of a package left out.
void trace_left_out(const LeftOutPackage& package);

// IO NotFound: the source offers no package, with the first one left out.
Error no_package_offered(const std::optional<LeftOutPackage>& first_left_out);

class PackageSource {
 public:
  virtual ~PackageSource() = default;

  virtual Result<std::vector<std::filesystem::path>> list_packages(std::string_view os) = 0;
  virtual Result<std::vector<PackageExtensionManifest>> fetch_extensions(const std::filesystem::path& package,
                                                                         std::string_view os, Channel channel) = 0;
  virtual Result<std::string> fetch_latest_version(const std::filesystem::path& package, std::string_view os,
                                                   Channel channel) = 0;
  virtual Result<FetchedFile> fetch_channel_file(const std::filesystem::path& package, std::string_view os,
                                                 Channel channel, std::string_view version,
                                                 const std::filesystem::path& file) = 0;
  // The whole body at once.
  virtual Result<FetchedFile> fetch_file(const std::filesystem::path& package, std::string_view os,
                                         std::string_view version, const std::filesystem::path& file);
  // The body read into `sink` as it arrives. Nothing reaches the sink, not
  // even its begin, when the file is not found.
  virtual VoidResult fetch_file_chunked(const std::filesystem::path& package, std::string_view os,
                                        std::string_view version, const std::filesystem::path& file,
                                        BodySink& sink) = 0;

  // Every listed package with its latest manifest in `channel`; packages
  // whose manifest cannot be had are left out, each with a trace line, and
  // the first of them goes to `first_left_out` when given.
  Result<std::vector<ListedPackage>> list_package_manifests(std::string_view os, Channel channel,
                                                            std::optional<LeftOutPackage>* first_left_out = nullptr);
  // "manifest.json" of the version; a document that is not a manifest is an
  // IO error of kind InvalidData.
  Result<PackageManifest> fetch_manifest(const std::filesystem::path& package, std::string_view os,
                                         std::string_view version);
};

// A web source when the text holds "://", else a folder source. Touches
// neither the network nor the folder.
std::unique_ptr<PackageSource> package_source_from(std::string_view source);

}  // namespace norvane
