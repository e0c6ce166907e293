/*
 * Builds the setup window: creation failure is fatal, the title comes from the localized texts,
 * the version is set only when given, and the page and shared resources are applied before the
 * window is returned.
 */
#include "view/window_builder.hpp"

#include "error.hpp"
#include "view/resources.hpp"

namespace norvane {

std::shared_ptr<ui::MainWindow> new_setup_window(const Localization& ui_texts, ui::Page page,
                                                 std::string setup_version) {
  auto window = ui::new_main_window();
  if (!window) fatal("The setup window cannot be created: " + window.error().message);
  std::shared_ptr<ui::MainWindow> main = std::move(*window);
  main->set_window_title(localized_text_owned(ui_texts, UiText::InstallTitle));
  if (!setup_version.empty()) main->set_setup_version(std::move(setup_version));
  main->set_page(page);
  // The texts, icon and link handler go into the window's shared globals.
  apply_resources(*main->shared_globals());
  return main;
}

}  // namespace norvane
