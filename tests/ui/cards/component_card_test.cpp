// The component card on its own: the lengths and offsets of its layout for
// a card W wide, what it shows in each state, and what each edit reports.

#include "ui/component_card.hpp"

#include <tuple>
#include <vector>

#include "card_fixture.hpp"
#include "toolkit/text.hpp"
#include "toolkit/widgets/combo_box.hpp"
#include "toolkit/widgets/line_edit.hpp"
#include "toolkit/widgets/toggle_switch.hpp"
#include "ui/card_header.hpp"
#include "ui/extension_row.hpp"
#include "ui/resources.hpp"

namespace norvane::ui::testing {
namespace {

class Cards : public CardTest {
 protected:
  // Builds a card from the fixture's resources, binds its status to the fixture's `status`
  // property and routes its three callbacks into the recording vectors below, then hosts it; tests
  // read those vectors to learn exactly what each click or keystroke reported.
  ComponentCard& show_card(ComponentEntry e, float width = 745) {
    auto card = make_component_card(resources);
    card->entry = std::move(e);
    // A lambda rather than a value, so the card reads `status` through the binding and a test can
    // set `status` instead of touching the card.
    card->credentials_status = [this] { return status.get(); };
    // The pair is the new selection state followed by the current-user flag, as the click,
    // keyboard and scope-choice tests show.
    card->selection_changed = [this](bool s, bool c) { selections.push_back({s, c}); };
    card->credentials_edited = [this](std::string a, std::string p) { credentials.push_back({a, p}); };
    card->extension_checked = [this](ExtensionEntry x, bool c) { extension_checks.push_back({x, c}); };
    return host(std::move(card), width);
  }
  // Offsets are measured from the card's own top-left corner, so the 16 px page padding that host
  // adds never enters the expected numbers.
  tk::Rect in_card(std::string_view name) { return relative(element(name), element("component_card")); }
  // A text's own height (hidden texts are not laid out).
  float text_height(std::string_view name) { return element<tk::Text>(name).layout_for(tk::unbounded).height; }

  // English texts (language "") are loaded before each test, so labels such as "Will be
  // reinstalled" match the literal strings the tests expect.
  void SetUp() override { resources.texts = card_texts(""); }

