/*
 * Drives the interactive setup window, from building the installer context to the finish page.
 * prepare_worker runs off the UI thread and posts either the error view or fill_setup_dialog to
 * the window. fill_setup_dialog wraps the context in a shared dialog state guarded by a
 * reader-writer lock and hands that state to every handler and to the detached credentials thread.
 * Each edit writes the context under an exclusive lock and then redraws under a shared one.
 * on_install hides the window, runs the installation under a shared lock, and shows the window
 * again on the finish page, with a configure action when the results name a program.
 */
#include "io/elevation.hpp"
#include "view/selection_controller.hpp"

#include <mutex>
#include <shared_mutex>

#include "installer/run/child_setup.hpp"
#include "io/path.hpp"
#include "io/process.hpp"
#include "io/worker_thread.hpp"
#include "toolkit/event_loop.hpp"
#include "view/component_rows.hpp"
#include "view/configuration_application.hpp"
#include "view/credentials_worker.hpp"
#include "view/error_view.hpp"
#include "view/invoke.hpp"
#include "view/selection_rules.hpp"
#include "view/window_placement.hpp"

namespace norvane {

namespace {

// Turns the weak handle a handler captured into a strong one; an empty handle ends the process
// instead of skipping the handler.
std::shared_ptr<ui::MainWindow> resolve(const ui::WeakMainWindow& weak) {
  auto window = weak.upgrade();
  // The window lives as long as the event loop that runs its handlers.
  if (!window) fatal("The setup window is gone while its handlers run");
  return window;
}

}  // namespace

void prepare_worker(Arguments arguments, ui::WeakMainWindow window) {
  auto context = build_installer_context(arguments);
  // The arguments were taken by value and are emptied once the context holds what it needs, so
  // nothing they carried stays alive for the rest of this thread's body.
  arguments = {};
  if (!context) {
    // Nothing can be offered: the failure is shown over the loading page,
    // and the window's close button ends the setup.
    post_to_window(std::move(window), [error = std::move(context.error())](ui::MainWindow& w) { show_error(w, error); });
    return;
  }
  // The closure is mutable so the moved context can be moved again into fill_setup_dialog, which
  // takes it by value.
  post_to_window(std::move(window),
                 [context = std::move(*context)](ui::MainWindow& w) mutable { fill_setup_dialog(w, std::move(context)); });
}

// Rebuilds the whole dependency model from the context and the current elevation on each call;
// callers hold at least a shared lock on the state that owns `context`.
void update_dependencies(ui::MainWindow& window, const InstallerContext& context) {
  DependencyView view = dependency_view(context, is_elevated());
  window.set_dependency_rows(tk::make_vector_model(std::move(view.rows)));
  window.set_needs_elevation(view.needs_elevation);
  window.set_install_allowed(view.install_allowed);
}

void fill_setup_dialog(ui::MainWindow& window, InstallerContext context) {
  SharedDialogState state = make_dialog_state(std::move(context));
  {
    // Set under the exclusive lock before any handler is wired or the credentials thread starts,
    // so every later reader sees it.
    std::unique_lock lock(state->lock);
    state->context.override_account = true;
  }
  std::vector<ui::ComponentEntry> rows;
  {
    // The component rows and the dependency view are read under one shared lock, so both come from
    // the same context.
    std::shared_lock lock(state->lock);
    rows = component_rows(state->context);
    update_dependencies(window, state->context);
  }
  window.set_component_rows(tk::make_vector_model(std::move(rows)));

  // Handlers capture the weak handle, not the window, and a copy of the shared state pointer, so
  // the state lives as long as any handler or the credentials thread holds it.
  ui::WeakMainWindow weak = window.as_weak();
  window.on_component_toggled([weak, state](ui::ComponentEntry entry) {
    on_component_toggled(*resolve(weak), *state, entry);
  });
  // Unlike a component toggle, this one writes the context only and does not refresh the
  // dependency rows.
  window.on_extension_toggled([state](ui::ExtensionEntry extension, ui::ComponentEntry component, bool checked) {
    on_extension_toggled(*state, extension, component, checked);
  });
  window.on_credentials_changed([weak, state](ui::ComponentEntry entry) {
    on_credentials_changed(*resolve(weak), *state, entry);
  });
  // Without its thread the dialog goes on, only without account checks.
  (void)start_detached_thread([weak, state] { credentials_worker(weak, state); });
  window.on_install_clicked([weak, state] { on_install(weak, state); });
}

// The exclusive lock is released before the shared one is taken; a shared_mutex held exclusively
// cannot be downgraded in place.
void on_component_toggled(ui::MainWindow& window, DialogState& state, const ui::ComponentEntry& entry) {
  {
    std::unique_lock lock(state.lock);
    apply_component_toggle(state.context, entry);
  }
  std::shared_lock lock(state.lock);
  update_dependencies(window, state.context);
}

void on_extension_toggled(DialogState& state, const ui::ExtensionEntry& extension,
                          const ui::ComponentEntry& component, bool checked) {
  std::unique_lock lock(state.lock);
  apply_extension_toggle(state.context, component.id, extension.id, checked);
}

void on_credentials_changed(ui::MainWindow& window, DialogState& state, const ui::ComponentEntry& entry) {
  // The time is read before the lock is taken, so waiting for the lock does not shift the recorded
  // change time.
  auto now = std::chrono::system_clock::now();
  {
    std::unique_lock lock(state.lock);
    apply_credentials(state.context, entry, now);
  }
  // The row is changed in place: a new model would rebuild every card and
  // take the focus from the field being typed in.
  tk::ModelPtr<ui::ComponentEntry> model = window.component_rows();
  // Only the first row with the entry's id is rewritten; later rows with the same id keep their
  // flag, as in clear_auth_key_flag.
  for (std::size_t i = 0; i < model->row_count(); ++i) {
    std::optional<ui::ComponentEntry> row = model->row_data(i);
    if (!row || row->id != entry.id) continue;
    row->has_auth_key = false;
    model->set_row_data(i, std::move(*row));
    break;
  }
}

void on_install(ui::WeakMainWindow weak, const SharedDialogState& state) {
  auto window = resolve(weak);
  // Without this, hiding the only window would end the event loop while the installation still
  // needs it to show the finish page.
  tk::EventLoop::instance().set_quit_on_last_window_hidden(false);
  window->hide();
  // The lambda keeps the shared lock to the installation run alone; it is released before the
  // finish page is set up.
  Result<ResultMap> results = [&] {
    std::shared_lock lock(state->lock);
    return run_installation(state->context, false);
  }();
  if (results) {
    // A reported error is shown but the run still counts as finished; only a failed Result takes
    // the error branch below.
    if (auto err = get_result_value(*results, "err")) show_reported_error(*window, *err);
    if (auto configuration = get_result_value(*results, "configuration")) {
      window->set_configurable(true);
      // The configure handler gets the program path converted once from the result text, plus the
      // same weak handle and state.
      window->on_configure_clicked([weak, state, program = path_from_utf8(*configuration)] {
        run_configuration_application(weak, state, program);
      });
    }
    window->set_finished(true);
  } else {
    show_error(*window, results.error());
  }
  // On both outcomes, Cancel and the close button now end the event loop; the close request also
  // hides the window.
  window->on_cancel_clicked(quit_event_loop);
  window->window().close_requested = on_close_requested;
  window->set_page(ui::Page::Finish);
  window->show();
}

void run_configuration_application(ui::WeakMainWindow weak, const SharedDialogState& state,
                                   const std::filesystem::path& program) {
  // The shared lock is taken after the window is hidden and stays held through the child's whole
  // run, so any writer to the state waits until the program exits.
  resolve(weak)->hide();
  std::shared_lock lock(state->lock);
  std::string arguments = configuration_arguments(state->context);
  // The quit is requested before the program starts and waits.
  quit_event_loop();
  // The trace line masks the password; the outcome is of no use here, and
  // a failed start ends the dialog all the same.
  (void)run_and_wait(program, arguments, false, true);
}

void hide_dialog(ui::WeakMainWindow weak) { resolve(weak)->hide(); }

void quit_event_loop() { tk::EventLoop::instance().quit(); }

// Ends the loop and asks the toolkit only to hide the window.
tk::CloseResponse on_close_requested() {
  quit_event_loop();
  return tk::CloseResponse::Hide;
}

}  // namespace norvane
