/*
 * Sums the weights of a plan's steps and fills step texts. drop_plan swaps the plan with an empty
 * vector, which releases both the steps and their capacity.
 */
#include "installer/plan/plan.hpp"

namespace norvane {

std::uint64_t total_weight(const Plan& plan) {
  std::uint64_t total = 0;
  for (const auto& step : plan) total += step.weight;
  return total;
}

void drop_plan(Plan& plan) { Plan().swap(plan); }

std::string fill_step_text(std::string_view text, std::string_view name) {
  std::string result(text);
  // Only the first "{}" is replaced; a text without one comes back unchanged.
  if (auto at = result.find("{}"); at != std::string::npos) result.replace(at, 2, name);
  return result;
}

}  // namespace norvane
