/*
 * Runs a plan's steps in order. Before each step it reports the share of total weight finished so
 * far, mapped into this child's slice of the progress bar.
 */
#include "installer/run/progress_run.hpp"

#include <algorithm>

namespace norvane {

float progress_fraction(std::uint64_t done, std::uint64_t total, std::uint32_t progress_min,
                        std::uint32_t progress_max) {
  // A plan of weightless steps has finished nothing yet; a range given
  // backwards would wrap round: neither may leave the bar's 0 to 1.
  double share = total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total);
  // Example: 50 of 200 done in the range 37 to 100 gives (0.25 * 63 + 37) / 100 = 0.5275.
  double range = static_cast<double>(static_cast<std::uint32_t>(progress_max - progress_min));
  double fraction = (share * range + static_cast<double>(progress_min)) / 100.0;
  return static_cast<float>(std::clamp(fraction, 0.0, 1.0));
}

VoidResult run_with_progress(Plan plan, std::uint32_t progress_min, std::uint32_t progress_max,
                             const std::function<void(ProgressReport)>& report) {
  std::uint64_t total = 0;
  for (const InstallStep& step : plan) total += step.weight;
  std::uint64_t done = 0;
  for (InstallStep& step : plan) {
    ProgressReport r;
    r.step_title = step.description;
    r.progress = progress_fraction(done, total, progress_min, progress_max);
    if (step.status) {
      r.package_title = step.status->title;
      r.package_short_title = step.status->short_title;
      r.package_tint = step.status->tint;
    }
    report(std::move(r));
    StepAction action = std::move(step.action);
    if (action)
      if (auto outcome = action(); !outcome) return outcome;
    // Weight is counted only after a step succeeds, and no report follows the last step.
    done += step.weight;
  }
  return {};
}

}  // namespace norvane
