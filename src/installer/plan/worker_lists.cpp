#include "installer/plan/worker_lists.hpp"

#include "io/path.hpp"
#include "package/source/package_source.hpp"
#include "util/strings.hpp"

namespace norvane {

WorkerLists build_worker_lists(const Arguments& arguments) {
  WorkerLists lists;
  lists.prerequisite_ids = parse_prerequisite_ids(arguments.install_prerequisites);
  // One source for the whole run: the plan and its file steps go on with it.
  lists.source = shared_package_source(arguments.source);
  std::optional<LeftOutPackage> first_left_out;
  for (auto& ref : parse_package_refs(arguments.install)) {
    if (!ref.version) {
      auto latest =
          lists.source->hold()->fetch_latest_version(path_from_utf8(ref.package_id), arguments.os, arguments.channel);
      // A package whose latest version cannot be learned is not installed.
      if (!latest) {
        LeftOutPackage left{ref.package_id, latest.error()};
        trace_left_out(left);
        if (!first_left_out) first_left_out = std::move(left);
        continue;
      }
      ref.version = std::move(*latest);
    }
    lists.install_refs.push_back(std::move(ref));
  }
  // Asked only for packages the source cannot name, a worker has failed.
  if (first_left_out && lists.install_refs.empty()) lists.nothing_offered = no_package_offered(first_left_out);
  if (arguments.install_extensions) lists.extension_ids = parse_extension_ids(split(*arguments.install_extensions, ','));
  lists.uninstall_refs = parse_package_refs(arguments.uninstall);
  return lists;
}

}  // namespace norvane
