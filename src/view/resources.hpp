// Filling the window's resources: texts, icon and the link handler.
#pragma once

#include <string>
#include <vector>

#include "io/process_watch.hpp"
#include "ui/resources.hpp"

namespace norvane {

// The window's texts in the user's language, the embedded program icon and
// open_url as the link handler.
void apply_resources(ui::SharedGlobals& globals);
// The window's 25 texts for the given language tags (in preference order).
ui::UiTexts localized_ui_texts(const std::vector<std::string>& language_tags);
// Opens an address through the shell (its default action, not elevated),
// like a child start: result file, trace line; the end of the program is
// awaited by `watch`, off the UI thread, and its outcome discarded. A failure
// is silent.
void open_url(const std::string& address, ProcessWatch& watch);

}  // namespace norvane
