// Removal and replacement below a folder that never act through a link. A
// path must finally lie exactly where its text says, below the folder: a
// link on the way (or, where the system does not show links as such, a path
// that resolves elsewhere) is refused with an IO error naming it, and
// nothing is removed or written. A link that is the last part of a path
// shows as itself and is removed itself, never what it points to.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <vector>

#include "error.hpp"

namespace norvane {

class LinkGuard {
 public:
  // Guards `folder` and what lies below it. Links above `folder` are part
  // of the machine's layout and followed; `folder` itself must be none.
  static Result<LinkGuard> below(const std::filesystem::path& folder);

  // Refused when `path` (or, while it does not exist, the nearest folder
  // above it that does) lies elsewhere than its text says.
  VoidResult check(const std::filesystem::path& path) const;

  // Makes `folder` with its missing parents for `files` that are written
  // there: the folder is checked before anything is made, the files (which
  // may not exist yet) once it is there. A folder is checked once by one
  // guard, its files every time: where the folders may have changed since
  // (a removal ran), a new guard checks them again.
  VoidResult make_folder(const std::filesystem::path& folder,
                         std::initializer_list<std::filesystem::path> files) const;

  // Renames the file `part` over `target` in the same folder (made by
  // make_folder) through one handle of the part, checked on that handle;
  // an existing target is checked too (a link there is refused).
  VoidResult move_over(const std::filesystem::path& part, const std::filesystem::path& target) const;

  // Removes a file, an empty folder or a link itself through one handle,
  // after the same check on that handle.
  VoidResult remove(const std::filesystem::path& path) const;

 private:
  LinkGuard(std::filesystem::path folder, std::filesystem::path location)
      : folder_(std::move(folder)), location_(std::move(location)) {}
  // Where `path` must finally lie; an error when it is not below the folder.
  Result<std::filesystem::path> expected(const std::filesystem::path& path) const;
  VoidResult check_handle(void* handle, const std::filesystem::path& path) const;
  VoidResult check_volume_name(void* handle, const std::filesystem::path& path) const;

  // Whether make_folder has checked `folder` before.
  bool checked_before(const std::filesystem::path& folder) const;

  std::filesystem::path folder_;
  std::filesystem::path location_;  // the folder's own final path
  // The latest folders make_folder checked: most files of a package share
  // a few.
  mutable std::vector<std::filesystem::path> checked_;
};

}  // namespace norvane
