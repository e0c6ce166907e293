// One optional extension on a card: its title, its description and a
// switch, with a click area in front of all three that toggles the row,
// whatever the card's selection says.
#pragma once

#include "toolkit/element.hpp"
#include "toolkit/property.hpp"
#include "ui/row_records.hpp"

namespace norvane::ui {

class ExtensionRow : public tk::Element {
 public:
  ExtensionRow();

  // The extension shown; a click stores the row's own copy in its place.
  tk::Property<ExtensionEntry> entry;
  // Whether the switch is drawn enabled (and reachable by the keyboard).
  tk::Property<bool> enabled{true};
  // The user toggled the row; carries the new check state.
  tk::Callback<void(bool)> toggled;

  // What a click on the row does.
  void toggle();

  std::string_view kind() const override { return "ExtensionRow"; }
};

}  // namespace norvane::ui
