/*
 * Runs the installation on a worker thread and reports to the window through posted closures:
 * progress for each step, then either the finish or an error. The shared FailedRunSlot is written
 * only by those closures on the UI thread, under its exclusive lock. It is read by the close
 * handler and, once the loop has ended, by progress_outcome. The worker holds the machine lock
 * from planning to its end.
 */
#include "view/progress_dialog.hpp"

#include <mutex>

#include "io/machine_lock.hpp"
#include "view/error_view.hpp"
#include "view/invoke.hpp"

namespace norvane {

namespace {

void post_install_error(const ui::WeakMainWindow& window, Error error, SharedFailedRunSlot slot) {
  post_to_window(window, [error = std::move(error), slot = std::move(slot)](ui::MainWindow& w) {
    show_install_error(w, error, *slot);
  });
}

}  // namespace

void install_worker(ui::WeakMainWindow window, Arguments arguments, Localization ui_texts, WorkerLists lists,
                    SharedFailedRunSlot slot) {
  // One plan at a time on the machine, from the installed state it reads to
  // its last step; released on this thread as the worker ends.
  auto lock = MachineLock::acquire();
  if (!lock) return post_install_error(window, std::move(lock.error()), std::move(slot));
  auto plan = plan_operations(lists, ui_texts, arguments);
  // The progress range is copied out before arguments is cleared, because the run still needs it.
  const std::uint32_t progress_min = arguments.progress_min;
  const std::uint32_t progress_max = arguments.progress_max;
  ui_texts = {};
  arguments = {};
  if (!plan) return post_install_error(window, std::move(plan.error()), std::move(slot));
  // Each report becomes its own closure. A post that fails drops the report and the run goes on.
  VoidResult outcome = run_with_progress(std::move(*plan), progress_min, progress_max, [&](ProgressReport report) {
    post_to_window(window, [report = std::move(report)](ui::MainWindow& w) mutable {
      show_install_progress(w, std::move(report));
    });
  });
  if (!outcome) return post_install_error(window, std::move(outcome.error()), std::move(slot));
  post_to_window(window, [slot = std::move(slot)](ui::MainWindow& w) { show_install_finished(w, *slot); });
}

void show_install_progress(ui::MainWindow& window, ProgressReport report) {
  window.set_step_title(std::move(report.step_title));
  window.set_progress(report.progress);
  window.set_package_title(std::move(report.package_title));
  window.set_package_short_title(std::move(report.package_short_title));
  const Rgba& tint = report.package_tint;
  window.set_package_tint(tk::Color{tint.r, tint.g, tint.b, tint.a});
}

void show_install_finished(ui::MainWindow& window, FailedRunSlot& slot) {
  {
    // The exclusive lock is needed because progress_outcome reads this flag under the shared lock.
    std::unique_lock lock(slot.lock);
    slot.finished = true;
  }
  window.hide();
}

void show_install_error(ui::MainWindow& window, const Error& error, FailedRunSlot& slot) {
  show_error(window, error);
  std::unique_lock lock(slot.lock);
  // make_shared copies the error, so the slot keeps it after this closure and its captured error
  // are gone.
  slot.error = std::make_shared<const Error>(error);
}

tk::CloseResponse progress_close_response(const FailedRunSlot& slot) {
  std::shared_lock lock(slot.lock);
  return slot.error ? tk::CloseResponse::Hide : tk::CloseResponse::KeepWindowShown;
}

VoidResult progress_outcome(const FailedRunSlot& slot) {
  std::shared_lock lock(slot.lock);
  if (slot.error) return fail(Error::ref(*slot.error));
  // With neither mark set, the event loop ended before either end-of-run closure ran.
  if (!slot.finished) return fail(Error::io(IoKind::Interrupted, "the progress window ended before the plan finished"));
  return {};
}

}  // namespace norvane
