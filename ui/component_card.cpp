#include "ui/component_card.hpp"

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
std::function<std::string()> text_of(const std::function<const UiTexts&()>& texts, TextField field) {
  return [texts, field] { return texts().*field; };
}
}  // namespace

ComponentCard::ComponentCard(std::function<const UiTexts&()> texts) : texts_(std::move(texts)) {
  name = "component-card";
  alignment = tk::Alignment::Start;

  add(make_card_header(entry,
                       {text_of(texts_, &UiTexts::upgrade_from_text), text_of(texts_, &UiTexts::reinstall_text),
                        text_of(texts_, &UiTexts::kept_text)},
                       [this] { toggle_selection(); }));

  // 24 px in the column; the 40 px content reaches 16 px up into the header.
  auto credentials = std::make_unique<tk::Element>();
  credentials->name = "credentials-cell";
  credentials->height = 24.f;
  credentials->visible = [this] { return entry.get().needs_account; };
  credentials->collapse_when_hidden = true;
  auto fields = make_credentials_row(
      entry, [this] { return credentials_status.get(); },
      {text_of(texts_, &UiTexts::account_placeholder), text_of(texts_, &UiTexts::password_placeholder),
       text_of(texts_, &UiTexts::key_configured_text)},
      [this](const std::string& account, const std::string& password) { credentials_edited(account, password); });
  fields->x = std::optional<float>(8.f);
  fields->y = std::optional<float>(-16.f);
  fields->height = 40.f;
  credentials->add(std::move(fields));
  add(std::move(credentials));

  add(make_install_scope_row(entry,
                             {text_of(texts_, &UiTexts::install_for_label), text_of(texts_, &UiTexts::all_users_label),
                              text_of(texts_, &UiTexts::this_user_only_label)},
                             [this](bool current_user) { choose_scope(current_user); }));

  auto rows = tk::repeat<ExtensionEntry>([this] { return entry.get().extensions; },
                                         [this](tk::Row<ExtensionEntry>& r) {
                                           auto row = std::make_unique<ExtensionRow>();
                                           row->entry = [&r] { return r.data.get(); };
                                           row->enabled = [this] { return entry.get().selected; };
                                           row->toggled = [this, &r](bool checked) {
                                             const auto& model = entry.get().extensions;
                                             auto record = model ? model->row_data(r.index.get()) : std::nullopt;
                                             extension_checked(record.value_or(r.data.get()), checked);
                                           };
                                           return row;
                                         });
  add(tk::make<tk::HorizontalLayout>(
      [this](tk::HorizontalLayout& block) {
        block.name = "extensions-block";
        block.padding = tk::Insets(8, 0, 0, 0);
        // Hidden without extensions, keeping its room.
        block.visible = [this] {
          const auto& model = entry.get().extensions;
          return model && !model->empty();
        };
      },
      tk::make<tk::Rectangle>([](tk::Rectangle& bar) {
        bar.name = "accent-bar";
        bar.width = 8.f;
        bar.fill = tk::Color::rgba(0x80808020);
      }),
      tk::make<tk::VerticalLayout>(
          [](tk::VerticalLayout& column) {
            column.name = "extension-column";
            column.padding = tk::Insets(8, 0, 0, 0);
            column.alignment = tk::Alignment::Start;
            column.horizontal_stretch = 1.f;
          },
          tk::make<tk::Text>([this](tk::Text& t) {
            t.name = "extensions-heading";
            t.text = text_of(texts_, &UiTexts::additional_modules_text);
          }),
          std::move(rows))));
}

void ComponentCard::toggle_selection() {
  ComponentEntry copy = entry.get();
  copy.selected = !copy.selected;
  entry = copy;
  selection_changed(copy.selected, copy.current_user);
}

void ComponentCard::choose_scope(bool current_user) {
  ComponentEntry copy = entry.get();
  copy.current_user = current_user;
  entry = copy;
  selection_changed(copy.selected, copy.current_user);
}

std::unique_ptr<ComponentCard> make_component_card(std::function<const UiTexts&()> texts) {
  return std::make_unique<ComponentCard>(std::move(texts));
}

}  // namespace norvane::ui
