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
#include "package/manifest/package_manifest.hpp"

namespace norvane {

struct FetchedFile {
  Bytes bytes;
  std::optional<std::string> file_name;  // as the source sent it, when it did
};

// One piece of a file's body as it arrives.
struct FileChunk {
  std::span<const std::uint8_t> data;
  const std::optional<std::string>& file_name;  // known before the first chunk
  std::uint64_t received = 0;                   // bytes delivered so far, this chunk included
  std::optional<std::uint64_t> total;           // the announced length, when known
};

// Takes each chunk in order; an error stops the transfer and is its result.
using ChunkSink = std::function<VoidResult(const FileChunk&)>;
// A sink that appends every chunk to `into`'s bytes.
ChunkSink collect_into(FetchedFile& into);

struct ListedPackage {
  std::filesystem::path path;  // the package's name as listed
  PackageManifest manifest;
  Channel channel = Channel::Stable;
};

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
  // The body handed to `sink` in chunks as it arrives; the result is the file
  // name the source sent. Nothing is delivered when the file is not found.
  virtual Result<std::optional<std::string>> fetch_file_chunked(const std::filesystem::path& package,
                                                                std::string_view os, std::string_view version,
                                                                const std::filesystem::path& file,
                                                                const ChunkSink& sink) = 0;

  // Every listed package with its latest manifest in `channel`; packages
  // whose manifest cannot be had are left out.
  Result<std::vector<ListedPackage>> list_package_manifests(std::string_view os, Channel channel);
  // "manifest.json" of the version; a document that is not a manifest is an
  // IO error of kind InvalidData.
  Result<PackageManifest> fetch_manifest(const std::filesystem::path& package, std::string_view os,
                                         std::string_view version);
};

// A web source when the text holds "://", else a folder source. Touches
// neither the network nor the folder.
std::unique_ptr<PackageSource> package_source_from(std::string_view source);

}  // namespace norvane
