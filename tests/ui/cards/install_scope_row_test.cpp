// The install-scope row: which alternative shows for each pair of allowed
// scopes, the choice box following `current_user`, and what a choice reports.

#include "ui/install_scope_row.hpp"

#include <optional>
#include <vector>

#include "card_fixture.hpp"
#include "toolkit/text.hpp"
#include "toolkit/widgets/combo_box.hpp"

namespace norvane::ui::testing {
namespace {

using InstallScopeRows = CardTest;

InstallScopeTexts scope_texts() {
  return {[] { return std::string("Install for"); }, [] { return std::string("all users"); },
          [] { return std::string("this user only"); }};
}

TEST_F(InstallScopeRows, ShowsTheChoiceOrTheOneAllowedScope) {
  struct Case {
    bool all, mine;
    const char* shown;  // null: the label alone
  } cases[] = {
      {true, true, "scope_choice"},
      {true, false, "scope_all_users"},
      {false, true, "scope_this_user"},
      {false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.all) + std::to_string(c.mine));
    tk::Property<ComponentEntry> entry{package()};
    ComponentEntry e = package();
    e.allow_all_users = c.all;
    e.allow_current_user = c.mine;
    entry = e;
    auto& row = host(make_install_scope_row(entry, scope_texts(), [](bool) {}));
    for (const char* name : {"scope_choice", "scope_all_users", "scope_this_user"})
      EXPECT_EQ(element(name).visible.get(), c.shown && std::string(name) == c.shown) << name;
    const auto& label = element<tk::Text>("scope_label");
    EXPECT_TRUE(label.visible.get());
    EXPECT_FLOAT_EQ(relative(label, row).x, 8);
    // The cell keeps the box's width whichever alternative shows, and the
    // content reaches 8 px above the row.
    const auto& box = element("scope_choice");
    EXPECT_FLOAT_EQ(relative(box, row).x, 8 + label.geometry().width + 4);
    EXPECT_FLOAT_EQ(box.geometry().width, 300);
    EXPECT_FLOAT_EQ(relative(box, row).y, -8);
    EXPECT_FLOAT_EQ(row.geometry().height, tk::control_height - 8);
  }
}

TEST_F(InstallScopeRows, TheChoiceFollowsTheEntryAndReportsTheScope) {
  tk::Property<ComponentEntry> entry{package()};
  std::vector<bool> chosen;
  host(make_install_scope_row(entry, scope_texts(), [&](bool current_user) {
    chosen.push_back(current_user);
    ComponentEntry e = entry.get();
    e.current_user = current_user;
    entry = e;
  }));
  auto& box = element<tk::ComboBox>("scope_choice");
  EXPECT_EQ(box.items.get(), (std::vector<std::string>{"all users", "this user only"}));
  EXPECT_EQ(box.current_index.get(), 0);
  box.choose(1);
  EXPECT_EQ(chosen, std::vector<bool>{true});
  EXPECT_EQ(box.current_index.get(), 1);
  // The index keeps following the entry after a choice.
  ComponentEntry e = entry.get();
  e.current_user = false;
  entry = e;
  EXPECT_EQ(box.current_index.get(), 0);
  box.choose(1);
  box.choose(0);
  EXPECT_EQ(chosen, (std::vector<bool>{true, true, false}));
}

}  // namespace
}  // namespace norvane::ui::testing
