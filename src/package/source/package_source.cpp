#include "package/source/package_source.hpp"

#include <algorithm>

#include "package/source/file_package_source.hpp"
#include "package/manifest/manifest_names.hpp"
#include "io/console.hpp"
#include "io/path.hpp"
#include "package/source/source_paths.hpp"
#include "package/source/web_package_source.hpp"
#include "util/strings.hpp"

namespace norvane {

VoidResult BodyCollector::begin(const std::optional<std::string>& file_name, std::optional<std::uint64_t>) {
  // Never reserved from the announced length: a server may announce anything.
  into_.file_name = file_name;
  return {};
}

Result<std::span<std::uint8_t>> BodyCollector::room() {
  constexpr std::size_t step = 64 * 1024;
  if (into_.bytes.size() - used_ < step) into_.bytes.resize(std::max(used_ + step, into_.bytes.size() * 3 / 2));
  return std::span<std::uint8_t>(into_.bytes).subspan(used_);
}

VoidResult BodyCollector::filled(std::size_t size) {
  used_ = std::min(used_ + size, into_.bytes.size());
  return {};
}

void BodyCollector::finish() { into_.bytes.resize(used_); }

Result<FetchedFile> PackageSource::fetch_file(const std::filesystem::path& package, std::string_view os,
                                              std::string_view version, const std::filesystem::path& file) {
  FetchedFile fetched;
  BodyCollector collector(fetched);
  if (auto got = fetch_file_chunked(package, os, version, file, collector); !got) return fail(got.error());
  collector.finish();
  return fetched;
}

void trace_left_out(const LeftOutPackage& package) {
  trace("Leaving out a listed package: " + package.id + ": " + package.error.debug());
}

Error no_package_offered(const std::optional<LeftOutPackage>& first_left_out) {
  std::string message = "the package source offers no package";
  if (first_left_out) message += "; the first one left out: " + first_left_out->id + ": " + first_left_out->error.debug();
  return Error::io(IoKind::NotFound, std::move(message));
}

Result<std::vector<ListedPackage>> PackageSource::list_package_manifests(std::string_view os, Channel channel,
                                                                         std::optional<LeftOutPackage>* first_left_out) {
  auto packages = list_packages(os);
  if (!packages) return fail(packages.error());
  std::vector<ListedPackage> listed;
  // A bad package is left out, but never silently: a source whose every
  // package is refused must be told from one that offers nothing.
  auto leave_out = [&](const std::filesystem::path& package, Error error) {
    LeftOutPackage left{path_to_utf8(package), std::move(error)};
    trace_left_out(left);
    if (first_left_out && !*first_left_out) *first_left_out = std::move(left);
  };
  for (const auto& package : *packages) {
    // A listed name becomes a folder or address segment of its own.
    if (auto plain = check_plain_name("package name", path_to_utf8(package)); !plain) {
      leave_out(package, plain.error());
      continue;
    }
    // A package without a latest version is still asked for, at "".
    std::string version = fetch_latest_version(package, os, channel).value_or(std::string());
    auto manifest = fetch_manifest(package, os, version);
    if (!manifest) {
      leave_out(package, manifest.error());
      continue;
    }
    listed.push_back(ListedPackage{package, std::move(*manifest), channel});
  }
  return listed;
}

Result<PackageManifest> PackageSource::fetch_manifest(const std::filesystem::path& package, std::string_view os,
                                                      std::string_view version) {
  auto file = fetch_file(package, os, version, std::filesystem::path(L"manifest.json"));
  if (!file) return fail(file.error());
  std::string text(file->bytes.begin(), file->bytes.end());
  if (!is_valid_utf8(text)) text.clear();
  auto manifest = read_package_manifest(text);
  if (!manifest) {
    // The reader's own message stays out: callers only learn the document is bad.
    return fail(Error::io(IoKind::InvalidData, "invalid manifest"));
  }
  // Its names become keys, folders and files and reach child lines: a
  // manifest whose names cannot is refused as a whole, with the reason.
  if (auto checked = check_manifest_names(*manifest); !checked) return fail(checked.error());
  manifest->literal = std::move(text);
  return std::move(*manifest);
}

std::unique_ptr<PackageSource> package_source_from(std::string_view source) {
  if (source.find("://") != std::string_view::npos) return std::make_unique<WebPackageSource>(std::string(source));
  return std::make_unique<FilePackageSource>(path_from_utf8(source));
}

}  // namespace norvane
