// A package source on a local folder laid out like the package server:
// folder \ package \ os \ channel \ version \ file.
#pragma once

#include <filesystem>

#include "package/source/package_source.hpp"

namespace norvane {

// Local-folder PackageSource; it also overrides fetch_file, reading the whole file through
// fetch_channel_file instead of the base class's route through fetch_file_chunked.
class FilePackageSource final : public PackageSource {
 public:
  // The folder is kept as given; nothing is read until a listing or fetch.
  explicit FilePackageSource(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& folder() const { return folder_; }

  Result<std::vector<std::filesystem::path>> list_packages(std::string_view os) override;
  Result<std::vector<PackageExtensionManifest>> fetch_extensions(const std::filesystem::path& package,
                                                                 std::string_view os, Channel channel) override;
  Result<std::string> fetch_latest_version(const std::filesystem::path& package, std::string_view os,
                                           Channel channel) override;
  Result<FetchedFile> fetch_channel_file(const std::filesystem::path& package, std::string_view os, Channel channel,
                                         std::string_view version, const std::filesystem::path& file) override;
  // Tries the stable, testing and unstable folders in turn.
  Result<FetchedFile> fetch_file(const std::filesystem::path& package, std::string_view os, std::string_view version,
                                 const std::filesystem::path& file) override;
  // Streams from the first channel folder where the file opens; the sink is untouched when none
  // does.
  VoidResult fetch_file_chunked(const std::filesystem::path& package, std::string_view os, std::string_view version,
                                const std::filesystem::path& file, BodySink& sink) override;

 private:
  // Only joins path pieces in the folder layout; it never touches the disk.
  std::filesystem::path channel_file_path(const std::filesystem::path& package, std::string_view os, Channel channel,
                                          std::string_view version, const std::filesystem::path& file) const;

  // The root of every path this source builds.
  std::filesystem::path folder_;
};

}  // namespace norvane
