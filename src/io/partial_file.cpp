/*
 * Writes a file under a part name beside its target and renames it over the target when it is
 * complete. The destructor deletes the part file unless it was moved or kept. The usual order is
 * open or open_new, then write (or copy_from in its place), then move_to. kept_ records whether
 * the file at the part path is no longer the destructor's to remove. replace_file_contents runs
 * this whole sequence for one byte buffer with a flush, and every part name ends in the one suffix
 * that is_partial_name recognizes.
 */
#include "io/partial_file.hpp"

#include <windows.h>

#include <algorithm>

#include "io/path.hpp"

namespace norvane {

PartialFile::~PartialFile() {
  // The handle is closed before the delete, because the file was opened with no sharing and could
  // not be deleted while it is open.
  file_.reset();
  if (!kept_) DeleteFileW(path_.c_str());
}

VoidResult PartialFile::open() {
  // Reset so that a later destruction removes the newly created file, even if an earlier open_new
  // had marked an existing file as kept.
  kept_ = false;
  file_.reset(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file_) return fail(Error::io_from_last_error("cannot create " + path_to_utf8(path_)));
  return {};
}

Result<bool> PartialFile::open_new() {
  file_.reset(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (file_) return true;
  if (GetLastError() == ERROR_FILE_EXISTS) {
    kept_ = true;  // not ours: left for the caller to judge
    return false;
  }
  return fail(Error::io_from_last_error("cannot create " + path_to_utf8(path_)));
}

VoidResult PartialFile::copy_from(const std::filesystem::path& source) {
  // Any open handle is closed first, because CopyFileW writes the part file itself; FALSE lets it
  // replace a file already there.
  file_.reset();
  if (!CopyFileW(source.c_str(), path_.c_str(), FALSE))
    return fail(Error::io_from_last_error("cannot copy " + path_to_utf8(source) + " to " + path_to_utf8(path_)));
  return {};
}

VoidResult PartialFile::write(std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    // Pieces of at most 1 GiB keep the count within a DWORD. For example, 3 GiB goes out as three
    // writes of 1 GiB, or as more writes when WriteFile writes less than asked.
    DWORD piece = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    // A write that reports zero bytes counts as a failure, so the loop cannot repeat without
    // making progress.
    if (!WriteFile(file_.get(), data.data(), piece, &written, nullptr) || written == 0)
      return fail(Error::io_from_last_error("cannot write " + path_to_utf8(path_)));
    data = data.subspan(written);
  }
  return {};
}

VoidResult PartialFile::move_to(const std::filesystem::path& target, Flush flush) {
  if (flush == Flush::Yes) {
    // After copy_from the copy is closed: opened again for the flush.
    if (!file_)
      file_.reset(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // On disk before the rename: after a power cut the name never points at
    // data that was not written yet.
    if (!file_ || !FlushFileBuffers(file_.get()))
      return fail(Error::io_from_last_error("cannot write " + path_to_utf8(path_)));
  }
  // Closed before the move, so that no handle of this object is still open on the file as it is
  // renamed.
  file_.reset();
  if (auto moved = move_part_file(path_, target); !moved) return moved;
  // Once the move has succeeded the part name is gone, and kept_ stops the destructor from
  // deleting at that path.
  kept_ = true;
  return {};
}

void PartialFile::keep() {
  file_.reset();
  kept_ = true;
}

VoidResult move_part_file(const std::filesystem::path& part, const std::filesystem::path& target) {
  // MOVEFILE_COPY_ALLOWED lets the move cross volumes as a copy followed by a delete.
  // MOVEFILE_WRITE_THROUGH makes the call return only after the move has reached the disk.
  if (!MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
    return fail(Error::io_from_last_error("cannot write " + path_to_utf8(target)));
  return {};
}

namespace {
constexpr std::wstring_view part_suffix = L".norvane-part";
}

std::filesystem::path partial_path(const std::filesystem::path& folder, std::wstring_view name) {
  return folder / (std::wstring(name) + std::wstring(part_suffix));
}

bool is_partial_name(std::wstring_view name) {
  // Only the tail of the name, as long as the suffix, is compared, ignoring case. A name that is
  // just the suffix also counts.
  return name.size() >= part_suffix.size() &&
         compare_file_names(name.substr(name.size() - part_suffix.size()), part_suffix) == 0;
}

VoidResult replace_file_contents(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  // The part file is the target's own name plus the suffix, in the target's folder, so the final
  // move is a rename within one folder.
  PartialFile partial(partial_path(target.parent_path(), target.filename().wstring()));
  if (auto opened = partial.open(); !opened) return opened;
  if (auto written = partial.write(bytes); !written) return written;
  return partial.move_to(target, PartialFile::Flush::Yes);
}

}  // namespace norvane
