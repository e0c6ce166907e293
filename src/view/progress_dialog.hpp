// The progress dialog: the install worker runs the plan on its own thread and
// posts each step's progress, then the end of the run, to the window.
#pragma once

#include <memory>
#include <optional>
#include <shared_mutex>

#include "arguments.hpp"
#include "error.hpp"
#include "installer/plan/worker_plan.hpp"
#include "installer/run/progress_run.hpp"
#include "localization/localization.hpp"
#include "ui/main_window.hpp"

namespace norvane {

// Marks how the run ended: filled on the UI thread, read by the role after
// the event loop has ended.
struct FailedRunSlot {
  mutable std::shared_mutex lock;
  std::optional<ErrorRef> error;
  bool finished = false;  // the last step ran
};
using SharedFailedRunSlot = std::shared_ptr<FailedRunSlot>;

// A close request is refused while the plan runs: a greyed close item does
// not stop every way of closing a window. After a failure the window closes.
tk::CloseResponse progress_close_response(const FailedRunSlot& slot);
// The run's outcome once the event loop has ended: its error, success only
// after the last step, and an interrupted run in every other case.
VoidResult progress_outcome(const FailedRunSlot& slot);

void install_worker(ui::WeakMainWindow window, Arguments arguments, Localization ui_texts, WorkerLists lists,
                    SharedFailedRunSlot slot);

void show_install_progress(ui::MainWindow& window, ProgressReport report);
void show_install_finished(ui::MainWindow& window, FailedRunSlot& slot);
void show_install_error(ui::MainWindow& window, const Error& error, FailedRunSlot& slot);

}  // namespace norvane
