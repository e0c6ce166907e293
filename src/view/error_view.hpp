// The error view that both dialogs show over their page.
#pragma once

#include <string_view>

#include "error.hpp"
#include "ui/main_window.hpp"

namespace norvane {

// Enables the close button and writes the four error texts in one turn.
void show_error(ui::MainWindow& window, const Error& error);
// A child's "err" value: the generic title and message, its text as kind.
void show_reported_error(ui::MainWindow& window, std::string_view reported);

}  // namespace norvane
