/*
 * Builds the component-selection page: a column with one card per component row and the dependency
 * block, an Install/Cancel button row laid over the whole page, and a clickable version text that
 * opens the about overlay. Each card shows its repeater row. When the user edits a card, the
 * change is written into the state's component model first, and only then are the state's handlers
 * called. The page hides while the about overlay is open, and its content hides while the
 * component model is empty.
 */
#include "toolkit/layout.hpp"
#include "toolkit/repeater.hpp"
#include "toolkit/text.hpp"
#include "toolkit/touch_area.hpp"
#include "toolkit/widgets/button.hpp"
#include "ui/about_panel.hpp"
#include "ui/component_card.hpp"
#include "ui/embedded_assets.hpp"
#include "ui/window_parts.hpp"

namespace norvane::ui {

namespace {

// A button 8 px inside its own slot, packed to the slot's right end.
tk::ElementPtr button_slot(std::unique_ptr<tk::Button> button) {
  auto slot = tk::make<tk::HorizontalLayout>([](tk::HorizontalLayout& l) {
    l.padding = tk::Insets(8);
    l.alignment = tk::Alignment::End;
    fill_area(l);
  });
  slot->add(std::move(button));
  return slot;
}

// Decoded on the first call and shared after that. A failed decode yields an empty picture, so the
// button shows no icon instead of failing.
tk::Picture shield_picture() {
  static const tk::Picture picture = [] {
    auto decoded = tk::Picture::decode(norvane_uac_svg());
    return decoded ? *decoded : tk::Picture();
  }();
  return picture;
}

// There are two variants because the icon is set once, at build time. make_content shows one or
// the other by needs_elevation. The label, enabled state and click are all bound to the state.
std::unique_ptr<tk::Button> install_button(MainWindow::State& state, bool shield) {
  auto button = tk::make<tk::Button>([&state, shield](tk::Button& b) {
    b.name = shield ? "install_shield" : "install";
    b.text = [&state] { return state.texts().install_label; };
    if (shield) b.icon = shield_picture();
    b.enabled = [&state] { return state.install_allowed.get(); };
    b.clicked = [&state] { state.install_clicked(); };
  });
  return button;
}

// Writes an edit back into the row the model holds at `index`, as two
// replacements, and returns the row as the model then holds it.
template <class First, class Second>
ComponentEntry write_back(tk::Model<ComponentEntry>& model, std::size_t index, First first, Second second) {
  // Each step reads the row again, so the second replacement starts from what the first one
  // stored. If nothing is at index, both steps are skipped and the final read returns a default
  // entry.
  if (auto row = model.row_data(index)) {
    first(*row);
    model.set_row_data(index, std::move(*row));
  }
  if (auto row = model.row_data(index)) {
    second(*row);
    model.set_row_data(index, std::move(*row));
  }
  return model.row_data(index).value_or(ComponentEntry{});
}

tk::ElementPtr card_for(MainWindow::State& state, tk::Row<ComponentEntry>& row) {
  std::unique_ptr<ComponentCard> card = make_component_card(state.resources());
  ComponentCard* shown = card.get();
  // Binds the card's entry to the live row data, not to a snapshot. It is installed again after
  // each selection change, because the card then holds its own copy.
  auto follow_row = [shown, &row] { shown->entry = [&row] { return row.data.get(); }; };
  follow_row();
  card->credentials_status = [&state] { return state.credentials_status.get(); };
  card->selection_changed = [&state, &row, follow_row](bool selected, bool current_user) {
    // Read without tracking, so the handler adds no dependency on the model or the row index; both
    // are read as they are at the moment of the click.
    tk::ModelPtr<ComponentEntry> model = tk::untracked([&] { return state.component_rows.get(); });
    std::size_t index = tk::untracked([&] { return row.index.get(); });
    ComponentEntry now = write_back(
        *model, index, [&](ComponentEntry& e) { e.selected = selected; },
        [&](ComponentEntry& e) { e.current_user = current_user; });
    // The card stored its own copy; it shows the row again, so what the
    // controller later changes in the row (the dropped key) shows too.
    follow_row();
    state.component_toggled(std::move(now));
  };
  card->credentials_edited = [&state, &row](std::string account, std::string password) {
    tk::ModelPtr<ComponentEntry> model = tk::untracked([&] { return state.component_rows.get(); });
    std::size_t index = tk::untracked([&] { return row.index.get(); });
    ComponentEntry now = write_back(
        *model, index, [&](ComponentEntry& e) { e.account = account; },
        [&](ComponentEntry& e) { e.password = password; });
    state.credentials_changed(std::move(now));
  };
  card->extension_checked = [&state, &row](ExtensionEntry extension, bool checked) {
    tk::ModelPtr<ComponentEntry> model = tk::untracked([&] { return state.component_rows.get(); });
    std::size_t index = tk::untracked([&] { return row.index.get(); });
    // Nothing is written back here: the extension, its new checked value and the row as the model
    // holds it all go to the state unchanged.
    ComponentEntry now = model->row_data(index).value_or(ComponentEntry{});
    state.extension_toggled(std::move(extension), std::move(now), checked);
  };
  return card;
}

tk::ElementPtr make_content(MainWindow::State& state) {
  auto column = tk::make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) {
        l.padding = tk::Insets(16);
        l.alignment = tk::Alignment::Start;
        fill_area(l);
      },
      tk::make<tk::Text>([&state](tk::Text& t) {
        t.name = "select_heading";
        t.text = [&state] { return state.texts().select_components_text; };
        t.min_width = 0.f;
      }),
      tk::repeat<ComponentEntry>([&state] { return state.component_rows.get(); },
                                 [&state](tk::Row<ComponentEntry>& row) { return card_for(state, row); }),
      make_dependency_block(state));
  column->name = "column";

