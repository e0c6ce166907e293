/*
 * Serves packages from a local folder laid out folder/package/os/channel/version/file. Listing
 * reads the folder's own entries; the latest version is the highest-sorting entry of a channel
 * folder. Files are read whole into a BodyCollector or streamed into a caller's sink through
 * stream_file. The fetches without a channel try the stable, testing and unstable folders in that
 * order and use the first whose file opens, and extensions are never offered.
 */
#include "package/source/file_package_source.hpp"

#include <algorithm>

#include "io/file_reading.hpp"
#include "io/handle.hpp"
#include "io/path.hpp"
#include "package/source/source_paths.hpp"
#include "util/version.hpp"

namespace norvane {

namespace {

Result<OwnedHandle> open_for_reading(const std::filesystem::path& path) {
  return open_file_for_reading(path, path_to_utf8(path));
}

// Reads straight into the sink's room.
VoidResult stream_file(const OwnedHandle& file, const std::filesystem::path& path, BodySink& sink) {
  // The sink's begin gets no file name and the file's size as the announced length; when begin
  // fails nothing is read.
  if (auto begun = sink.begin(std::nullopt, file_size(file)); !begun) return begun;
  return read_file_into(file, path, sink);
}

}  // namespace

std::filesystem::path FilePackageSource::channel_file_path(const std::filesystem::path& package, std::string_view os,
                                                           Channel channel, std::string_view version,
                                                           const std::filesystem::path& file) const {
  // For example, package "app", os "windows", the testing channel, version "1.2" and file
  // "manifest.json" give folder_/app/windows/<channel_name(Testing)>/1.2/manifest.json.
  std::filesystem::path path = folder_ / package / path_from_utf8(os) / path_from_utf8(channel_name(channel));
  path /= path_from_utf8(version);
  // An empty file leaves the version folder itself.
  if (!file.empty()) path /= file;
  return path;
}

// The os is not used: the packages are the folder's top-level entries, whatever systems they hold.
Result<std::vector<std::filesystem::path>> FilePackageSource::list_packages(std::string_view) {
  auto entries = list_folder_entries(folder_, {});
  if (!entries) return entries;
  std::vector<std::filesystem::path> names;
  names.reserve(entries->size());
  // A name that is not valid text is listed as "".
  for (const auto& entry : *entries) names.push_back(path_from_utf8(path_file_name(entry)));
  return names;
}

Result<std::vector<PackageExtensionManifest>> FilePackageSource::fetch_extensions(const std::filesystem::path&,
                                                                                  std::string_view, Channel) {
  // Always an empty list, never an error.
  return std::vector<PackageExtensionManifest>();
}

Result<std::string> FilePackageSource::fetch_latest_version(const std::filesystem::path& package, std::string_view os,
                                                            Channel channel) {
  auto entries = list_folder_entries(folder_, package / path_from_utf8(os) / path_from_utf8(channel_name(channel)));
  if (!entries) return fail(entries.error());
  // An existing but empty channel folder is a NotFound error, not an empty version.
  if (entries->empty()) return fail(Error::io(IoKind::NotFound, "no version of " + path_to_utf8(package)));
  // stable_sort keeps entries that version_lt ranks equal in listing order, so the last of them
  // wins.
  std::stable_sort(entries->begin(), entries->end(), [](const auto& a, const auto& b) { return version_lt(a, b); });
  return path_file_name(entries->back());
}

Result<FetchedFile> FilePackageSource::fetch_channel_file(const std::filesystem::path& package, std::string_view os,
                                                          Channel channel, std::string_view version,
                                                          const std::filesystem::path& file) {
  std::filesystem::path path = channel_file_path(package, os, channel, version, file);
  auto handle = open_for_reading(path);
  if (!handle) return fail(handle.error());
  FetchedFile fetched;
  // The collector grows fetched.bytes as the file is read; finish trims the unused room, so it
  // runs only after a successful stream.
  BodyCollector collector(fetched);
  if (auto streamed = stream_file(*handle, path, collector); !streamed) return fail(streamed.error());
  collector.finish();
  return fetched;
}

Result<FetchedFile> FilePackageSource::fetch_file(const std::filesystem::path& package, std::string_view os,
                                                  std::string_view version, const std::filesystem::path& file) {
  // Starts as a failure so the result is never empty; when no channel has the file, it ends
  // holding the unstable channel's error.
  Result<FetchedFile> result = fail(Error::unknown());
  for (Channel channel : {Channel::Stable, Channel::Testing, Channel::Unstable}) {
    result = fetch_channel_file(package, os, channel, version, file);
    // A hit in stable hides the same version in testing or unstable.
    if (result) break;
  }
  return result;
}

VoidResult FilePackageSource::fetch_file_chunked(const std::filesystem::path& package, std::string_view os,
                                                 std::string_view version, const std::filesystem::path& file,
                                                 BodySink& sink) {
  // The first channel folder that holds the file serves it; once it is open,
  // a read failure is the result.
  Result<OwnedHandle> handle = fail(Error::unknown());
  // Declared outside the loop so stream_file gets the path that actually opened.
  std::filesystem::path path;
  for (Channel channel : {Channel::Stable, Channel::Testing, Channel::Unstable}) {
    path = channel_file_path(package, os, channel, version, file);
    handle = open_for_reading(path);
    if (handle) break;
  }
  // Only open failures move on to the next channel, and the sink sees nothing, not even begin,
  // until a file has opened.
  if (!handle) return fail(handle.error());
  return stream_file(*handle, path, sink);
}

}  // namespace norvane
