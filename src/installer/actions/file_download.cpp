#include "installer/actions/file_download.hpp"

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>

#include "installer/package_folders.hpp"
#include "installer/safe_path.hpp"
#include "io/console.hpp"
#include "io/file_reading.hpp"
#include "io/handle.hpp"
#include "io/link_guard.hpp"
#include "io/partial_file.hpp"
#include "io/path.hpp"
#include "util/strings.hpp"

namespace norvane {
namespace {

// Told the file name the source sent, once, before the body is checked.
using NameSink = std::function<VoidResult(const std::optional<std::string>&)>;

// The source's side of a transfer, on the pipeline's reader thread: the
// source reads straight into the pipeline's chunks.
class PipelineSink final : public BodySink {
 public:
  PipelineSink(ChunkWriter& writer, const ExpectedContent& expected, const NameSink& on_name)
      : writer_(writer), expected_(expected), on_name_(on_name) {}
  VoidResult begin(const std::optional<std::string>& file_name, std::optional<std::uint64_t> total) override {
    if (on_name_)
      if (auto told = on_name_(file_name); !told) return told;
    // A body announced longer than expected can never pass: not read at all.
    if (expected_.size && total && *total > *expected_.size) return fail(Error::invalid_size());
    return {};
  }
  Result<std::span<std::uint8_t>> room() override { return writer_.room(); }
  VoidResult filled(std::size_t size) override { return writer_.filled(size); }

 private:
  ChunkWriter& writer_;
  const ExpectedContent& expected_;
  const NameSink& on_name_;
};

// Counts and writes each chunk here while the hash runs beside; more than
// expected stops the transfer. The write's error is the attempt's even when
// the body also fails its checks: those are judged only once all is written.
class CheckedWrite {
 public:
  CheckedWrite(const ExpectedContent& expected, Hasher& hasher, PartialFile& partial, StopFlag stop)
      : expected_(expected), hasher_(hasher), partial_(partial), stop_(stop) {}
  VoidResult write(std::span<const std::uint8_t> chunk) {
    if (stop_ && stop_->load(std::memory_order_relaxed)) return fail(stopped_transfer());
    received_ += chunk.size();
    if (expected_.size && received_ > *expected_.size) return fail(Error::invalid_size());
    return partial_.write(chunk);
  }
  VoidResult hash(std::span<const std::uint8_t> chunk) { return hasher_.update(chunk); }
  // The length and digest of all that came, against the expected ones.
  VoidResult judge() {
    if (expected_.size && received_ != *expected_.size) return fail(Error::invalid_size());
    auto digest = hasher_.finish();
    if (!digest) return fail(digest.error());
    if (*digest != expected_.sha1) return fail(Error::invalid_hash());
    return {};
  }

