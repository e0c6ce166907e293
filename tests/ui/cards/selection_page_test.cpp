// Cards on the real selection page: where the page places them, and how
// each edit travels into `component-rows` (two row replacements) and on to
// the window's callbacks (once, with the row the model then holds).

#include <stdexcept>

#include "page_fixture.hpp"
#include "toolkit/text.hpp"
#include "toolkit/widgets/combo_box.hpp"
#include "toolkit/widgets/line_edit.hpp"
#include "ui/component_card.hpp"

namespace norvane::ui::testing {
namespace {

using SelectionPage = PageTest;

// Midpoint of the element's rectangle in window coordinates, so a click lands inside it whatever
// its size: a rectangle at x 10 with width 100 gives x 60.
tk::Point centre(const tk::Element& e) {
  const tk::Rect r = e.window_geometry();
  return {r.x + r.width / 2, r.y + r.height / 2};
}

// Sends a move, a press and a release at one point, in that order. The left button is set on the
// press and the release only, and the window is updated after each of the three events.
void click(tk::Window& w, tk::Point at) {
  for (auto kind : {tk::PointerEvent::Kind::Move, tk::PointerEvent::Kind::Press, tk::PointerEvent::Kind::Release}) {
    tk::PointerEvent e;
    e.kind = kind;
    e.position = at;
    e.button = kind == tk::PointerEvent::Kind::Move ? tk::PointerButton::None : tk::PointerButton::Left;
    w.dispatch_pointer(e);
    w.update();
  }
}

// The whole string goes to the focused element in one text event. A call with é therefore adds one
// character, which the typing test checks as "Zé".
void type(tk::Window& w, const std::string& text) {
  tk::KeyEvent e;
  e.kind = tk::KeyEvent::Kind::Text;
  e.text = text;
  w.dispatch_key(e);
  w.update();
}

// The first card is inset 16 from each side of the column (x + 16, width − 32). The second starts
// exactly where the first ends, with no gap.
TEST_F(SelectionPage, CardsStandInTheColumnOneAfterTheOther) {
  show_rows(two_packages());
  const tk::Rect first = card(0).window_geometry(), second = card(1).window_geometry();
  const tk::Rect column = window().find("column")->window_geometry();
  EXPECT_FLOAT_EQ(first.x, column.x + 16);
  EXPECT_FLOAT_EQ(first.width, column.width - 32);
  EXPECT_FLOAT_EQ(second.x, 16);
  EXPECT_FLOAT_EQ(second.y, first.bottom());
}

TEST_F(SelectionPage, ASelectionToggleWritesTheRowBackThenReportsIt) {
  const auto rows = two_packages();
  show_rows(rows);
  click(window(), centre(in_card(1, "title")));
  // One toggle replaces row 1 twice. The toggle callback then fires once, with the row as the
  // model holds it after both replacements.
  EXPECT_EQ(model->replacements, (std::vector<std::size_t>{1, 1}));
  ASSERT_EQ(toggled.size(), 1u);
  EXPECT_FALSE(toggled[0].selected);
  EXPECT_TRUE(toggled[0].current_user);
  EXPECT_EQ(toggled[0], *model->row_data(1));
  EXPECT_EQ(model->row_data(0), rows[0]) << "the other row stays";

  // A scope choice on the first card.
  static_cast<tk::ComboBox&>(in_card(0, "scope_choice")).choose(1);
  // Choice 1 sets current_user and replaces row 0 twice more. These come after the two
  // replacements of row 1.
  EXPECT_EQ(model->replacements, (std::vector<std::size_t>{1, 1, 0, 0}));
  ASSERT_EQ(toggled.size(), 2u);
  EXPECT_TRUE(toggled[1].current_user);
  EXPECT_TRUE(toggled[1].selected);
  EXPECT_EQ(toggled[1], *model->row_data(0));
}

TEST_F(SelectionPage, EachCharacterTypedWritesBothFieldsIntoTheRow) {
  show_rows(two_packages());
  click(window(), centre(in_card(0, "account_field")));
  type(window(), "Z");
  type(window(), "é");
  click(window(), centre(in_card(0, "password_field")));
  type(window(), "p");
  // Three edits (Z, é, p) each replace row 0 twice, giving six entries, all 0. Each change carries
  // both fields, so the password edit keeps the account typed before it.
  EXPECT_EQ(model->replacements, (std::vector<std::size_t>(6, 0)));
  ASSERT_EQ(changed.size(), 3u);
  EXPECT_EQ(changed[1].account, "Zé");
  EXPECT_EQ(changed[1].password, "");
  EXPECT_EQ(changed[2].account, "Zé");
  EXPECT_EQ(changed[2].password, "p");
  EXPECT_EQ(changed[2], *model->row_data(0));
  EXPECT_TRUE(toggled.empty());
}

TEST_F(SelectionPage, AnExtensionToggleReportsWithoutWritingBack) {
  const auto packages = two_packages();
  show_rows(packages);
  const auto rows = in_card(0, "extension_column").layout_children_list();
  // The second laid-out child of the first card's extension column. Its click reports the row as
  // shown with checked false, and leaves the model untouched.
  click(window(), centre(*rows[1]));
  EXPECT_TRUE(model->replacements.empty());
  ASSERT_EQ(extension_toggles.size(), 1u);
  EXPECT_EQ(extension_toggles[0].extension, (ExtensionEntry{"Module number 1", "ext1", "Extension 1", true}));
  EXPECT_EQ(extension_toggles[0].row, packages[0]);
  EXPECT_FALSE(extension_toggles[0].checked);
}

TEST_F(SelectionPage, ACardFollowsItsRowAfterItsOwnToggles) {
  std::vector<ComponentEntry> rows = two_packages();
  rows[0].has_auth_key = true;
  show_rows(rows);
  auto& password = static_cast<tk::LineEdit&>(in_card(0, "password_field"));
  const std::string key_text = password.placeholder.get();
  // Off and on again, and a scope choice: three edits of the card's own.
  click(window(), centre(in_card(0, "title")));
  click(window(), centre(in_card(0, "title")));
  static_cast<tk::ComboBox&>(in_card(0, "scope_choice")).choose(1);
  ASSERT_EQ(toggled.size(), 3u);
  click(window(), centre(in_card(0, "account_field")));
  type(window(), "a");
  // What the controller does to the row of the edited card.
  ComponentEntry row = *model->row_data(0);
  row.has_auth_key = false;
  model->set_row_data(0, row);
  window().update();
  // The placeholder stops showing the key text once the row says there is no key.
  EXPECT_NE(password.placeholder.get(), key_text);
  EXPECT_EQ(card(0).entry.get(), *model->row_data(0));
  // The field being typed in keeps the focus and its text.
  EXPECT_EQ(window().focus_element(), &in_card(0, "account_field"));
  type(window(), "b");
  EXPECT_EQ(static_cast<tk::LineEdit&>(in_card(0, "account_field")).text.get(), "ab");
  EXPECT_EQ(changed.back().account, "ab");
  // The current_user set by the scope choice survives both the outside write and the later typing.
  EXPECT_EQ(card(0).entry.get().current_user, true);
}

TEST_F(SelectionPage, AReplacedModelMakesNewCardsFromItsRows) {
  show_rows(two_packages());
  click(window(), centre(in_card(0, "title")));
  EXPECT_FALSE(card(0).entry.get().selected);
  // The controller replaces the whole model, as after clearing the key.
  std::vector<ComponentEntry> rows = two_packages();
  rows[0].has_auth_key = true;
  show_rows(rows);
  // A fresh model from two_packages starts selected again. The card must therefore come from the
  // new rows, not keep its own earlier toggle.
  EXPECT_TRUE(card(0).entry.get().selected);
  EXPECT_EQ(static_cast<tk::LineEdit&>(in_card(0, "password_field")).placeholder.get(),
            "authentication key configured");
}

TEST_F(SelectionPage, EveryCardShowsTheWindowsCheckOutcome) {
  std::vector<ComponentEntry> rows = two_packages();
  rows[1].needs_account = true;
  // The status is set before any rows exist. Both cards, including the one without needs_account,
  // still show the disconnected picture fully and hide the ok picture.
  main->set_credentials_status(CredentialsStatus::CannotConnect);
  show_rows(rows);
  for (std::size_t i : {0u, 1u}) {
    EXPECT_EQ(in_card(i, "status_lan_disconnect").opacity.get(), 1.f);
    EXPECT_EQ(in_card(i, "status_ok").opacity.get(), 0.f);
  }
}

}  // namespace
}  // namespace norvane::ui::testing
