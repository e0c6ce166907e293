// The window of both dialogs, created with its title, page and resources.
#pragma once

#include <memory>
#include <string>

#include "localization/localization.hpp"
#include "ui/main_window.hpp"

namespace norvane {

// `setup_version` empty: the progress dialog shows none. A window that
// cannot be created ends the process.
std::shared_ptr<ui::MainWindow> new_setup_window(const Localization& ui_texts, ui::Page page,
                                                 std::string setup_version);

}  // namespace norvane
