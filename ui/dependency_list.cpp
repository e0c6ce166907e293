/*
 * Builds the dependencies block: an optional heading above a 75 px high horizontal row. The row
 * holds one fixed 250 by 75 box per record of `state.dependency_rows`, each with the dependency's
 * name and a link that opens its installer URL. The block is hidden while there are no rows.
 */
#include "toolkit/layout.hpp"
#include "toolkit/repeater.hpp"
#include "toolkit/text.hpp"
#include "ui/link_text.hpp"
#include "ui/window_parts.hpp"

namespace norvane::ui {

namespace {

// Assistive technologies see the block as one group.
class DependencyBlock : public tk::VerticalLayout {
 public:
  tk::Role role() const override { return tk::Role::Group; }
};

// Name and link are bound to `row.data`, so a changed record updates its box in place.
tk::ElementPtr dependency_row(MainWindow::State& state, tk::Row<DependencyEntry>& row) {
  auto column = tk::make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) {
        l.spacing = 4.f;
        l.alignment = tk::Alignment::Start;
      },
      tk::make<tk::Text>([&row](tk::Text& t) {
        t.name = "dependency_name";
        t.text = [&row] { return row.data.get().name; };
        // Within its 250 px row, not on into the next one.
        t.elide = true;
      }));
  auto link = std::make_unique<LinkText>(state.resources());
  link->name = "manual_installation";
  link->text = [&state] { return state.texts().manual_installation_text; };
  link->url = [&row] { return row.data.get().installer_url; };
  // The link's font follows the link's own `rem()`, at 0.9 of it.
  link->font_size = [l = link.get()] { return std::optional<float>(0.9f * l->rem()); };
  // A zero minimum width lets the link shrink to fit inside the 250 px box.
  link->min_width = 0.f;
  // Reachable by Tab too, for users without a mouse.
  link->click_area().accepts_focus = true;
  link->click_area().name = "manual_installation_area";
  column->add(std::move(link));
  // Exactly 250 x 75, whatever the name's length.
  auto box = tk::make_with<tk::Element>(std::move(column));
  box->name = "dependency_row";
  box->width = std::optional<float>(250.f);
  box->height = std::optional<float>(75.f);
  return box;
}

}  // namespace

tk::ElementPtr make_dependency_block(MainWindow::State& state) {
  auto rows = tk::make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) {
        l.name = "dependency_rows";
        l.alignment = tk::Alignment::Start;
        // The row's height of 75 matches each box, so the row takes the height of one box.
        l.height = std::optional<float>(75.f);
      },
      tk::repeat<DependencyEntry>(
          [&state] { return state.dependency_rows.get(); },
          [&state](tk::Row<DependencyEntry>& row) { return dependency_row(state, row); }));
  auto block = tk::make<DependencyBlock>(
      [&state](DependencyBlock& l) {
        l.name = "dependency_block";
        l.padding = tk::Insets(0, 16, 0, 8);
        l.spacing = 8.f;
        l.alignment = tk::Alignment::Start;
        // It keeps its place at the end of the column while hidden.
        l.visible = [&state] { return !state.dependency_rows.get()->empty(); };
      },
      tk::when([&state] { return !state.texts().dependencies_text.empty(); },
               [&state]() -> tk::ElementPtr {
                 return tk::make<tk::Text>([&state](tk::Text& t) {
                   t.name = "dependencies_heading";
                   t.text = [&state] { return state.texts().dependencies_text; };
                   // The heading is 1.0766 rem at weight 600, set apart from the rows' default
                   // text.
                   t.font_size = [&t] { return std::optional<float>(1.0766f * t.rem()); };
                   t.font_weight = std::optional<int>(600);
                   t.min_width = 0.f;
                 });
               }),
      std::move(rows));
  return block;
}

}  // namespace norvane::ui
