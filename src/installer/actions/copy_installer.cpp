#include "installer/actions/copy_installer.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "io/console.hpp"
#include "io/file_in_use.hpp"
#include "io/link_guard.hpp"
#include "io/partial_file.hpp"
#include "io/path.hpp"

namespace norvane {

namespace {

bool same_contents(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  auto size = std::filesystem::file_size(a, ec);
  if (ec || std::filesystem::file_size(b, ec) != size || ec) return false;
  std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
  if (!left || !right) return false;
  return std::equal(std::istreambuf_iterator<char>(left), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(right), std::istreambuf_iterator<char>());
}

}  // namespace

VoidResult copy_installer_step(const std::filesystem::path& running_exe, const std::filesystem::path& target) {
  trace("Copying file " + path_to_utf8(running_exe) + " --> " + path_to_utf8(target));
  // The publisher folder's files get the install folder's checks: nothing
  // is written, renamed or deleted through a link.
  const auto folder = target.parent_path();
  const std::wstring name = target.filename().wstring();
  auto guard = LinkGuard::below(folder);
  if (!guard) return fail(guard.error());
  const auto part = partial_path(folder, name);
  if (auto ready = guard->make_folder(folder, {target, part}); !ready) return ready;
  if (auto removed = remove_moved_aside(*guard, folder, name); !removed) return removed;
  // Run from the publisher folder (a reinstall, an upgrade) the copy is
  // already in place, and copying a running file onto itself fails; a copy
  // of the same bytes may be running too and is left alone.
  if (same_file(running_exe, target) || same_contents(running_exe, target)) return {};
  // Every Uninstall entry of the publisher runs this copy: a kill halfway
  // must not leave it cut. Not flushed, as the package's files: the next run
  // replaces it.
  PartialFile partial(part);
  if (auto copied = partial.copy_from(running_exe); !copied) return copied;
  // The old copy may be running (its dialog open): it is renamed, which
  // Windows allows, and the new one takes its name.
  auto aside = move_aside(target);
  if (!aside) return fail(aside.error());
  if (auto moved = partial.move_to(target, PartialFile::Flush::No); !moved) {
    if (!aside->empty()) (void)move_back(*aside, target);
    return moved;
  }
  if (!aside->empty()) discard_moved_aside(*guard, *aside);
  return {};
}

}  // namespace norvane
