/*
 * Runs each step's action in plan order and adds up step weights for progress; the first failing
 * action drops the plan and its error is returned.
 */
#include "installer/run/run_plan.hpp"

namespace norvane {

VoidResult run_plan(Plan plan, const PlanProgress& progress) {
  const std::uint64_t total = total_weight(plan);
  std::uint64_t done = 0;
  for (auto& step : plan) {
    StepAction action = std::move(step.action);
    if (action) {
      if (auto result = action(); !result) {
        drop_plan(plan);
        return result;
      }
    }
    // A step without an action still counts toward the finished weight.
    done += step.weight;
    if (progress) progress(step, done, total);
  }
  return {};
}

}  // namespace norvane
