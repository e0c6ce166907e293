#include "installer/plan/worker_plan.hpp"

#include <algorithm>
#include <set>

#include "installer/plan/package_plan.hpp"
#include "installer/plan/prerequisite_plan.hpp"
#include "installer/plan/removal_plan.hpp"
#include "installer/safe_path.hpp"
#include "io/elevation.hpp"
#include "io/path.hpp"
#include "package/prerequisite/package_prerequisite.hpp"

namespace norvane {

Result<Plan> plan_installation(const std::vector<std::string>& prerequisite_ids,
                               const std::vector<PackageRef>& install_refs,
                               const std::vector<PackageExtensionId>& extension_ids, const Localization& ui_texts,
                               const Arguments& arguments, const SharedSource& source, const RetryPolicy& retry) {
  Plan plan;
  // The checks' reads need fewer chunks in flight than a download's: two
  // keep the hash fed from the page cache, and the worker smaller.
  const FileStepShare share{source, std::make_shared<ChunkPipeline>(),
                            std::make_shared<ChunkPipeline>(ChunkPipeline::Shape{1 << 20, 2}), retry};

  // Manifests.
  std::vector<PackageManifest> manifests;
  for (const auto& ref : install_refs) {
    auto manifest =
        source->hold()->fetch_manifest(path_from_utf8(ref.package_id), arguments.os, ref.version.value_or(""));
    if (!manifest) return fail(manifest.error());
    manifests.push_back(std::move(*manifest));
  }
  // Outside input: nothing is written for a manifest whose names would leave
  // their folder, name a device or reach a child line as more than a value.
  for (const auto& manifest : manifests)
    if (auto checked = check_manifest_names(manifest); !checked) return fail(checked.error());

  // Prerequisites.
  for (const auto& prerequisite : known_prerequisites(prerequisite_ids, manifests))
    add_prerequisite_steps(plan, prerequisite, ui_texts, arguments.silent);

  // Extension choice: each chosen extension with the install ref of its package.
  struct Chosen {
    PackageExtensionManifest extension;
    std::size_t ref;  // index of the install reference
  };
  std::vector<Chosen> chosen;
  {
    std::set<std::string> package_ids;
    for (const auto& id : extension_ids) package_ids.insert(id.package_id);
    for (const auto& package_id : package_ids) {
      auto ref = std::find_if(install_refs.begin(), install_refs.end(),
                              [&](const PackageRef& r) { return r.package_id == package_id; });
      // Without an install reference there is no package to put it into.
      if (ref == install_refs.end()) continue;
      auto listed = source->hold()->fetch_extensions(path_from_utf8(package_id), arguments.os, arguments.channel);
      if (!listed) return fail(listed.error());
      for (auto& extension : *listed) {
        PackageExtensionId id{package_id, extension.id};
        if (std::find(extension_ids.begin(), extension_ids.end(), id) != extension_ids.end())
          chosen.push_back({std::move(extension), static_cast<std::size_t>(ref - install_refs.begin())});
      }
    }
  }

  // Packages, each with its chosen extensions, which are staged with its
  // files: the manifest they go with is the one fetched for the same install
  // reference.
  for (std::size_t i = 0; i < manifests.size(); ++i) {
    std::vector<const PackageExtensionManifest*> extensions;
    for (const auto& c : chosen)
      if (c.ref == i) extensions.push_back(&c.extension);
    // Moved into the one copy that its steps share.
    auto manifest = std::make_shared<const PackageManifest>(std::move(manifests[i]));
    if (auto added = add_package_steps(plan, manifest, extensions, ui_texts, arguments, share); !added)
      return fail(added.error());
  }
  return plan;
}

Result<Plan> plan_operations(const WorkerLists& lists, const Localization& ui_texts, const Arguments& arguments) {
  if (lists.nothing_offered) return fail(*lists.nothing_offered);
  Plan plan;
  const bool all_users = !arguments.current_user;
  for (const auto& ref : lists.uninstall_refs) {
    std::optional<FoundPackage> found;
    if (auto exe = current_exe()) found = find_installed_package(exe->parent_path(), ref.package_id);
    // The current directory may be a folder the user writes: an elevated
    // worker would run a planted uninstaller with administrator rights.
    if (!found && !is_elevated()) {
      std::error_code ec;
      auto here = std::filesystem::current_path(ec);
      if (!ec) found = find_installed_package(here, ref.package_id);
    }
    // A package that no folder holds, or whose removal cannot be planned, is skipped.
    if (!found) continue;
    auto removal = plan_removal(found->manifest, found->install_folder, ui_texts, all_users, true);
    if (!removal) continue;
    for (auto& step : *removal) plan.push_back(std::move(step));
  }
  const SharedSource source = lists.source ? lists.source : shared_package_source(arguments.source);
  auto installation =
      plan_installation(lists.prerequisite_ids, lists.install_refs, lists.extension_ids, ui_texts, arguments, source);
  if (!installation) return fail(installation.error());
  if (plan.empty()) return std::move(*installation);
  plan.reserve(plan.size() + installation->size());
  for (auto& step : *installation) plan.push_back(std::move(step));
  return plan;
}

}  // namespace norvane
