// The window's globals: what every component of the main window reads
// (texts, icon) and the one way a link is opened.
#pragma once

#include <string>

#include "toolkit/image.hpp"
#include "toolkit/property.hpp"
#include "ui/ui_texts.hpp"

namespace norvane::ui {

struct Resources {
  // The program's icon; empty until the controller fills it.
  tk::Property<tk::Picture> icon;
  // Empty strings until the controller fills them.
  tk::Property<UiTexts> texts;
  // Opens an address (a link's url, exactly as stored). Without a handler a
  // click does nothing.
  tk::Callback<void(std::string)> open_url;
};

// Created with a window and owned by it; components hold a reference for as
// long as they live inside that window.
struct SharedGlobals {
  Resources resources;
};

}  // namespace norvane::ui
