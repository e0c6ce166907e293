// The install worker's run of a plan: one progress report before each step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "error.hpp"
#include "installer/plan/plan.hpp"

namespace norvane {

struct ProgressReport {
  std::string step_title;
  float progress = 0.f;
  std::string package_title;
  std::string package_short_title;
  Rgba package_tint;
};

// The finished weight mapped into the child's range, as a fraction 0 to 1.
float progress_fraction(std::uint64_t done, std::uint64_t total, std::uint32_t progress_min,
                        std::uint32_t progress_max);

// Reports each step before it runs; the first failure ends the run with
// its error, the steps after it dropped unrun.
VoidResult run_with_progress(Plan plan, std::uint32_t progress_min, std::uint32_t progress_max,
                             const std::function<void(ProgressReport)>& report);

}  // namespace norvane
