// The window by keyboard alone: the Tab order over the selection page and
// what each stop does on Enter or Space, Escape as the dialog's way out, the
// about overlay's focus, and keys that must not reach a page that went.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/widgets/combo_box.hpp"
#include "window_fixture.hpp"

namespace norvane::testing {
namespace {

using ui::Page;

class MainWindowKeys : public MainWindowTest {
 protected:
  void press(tk::Key key, tk::Modifiers modifiers = {}) {
    tk::KeyEvent e;
    e.key = key;
    e.modifiers = modifiers;
    window().dispatch_key(e);
    e.kind = tk::KeyEvent::Kind::Release;
    window().dispatch_key(e);
    frame();
  }
  std::string focused() const {
    const tk::Element* f = main->window().focus_element();
    return f ? f->name : std::string("<none>");
  }
  // A page with every kind of control: a card with an account, both scopes
  // and two extensions, and one dependency.
  void fill_page() {
    ui::ComponentEntry e = component("backup", "Backup");
    e.selected = true;
    e.needs_account = true;
    e.extensions = tk::make_vector_model(
        std::vector<ui::ExtensionEntry>{{"First", "one", "One", true}, {"Second", "two", "Two", true}});
    show_rows({e});
    main->set_dependency_rows(
        tk::make_vector_model(std::vector<ui::DependencyEntry>{dependency("vc", "VC runtime", "https://vc.example")}));
    main->set_setup_version("Setup 1.0");
    main->set_install_allowed(true);
    frame();
  }
};

TEST_F(MainWindowKeys, TabVisitsEveryControlOfTheSelectionPage) {
  fill_page();
  std::vector<std::string> actions;
  main->on_component_toggled([&](ui::ComponentEntry e) {
    actions.push_back(std::string(e.selected ? "selected" : "unselected") + (e.current_user ? ", mine" : ", all"));
  });
  main->on_extension_toggled([&](ui::ExtensionEntry x, ui::ComponentEntry, bool on) {
    actions.push_back("extension " + x.id + (on ? " on" : " off"));
  });
  main->on_credentials_changed([&](ui::ComponentEntry e) { actions.push_back("account " + e.account); });
  main->on_install_clicked([&] { actions.push_back("install"); });
  main->on_cancel_clicked([&] { actions.push_back("cancel"); });
  main->shared_globals()->resources.open_url = [&](std::string url) { actions.push_back("open " + url); };

  std::vector<std::string> order;
  for (int i = 0; i < 12; ++i) {
    press(tk::Key::Tab);
    order.push_back(focused());
  }
  const std::vector<std::string> stops{"selection_switch", "account_field", "password_field", "scope_choice",
                                       "extension_switch", "extension_switch", "manual_installation_area",
                                       "install", "cancel", "version_area"};
  ASSERT_EQ(std::vector<std::string>(order.begin(), order.begin() + 10), stops);
  EXPECT_EQ(order[10], stops[0]) << "the order wraps around";
  press(tk::Key::Tab, {.shift = true});
  press(tk::Key::Tab, {.shift = true});
  EXPECT_EQ(focused(), "version_area") << "and backwards";

  // Each stop acts on its key, in turn.
  auto go_to = [&](const std::string& name, int nth = 0) {
    window().set_focus(nullptr);
    for (int i = 0; i < 20; ++i) {
      press(tk::Key::Tab);
      if (focused() == name && nth-- == 0) return;
    }
    ADD_FAILURE() << "no stop " << name;
  };
  go_to("extension_switch", 1);
  press(tk::Key::Space);
  go_to("account_field");
  tk::KeyEvent typed;
  typed.kind = tk::KeyEvent::Kind::Text;
  typed.text = "x";
  window().dispatch_key(typed);
  go_to("scope_choice");
  press(tk::Key::Down, {.alt = true});
  EXPECT_TRUE(dynamic_cast<tk::ComboBox&>(element("scope_choice")).is_open.get());
  press(tk::Key::Down);
  press(tk::Key::Enter);
  go_to("manual_installation_area");
  press(tk::Key::Enter);
  go_to("install");
  press(tk::Key::Enter);
  go_to("selection_switch");
  press(tk::Key::Space);
  go_to("version_area");
  press(tk::Key::Space);
  EXPECT_TRUE(main->about_open());
  press(tk::Key::Escape);
  go_to("cancel");
  press(tk::Key::Space);
  EXPECT_EQ(actions, (std::vector<std::string>{"extension two off", "account x", "selected, mine",
                                               "open https://vc.example", "install", "unselected, mine", "cancel"}));
}

TEST_F(MainWindowKeys, EscapeIsTheDialogsCancel) {
  int cancels = 0;
  main->on_cancel_clicked([&] { ++cancels; });
  struct Case {
    const char* what;
    Page page;
    bool rows;
    int cancels;
  } cases[] = {{"loading: no Cancel button yet", Page::Selection, false, 0},
               {"selection page", Page::Selection, true, 1},
               {"finish page", Page::Finish, true, 1},
               {"progress page", Page::Progress, true, 0}};
  for (const Case& c : cases) {
    cancels = 0;
    main->set_page(c.page);
    if (c.rows) fill_page();
    else main->set_component_rows(tk::make_vector_model<ui::ComponentEntry>());
    frame();
    press(tk::Key::Escape);
    EXPECT_EQ(cancels, c.cancels) << c.what;
  }
  // An open list takes its own Escape: the dialog stays.
  main->set_page(Page::Selection);
  fill_page();
  cancels = 0;
  auto& box = dynamic_cast<tk::ComboBox&>(element("scope_choice"));
  window().set_focus(&box);
  press(tk::Key::Space);
  ASSERT_TRUE(box.is_open.get());
  press(tk::Key::Escape);
  EXPECT_FALSE(box.is_open.get());
  EXPECT_EQ(cancels, 0);
  EXPECT_EQ(main->component_rows()->row_data(0)->current_user, false);
}

TEST_F(MainWindowKeys, AboutOkTakesTheFocusAndGivesItBack) {
  fill_page();
  struct Case {
    const char* closing;
    tk::Key key;
  } cases[] = {{"Enter on OK", tk::Key::Enter}, {"Space on OK", tk::Key::Space}, {"Escape", tk::Key::Escape}};
  for (const Case& c : cases) {
    window().set_focus(&element("version_area"));
    press(tk::Key::Enter);
    ASSERT_TRUE(main->about_open()) << c.closing;
    EXPECT_EQ(focused(), "about_ok");
    press(c.key);
    EXPECT_FALSE(main->about_open()) << c.closing;
    EXPECT_EQ(focused(), "version_area") << c.closing;
  }
  // Opened by a click, with the focus elsewhere: the focus goes back there.
  window().set_focus(&element("cancel"));
  click("version_text");
  EXPECT_EQ(focused(), "about_ok");
  click("about_ok");
  EXPECT_EQ(focused(), "cancel");
}

// The finish page follows the selection page in the same window: the focus
// left on Install must not press it again, and the page's first button
// takes the keys once the window shows again.
TEST_F(MainWindowKeys, KeysDoNotReachTheButtonsOfAPageThatWent) {
  fill_page();
  int installs = 0, cancels = 0, configures = 0;
  main->on_install_clicked([&] { ++installs; });
  main->on_cancel_clicked([&] { ++cancels; });
  main->on_configure_clicked([&] { ++configures; });
  window().set_focus(&element("install"));
  press(tk::Key::Enter);
  ASSERT_EQ(installs, 1);
  main->set_page(Page::Finish);
  main->set_finished(true);
  frame();
  for (tk::Key key : {tk::Key::Enter, tk::Key::Space}) press(key);
  EXPECT_EQ(installs, 1) << "Install is on a hidden page";
  EXPECT_EQ(cancels, 0);
  struct Case {
    bool configurable;
    const char* first;
  } cases[] = {{false, "exit"}, {true, "configure"}};
  // Shown twice without hiding between: under Wine without a window
  // manager every hide waits two seconds for the window to be withdrawn.
  for (const Case& c : cases) {
    main->set_configurable(c.configurable);
    frame();
    ASSERT_TRUE(main->show().has_value());
    EXPECT_EQ(focused(), c.first);
    cancels = 0;
    press(tk::Key::Enter);
    EXPECT_EQ(cancels, 1) << c.first;
  }
  EXPECT_EQ(configures, 1);
  EXPECT_EQ(installs, 1);
}

}  // namespace
}  // namespace norvane::testing