  // Both Install alternatives share one slot as wide as the wider one, so
  // Cancel stays put when the shield comes and goes.
  auto install_slot = tk::make_with<tk::Element>(button_slot(install_button(state, true)),
                                                 button_slot(install_button(state, false)));
  // Index 0 is the shield variant and index 1 the plain one, in the order they were passed to
  // make_with.
  install_slot->children()[0]->visible = [&state] { return state.needs_elevation.get(); };
  install_slot->children()[1]->visible = [&state] { return !state.needs_elevation.get(); };

  auto cancel = tk::make<tk::Button>([&state](tk::Button& b) {
    b.name = "cancel";
    b.text = [&state] { return state.texts().cancel_label; };
    b.clicked = [&state] { state.cancel_clicked(); };
  });

  auto buttons = button_area(0.f, std::move(install_slot), button_slot(std::move(cancel)));
  buttons->name = "button_area";
  // Over the page, not over the column: cards that overflow the page must not
  // push the buttons out of the window.
  buttons->y = std::optional<float>(0.f);
  buttons->height = std::optional<float>(page_size.height);

  auto content = tk::make_with<tk::Element>(std::move(column), std::move(buttons));
  content->name = "selection_content";
  // While the component model is empty, the column and the buttons are hidden. The window's Escape
  // handler also ignores Escape in that case.
  content->visible = [&state] { return !state.component_rows.get()->empty(); };
  return content;
}

tk::ElementPtr make_version_text(MainWindow::State& state) {
  auto version = tk::make<tk::Text>([&state](tk::Text& t) {
    t.name = "version_text";
    t.text = [&state] { return state.setup_version.get(); };
    t.font_size = std::optional<float>(9.f);
    t.x = std::optional<float>(5.f);
    // 15 px above the page's bottom edge and 5 px from its left.
    t.y = std::optional<float>(page_size.height - 15.f);
  });
  auto area = std::make_unique<tk::TouchArea>();
  area->name = "version_area";
  area->accepts_focus = true;
  area->clicked = [&state] { open_about(state); };
  // The touch area is the text's child, so clicks on the version text reach it.
  version->add(std::move(area));
  return version;
}

}  // namespace

tk::ElementPtr make_selection_page(MainWindow::State& state) {
  auto page = tk::make_with<tk::Element>(make_loading_part(state), make_content(state), make_version_text(state));
  page->name = "selection_page";
  // The whole page, version text included, hides while the about overlay is open;
  // make_window_content puts the overlay and this page together in page0.
  page->visible = [&state] { return !state.about_open.get(); };
  return page;
}

}  // namespace norvane::ui
