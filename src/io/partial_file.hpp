// A file written beside its target and moved over it once complete, so that
// a run killed halfway leaves the old file or the new one, never a cut one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "error.hpp"
#include "io/handle.hpp"

namespace norvane {

class PartialFile {
 public:
  // Whether the bytes reach the disk before the rename. Without, a power cut
  // soon after may leave the target empty or old; a killed process cannot.
  enum class Flush : bool { No, Yes };

  // `path` should sit in the target's folder: the final move is then a rename.
  explicit PartialFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~PartialFile();
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // Creates the file empty, replacing a leftover of an earlier run.
  VoidResult open();
  // Creates the file only when no file of its name is there: false (and
  // nothing opened) when one is.
  Result<bool> open_new();
  bool is_open() const { return static_cast<bool>(file_); }
  // Makes the file a copy of `source` (with the system's file copy).
  VoidResult copy_from(const std::filesystem::path& source);
  VoidResult write(std::span<const std::uint8_t> data);
  // Closes the file (flushed first when asked) and moves it over the target.
  VoidResult move_to(const std::filesystem::path& target, Flush flush);
  // Closes the file and leaves it under its own name, for a later move.
  void keep();

 private:
  std::filesystem::path path_;
  OwnedHandle file_;
  bool kept_ = false;
};

// Moves a complete part file over its target (a rename in one folder).
VoidResult move_part_file(const std::filesystem::path& part, const std::filesystem::path& target);

// "<name>.norvane-part" in `folder`.
std::filesystem::path partial_path(const std::filesystem::path& folder, std::wstring_view name);
// Whether a file name is a part file's (any case, as the file system compares).
bool is_partial_name(std::wstring_view name);

// `bytes` written to `target` through a partial file beside it, flushed.
VoidResult replace_file_contents(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace norvane
