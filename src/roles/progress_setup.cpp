/*
 * Shows the progress window and runs its event loop on this thread while a detached thread runs
 * the install worker with the lists built from the arguments. The worker and the close handler
 * share one FailedRunSlot, and the run's result is read from it once the window closes.
 */
#include "installer/plan/worker_lists.hpp"
#include "io/worker_thread.hpp"
#include "roles/roles.hpp"
#include "view/window_placement.hpp"
#include "view/progress_dialog.hpp"
#include "view/window_builder.hpp"

namespace norvane {

VoidResult run_progress_worker(const Arguments& arguments, const Localization& ui_texts) {
  WorkerLists lists = build_worker_lists(arguments);

  auto window = new_setup_window(ui_texts, ui::Page::Progress, {});
  if (auto placed = center_window(*window); !placed) return placed;
  disable_maximize(window->window());
  set_close_button(window->window(), false);

  // Shared by the close handler, the worker thread and the final outcome, so it lives as long as
  // the last of them does.
  auto slot = std::make_shared<FailedRunSlot>();
  window->window().close_requested = [slot] { return progress_close_response(*slot); };
  // Everything is captured by value, so the detached thread does not depend on this frame's
  // references.
  if (!start_detached_thread([weak = window->as_weak(), arguments, ui_texts, lists = std::move(lists), slot]() mutable {
        install_worker(std::move(weak), std::move(arguments), std::move(ui_texts), std::move(lists), std::move(slot));
      }))
    fatal("The install worker cannot be started");

  if (auto ran = window->run(); !ran) return fail(Error::ui_platform(ran.error().message));
  return progress_outcome(*slot);
}

}  // namespace norvane
