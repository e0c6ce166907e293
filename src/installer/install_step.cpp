/*
 * Runs a plan's steps in order and reports the running total of their weights after each step; it
 * stops at the first action that fails.
 */
#include "installer/install_step.hpp"

namespace norvane {

std::uint64_t total_weight(const Plan& plan) {
  std::uint64_t total = 0;
  for (const auto& step : plan) total += step.weight;
  return total;
}

VoidResult run_plan(Plan plan, const PlanProgress& progress) {
  const std::uint64_t total = total_weight(plan);
  std::uint64_t done = 0;
  for (auto& step : plan) {
    // The action is moved out of the step, so each action runs at most once. A step without an
    // action still adds its weight and is reported.
    StepAction action = std::move(step.action);
    if (action) {
      if (auto result = action(); !result) {
        // On failure the rest of the plan is dropped before the error is returned, releasing what
        // the remaining steps hold.
        drop_plan(plan);
        return result;
      }
    }
    done += step.weight;
    if (progress) progress(step, done, total);
  }
  return {};
}

// Swapping with a fresh plan releases every step, and all that the steps hold, at once.
void drop_plan(Plan& plan) { Plan().swap(plan); }

std::string fill_step_text(std::string_view text, std::string_view name) {
  std::string result(text);
  // Only the first {} is replaced: "Copy {} to {}" with "a" gives "Copy a to {}", and a text
  // without {} comes back unchanged.
  if (auto at = result.find("{}"); at != std::string::npos) result.replace(at, 2, name);
  return result;
}

}  // namespace norvane
