// The card of one offered package on the selection page.
//
// Interface (what the selection page relies on):
// - `entry`: the row shown. The page binds it to the card's model row; an
//   edit made on the card may store the card's own copy (which replaces the
//   binding), and the card then shows that copy.
// - `credentials_status`: the outcome of the account check; the page binds
//   it to the window's value, the same for every card. Value 1 reads as None.
// - `selection_changed(selected, current_user)`: the user toggled the
//   selection or changed the install scope; both fields after the edit.
// - `credentials_edited(account, password)`: the user edited either field;
//   the current text of both.
// - `extension_checked(extension, checked)`: the user toggled an extension
//   row; the record as held by the row's `extensions` model.
// The card never writes its model row itself: the page writes every edit
// back and forwards it to the window's callbacks.
#pragma once

#include <memory>
#include <string>

#include "toolkit/element.hpp"
#include "toolkit/property.hpp"
#include "ui/resources.hpp"
#include "ui/row_records.hpp"

namespace norvane::ui {

class ComponentCard : public tk::Element {
 public:
  // `resources` is the window's and outlives the card.
  explicit ComponentCard(const Resources& resources);
  ~ComponentCard() override;

  tk::Property<ComponentEntry> entry;
  tk::Property<CredentialsStatus> credentials_status{CredentialsStatus::None};

  tk::Callback<void(bool selected, bool current_user)> selection_changed;
  tk::Callback<void(std::string account, std::string password)> credentials_edited;
  tk::Callback<void(ExtensionEntry extension, bool checked)> extension_checked;

  std::string_view kind() const override { return "ComponentCard"; }

 protected:
  const Resources& resources_;
};

// Builds a card; the page calls it once per row of `component-rows`.
std::unique_ptr<ComponentCard> make_component_card(const Resources& resources);

}  // namespace norvane::ui
