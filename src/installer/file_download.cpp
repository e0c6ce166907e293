/*
 * Fetches component and extension files from the shared package source into a partial file beside
 * the target. The body is counted and hashed as it streams, and the partial file is moved onto the
 * target only when its size and SHA-1 match. Each fetch holds the source's lock for the whole
 * body, so a package's downloads use the source one after another. Every attempt starts a fresh
 * partial file and is repeated after a pause, as the retry policy sets. A separate step reads a
 * written file back and checks it again.
 */
#include "installer/file_download.hpp"

#include <windows.h>

#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "installer/package_folders.hpp"
#include "installer/safe_path.hpp"
#include "io/console.hpp"
#include "io/handle.hpp"
#include "io/partial_file.hpp"
#include "io/path.hpp"
#include "util/strings.hpp"

namespace norvane {
namespace {

// Told the file name the source sent, once, before the body is checked.
using NameSink = std::function<VoidResult(const std::optional<std::string>&)>;

// One fetch: body into the partial file, checked against `expected` as it
// arrives. The file name the source sent is returned.
Result<std::optional<std::string>> fetch_checked(const SharedSource& shared, const std::filesystem::path& package,
                                                 const std::string& os, const std::string& version,
                                                 const std::filesystem::path& file, const ExpectedContent& expected,
                                                 PartialFile& partial, const NameSink& on_name = {}) {
  // The partial file is opened before anything is fetched, so a file that cannot be opened costs
  // no download.
  if (auto opened = partial.open(); !opened) return fail(opened.error());
  auto hasher = Hasher::sha1();
  if (!hasher) return fail(hasher.error());
  // named makes on_name run at most once, though name_known is called with the name of every
  // chunk.
  bool named = false;
  auto name_known = [&](const std::optional<std::string>& name) -> VoidResult {
    if (named || !on_name) return {};
    named = true;
    return on_name(name);
  };
  std::uint64_t received = 0;
  Result<std::optional<std::string>> fetched;
  {
    // The source's mutex is held for the whole streamed body; the final size and digest checks run
    // after it is released.
    std::lock_guard guard(shared->lock);
    fetched = shared->source->fetch_file_chunked(package, os, version, file, [&](const FileChunk& chunk) -> VoidResult {
      if (auto told = name_known(chunk.file_name); !told) return told;
      received += chunk.data.size();
      // More than expected can never pass: stop reading at once.
      if (expected.size && received > *expected.size) return fail(Error::invalid_size());
      if (auto updated = hasher->update(chunk.data); !updated) return updated;
      return partial.write(chunk.data);
    });
  }
  if (!fetched) return fetched;
  // An empty body brings no chunk: the name is known only now.
  if (auto told = name_known(*fetched); !told) return fail(told.error());
  // A short body is caught only here: 900 of 1000 expected bytes fails with invalid_size, even
  // though every chunk passed.
  if (expected.size && received != *expected.size) return fail(Error::invalid_size());
  auto digest = hasher->finish();
  if (!digest) return fail(digest.error());
  if (*digest != expected.sha1) return fail(Error::invalid_hash());
  return fetched;
}

template <typename Attempt>
VoidResult with_retries(const RetryPolicy& retry, Attempt&& attempt) {
  // Zero attempts is treated as one. With the default of 61, a step fails only after 61 failed
  // attempts and 60 pauses of one second.
  unsigned attempts = std::max(1u, retry.attempts);
  for (unsigned n = 1;; ++n) {
    auto result = attempt();
    // The last attempt's result is returned as it is, success or error, and no pause follows it.
    if (result || n >= attempts) return result;
    std::this_thread::sleep_for(retry.pause);
  }
}

}  // namespace

VoidResult download_component_file_step(const ComponentDownload& download, const RetryPolicy& retry) {
  // The target path is resolved and checked before any folder is made, so an unusable targetPath
  // creates nothing.
  auto target = file_target(download.install_folder, download.target_path);
  if (!target) return fail(target.error());
  trace("Copying component file " + path_to_utf8(*target));
  if (auto made = create_folders(target->parent_path()); !made) return made;
  const auto file = path_from_slashes(download.target_path);
  return with_retries(retry, [&]() -> VoidResult {
    // Each attempt gets a new partial file, named from the target's file name in the target's
    // folder, so the final move stays within that folder.
    PartialFile partial(partial_path(target->parent_path(), target->filename().wstring()));
    auto fetched = fetch_checked(download.source, path_from_utf8(download.package_id), download.os, download.version, file,
                                 download.expected, partial);
    if (!fetched) return fail(fetched.error());
    return partial.move_to(*target);
  });
}

VoidResult copy_extension_file_step(const ExtensionDownload& download, const RetryPolicy& retry) {
  auto folder = download.install_folder / L"Extension";
  if (auto made = create_folders(folder); !made) return made;
  auto package = path_from_utf8(download.package_name) / L"extension" / path_from_utf8(download.extension_id);
  return with_retries(retry, [&]() -> VoidResult {
    // The partial file's name comes from the extension id, because the target's name is known only
    // once the source answers.
    PartialFile partial(partial_path(folder, L"extension-" + to_utf16(download.extension_id)));
    std::filesystem::path target;
    // The target is named by the answer and traced before its body is judged.
    auto named = [&](const std::optional<std::string>& name) -> VoidResult {
      if (!name)
        return fail(Error::io(IoKind::InvalidData, "the source named no file for the extension " +
                                                       download.package_name + ":" + download.extension_id));
      // The sent name must pass check_plain_name before it is joined to the Extension folder.
      if (auto checked = check_plain_name("file name", *name); !checked) return checked;
      target = folder / path_from_utf8(*name);
      trace("Copying extension file " + path_to_utf8(target));
      return {};
    };
    // No file path is requested: the extension is fetched under its package name, then extension,
    // then its id.
    auto fetched = fetch_checked(download.source, package, download.os, download.version, {}, download.expected,
                                 partial, named);
    if (!fetched) return fail(fetched.error());
    // target is always set when the fetch succeeded, because fetch_checked calls the name callback
    // once even for an empty body, and a failed callback fails the fetch.
    return partial.move_to(target);
  });
}

Result<Bytes> file_sha1(const std::filesystem::path& path, std::uint64_t* length) {
  // Other processes may only read the file while it is open, so the open fails if another holder
  // is writing to it; the sequential-scan flag marks a single read from start to end.
  OwnedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return fail(Error::io_from_last_error("cannot open " + path_to_utf8(path)));
  auto hasher = Hasher::sha1();
  if (!hasher) return fail(hasher.error());
  // One 1 MiB buffer is reused for every read, so memory use does not grow with the file's size; a
  // read of 0 bytes marks the end.
  std::vector<std::uint8_t> buffer(1 << 20);
  std::uint64_t total = 0;
  while (true) {
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
      return fail(Error::io_from_last_error("cannot read " + path_to_utf8(path)));
    if (read == 0) break;
    total += read;
    if (auto updated = hasher->update({buffer.data(), read}); !updated) return fail(updated.error());
  }
  if (length) *length = total;
  return hasher->finish();
}

// The target is resolved by the same rules as the download, so the file read back is the one the
// download placed. A size mismatch is reported before the hash is compared.
VoidResult verify_component_file_step(const std::filesystem::path& install_folder, const std::string& target_path,
                                      const ExpectedContent& expected) {
  auto target = file_target(install_folder, target_path);
  if (!target) return fail(target.error());
  std::uint64_t length = 0;
  auto digest = file_sha1(*target, &length);
  if (!digest) return fail(digest.error());
  if (expected.size && length != *expected.size) return fail(Error::invalid_size());
  if (*digest != expected.sha1) return fail(Error::invalid_hash());
  return {};
}

}  // namespace norvane
