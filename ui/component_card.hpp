// The card of one offered package on the selection page: what it is, what
// happens to it, for whom, with which account and which extensions. It
// shows its `entry` and reports every edit through its callbacks; the list
// around it writes the edits back into the rows.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/layout.hpp"
#include "ui/row_records.hpp"
#include "ui/ui_texts.hpp"

namespace norvane::ui {

class ComponentCard : public tk::VerticalLayout {
 public:
  explicit ComponentCard(std::function<const UiTexts&()> texts);

  // The row shown. Until the first selection toggle or scope choice it
  // follows its binding; from then on the card shows its own copy.
  tk::Property<ComponentEntry> entry;
  tk::Property<CredentialsStatus> credentials_status{CredentialsStatus::None};

  // The selection or the scope changed: both fields after the edit.
  tk::Callback<void(bool selected, bool current_user)> selection_changed;
  // Either credential field changed: the text of both fields.
  tk::Callback<void(const std::string& account, const std::string& password)> credentials_edited;
  // An extension row was toggled: its record as the entry's model holds it.
  tk::Callback<void(const ExtensionEntry& extension, bool checked)> extension_checked;

  // What a click on the header does, and a choice in the scope box.
  void toggle_selection();
  void choose_scope(bool current_user);

  std::string_view kind() const override { return "ComponentCard"; }

 private:
  std::function<const UiTexts&()> texts_;
};

// A card reading its texts from `texts` (the window's resources).
std::unique_ptr<ComponentCard> make_component_card(std::function<const UiTexts&()> texts);

}  // namespace norvane::ui
