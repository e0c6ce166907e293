// The silent run of a plan: its steps in order, each once.
#pragma once

#include <cstdint>
#include <functional>

#include "error.hpp"
#include "installer/plan/plan.hpp"

namespace norvane {

// Called after each finished step with the finished weight and the total.
using PlanProgress = std::function<void(const InstallStep& finished, std::uint64_t done, std::uint64_t total)>;

// Runs the actions in plan order, each once; the first failure ends the run
// with its error and the remaining steps are dropped unrun.
VoidResult run_plan(Plan plan, const PlanProgress& progress = {});

}  // namespace norvane
