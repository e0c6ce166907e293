/*
 * Builds a package card as a column of four parts: header, credentials cell, install scope row and
 * extensions block, all bound to `entry`. Selection and scope edits go through `toggle_selection`
 * and `choose_scope`. Each reads `entry` untracked, changes one field of a copy, stores the copy,
 * then raises `selection_changed`. Credential and extension edits only raise their callbacks and
 * leave `entry` unchanged. Texts come from `resources_` through `text_of`, so they follow any
 * change of `resources.texts`.
 */
#include "ui/component_card.hpp"

#include <functional>

#include "toolkit/layout.hpp"
#include "toolkit/rectangle.hpp"
#include "toolkit/repeater.hpp"
#include "toolkit/text.hpp"
#include "ui/card_header.hpp"
#include "ui/credentials_row.hpp"
#include "ui/extension_row.hpp"
#include "ui/install_scope_row.hpp"

namespace norvane::ui {

namespace {
using TextField = std::string UiTexts::*;
// Captures `resources` by reference and the field as a member pointer; each call reads that field
// of the current texts, so a change of language shows without rebuilding.
std::function<std::string()> text_of(const Resources& resources, TextField field) {
  return [&resources, field] { return resources.texts.get().*field; };
}

// The heading and one row per extension, beside the accent bar; hidden
// without extensions, keeping its room.
std::unique_ptr<tk::HorizontalLayout> extensions_block(const tk::Property<ComponentEntry>& entry,
                                                       const Resources& resources,
                                                       std::function<void(std::size_t, bool)> toggled) {
  // The repeater makes one `ExtensionRow` per record in `entry.extensions` and binds each row's
  // data to its record.
  auto rows = tk::repeat<ExtensionEntry>([&entry] { return entry.get().extensions; },
                                         [&entry, toggled](tk::Row<ExtensionEntry>& r) {
                                           auto row = std::make_unique<ExtensionRow>();
                                           row->entry = [&r] { return r.data.get(); };
                                           // Extension rows can be switched only while the card is
                                           // selected.
                                           row->enabled = [&entry] { return entry.get().selected; };
                                           row->toggled = [&r, toggled](bool checked) {
                                             // The index is read untracked, so the click handler
                                             // does not subscribe to it; it takes the row's
                                             // position at the moment of the click.
                                             toggled(tk::untracked([&] { return r.index.get(); }), checked);
                                           };
                                           return row;
                                         });
  return tk::make<tk::HorizontalLayout>(
      [&entry](tk::HorizontalLayout& block) {
        block.name = "extensions_block";
        block.padding = tk::Insets(8, 0, 0, 0);
        block.visible = [&entry] {
          const auto& model = entry.get().extensions;
          return model && !model->empty();
        };
      },
      tk::make<tk::Rectangle>([](tk::Rectangle& bar) {
        bar.name = "accent_bar";
        bar.width = 8.f;
        bar.fill = tk::Color::rgba(0x80808020);
      }),
      tk::make<tk::VerticalLayout>(
          [](tk::VerticalLayout& column) {
            column.name = "extension_column";
            column.padding = tk::Insets(8, 0, 0, 0);
            column.alignment = tk::Alignment::Start;
            column.horizontal_stretch = 1.f;
          },
          tk::make<tk::Text>([&resources](tk::Text& t) {
            t.name = "extensions_heading";
            t.text = text_of(resources, &UiTexts::additional_modules_text);
          }),
          std::move(rows)));
}
}  // namespace

ComponentCard::ComponentCard(const Resources& resources) : resources_(resources) {
  name = "component_card";
  auto column = tk::make<tk::VerticalLayout>([](tk::VerticalLayout& l) {
    l.name = "card_column";
    l.alignment = tk::Alignment::Start;
  });

  column->add(make_card_header(entry,
                               {text_of(resources_, &UiTexts::upgrade_from_text),
                                text_of(resources_, &UiTexts::reinstall_text), text_of(resources_, &UiTexts::kept_text)},
                               [this] { toggle_selection(); }));

  // 24 px in the column; the 40 px content reaches 16 px up into the header.
  auto credentials = std::make_unique<tk::Element>();
  credentials->name = "credentials_cell";
  credentials->height = 24.f;
  // With `collapse_when_hidden`, a card whose entry needs no account gives up the cell's 24 px
  // entirely.
  credentials->visible = [this] { return entry.get().needs_account; };
  credentials->collapse_when_hidden = true;
  auto fields = make_credentials_row(
      entry, [this] { return credentials_status.get(); },
      {text_of(resources_, &UiTexts::account_placeholder), text_of(resources_, &UiTexts::password_placeholder),
       text_of(resources_, &UiTexts::key_configured_text)},
      [this](const std::string& account, const std::string& password) { credentials_edited(account, password); });
  fields->x = std::optional<float>(8.f);
  // From y -16 with height 40, the fields span -16 to 24 and end exactly at the cell's 24 px
  // bottom edge.
  fields->y = std::optional<float>(-16.f);
  fields->height = 40.f;
  credentials->add(std::move(fields));
  column->add(std::move(credentials));

  column->add(make_install_scope_row(entry,
                                     {text_of(resources_, &UiTexts::install_for_label),
                                      text_of(resources_, &UiTexts::all_users_label),
                                      text_of(resources_, &UiTexts::this_user_only_label)},
                                     [this](bool current_user) { choose_scope(current_user); }));

  column->add(extensions_block(entry, resources_, [this](std::size_t index, bool checked) {
    // The record as the model holds it, not the row's own copy.
    const tk::ModelPtr<ExtensionEntry> model = tk::untracked([&] { return entry.get().extensions; });
    // No callback is raised when the card has no extensions model or `row_data` yields no record
    // for the index.
    if (auto record = model ? model->row_data(index) : std::nullopt) extension_checked(std::move(*record), checked);
  }));
  add(std::move(column));
}

ComponentCard::~ComponentCard() = default;

void ComponentCard::toggle_selection() {
  // The untracked read keeps this event handler from subscribing to `entry`; storing the copy
  // replaces any binding the page set.
  ComponentEntry copy = tk::untracked([&] { return entry.get(); });
  copy.selected = !copy.selected;
  entry = copy;
  // `entry` is stored before the callback, so handlers that read the card see the edited values;
  // both fields are passed.
  selection_changed(copy.selected, copy.current_user);
}

void ComponentCard::choose_scope(bool current_user) {
  // Only the scope changes; `selected` keeps its value and is reported unchanged.
  ComponentEntry copy = tk::untracked([&] { return entry.get(); });
  copy.current_user = current_user;
  entry = copy;
  selection_changed(copy.selected, copy.current_user);
}

std::unique_ptr<ComponentCard> make_component_card(const Resources& resources) {
  return std::make_unique<ComponentCard>(resources);
}

}  // namespace norvane::ui
