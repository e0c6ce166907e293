// A plan is data: an ordered list of weighted steps, built completely before
// anything runs; runners (silent, progress window) only iterate it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "error.hpp"
#include "util/css_color.hpp"

namespace norvane {

// Title, short title and tint of the package a step belongs to. Shared by the
// steps of one package and never changed after creation, so readers on any
// thread may hold it without a lock.
struct StepStatus {
  std::string title;
  std::string short_title;
  Rgba tint;

  bool operator==(const StepStatus&) const = default;
};
using SharedStepStatus = std::shared_ptr<const StepStatus>;

using StepAction = std::move_only_function<VoidResult()>;

struct InstallStep {
  std::string description;
  SharedStepStatus status;
  // One-shot: moved out and run once. What steps share (a package's
  // manifest, folders, source, staging) it holds by a shared pointer, so
  // that a step costs little more than its text.
  StepAction action;
  std::uint32_t weight = 0;
};

using Plan = std::vector<InstallStep>;

std::uint64_t total_weight(const Plan& plan);

// Drops the steps left unrun, now: what they share goes with them (a
// staging's part files, its checks' thread, joined first), before the
// runner reports the failure.
void drop_plan(Plan& plan);

// Puts the name in place of the first "{}" of a step text.
std::string fill_step_text(std::string_view text, std::string_view name);

}  // namespace norvane
