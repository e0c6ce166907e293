// The roles `run_setup` dispatches to. Each ends the run: success, or the
// error that `main` reports.
#pragma once

#include <functional>

#include "arguments.hpp"
#include "error.hpp"
#include "localization/localization.hpp"

namespace norvane {

VoidResult run_silent_installation(const Arguments& arguments, const Localization& ui_texts);
VoidResult run_interactive_setup(const Arguments& arguments, const Localization& ui_texts);
// The worker with --silent: builds its lists from `arguments` and runs the
// plan on this thread.
VoidResult run_worker(const Arguments& arguments, const Localization& ui_texts);
// The worker without --silent: the plan runs on a worker thread while the
// progress window shows it.
VoidResult run_progress_worker(const Arguments& arguments, const Localization& ui_texts);

enum class Role { SilentInstallation, InteractiveSetup, Worker, ElevatedRestart };

// Elevation is asked only when it decides (an operation without
// --current-user).
inline Role choose_role(const Arguments& arguments, const std::function<bool()>& elevated) {
  if (!arguments.has_operation()) return arguments.silent ? Role::SilentInstallation : Role::InteractiveSetup;
  if (arguments.current_user || elevated()) return Role::Worker;
  return Role::ElevatedRestart;
}

}  // namespace norvane
