/*
 * Builds the install-scope row for one component entry: a label, then a cell holding a combo box
 * and two fixed texts, of which the entry's allow_all_users and allow_current_user flags make at
 * most one visible. The combo box reports the user's pick through chosen and never writes the
 * entry itself; its shown index is derived from entry.current_user.
 */
#include "ui/install_scope_row.hpp"

#include <vector>

#include "toolkit/text.hpp"
#include "toolkit/widgets/combo_box.hpp"

namespace norvane::ui {

namespace {
// A vertically centred text under the given element name, used for the label and for both fixed
// alternatives.
std::unique_ptr<tk::Text> one_line(const char* name, std::function<std::string()> text) {
  return tk::make<tk::Text>([&](tk::Text& t) {
    t.name = name;
    t.text = std::move(text);
    t.vertical_alignment = tk::VerticalAlignment::Center;
  });
}
}  // namespace

std::unique_ptr<tk::HorizontalLayout> make_install_scope_row(const tk::Property<ComponentEntry>& entry,
                                                             InstallScopeTexts texts,
                                                             std::function<void(bool)> chosen) {
  // The three alternatives share one cell, as wide as the widest (the box).
  auto cell = std::make_unique<tk::Element>();
  cell->add(tk::make<tk::ComboBox>([&](tk::ComboBox& box) {
    box.name = "scope_choice";
    box.width = 300.f;
    box.visible = [&entry] { return entry.get().allow_all_users && entry.get().allow_current_user; };
    box.items = [all = texts.all_users, mine = texts.this_user_only] {
      return std::vector<std::string>{all(), mine()};
    };
    // Index 0 is all users and index 1 is this user, matching the order of items; an entry with
    // current_user true shows index 1.
    auto follow = [&entry] { return entry.get().current_user ? 1 : 0; };
    box.current_index = follow;
    box.activated = [&box, follow, chosen = std::move(chosen)](int index) {
      // The shown index keeps following the entry, which the card updates.
      box.current_index = follow;
      // Picking index 1 passes true (this user only), and index 0 passes false.
      chosen(index == 1);
    };
  }));
  auto all_users = one_line("scope_all_users", texts.all_users);
  all_users->visible = [&entry] { return entry.get().allow_all_users && !entry.get().allow_current_user; };
  cell->add(std::move(all_users));
  auto this_user = one_line("scope_this_user", texts.this_user_only);
  this_user->visible = [&entry] { return !entry.get().allow_all_users && entry.get().allow_current_user; };
  cell->add(std::move(this_user));

  return tk::make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& row) {
        row.name = "install_scope_row";
        // Placed 8 px higher than its cell and 8 px taller, over the element above.
        row.padding = tk::Insets(8, -8, 0, 0);
        row.spacing = 4;
        row.alignment = tk::Alignment::Start;
      },
      one_line("scope_label", texts.install_for), std::move(cell));
}

}  // namespace norvane::ui