  Resources resources;
  // Starts at None; a test assigns another value before hosting to drive the status icons.
  tk::Property<CredentialsStatus> status{CredentialsStatus::None};
  std::vector<std::pair<bool, bool>> selections;
  std::vector<std::pair<std::string, std::string>> credentials;
  std::vector<std::pair<ExtensionEntry, bool>> extension_checks;
};

TEST_F(Cards, HorizontalPositionsFollowTheCardWidth) {
  // Both widths must give the same fixed margins; at 745 the text column spans 8 to 613, the right
  // column 617 to 737 (120 wide, 4 px gap) and the 40 px switch 697 to 737.
  for (const float w : {745.f, 520.f}) {
    SCOPED_TRACE(w);
    ComponentEntry e = package();
    e.needs_account = true;
    e.extensions = extensions(2);
    show_card(e, w);
    EXPECT_FLOAT_EQ(element("component_card").geometry().width, w);
    const tk::Rect text = in_card("text_column"), right = in_card("right_column"), sw = in_card("selection_switch");
    EXPECT_FLOAT_EQ(text.x, 8);
    EXPECT_FLOAT_EQ(text.right(), w - 132);
    EXPECT_FLOAT_EQ(right.x, w - 128);
    EXPECT_FLOAT_EQ(right.right(), w - 8);
    EXPECT_FLOAT_EQ(sw.x, w - 48);
    EXPECT_FLOAT_EQ(sw.right(), w - 8);
    EXPECT_FLOAT_EQ(sw.height, 40);
    EXPECT_FLOAT_EQ(in_card("account_icon").x, 8);
    EXPECT_FLOAT_EQ(in_card("scope_label").x, 8);
    EXPECT_FLOAT_EQ(in_card("accent_bar").x, 8);
    EXPECT_FLOAT_EQ(in_card("accent_bar").right(), 16);
    // Heading and rows start at 24: the 8 px accent bar at 8..16 plus an 8 px gap; they run to the
    // card's right edge with no margin.
    EXPECT_FLOAT_EQ(in_card("extensions_heading").x, 24);
    EXPECT_FLOAT_EQ(in_card("extensions_heading").right(), w);
    // The column holds one child besides the extension rows, at index 0, so two extensions give
    // three entries and rows[2] is the last row.
    const auto rows = window.find("extension_column")->layout_children_list();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FLOAT_EQ(relative(*rows[2], element("component_card")).x, 24);
    EXPECT_FLOAT_EQ(relative(*rows[2], element("component_card")).right(), w);
  }
}

TEST_F(Cards, VerticalLayoutOfTheRows) {
  ComponentEntry e = package();
  show_card(e);
  const float header = in_card("header").height;
  const float bare = element("component_card").geometry().height;
  // No account, no extensions: header, scope row, and the empty band of the
  // extensions heading.
  EXPECT_FLOAT_EQ(bare, header + (tk::control_height - 8) + text_height("extensions_heading"));
  EXPECT_FALSE(element("extensions_block").visible.get());
  EXPECT_FALSE(element("credentials_cell").visible.get());
  // The header: the taller column plus 8 above and below.
  const tk::Rect text = in_card("text_column"), right = in_card("right_column");
  EXPECT_FLOAT_EQ(text.y, 8);
  // For example a 60 px text column beside a 48 px right column gives a 76 px header.
  EXPECT_FLOAT_EQ(header, std::max(text.height, right.height) + 16);
  EXPECT_FLOAT_EQ(in_card("selection_switch").y, 8);

  // The header height measured above is reused, so this relies on the account and extension fields
  // leaving the header unchanged.
  e.needs_account = true;
  e.extensions = extensions(3);
  show_card(e);
  const tk::Rect cell = in_card("credentials_cell");
  EXPECT_FLOAT_EQ(cell.y, header);
  EXPECT_FLOAT_EQ(cell.height, 24);
  const tk::Rect content = in_card("credentials_row");
  // The 40 px credentials row starts 16 px inside the header and ends at the bottom of its 24 px
  // cell: 16 + 24 = 40.
  EXPECT_FLOAT_EQ(content.y, header - 16);
  EXPECT_FLOAT_EQ(content.height, 40);
  // The scope row moved down by 24; its content reaches 8 px up.
  EXPECT_FLOAT_EQ(in_card("scope_choice").y, header + 24 - 8);
  // Row height is taken from the first row and multiplied, which assumes all three rows are
  // equally tall.
  const float rows_height = 3 * element("extension_column").layout_children_list()[1]->geometry().height;
  EXPECT_FLOAT_EQ(element("component_card").geometry().height, bare + 24 + rows_height);
  // The accent bar runs beside the heading and every row, not beside the header or scope row.
  EXPECT_FLOAT_EQ(in_card("accent_bar").height, text_height("extensions_heading") + rows_height);
}

// Rows of switches read as separate switches, each focus frame clear of the
// next track, and the fields do not touch the scope box below them.
TEST_F(Cards, StackedSwitchesAndTheFieldsAboveTheScopeBoxStayApart) {
  ComponentEntry e = package();
  e.needs_account = true;
  e.extensions = extensions(3);
  show_card(e);
  std::vector<tk::Rect> tracks;
  // Tracks are reported relative to their switch, so each is shifted by the item's window geometry
  // to compare neighbours in one coordinate space.
  for (const auto& item : window.items()) {
    if (item.name != "extension_switch") continue;
    auto* sw = static_cast<const tk::ToggleSwitch*>(item.element);
    tk::Rect t = sw->track();
    t.x += item.geometry.x;
    t.y += item.geometry.y;
    tracks.push_back(t);
  }
  ASSERT_EQ(tracks.size(), 3u);
  // The last track has no neighbour below; a gap of at least 4 keeps a 3 px focus frame 1 px clear
  // of the next track.
  for (std::size_t i = 0; i + 1 < tracks.size(); ++i) {
    EXPECT_FLOAT_EQ(tracks[i].height, tk::ToggleSwitch::track_height);
    // The focus frame lies 3 px around the track.
    EXPECT_GE(tracks[i + 1].y - tracks[i].bottom(), 4.f) << i;
  }
  const tk::Rect box = in_card("scope_choice");
  for (const char* field : {"account_field", "password_field"}) {
    EXPECT_FLOAT_EQ(in_card(field).height, 28) << field;
    // Fields are 28 tall and must end 4 px or more above the scope box.
    EXPECT_GE(box.y - in_card(field).bottom(), 4.f) << field;
  }
  // The icons stay centred on their fields.
  EXPECT_FLOAT_EQ(in_card("account_icon").y + in_card("account_icon").height / 2,
                  in_card("account_field").y + 14);
}

TEST_F(Cards, TitleRowBadgesAndWatermark) {
  // Channel 0 shows neither badge, 1 only the testing badge, 2 only the unstable badge.
  for (const int channel : {0, 1, 2}) {
    SCOPED_TRACE(channel);
    ComponentEntry e = package();
    e.channel = static_cast<std::uint8_t>(channel);
    show_card(e);
    EXPECT_EQ(element("badge_testing").visible.get(), channel == 1);
    EXPECT_EQ(element("badge_unstable").visible.get(), channel == 2);
    const tk::Rect row = in_card("title_row");
    EXPECT_FLOAT_EQ(in_card("title").bottom(), row.bottom());
    EXPECT_FLOAT_EQ(in_card("version").bottom(), row.bottom() - 4);
    for (const char* badge : {"badge_testing", "badge_unstable"}) {
      const auto& place = element(badge);
      if (!place.visible.get()) continue;
      // Badge structure: the placeholder's first child is the drawn rectangle, whose first
      // grandchild is the label; the rectangle adds 5 px width and 4 px height around it.
      const tk::Element& rect = *place.children().front();
      const tk::Element& label = *rect.children().front()->children().front();
      const tk::Rect r = relative(rect, element("component_card"));
      EXPECT_FLOAT_EQ(r.bottom(), row.bottom() - 5) << badge;
      EXPECT_FLOAT_EQ(r.x, in_card("version").right() + 8) << badge;
      EXPECT_FLOAT_EQ(r.width, label.geometry().width + 5) << badge;
      EXPECT_FLOAT_EQ(r.height, label.geometry().height + 4) << badge;
    }
  }
  const auto& mark = element<tk::Text>("watermark");
  // The short title followed by 56 spaces and a dot; the picture test skips texts ending this way
  // when checking for cut-off text.
  EXPECT_EQ(mark.text.get(), "Backup" + std::string(56, ' ') + ".");
  EXPECT_FLOAT_EQ(mark.style().size, 154);
  EXPECT_FLOAT_EQ(mark.style().letter_spacing, -5.6f);
  EXPECT_EQ(mark.style().weight, 900);
  // Watermark colour is the entry's tint unchanged, 0x2f6fde40 from package().
  EXPECT_EQ(mark.effective_color(), tk::Color::rgba(0x2f6fde40));
  EXPECT_FLOAT_EQ(in_card("watermark").x, 0);
  // Negative offset: the watermark starts 21 px above the card's top.
  EXPECT_FLOAT_EQ(in_card("watermark").y, -21);
  // Reaching beyond the card's right edge, drawn there: the card clips nothing.
  EXPECT_GT(in_card("watermark").right(), element("component_card").geometry().width);
  EXPECT_EQ(watermark_text(""), std::string(56, ' ') + ".");
}

// Watermark size and offset both grow by the same factor, 154→220 and −21→−30 (10/7), while the
// bar, right column, switch, field widths and credentials cell keep their fixed lengths.
TEST_F(Cards, TheDefaultFontSizeScalesTextsNotFixedLengths) {
  window.default_font_size = 20.f;
  ComponentEntry e = package();
  e.needs_account = true;
  e.upgrade_from = "9.0";
  e.channel = 1;
  e.extensions = extensions(1);
  show_card(e, 700);
  EXPECT_FLOAT_EQ(in_card("accent_bar").width, 8);
  EXPECT_FLOAT_EQ(in_card("watermark").y, -30);
  EXPECT_FLOAT_EQ(element<tk::Text>("watermark").style().size, 220);
  EXPECT_FLOAT_EQ(element<tk::Text>("title").style().size, 40);
  EXPECT_FLOAT_EQ(element<tk::Text>("version").style().size, 16);
  EXPECT_FLOAT_EQ(element<tk::Text>("upgrade_text").style().size, 16);
  EXPECT_FLOAT_EQ(in_card("right_column").width, 120);
  EXPECT_FLOAT_EQ(in_card("selection_switch").height, 40);
  EXPECT_FLOAT_EQ(in_card("account_field").width, 250);
  EXPECT_FLOAT_EQ(in_card("scope_choice").width, 300);
  EXPECT_FLOAT_EQ(in_card("credentials_cell").height, 24);
}

TEST_F(Cards, StateTextByInstalledVersionAndSelection) {
  // Each case pairs selection and installed state with the single state text expected, or none; an
  // unselected card shows kept_text whether it would upgrade or reinstall.
  struct Case {
    bool selected;
    const char* upgrade_from;
    const char* reinstall;
    const char* shown;  // null: none
    std::string text;
  } cases[] = {
      {true, "9.2", "", "upgrade_text", "Will be upgraded from 9.2"},
      {true, "", "10.3.1", "reinstall_text", "Will be reinstalled"},
      {true, "", "", nullptr, ""},
      {false, "9.2", "", "kept_text", "Already installed, will be kept"},
      {false, "", "10.3.1", "kept_text", "Already installed, will be kept"},
      {false, "", "", nullptr, ""},
  };
  for (const Case& c : cases) {
    // e.g. "19.2/" for the selected upgrade-from-9.2 case.
    SCOPED_TRACE(std::to_string(c.selected) + c.upgrade_from + "/" + c.reinstall);
    ComponentEntry e = package();
    e.selected = c.selected;
    e.upgrade_from = c.upgrade_from;
    e.reinstall_version = c.reinstall;
    show_card(e);
    std::vector<std::string> visible;
    for (const auto& item : window.items())
      if (item.visible && (item.name == "upgrade_text" || item.name == "reinstall_text" || item.name == "kept_text")) {
        visible.push_back(item.name);
        EXPECT_EQ(item.label, c.text);
      }
    EXPECT_EQ(visible, c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{});
    EXPECT_EQ(element<tk::ToggleSwitch>("selection_switch").checked.get(), c.selected);
  }
}

TEST_F(Cards, LongTextsWrapOrStayOnOneLineInTheirCells) {
  // Two hundred capitals force the title past its room, so it must end in an ellipsis on one line.
  ComponentEntry e = package(std::string(200, 'T'));
  const float short_header = [&] {
    show_card(e);
    return in_card("header").height;
  }();
  std::string words;
  for (int i = 0; i < 40; ++i) words += "description ";
  e.description = words;
  e.short_title = "";
  e.upgrade_from = "9.2.0.1 with a rather long build note";
  e.extensions = extensions(12);
  show_card(e);
  const float w = 745;
  // The title stays on one line, ending with an ellipsis within its room at
  // the text column's end.
  EXPECT_FLOAT_EQ(in_card("title").y, in_card("version").bottom() + 4 - in_card("title").height);
  // Half a pixel of tolerance for fractional text widths.
  EXPECT_LE(in_card("badge_unstable").right(), w - 132 + 0.5f);
  EXPECT_TRUE(element("title").clip.get());
  const auto& title = element<tk::Text>("title").layout_for(in_card("title").width);
  ASSERT_EQ(title.lines.size(), 1u);
  EXPECT_LE(title.width, in_card("title").width);
  // The description wraps within the text column and the header grows.
  EXPECT_LE(in_card("description").right(), w - 132);
  // Description taller than three heading-sized lines shows it wrapped at least several times.
  EXPECT_GT(in_card("description").height, 3 * text_height("extensions_heading"));
  EXPECT_GT(in_card("header").height, short_header);
  // The switch stays at the top right; the state text wraps under it.
  EXPECT_FLOAT_EQ(in_card("selection_switch").y, 8);
  EXPECT_FLOAT_EQ(in_card("right_column").x, w - 128);
  const auto& upgrade = element<tk::Text>("upgrade_text");
  EXPECT_FLOAT_EQ(in_card("upgrade_text").width, 120);
  // Upgrade text starts under the switch: 8 px top margin plus the 40 px switch, 120 px wide like
  // the right column.
  EXPECT_FLOAT_EQ(in_card("upgrade_text").y, 8 + 40);
  EXPECT_GT(const_cast<tk::Text&>(upgrade).layout_for(120).lines.size(), 1u);
  // Twelve rows, one under the other.
  const auto rows = element("extension_column").layout_children_list();
  // Twelve extensions give thirteen children; the loop starts at 2 to compare each row with the
  // previous row, never with index 0.
  ASSERT_EQ(rows.size(), 13u);
  for (std::size_t i = 2; i < rows.size(); ++i)
    EXPECT_FLOAT_EQ(rows[i]->geometry().y, rows[i - 1]->geometry().bottom());
  // Nothing follows the rows: the last row's bottom is the card's bottom.
  EXPECT_FLOAT_EQ(relative(*rows[12], element("component_card")).bottom(),
                  element("component_card").geometry().height);
}

TEST_F(Cards, AClickAnywhereOnTheHeaderTogglesTheSelectionOnce) {
  // Each target, the switch included, must produce one report and not two from nested click
  // handlers.
  for (const char* target : {"title", "description", "upgrade_text", "selection_switch", "version"}) {
    SCOPED_TRACE(target);
    selections.clear();
    ComponentEntry e = package();
    e.upgrade_from = "9.2";
    e.current_user = true;
    auto& card = show_card(e);
    click(element(target));
    // With current_user set, the single report is {false, true}: selection cleared, scope kept.
    EXPECT_EQ(selections, (std::vector<std::pair<bool, bool>>{{false, true}}));
    EXPECT_FALSE(card.entry.get().selected);
    EXPECT_FALSE(element<tk::ToggleSwitch>("selection_switch").checked.get());
    // Now unselected with upgrade_from set, the card shows the kept text.
    EXPECT_TRUE(element("kept_text").visible.get());
  }
}

TEST_F(Cards, TheSwitchKeyboardToggleSelectsToo) {
  show_card(package());
  window.set_focus(&element("selection_switch"));
  key(tk::Key::Space);
  // package() has current_user false, hence {false, false}.
  EXPECT_EQ(selections, (std::vector<std::pair<bool, bool>>{{false, false}}));
}

TEST_F(Cards, FollowsItsRowUntilItsOwnFirstEdit) {
  tk::Property<ComponentEntry> row{package()};
  auto& card = show_card(package());
  // The entry is bound to the row, so row changes reach the card after window.update().
  card.entry = [&row] { return row.get(); };
  ComponentEntry e = package();
  e.title = "Replaced";
  row = e;
  window.update();
  EXPECT_EQ(element<tk::Text>("title").text.get(), "Replaced");
  // A scope choice stores the card's own copy.
  element<tk::ComboBox>("scope_choice").choose(1);
  EXPECT_EQ(selections, (std::vector<std::pair<bool, bool>>{{true, true}}));
  EXPECT_TRUE(card.entry.get().current_user);
  e.title = "Later";
  row = e;
  window.update();
  EXPECT_EQ(element<tk::Text>("title").text.get(), "Replaced");
  EXPECT_EQ(element<tk::ComboBox>("scope_choice").current_index.get(), 1);
}

TEST_F(Cards, ExtensionAndCredentialEditsReportAndLeaveTheEntry) {
  ComponentEntry e = package();
  e.needs_account = true;
  e.extensions = extensions(2);
  auto& card = show_card(e);
  // Clicking the whole second row, not just its switch, reports it.
  click(*element("extension_column").layout_children_list()[2]);
  ASSERT_EQ(extension_checks.size(), 1u);
  // The record as the model holds it, checked as built, and the new state.
  EXPECT_EQ(extension_checks[0].first, (ExtensionEntry{"Module number 2", "ext2", "Extension 2", true}));
  EXPECT_FALSE(extension_checks[0].second);
  click(element("account_field"));
  type("a");
  EXPECT_EQ(credentials, (std::vector<std::pair<std::string, std::string>>{{"a", ""}}));
  // Typing reports ("a", "") yet leaves the card's entry equal to what it was given, and reports
  // no selection change.
  EXPECT_EQ(card.entry.get(), e);
  EXPECT_TRUE(selections.empty());
  // Unselected, an extension row still toggles; its switch looks disabled.
  click(element("title"));
  auto rows = element("extension_column").layout_children_list();
  auto& first = dynamic_cast<ExtensionRow&>(*rows[1]);
  EXPECT_FALSE(first.enabled.get());
  EXPECT_FALSE(element<tk::LineEdit>("account_field").enabled.get());
  click(first);
  // A disabled row still reports its click; index 1 is the first extension, id ext1.
  ASSERT_EQ(extension_checks.size(), 2u);
  EXPECT_EQ(extension_checks[1].first.id, "ext1");
}

TEST_F(Cards, TwoCardsShowTheSameStatusPicture) {
  ComponentEntry e = package();
  e.needs_account = true;
  auto column = tk::make<tk::VerticalLayout>([](tk::VerticalLayout&) {});
  std::vector<ComponentCard*> cards;
  for (int i = 0; i < 2; ++i) {
    auto card = make_component_card(resources);
    card->entry = e;
    card->credentials_status = [this] { return status.get(); };
    cards.push_back(card.get());
    column->add(std::move(card));
  }
  // Set before hosting, so both cards start with the refused status.
  status = CredentialsStatus::Refused;
  host(std::move(column));
  for (ComponentCard* card : cards) {
    int shown = 0;
    for (const auto& item : window.items()) {
      // Only the individual status_ pictures are examined; the status_icons container is skipped.
      if (item.name.rfind("status_", 0) != 0 || item.name == "status_icons") continue;
      const tk::Element* e = item.element;
      bool inside = false;
      // An item belongs to a card when the card is among its ancestors, walking parent() up to the
      // root.
      for (const tk::Element* p = e; p; p = p->parent()) inside = inside || p == card;
      if (inside && e->opacity.get() == 1.f) {
        ++shown;
        EXPECT_EQ(item.name, "status_ko");
      }
    }
    // Exactly one fully opaque status picture per card, and it is status_ko for Refused.
    EXPECT_EQ(shown, 1);
  }
}

}  // namespace
}  // namespace norvane::ui::testing