 private:
  const ExpectedContent& expected_;
  Hasher& hasher_;
  PartialFile& partial_;
  StopFlag stop_;
  std::uint64_t received_ = 0;
};

// One fetch: body into the partial file, checked against `expected` as it
// arrives. The source's lock is held, on the reader thread, from the request
// to the end of the answer.
VoidResult fetch_checked(const SharedSource& shared, ChunkPipeline& pipeline, const std::filesystem::path& package,
                         const std::string& os, const std::string& version, const std::filesystem::path& file,
                         const ExpectedContent& expected, PartialFile& partial, StopFlag stop,
                         const NameSink& on_name = {}) {
  if (!partial.is_open())
    if (auto opened = partial.open(); !opened) return opened;
  auto hasher = Hasher::sha1();
  if (!hasher) return fail(hasher.error());
  CheckedWrite checked(expected, *hasher, partial, stop);
  auto fetched = pipeline.run(
      [&](ChunkWriter& writer) -> VoidResult {
        PipelineSink sink(writer, expected, on_name);
        auto source = shared->hold();
        return source->fetch_file_chunked(package, os, version, file, sink);
      },
      [&](std::span<const std::uint8_t> chunk) { return checked.write(chunk); },
      [&](std::span<const std::uint8_t> chunk) { return checked.hash(chunk); }, expected.size);
  if (!fetched) return fetched;
  return checked.judge();
}

// Installed files are not flushed before their rename: a killed run leaves
// the part file, never a cut target, and after a power cut the next run
// checks and rewrites every file anyway. A flush per file would cost about
// as much as the rest of the install.
constexpr auto installed_flush = PartialFile::Flush::No;

// A checked body: handed to its keeper, or moved over its target now.
VoidResult settle(PartialFile& partial, const std::filesystem::path& part, const std::filesystem::path& target,
                  const PartKeeper& keep_part) {
  if (!keep_part) return partial.move_to(target, installed_flush);
  partial.keep();
  keep_part(part, target);
  return {};
}

}  // namespace

VoidResult download_component_file_step(const ComponentDownload& download, const RetryPolicy& retry) {
  auto target = file_target(download.install_folder, download.target_path);
  if (!target) return fail(target.error());
  trace("Copying component file " + path_to_utf8(*target));
  std::optional<LinkGuard> own_guard;
  if (!download.guard) {
    auto made = LinkGuard::below(download.install_folder);
    if (!made) return fail(made.error());
    own_guard.emplace(std::move(*made));
  }
  const LinkGuard& guard = download.guard ? *download.guard : *own_guard;
  const auto folder = target->parent_path();
  const auto part = partial_path(folder, target->filename().wstring());
  // Staged, the target is not written here: its placement checks it. A
  // part made new in the checked folder is no link and needs no check of
  // its own (a lookup of a name not there costs a scan of the folder).
  const bool staged = static_cast<bool>(download.keep_part);
  if (auto ready = staged ? guard.make_folder(folder, {}) : guard.make_folder(folder, {*target, part}); !ready)
    return ready;
  const auto file = path_from_slashes(download.target_path);
  return with_retries(retry, download.stop, [&]() -> VoidResult {
    PartialFile partial(part);
    if (staged) {
      auto made = partial.open_new();
      if (!made) return fail(made.error());
      // A part left by an earlier run: checked, then replaced.
      if (!*made)
        if (auto checked = guard.make_folder(folder, {part}); !checked) return checked;
    }
    auto fetched = fetch_checked(download.source, *download.pipeline, path_from_utf8(download.package_id), download.os,
                                 download.version, file, download.expected, partial, download.stop);
    if (!fetched) return fetched;
    return settle(partial, part, *target, download.keep_part);
  });
}

VoidResult download_extension_file_step(const ExtensionDownload& download, const RetryPolicy& retry) {
  auto folder = download.install_folder / L"Extension";
  auto guard = LinkGuard::below(download.install_folder);
  if (!guard) return fail(guard.error());
  const auto part = partial_path(folder, L"extension-" + to_utf16(download.extension_id));
  if (auto ready = guard->make_folder(folder, {part}); !ready) return ready;
  auto package = path_from_utf8(download.package_name) / L"extension" / path_from_utf8(download.extension_id);
  bool refused = false;
  return with_retries(retry, download.stop, [&]() -> VoidResult {
    PartialFile partial(part);
    std::filesystem::path target;
    // The target is named by the answer and traced before its body is judged
    // (on the reader thread, before the first byte).
    auto named = [&](const std::optional<std::string>& name) -> VoidResult {
      if (!name)
        return fail(Error::io(IoKind::InvalidData, "the source named no file for the extension " +
                                                       download.package_name + ":" + download.extension_id));
      if (auto checked = check_plain_name("file name", *name); !checked) return checked;
      target = folder / path_from_utf8(*name);
      trace("Copying extension file " + path_to_utf8(target));
      auto checked = guard->check(target);
      refused = !checked;
      return checked;
    };
    auto fetched = fetch_checked(download.source, *download.pipeline, package, download.os, download.version, {},
                                 download.expected, partial, download.stop, named);
    if (!fetched) return fetched;
    return settle(partial, part, target, download.keep_part);
  }, &refused);
}

Result<Bytes> file_sha1(ChunkPipeline& pipeline, const std::filesystem::path& path, std::uint64_t* length,
                        std::optional<std::uint64_t> limit, StopFlag stop) {
  auto opened = open_file_for_reading(path, "cannot open " + path_to_utf8(path));
  if (!opened) return fail(opened.error());
  OwnedHandle file = std::move(*opened);
  auto hasher = Hasher::sha1();
  if (!hasher) return fail(hasher.error());
  std::optional<std::uint64_t> size = file_size(file);
  std::uint64_t total = 0;
  bool too_long = false;
  auto hashed = pipeline.run(
      [&](ChunkWriter& writer) { return read_file_into(file, path, writer); },
      [&](std::span<const std::uint8_t> chunk) -> VoidResult {
        if (stopped(stop)) return fail(stopped_transfer());
        total += chunk.size();
        if (limit && total > *limit) {
          too_long = true;
          return fail(Error::invalid_size());
        }
        return hasher->update(chunk);
      },
      size);
  if (length) *length = total;
  if (!hashed && too_long) return Bytes{};
  if (!hashed) return fail(hashed.error());
  return hasher->finish();
}

Result<Bytes> file_sha1(const std::filesystem::path& path, std::uint64_t* length) {
  ChunkPipeline own({64 << 10, 2, UINT64_MAX});
  return file_sha1(own, path, length);
}

VoidResult verify_component_file_step(ChunkPipeline& pipeline, const std::filesystem::path& install_folder,
                                      const std::string& target_path, const ExpectedContent& expected) {
  auto target = file_target(install_folder, target_path);
  if (!target) return fail(target.error());
  return verify_file(pipeline, *target, expected);
}

VoidResult verify_file(ChunkPipeline& pipeline, const std::filesystem::path& path, const ExpectedContent& expected,
                       StopFlag stop) {
  std::uint64_t length = 0;
  // A file longer than expected fails at once, without reading the rest.
  auto digest = file_sha1(pipeline, path, &length, expected.size, stop);
  if (!digest) return fail(digest.error());
  if (expected.size && length != *expected.size) return fail(Error::invalid_size());
  if (*digest != expected.sha1) return fail(Error::invalid_hash());
  return {};
}

}  // namespace norvane
