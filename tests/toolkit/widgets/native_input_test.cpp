// Input through a real native window: the Win32 messages a user's mouse and
// keyboard produce, and (run by xdotool_input.sh) real X input.

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "toolkit/event_loop.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/widgets/button.hpp"
#include "toolkit/widgets/clipboard.hpp"
#include "toolkit/widgets/combo_box.hpp"
#include "toolkit/widgets/line_edit.hpp"
#include "toolkit/widgets/popup_layer.hpp"
#include "widget_fixture.hpp"

namespace tk::testing {
namespace {

using namespace std::chrono_literals;

// Records what the widgets report, so a test can compare the whole history: each edited text, each
// chosen combo index and the number of Done clicks.
struct Page {
  std::vector<std::string> edits;
  std::vector<int> chosen;
  int clicks = 0;
};

// Builds a 400 by 260 page holding a named field, a two-item combo box and a Done button. The
// callbacks capture page by reference, so page must outlive the returned tree.
std::unique_ptr<PopupLayer> input_page(Page& page) {
  return make<PopupLayer>(
      [](PopupLayer&) {},
      make<VerticalLayout>(
          [](VerticalLayout& l) {
            l.padding = Insets(16);
            l.spacing = 16;
            l.alignment = Alignment::Start;
            l.width = 400.f;
            l.height = 260.f;
          },
          make<LineEdit>([&](LineEdit& e) {
            e.name = "field";
            e.width = 250.f;
            e.edited = [&](const std::string& t) { page.edits.push_back(t); };
          }),
          make<ComboBox>([&](ComboBox& c) {
            c.name = "combo";
            c.width = 250.f;
            c.items = std::vector<std::string>{"all users", "this user only"};
            c.activated = [&](int i) { page.chosen.push_back(i); };
          }),
          make<Button>([&](Button& b) {
            b.name = "done";
            b.text = "Done";
            b.clicked = [&] { page.clicks++; };
          })));
}

// Packs the centre of the element's window geometry, shifted by dx and dy, into a mouse-message
// LPARAM. Each coordinate is cut to a whole pixel.
LPARAM client_point(const Element& e, float dx = 0, float dy = 0) {
  const Rect r = e.window_geometry();
  return MAKELPARAM(static_cast<int>(r.x + r.width / 2 + dx), static_cast<int>(r.y + r.height / 2 + dy));
}

using NativeInput = WidgetTest;

TEST_F(NativeInput, Win32MessagesReachTheWidgets) {
  Page page;
  show(input_page(page));
  window.title = "Widget messages";
  ASSERT_TRUE(window.show().has_value());
  const auto hwnd = static_cast<HWND>(window.native_handle());
  // SendMessageW runs the window procedure at once. update then lets the widget tree act on the
  // message before the next check.
  auto send = [&](UINT msg, WPARAM wp, LPARAM lp) {
    SendMessageW(hwnd, msg, wp, lp);
    window.update();
  };
  const Element& field = *window.find("field");
  send(WM_MOUSEMOVE, 0, client_point(field));
  send(WM_LBUTTONDOWN, MK_LBUTTON, client_point(field));
  send(WM_LBUTTONUP, 0, client_point(field));
  EXPECT_EQ(window.current_cursor(), Cursor::Text);
  // Each UTF-16 unit goes out as its own WM_CHAR, so the surrogate pair at the end arrives as two
  // messages. The expected edits show only one change for the pair, which means the two halves are
  // joined before insertion.
  for (wchar_t c : std::wstring(L"été\xd83d\xde00")) send(WM_CHAR, c, 1);
  EXPECT_EQ(page.edits, (std::vector<std::string>{"é", "ét", "été", "été\U0001F600"}));
  // Backspace removes the whole character made from the pair, not half of it, which leaves "été".
  send(WM_KEYDOWN, VK_BACK, 1);
  send(WM_KEYUP, VK_BACK, 1);
  EXPECT_EQ(page.edits.back(), "été");

  // Tab to the combo box, open it with Enter, choose the second text.
  send(WM_KEYDOWN, VK_TAB, 1);
  EXPECT_EQ(window.focus_element(), window.find("combo"));
  send(WM_KEYDOWN, VK_RETURN, 1);
  send(WM_KEYDOWN, VK_DOWN, 1);
  send(WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(page.chosen, std::vector<int>{1});

  // The mouse opens it too; a click on a row chooses it.
  const Element& combo = *window.find("combo");
  send(WM_LBUTTONDOWN, MK_LBUTTON, client_point(combo));
  send(WM_LBUTTONUP, 0, client_point(combo));
  // The open list is not a child of the combo box. It sits on the PopupLayer that is the window's
  // content.
  auto* list = static_cast<PopupLayer*>(window.content())->popup();
  ASSERT_NE(list, nullptr);
  const Rect r = list->window_geometry();
  // Aims 30 in from the list's left edge and 10 below its top padding, which is inside the first
  // row, index 0.
  const LPARAM first_row = MAKELPARAM(static_cast<int>(r.x + 30), static_cast<int>(r.y + ComboBox::list_padding + 10));
  send(WM_MOUSEMOVE, 0, first_row);
  send(WM_LBUTTONDOWN, MK_LBUTTON, first_row);
  send(WM_LBUTTONUP, 0, first_row);
  EXPECT_EQ(page.chosen, (std::vector<int>{1, 0}));

  const Element& done = *window.find("done");
  send(WM_MOUSEMOVE, 0, client_point(done));
  // The Text cursor the field set earlier must give way to Default over the button.
  EXPECT_EQ(window.current_cursor(), Cursor::Default);
  send(WM_LBUTTONDOWN, MK_LBUTTON, client_point(done));
  send(WM_LBUTTONUP, 0, client_point(done));
  EXPECT_EQ(page.clicks, 1);
  window.hide();
}

// Started by xdotool_input.sh, which types into the window with real X
// input: a click on the field, "été", Shift+Insert, a click on Done.
TEST_F(NativeInput, DISABLED_RealInputThroughX) {
  // The text starts with a space, so the script's Shift+Insert turns "été" into "été ok".
  ASSERT_TRUE(clipboard::write_text(u" ok"));
  Page page;
  show(input_page(page));
  window.title = "Widget input test";
  auto& loop = EventLoop::instance();
  // Hiding the window must not end the loop on its own. The run ends only through Done or the
  // timer.
  loop.set_quit_on_last_window_hidden(false);
  static_cast<Button*>(window.find("done"))->clicked = [&] {
    page.clicks++;
    loop.quit();
  };
  ASSERT_TRUE(window.show().has_value());
  // If no Done click arrives, this timer quits the loop after 60 seconds, so the test fails
  // instead of waiting forever.
  Timer give_up = loop.start_timer(60s, [&] { loop.quit(); }, false);
  ASSERT_TRUE(loop.run().has_value());
  window.hide();
  EXPECT_EQ(page.clicks, 1);
  EXPECT_EQ(page.edits, (std::vector<std::string>{"é", "ét", "été", "été ok"}));
  EXPECT_EQ(static_cast<LineEdit*>(window.find("field"))->text.get(), "été ok");
}

}  // namespace
}  // namespace tk::testing
