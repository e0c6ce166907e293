// The plan of a worker: removals of --uninstall, then the prerequisites,
// packages and extensions to install, built completely before anything runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "error.hpp"
#include "installer/actions/file_download.hpp"
#include "installer/plan/plan.hpp"
#include "localization/localization.hpp"
#include "package/source/shared_package_source.hpp"
#include "package_extension_id.hpp"
#include "package_ref.hpp"

namespace norvane {

struct WorkerLists {
  std::vector<std::string> prerequisite_ids;
  std::vector<PackageRef> install_refs;
  std::vector<PackageExtensionId> extension_ids;
  std::vector<PackageRef> uninstall_refs;
  // The source the versions were looked up in; the plan goes on with it.
  SharedSource source;
  // Set when every --install ref was left out: planning then fails with it.
  std::optional<Error> nothing_offered;
};

// Plans with the lists' source, or with a new one from `--source` when they
// carry none.
Result<Plan> plan_operations(const WorkerLists& lists, const Localization& ui_texts, const Arguments& arguments);
// Every fetch of the planning and every file step of the plan use `source`;
// every download retries by `retry`.
Result<Plan> plan_installation(const std::vector<std::string>& prerequisite_ids,
                               const std::vector<PackageRef>& install_refs,
                               const std::vector<PackageExtensionId>& extension_ids, const Localization& ui_texts,
                               const Arguments& arguments, const SharedSource& source,
                               const RetryPolicy& retry = {});

}  // namespace norvane
