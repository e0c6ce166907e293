// The maker's package server, reached over HTTP(S). Addresses are the base
// address and the parts, with one "/" between them; the parts that come from
// data (package names, versions, file paths) are percent-encoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/http_client.hpp"
#include "package/source/package_source.hpp"

namespace norvane {

// The most that a list, a version, an extension list or a manifest may be.
inline constexpr std::uint64_t text_body_limit = 16u * 1024 * 1024;

class WebPackageSource final : public PackageSource {
 public:
  // Ends the process when no HTTP client can be made.
  explicit WebPackageSource(std::string base);

  const std::string& base() const { return base_; }

  Result<std::vector<std::filesystem::path>> list_packages(std::string_view os) override;
  Result<std::vector<PackageExtensionManifest>> fetch_extensions(const std::filesystem::path& package,
                                                                 std::string_view os, Channel channel) override;
  Result<std::string> fetch_latest_version(const std::filesystem::path& package, std::string_view os,
                                           Channel channel) override;
  Result<FetchedFile> fetch_channel_file(const std::filesystem::path& package, std::string_view os, Channel channel,
                                         std::string_view version, const std::filesystem::path& file) override;
  // A body beyond the text limit (announced or sent) is an Http error.
  Result<FetchedFile> fetch_file(const std::filesystem::path& package, std::string_view os, std::string_view version,
                                 const std::filesystem::path& file) override;
  VoidResult fetch_file_chunked(const std::filesystem::path& package, std::string_view os, std::string_view version,
                                const std::filesystem::path& file, BodySink& sink) override;

  std::string file_url(const std::filesystem::path& package, std::string_view version,
                       const std::filesystem::path& file) const;

 private:
  // The whole body of a 2xx answer; another status is an IO error of kind
  // NotFound, and a body that cannot be read counts as empty.
  Result<std::string> get_text(const std::string& url);
  // A file's body into `sink`, stopped with an Http error beyond `limit`.
  VoidResult fetch_body(const std::string& url, std::optional<std::uint64_t> limit, BodySink& sink);

  std::string base_;
  HttpClient client_;
};

// The file name of a Content-Disposition value: the first ";"-piece that
// starts with "filename=", trimmed, with its surrounding double quotes gone.
std::optional<std::string> content_disposition_file_name(std::string_view value);

}  // namespace norvane
