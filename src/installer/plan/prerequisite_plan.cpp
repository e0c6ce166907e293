/*
 * Appends the download, run and cleanup steps of one prerequisite. All three share one status and
 * one PrerequisiteSlot created here, which carries state from one step to the next, so they must
 * run in the order pushed.
 */
#include "installer/plan/prerequisite_plan.hpp"

#include <memory>
#include <string>

#include "installer/actions/prerequisite_steps.hpp"
#include "installer/plan/step_status.hpp"
#include "installer/plan/step_weights.hpp"

namespace norvane {

void add_prerequisite_steps(Plan& plan, const Prerequisite& prerequisite, const Localization& ui_texts, bool silent) {
  // The installer variant is chosen for the machine's native architecture.
  const PrerequisiteInstaller& installer = installer_for_native_arch(prerequisite);
  auto status = std::make_shared<const StepStatus>(StepStatus{prerequisite.name, "", prerequisite_tint});
  auto slot = std::make_shared<PrerequisiteSlot>();
  std::string arguments = silent ? installer.passive_arguments : installer.silent_arguments;
  // Copied out, because the lambdas must not hold a reference into the prerequisite.
  bool already_installed_is_success = installer.already_installed_is_success;
  // The download weighs the prerequisite's estimated size, and the run weighs that size divided by
  // prerequisite_run_divisor.
  plan.push_back(InstallStep{step_description(ui_texts, UiText::Downloading), status,
                             [url = installer.url, slot]() { return download_prerequisite(url, slot); },
                             prerequisite.estimated_size});
  plan.push_back(InstallStep{step_description(ui_texts, UiText::Installing), status,
                             [arguments, silent, slot, already_installed_is_success]() {
                               return run_prerequisite_installer(arguments, silent, slot, already_installed_is_success);
                             },
                             prerequisite.estimated_size / step_weight::prerequisite_run_divisor});
  // Cleanup has a fixed weight, whatever the prerequisite's size.
  plan.push_back(InstallStep{step_description(ui_texts, UiText::CleaningUp), status,
                             [slot]() { return cleanup_prerequisite_step(slot); },
                             step_weight::prerequisite_cleanup});
}

}  // namespace norvane
