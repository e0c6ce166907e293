// The extension row: a click anywhere toggles it once, whatever the card's
// selection; the switch follows the row's own copy; the layout keeps the
// title at its natural width and the description on one line, ending with an
// ellipsis before the switch.

#include "ui/extension_row.hpp"

#include <vector>

#include "card_fixture.hpp"
#include "drawn_texts.hpp"
#include "toolkit/text.hpp"
#include "toolkit/widgets/toggle_switch.hpp"

namespace norvane::ui::testing {
namespace {

using ExtensionRows = CardTest;

// The hosted row owns itself, so `row` is only a view of it; `toggles` records each checked value
// the row reports, in the order reported.
struct RowPage {
  ExtensionRow* row = nullptr;
  std::vector<bool> toggles;
};

// The callback captures `page` by reference, so `page` must outlive the row. `page.row` is set
// before ownership moves to the caller, who hands it to `host`.
std::unique_ptr<ExtensionRow> extension_row(RowPage& page, ExtensionEntry entry, bool enabled = true) {
  auto row = std::make_unique<ExtensionRow>();
  row->entry = std::move(entry);
  row->enabled = enabled;
  row->toggled = [&page](bool checked) { page.toggles.push_back(checked); };
  page.row = row.get();
  return row;
}

// The entry starts checked, so the first click must report false and the second true, whether the
// click lands on the title, the description or the switch. A disabled row still toggles: `enabled`
// only reaches the switch's own `enabled` property.
TEST_F(ExtensionRows, AClickAnywhereTogglesOnceEnabledOrNot) {
  for (const char* target : {"extension_title", "extension_description", "extension_switch"}) {
    for (const bool enabled : {true, false}) {
      SCOPED_TRACE(std::string(target) + (enabled ? " enabled" : " disabled"));
      RowPage page;
      host(extension_row(page, {"Mail server backup", "mail", "Mail", true}, enabled), 500);
      auto& sw = element<tk::ToggleSwitch>("extension_switch");
      EXPECT_TRUE(sw.checked.get());
      EXPECT_EQ(sw.enabled.get(), enabled);
      click(element(target));
      EXPECT_EQ(page.toggles, std::vector<bool>{false});
      EXPECT_FALSE(sw.checked.get());
      click(element(target));
      EXPECT_EQ(page.toggles, (std::vector<bool>{false, true}));
      EXPECT_TRUE(sw.checked.get());
    }
  }
}

// The first `focus_next` must land on the switch, so it is the first focusable element. Space then
// reports false and also writes the unchecked state back into the row's `entry`.
TEST_F(ExtensionRows, SpaceOnTheFocusedSwitchTogglesLikeAClick) {
  RowPage page;
  host(extension_row(page, {"Mail server backup", "mail", "Mail", true}), 500);
  window.focus_next();
  ASSERT_EQ(window.focus_element(), &element("extension_switch"));
  key(tk::Key::Space);
  EXPECT_EQ(page.toggles, std::vector<bool>{false});
  EXPECT_FALSE(page.row->entry.get().checked);
}

// While `entry` is bound to a function of `record`, the switch follows `record`'s changes. The
// first click replaces that binding with a plain value, so later changes to `record` reach neither
// the description nor the switch.
TEST_F(ExtensionRows, FollowsItsRecordUntilTheFirstClick) {
  tk::Property<ExtensionEntry> record{ExtensionEntry{"Mail server backup", "mail", "Mail", true}};
  RowPage page;
  auto& row = host(extension_row(page, {}), 500);
  row.entry = [&record] { return record.get(); };
  window.update();
  record = ExtensionEntry{"Mail server backup", "mail", "Mail", false};
  window.update();
  EXPECT_FALSE(element<tk::ToggleSwitch>("extension_switch").checked.get());
  click(element("extension_title"));
  EXPECT_TRUE(row.entry.get().checked);
  // Its own copy from now on.
  record = ExtensionEntry{"Renamed", "mail", "Mail", false};
  window.update();
  EXPECT_EQ(row.entry.get().description, "Mail server backup");
  EXPECT_TRUE(element<tk::ToggleSwitch>("extension_switch").checked.get());
}

// The first field of the entry is the description and the third is the title; the 300-letter
// description forces the description's cell to be cut.
TEST_F(ExtensionRows, TitleKeepsItsWidthDescriptionTakesTheRest) {
  RowPage page;
  auto& row = host(extension_row(page, {std::string(300, 'd'), "mail", "A rather long extension title", true}), 500);
  const auto& title = element<tk::Text>("extension_title");
  const auto& description = element<tk::Text>("extension_description");
  const auto& sw = element("extension_switch");
  const float natural = tk::layout_text(title.text.get(), title.style()).width;
  EXPECT_NEAR(relative(title, row).width, natural, 0.5f);
  EXPECT_NEAR(relative(description, row).x, natural + 4, 0.5f);
  // The switch: 40 wide, 8 px from the row's right end; the description
  // stays on one line, cut at the switch.
  EXPECT_FLOAT_EQ(relative(sw, row).width, 40);
  // With a 500 px row, the switch ends at 492 and starts at 452, so the description ends 4 px
  // earlier at 448 and starts 4 px after the title's natural width.
  EXPECT_FLOAT_EQ(relative(sw, row).right(), 500 - 8);
  EXPECT_FLOAT_EQ(relative(description, row).right(), 500 - 8 - 40 - 4);
  EXPECT_TRUE(description.clip.get());
  // The row's height is that of its taller part: the switch track or the title.
  EXPECT_FLOAT_EQ(row.geometry().height, std::max(tk::ToggleSwitch::track_height, title.geometry().height));
}

TEST_F(ExtensionRows, ALongDescriptionEndsWithAnEllipsisBeforeTheSwitch) {
  const std::string description = "L’extension machines virtuelles et conteneurs d’applications";
  for (const float scale : {1.f, 1.5f}) {
    SCOPED_TRACE(scale);
    RowPage page;
    auto& row = host(extension_row(page, {description, "vm", "Machines virtuelles Hyper-V", true}), 600);
    window.set_scale_factor(scale);
    window.update();
    const auto& text = element<tk::Text>("extension_description");
    // If the description fitted its cell, no ellipsis would be drawn and the checks below would
    // prove nothing.
    ASSERT_GT(tk::layout_text(description, text.style()).width, relative(text, row).width) << "fits: no test";
    const auto drawn = norvane::testing::drawn_texts(window);
    const auto* line = norvane::testing::drawn_starting(drawn, "L’extension");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text.ends_with("…")) << line->text;
    EXPECT_FALSE(norvane::testing::cut_off(*line)) << norvane::testing::describe(*line);
    // Drawn extents are in physical pixels, so the switch's logical x and the 4 px gap are
    // multiplied by the scale; the 0.5 px tolerance absorbs rounding.
    const float switch_x = element("extension_switch").window_geometry().x * scale;
    EXPECT_LE(line->extent.right(), switch_x - 4 * scale + 0.5f) << norvane::testing::describe(*line);
    // Puts the scale back to 1 before the next pass hosts a fresh row.
    window.set_scale_factor(1.f);
  }
}

}  // namespace
}  // namespace norvane::ui::testing
