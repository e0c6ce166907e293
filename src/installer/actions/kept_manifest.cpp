#include "installer/actions/kept_manifest.hpp"

#include <vector>

#include "installer/actions/file_removal.hpp"
#include "io/console.hpp"
#include "io/folder_listing.hpp"
#include "io/link_guard.hpp"
#include "io/partial_file.hpp"
#include "io/path.hpp"

namespace norvane {

namespace {

// The part files below base \ relative, never through a link. No manifest
// names such a file: they are what a staging that was killed left.
void find_part_files(const std::filesystem::path& base, const std::filesystem::path& relative,
                     std::vector<std::filesystem::path>& found) {
  // A folder that cannot be listed keeps its parts, and so stays itself.
  auto entries = list_folder(relative.empty() ? base : base / relative);
  if (!entries) return;
  for (const auto& entry : *entries) {
    auto path = relative / entry.name;
    if (entry.folder && !entry.link)
      find_part_files(base, path, found);
    else if (!entry.folder && is_partial_name(entry.name))
      found.push_back(std::move(path));
  }
}

}  // namespace

VoidResult write_manifest_step(const std::filesystem::path& install_folder, const std::string& manifest_text) {
  auto path = install_folder / L"manifest.json";
  // Never written through a link into another product's folder.
  auto guard = LinkGuard::below(install_folder);
  if (!guard) return fail(guard.error());
  if (auto ready = guard->make_folder(install_folder, {path, partial_path(install_folder, L"manifest.json")}); !ready)
    return ready;
  trace("Writing " + path_to_utf8(path));
  // The next run removes the package by this file: old or new, never cut,
  // and on disk before its rename (one small file, a few milliseconds), as it
  // alone tells a later run what is installed.
  return replace_file_contents(path, {reinterpret_cast<const std::uint8_t*>(manifest_text.data()),
                                      manifest_text.size()});
}

VoidResult remove_manifest_step(const std::filesystem::path& install_folder) {
  // What a killed staging left goes with the installation, so that its
  // folders do not stay for it.
  std::vector<std::filesystem::path> parts;
  find_part_files(install_folder, {}, parts);
  for (const auto& part : parts)
    if (auto removed = remove_with_retry(install_folder, part); !removed) return removed;
  return remove_with_retry(install_folder, L"manifest.json");
}

}  // namespace norvane
