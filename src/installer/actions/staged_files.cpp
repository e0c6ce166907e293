#include "installer/actions/staged_files.hpp"

#include <algorithm>
#include <numeric>

#include "installer/package_folders.hpp"
#include "installer/safe_path.hpp"
#include "io/file_removal.hpp"
#include "io/link_guard.hpp"
#include "io/partial_file.hpp"
#include "io/path.hpp"

namespace norvane {
namespace {

// A file's part as the file system names it: Windows drops the dots and
// blanks that end a folder's name, and compares names without regard to
// case. (The part's own name ends with its suffix, so the file name is kept
// whole: "a.txt." and "a.txt" are one target but two parts.)
std::wstring part_key(std::string_view target_path) {
  auto relative = safe_relative_path("targetPath", target_path);
  if (!relative) return to_utf16(target_path);
  std::wstring key;
  for (auto piece = relative->begin(); piece != relative->end(); ++piece) {
    std::wstring name = piece->wstring();
    if (std::next(piece) != relative->end())
      while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
    key += (key.empty() ? L"" : L"\\") + name;
  }
  return key;
}

}  // namespace

StagedFiles::StagedFiles(std::shared_ptr<const PackageManifest> manifest, std::filesystem::path install_folder,
                         std::string os, FileStepShare share)
    : manifest_(std::move(manifest)),
      install_folder_(std::move(install_folder)),
      os_(std::move(os)),
      share_(std::move(share)),
      checks_(share_.check_pipeline) {
  for (const auto& component : manifest_->components)
    for (const auto& file : component.files) files_.push_back(File{&file});
  // A target named twice is fetched twice; into the same part when it is
  // named alike, which is then placed once with what came last.
  std::vector<std::wstring> keys;
  keys.reserve(files_.size());
  for (const auto& f : files_) keys.push_back(part_key(f.file->target_path));
  std::vector<std::uint32_t> order(files_.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return compare_file_names(keys[a], keys[b]) < 0;
  });
  for (std::size_t k = 1; k < order.size(); ++k)
    if (compare_file_names(keys[order[k - 1]], keys[order[k]]) == 0) {
      files_[order[k]].previous = order[k - 1];
      files_[order[k - 1]].last_of_its_part = false;
    }
}

StagedFiles::~StagedFiles() {
  // No check may still hold a part open when it is deleted.
  checks_.stop();
  std::vector<std::filesystem::path> left;
  for (std::size_t i = placed_files_; i < files_.size(); ++i)
    if (files_[i].fetched)
      if (auto target = file_target(install_folder_, files_[i].file->target_path))
        left.push_back(partial_path(target->parent_path(), target->filename().wstring()));
  for (std::size_t i = placed_extensions_; i < extension_parts_.size(); ++i) left.push_back(extension_parts_[i].first);
  if (left.empty()) return;
  for (const auto& part : left) delete_file(extended_length_path(part));
  // The folders the staging made for them, once empty, up to the install
  // folder itself; never through a link.
  auto guard = LinkGuard::below(install_folder_);
  if (!guard) return;
  const auto install = install_folder_.lexically_normal();
  for (const auto& part : left)
    for (auto folder = part.parent_path().lexically_normal();; folder = folder.parent_path()) {
      auto relative = folder.lexically_relative(install);
      if (relative.empty() || *relative.begin() == L"..") break;
      if (!guard->remove(folder) || relative == L".") break;
    }
}

VoidResult StagedFiles::fetch(std::size_t number) {
  // After a failed check nothing more is fetched: that check's own step,
  // which comes before anything of the earlier installation is touched,
  // reports it.
  if (checks_.failed()) return {};
  File& staged = files_[number];
  // The same part written before is read by its check first.
  if (staged.previous != none) (void)checks_.outcome(staged.previous);
  if (checks_.failed()) return {};
  if (!fetch_guard_) {
    auto guard = LinkGuard::below(install_folder_);
    if (!guard) return fail(guard.error());
    fetch_guard_.emplace(std::move(*guard));
  }
  std::filesystem::path part;
  const ComponentDownload download{share_.source,
                                   share_.pipeline,
                                   manifest_->id,
                                   os_,
                                   manifest_->version,
                                   staged.file->target_path,
                                   ExpectedContent{staged.file->size, staged.file->sha1},
                                   install_folder_,
                                   [&](const std::filesystem::path& kept, const std::filesystem::path&) { part = kept; },
                                   &checks_.failed(),
                                   &*fetch_guard_};
  auto fetched = download_component_file_step(download, share_.retry);
  if (!fetched) {
    // Cut short by a failed check: that check is the run's failure.
    if (checks_.failed()) return {};
    return fetched;
  }
  staged.fetched = true;
  checks_.start(number, std::move(part), ExpectedContent{staged.file->size, staged.file->sha1});
  return {};
}

VoidResult StagedFiles::check(std::size_t number) { return checks_.outcome(number); }

std::size_t StagedFiles::add_extension(StagedExtension extension) {
  extensions_.push_back(std::move(extension));
  return extensions_.size() - 1;
}

VoidResult StagedFiles::fetch_extension(std::size_t number) {
  if (checks_.failed()) return {};
  const StagedExtension& extension = extensions_[number];
  std::pair<std::filesystem::path, std::filesystem::path> kept;
  const ExtensionDownload download{share_.source,
                                   share_.pipeline,
                                   extension.package_name,
                                   extension.extension_id,
                                   os_,
                                   extension.version,
                                   extension.expected,
                                   install_folder_,
                                   [&](const std::filesystem::path& part, const std::filesystem::path& target) {
                                     kept = {part, target};
                                   },
                                   &checks_.failed()};
  auto fetched = download_extension_file_step(download, share_.retry);
  if (!fetched) {
    if (checks_.failed()) return {};
    return fetched;
  }
  // An extension fetched twice into the same part is placed once.
  auto same = [&](const auto& staged) { return staged.first == kept.first; };
  if (auto it = std::find_if(extension_parts_.begin(), extension_parts_.end(), same); it != extension_parts_.end())
    it->second = std::move(kept.second);
  else
    extension_parts_.push_back(std::move(kept));
  return {};
}

VoidResult StagedFiles::place() {
  // Every check has ended before a part it reads is renamed.
  checks_.wait_all();
  auto guard = LinkGuard::below(install_folder_);
  if (!guard) return fail(guard.error());
  // The folders were checked when the part was written; the removal of the
  // earlier installation ran since, so they are checked again.
  // One new guard for the placement checks each folder once.
  auto move = [&](const std::filesystem::path& part, const std::filesystem::path& target) -> VoidResult {
    if (auto ready = guard->make_folder(target.parent_path(), {}); !ready) return ready;
    return guard->move_over(part, target);
  };
  for (; placed_files_ < files_.size(); ++placed_files_) {
    const File& staged = files_[placed_files_];
    if (!staged.fetched || !staged.last_of_its_part) continue;
    auto target = file_target(install_folder_, staged.file->target_path);
    if (!target) return fail(target.error());
    if (auto moved = move(partial_path(target->parent_path(), target->filename().wstring()), *target); !moved)
      return moved;
  }
  for (; placed_extensions_ < extension_parts_.size(); ++placed_extensions_)
    if (auto moved = move(extension_parts_[placed_extensions_].first, extension_parts_[placed_extensions_].second);
        !moved)
      return moved;
  return {};
}

}  // namespace norvane
