#include "installer/actions/file_removal.hpp"

#include "io/link_guard.hpp"
#include "io/path_kind.hpp"
#include "package/manifest/manifest_names.hpp"

namespace norvane {

VoidResult remove_with_retry(const std::filesystem::path& base, const std::filesystem::path& relative,
                             const RetryPolicy& retry) {
  auto full = base / relative;
  // Nothing is removed through a link: an elevated removal led by a folder
  // the user controls must not reach another product's files.
  auto guard = LinkGuard::below(base);
  if (path_exists(full)) {
    if (!guard) return fail(guard.error());
    // A path that leads elsewhere stays refused: no retry.
    if (auto checked = guard->check(full); !checked) return checked;
    // A folder left behind (empty when planned, so no entry took it away)
    // goes only when it is empty: its contents are never lost.
    if (auto removed = with_retries(retry, nullptr, [&] { return guard->remove(full); }); !removed) return removed;
  }
  if (!guard) return {};
  // Emptied parents, innermost first, up to the base folder itself; the first
  // folder that stays (not empty) ends the walk.
  for (auto parent = relative.parent_path();; parent = parent.parent_path()) {
    auto folder = parent.empty() ? base : base / parent;
    if (!guard->remove(folder)) break;
    if (parent.empty()) break;
  }
  return {};
}

VoidResult remove_file_step(const std::filesystem::path& base, const std::string& target_path) {
  auto relative = safe_relative_path("targetPath", target_path);
  if (!relative) return fail(relative.error());
  return remove_with_retry(base, *relative);
}

}  // namespace norvane
