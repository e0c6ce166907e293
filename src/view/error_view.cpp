/*
 * Shows an error in the window. Both entry points turn their input into the four texts and write
 * them through one helper, which also enables the close button.
 */
#include "view/error_view.hpp"

#include "view/error_texts.hpp"
#include "view/window_placement.hpp"

namespace norvane {

namespace {

void write_error_texts(ui::MainWindow& window, ErrorViewTexts texts) {
  set_close_button(window.window(), true);
  window.set_error_message(std::move(texts.message));
  window.set_error_kind(std::move(texts.kind));
  window.set_error_detail(std::move(texts.detail));
  // The title shows the block: last, so it never shows half filled.
  window.set_error_title(std::move(texts.title));
}

}  // namespace

void show_error(ui::MainWindow& window, const Error& error) {
  write_error_texts(window, error_view_texts(error, error_texts()));
}

void show_reported_error(ui::MainWindow& window, std::string_view reported) {
  write_error_texts(window, reported_error_texts(reported, error_texts()));
}

}  // namespace norvane
