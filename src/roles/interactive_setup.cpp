/*
 * Shows the setup window on its selection page and runs its event loop on this thread. Meanwhile a
 * detached thread prepares the selection, using its own copy of the arguments and a weak handle to
 * the window.
 */
#include "io/worker_thread.hpp"
#include "roles/roles.hpp"
#include "view/window_placement.hpp"
#include "view/licences.hpp"
#include "view/selection_controller.hpp"
#include "view/window_builder.hpp"

namespace norvane {

VoidResult run_interactive_setup(const Arguments& arguments, const Localization& ui_texts) {
  auto licences = licence_model(open_source_licences());
  // The copy is needed because the thread's lambda moves it away and `arguments` is only borrowed.
  Arguments dialog_arguments = arguments;

  auto window = new_setup_window(ui_texts, ui::Page::Selection, "Setup " + std::string(setup_build_version));
  // Cancel only hides the dialog, and the callback holds just a weak handle, not the window.
  window->on_cancel_clicked([weak = window->as_weak()] { hide_dialog(weak); });
  if (auto placed = center_window(*window); !placed) return placed;
  disable_maximize(window->window());
  window->set_licences(std::move(licences));

  if (!start_detached_thread([arguments = std::move(dialog_arguments), weak = window->as_weak()]() mutable {
        prepare_worker(std::move(arguments), std::move(weak));
      }))
    fatal("The preparation worker cannot be started");

  if (auto ran = window->run(); !ran) return fail(Error::ui_platform(ran.error().message));
  // The dialog reports its own outcome on its pages.
  return {};
}

}  // namespace norvane
