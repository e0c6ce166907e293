// The interactive setup's controller: prepares the installer context on a
// worker, fills the selection page, follows the user's edits, runs the
// installation and shows the finish page.
#pragma once

#include <filesystem>
#include <string_view>

#include "arguments.hpp"
#include "ui/main_window.hpp"
#include "view/dialog_state.hpp"

namespace norvane {

inline constexpr std::string_view setup_build_version = "10.3.20709.1507";

// The thread body: builds the context and posts it to the window. When the
// package list cannot be read, the error view is posted instead.
void prepare_worker(Arguments arguments, ui::WeakMainWindow window);
void fill_setup_dialog(ui::MainWindow& window, InstallerContext context);
void update_dependencies(ui::MainWindow& window, const InstallerContext& context);

void on_component_toggled(ui::MainWindow& window, DialogState& state, const ui::ComponentEntry& entry);
void on_extension_toggled(DialogState& state, const ui::ExtensionEntry& extension,
                          const ui::ComponentEntry& component, bool checked);
void on_credentials_changed(ui::MainWindow& window, DialogState& state, const ui::ComponentEntry& entry);
void on_install(ui::WeakMainWindow weak, const SharedDialogState& state);
void run_configuration_application(ui::WeakMainWindow weak, const SharedDialogState& state,
                                   const std::filesystem::path& program);

void hide_dialog(ui::WeakMainWindow weak);
void quit_event_loop();
tk::CloseResponse on_close_requested();

}  // namespace norvane
