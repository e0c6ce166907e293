#include "installer/plan/worker_plan.hpp"
#include "installer/run/run_plan.hpp"
#include "installer/plan/worker_lists.hpp"
#include "io/machine_lock.hpp"
#include "roles/roles.hpp"

namespace norvane {

VoidResult run_worker(const Arguments& arguments, const Localization& ui_texts) {
  WorkerLists lists = build_worker_lists(arguments);
  // One plan at a time on the machine, from the installed state it reads to
  // its last step.
  auto lock = MachineLock::acquire();
  if (!lock) return fail(lock.error());
  auto plan = plan_operations(lists, ui_texts, arguments);
  if (!plan) return fail(plan.error());
  // Nothing reports progress in this mode.
  return run_plan(std::move(*plan));
}

}  // namespace norvane
