#include "installer/installer_core.hpp"
#include "installer/worker_lists.hpp"
#include "roles/roles.hpp"

namespace norvane {

VoidResult run_worker(const Arguments& arguments, const Localization& ui_texts) {
  WorkerLists lists = build_worker_lists(arguments);
  auto plan = plan_operations(lists, ui_texts, arguments);
  if (!plan) return fail(plan.error());
  // Nothing reports progress in this mode.
  return run_plan(std::move(*plan));
}

}  // namespace norvane
