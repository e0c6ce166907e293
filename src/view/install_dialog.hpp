// The progress dialog: the install worker runs the plan on its own thread and
// posts each step's progress, then the end of the run, to the window.
#pragma once

#include <memory>
#include <optional>
#include <shared_mutex>

#include "arguments.hpp"
#include "error.hpp"
#include "installer/installer_core.hpp"
#include "localization/localization.hpp"
#include "ui/main_window.hpp"
#include "view/install_progress.hpp"

namespace norvane {

// Marks a failed run: filled on the UI thread, read by the role after the
// event loop has ended.
struct FailedRunSlot {
  mutable std::shared_mutex lock;
  std::optional<ErrorRef> error;
};
using SharedFailedRunSlot = std::shared_ptr<FailedRunSlot>;

void install_worker(ui::WeakMainWindow window, Arguments arguments, Localization ui_texts, WorkerLists lists,
                    SharedFailedRunSlot slot);

void show_install_progress(ui::MainWindow& window, ProgressReport report);
void show_install_finished(ui::MainWindow& window);
void show_install_error(ui::MainWindow& window, const Error& error, FailedRunSlot& slot);

}  // namespace norvane
