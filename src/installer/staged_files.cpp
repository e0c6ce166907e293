#include "installer/staged_files.hpp"

#include <algorithm>

#include "io/file_removal.hpp"
#include "io/link_guard.hpp"
#include "io/partial_file.hpp"
#include "io/path.hpp"

namespace norvane {

StagedFiles::~StagedFiles() {
  if (placed_ == parts_.size()) return;
  for (std::size_t i = placed_; i < parts_.size(); ++i) delete_file(extended_length_path(parts_[i].first));
  // The folders the staging made for them, once empty, up to the install
  // folder itself; never through a link.
  auto guard = LinkGuard::below(install_folder_);
  if (!guard) return;
  const auto install = install_folder_.lexically_normal();
  for (std::size_t i = placed_; i < parts_.size(); ++i)
    for (auto folder = parts_[i].first.parent_path().lexically_normal();; folder = folder.parent_path()) {
      auto relative = folder.lexically_relative(install);
      if (relative.empty() || *relative.begin() == L"..") break;
      if (!guard->remove(folder) || relative == L".") break;
    }
}

void StagedFiles::add(std::filesystem::path part, std::filesystem::path target) {
  // A target named twice is fetched twice into the same part: placed once.
  auto same = [&](const auto& staged) { return staged.first == part; };
  if (auto it = std::find_if(parts_.begin(), parts_.end(), same); it != parts_.end()) {
    it->second = std::move(target);
    return;
  }
  parts_.emplace_back(std::move(part), std::move(target));
}

VoidResult StagedFiles::place() {
  auto guard = LinkGuard::below(install_folder_);
  if (!guard) return fail(guard.error());
  for (; placed_ < parts_.size(); ++placed_) {
    const auto& [part, target] = parts_[placed_];
    // The folders were checked when the part was written; the removal of the
    // earlier installation ran since, so they are checked again.
    if (auto ready = guard->make_folder(target.parent_path(), {target, part}); !ready) return ready;
    if (auto moved = move_part_file(part, target); !moved) return moved;
  }
  return {};
}

}  // namespace norvane
