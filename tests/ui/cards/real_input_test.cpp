// Started by xdotool_input.sh, which drives the real main window with real X
// input: two clicks on a card's title, "Zoé" typed into the account field,
// Shift+Insert, "pw" typed into the password field with Ctrl+A and Ctrl+C,
// and a click on an extension row.

#include <chrono>
#include <fstream>

#include "page_fixture.hpp"
#include "toolkit/event_loop.hpp"
#include "toolkit/widgets/clipboard.hpp"

namespace norvane::ui::testing {
namespace {

using namespace std::chrono_literals;
using RealInput = PageTest;

TEST_F(RealInput, DISABLED_CardEditsThroughX) {
  ASSERT_TRUE(tk::clipboard::write_text(u" ops"));
  const auto rows = two_packages();
  show_rows(rows);
  main->set_window_title("Card input test");
  auto& loop = tk::EventLoop::instance();
  loop.set_quit_on_last_window_hidden(false);
  main->on_extension_toggled([&](ExtensionEntry x, ComponentEntry e, bool c) {
    extension_toggles.push_back({x, e, c});
    loop.quit();
  });
  ASSERT_TRUE(main->show().has_value());
  window().update();
  {
    // Where the script clicks, in client pixels (the test display is at 96 DPI).
    std::ofstream targets("card_targets.txt");
    auto centre_of = [&](const tk::Element& e) {
      const tk::Rect r = e.window_geometry();
      return std::to_string(int(r.x + r.width / 2)) + " " + std::to_string(int(r.y + r.height / 2));
    };
    targets << "title " << centre_of(in_card(0, "title")) << "\n"
            << "account " << centre_of(in_card(0, "account_field")) << "\n"
            << "password " << centre_of(in_card(0, "password_field")) << "\n"
            << "extension " << centre_of(in_card(0, "extension_description")) << "\n";
  }
  // What the script waits for before its next step: a timer tick comes after
  // the input and the repaint before it, so a line here means the page has
  // been laid out again after that click.
  std::string last_state;
  tk::Timer report = loop.start_timer(20ms, [&] {
    std::string state = "toggled=" + std::to_string(toggled.size()) + " changed=" + std::to_string(changed.size());
    if (state == last_state) return;
    last_state = state;
    std::ofstream("card_state.txt", std::ios::app | std::ios::binary) << state << "\n";
  });
  tk::Timer give_up = loop.start_timer(60s, [&] { loop.quit(); }, false);
  ASSERT_TRUE(loop.run().has_value());
  main->hide();

  ASSERT_EQ(toggled.size(), 2u);
  EXPECT_FALSE(toggled[0].selected);
  EXPECT_TRUE(toggled[1].selected);
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& row : changed) fields.push_back({row.account, row.password});
  EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{
                        {"Z", ""}, {"Zo", ""}, {"Zoé", ""}, {"Zoé ops", ""}, {"Zoé ops", "p"}, {"Zoé ops", "pw"}}));
  // Two replacements per edit, then the callback with the model's row.
  EXPECT_EQ(model->replacements, std::vector<std::size_t>(2 * (toggled.size() + changed.size()), 0));
  EXPECT_EQ(changed.back(), *model->row_data(0));
  // The password was neither copied nor exposed.
  EXPECT_EQ(tk::clipboard::read_text(), u" ops");
  for (const auto& item : window().items()) EXPECT_EQ(item.label.find("pw"), std::string::npos) << item.kind;
  ASSERT_EQ(extension_toggles.size(), 1u);
  EXPECT_EQ(extension_toggles[0].extension.id, "ext1");
  EXPECT_TRUE(extension_toggles[0].extension.checked);
  EXPECT_FALSE(extension_toggles[0].checked);
  EXPECT_EQ(extension_toggles[0].row, *model->row_data(0));
}

}  // namespace
}  // namespace norvane::ui::testing
