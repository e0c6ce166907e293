/*
 * Drives the toolkit's widgets with the WidgetTest fixture's synthetic pointer, key and text
 * events, then checks callbacks, bound properties, focus, natural sizes and rendered pixels. Each
 * test builds a small tree with make and shows it in the fixture's window. After each change it
 * calls update so state and layout are current before the checks. Combo box trees sit under a
 * PopupLayer, because the open list is placed on that layer. The checks on painted strings use
 * drawn_texts, at scale factors 1 and 1.5.
 */
#include <chrono>
#include <thread>

#include "toolkit/focus_scope.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/rectangle.hpp"
#include "toolkit/svg.hpp"
#include "toolkit/widgets/about_box.hpp"
#include "toolkit/widgets/button.hpp"
#include "toolkit/widgets/clipboard.hpp"
#include "toolkit/widgets/combo_box.hpp"
#include "toolkit/widgets/line_edit.hpp"
#include "toolkit/widgets/popup_layer.hpp"
#include "toolkit/widgets/progress_indicator.hpp"
#include "toolkit/widgets/scroll_view.hpp"
#include "toolkit/widgets/toggle_switch.hpp"
#include "drawn_texts.hpp"
#include "widget_fixture.hpp"

namespace tk::testing {
namespace {

using Buttons = WidgetTest;

TEST_F(Buttons, ClickFiresOnceAndADisabledButtonFiresNothing) {
  int ok = 0, off = 0;
  auto& column = show(make<VerticalLayout>(
      [](VerticalLayout& l) { l.alignment = Alignment::Start; },
      make<Button>([&](Button& b) {
        b.name = "ok";
        b.text = "OK";
        b.clicked = [&] { ++ok; };
      }),
      make<Button>([&](Button& b) {
        b.name = "off";
        b.text = "Install";
        b.enabled = false;
        b.clicked = [&] { ++off; };
      })));
  (void)column;
  // click sends a move, a press and a release at the element's centre, so each button gets a full
  // gesture.
  click(*window.find("ok"));
  click(*window.find("off"));
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(off, 0);
  // A press inside and a release outside is no click.
  pointer(PointerEvent::Kind::Press, centre(*window.find("ok")));
  // The release at 500,500 is outside the button, so ok stays at 1.
  pointer(PointerEvent::Kind::Release, {500, 500});
  EXPECT_EQ(ok, 1);
  // The disabled one is skipped by the keyboard too.
  key(Key::Tab);
  EXPECT_EQ(window.focus_element(), window.find("ok"));
  // A second Tab must move on from ok without stopping on the disabled button.
  key(Key::Tab);
  EXPECT_NE(window.focus_element(), window.find("off"));
}

TEST_F(Buttons, SpaceAndEnterActivateTheFocusedButtonAndTabMovesOn) {
  std::vector<std::string> clicks;
  show(make<HorizontalLayout>(
      [](HorizontalLayout&) {},
      make<Button>([&](Button& b) {
        b.name = "a";
        b.text = "First";
        b.clicked = [&] { clicks.push_back("a"); };
      }),
      make<Button>([&](Button& b) {
        b.name = "b";
        b.text = "Second";
        b.clicked = [&] { clicks.push_back("b"); };
      })));
  // Tab then Space clicks First, and Tab then Enter clicks Second. Shift+Tab goes back to First,
  // and Enter clicks it again.
  key(Key::Tab);
  key(Key::Space);
  key(Key::Tab);
  key(Key::Enter);
  key(Key::Tab, Modifiers{.shift = true});
  key(Key::Enter);
  EXPECT_EQ(clicks, (std::vector<std::string>{"a", "b", "a"}));
}

TEST_F(Buttons, NaturalSizeFitsTextAndIcon) {
  auto& row = show(make<HorizontalLayout>(
      [](HorizontalLayout& l) { l.alignment = Alignment::Start; },
      make<Button>([](Button& b) { b.text = "Exit"; }),
      make<Button>([](Button& b) { b.text = "A much longer button text"; }),
      make<Button>([](Button& b) {
        b.text = "A much longer button text";
        b.icon = Picture::from_svg(*SvgDocument::parse(
            R"(<svg viewBox="0 0 60 60"><rect width="60" height="60" fill="#0078d4"/></svg>)"));
      })));
  const auto& kids = row.children();
  // A short text is held to the minimum width, at the standard control height.
  EXPECT_EQ(kids[0]->size().width, Button::min_width);
  EXPECT_EQ(kids[0]->size().height, control_height);
  EXPECT_GT(kids[1]->size().width, Button::min_width);
  // The icon widens the button by exactly its size plus the gap over the same text without an
  // icon.
  EXPECT_EQ(kids[2]->size().width, kids[1]->size().width + Button::icon_size + Button::icon_gap);
}

using Switches = WidgetTest;

TEST_F(Switches, ClickAndSpaceToggleAndReport) {
  std::vector<bool> reports;
  auto& s = show(make<ToggleSwitch>([&](ToggleSwitch& t) { t.toggled = [&](bool on) { reports.push_back(on); }; }));
  EXPECT_EQ(s.role(), Role::Switch);
  click(s);
  // The switch starts off. A click turns it on and reports true, and Space turns it back and
  // reports false.
  EXPECT_TRUE(s.checked.get());
  key(Key::Space);
  EXPECT_FALSE(s.checked.get());
  EXPECT_EQ(reports, (std::vector<bool>{true, false}));
  // While disabled, neither a click nor Space reports anything, so the count stays at two.
  s.enabled = false;
  click(s);
  key(Key::Space);
  EXPECT_EQ(reports.size(), 2u);
}

TEST_F(Switches, WithoutOwnTogglingTheOwnerDecides) {
  bool selected = true;
  int reports = 0;
  auto& s = show(make<ToggleSwitch>([&](ToggleSwitch& t) {
    // With toggles_itself off, the switch only reports. checked keeps its binding to selected,
    // which nothing changes here, so it stays true after both reports.
    t.toggles_itself = false;
    t.checked = [&] { return selected; };
    t.toggled = [&](bool) { ++reports; };
  }));
  click(s);
  key(Key::Space);
  EXPECT_EQ(reports, 2);
  EXPECT_TRUE(s.checked.get());
  EXPECT_TRUE(s.checked.has_binding());
}

using LineEdits = WidgetTest;

TEST_F(LineEdits, TypingReportsEveryChange) {
  std::vector<std::string> edits;
  auto& field = show(make<LineEdit>([&](LineEdit& e) {
    e.width = 250.f;
    e.edited = [&](const std::string& t) { edits.push_back(t); };
  }));
  // The click gives the field focus, so the typed text reaches it.
  click(field);
  type("été");
  EXPECT_EQ(edits, (std::vector<std::string>{"é", "ét", "été"}));
  EXPECT_EQ(field.text.get(), "été");
  // Backspace drops the last é, Home goes to the start and Delete drops the first é. That leaves
  // "t" after two more edits, five in all.
  key(Key::Backspace);
  key(Key::Home);
  key(Key::Delete);
  EXPECT_EQ(field.text.get(), "t");
  EXPECT_EQ(edits.back(), "t");
  EXPECT_EQ(edits.size(), 5u);
  // Keys that change nothing report nothing.
  key(Key::Left);
  key(Key::Backspace);
  EXPECT_EQ(edits.size(), 5u);
}

TEST_F(LineEdits, TheTextStartsFromItsBindingAndThenHoldsWhatIsTyped) {
  std::string account = "alice";
  // The text starts bound to a lambda that returns account.
  auto& field = show(make<LineEdit>([&](LineEdit& e) { e.text = [&] { return account; }; }));
  click(field);
  key(Key::End);
  type("!");
  EXPECT_EQ(field.text.get(), "alice!");
  // Once typing sets the text, the binding is gone.
  EXPECT_FALSE(field.text.has_binding());
}

TEST_F(LineEdits, AFocusScopeSeesOnlyTheKeysTheFieldLeaves) {
  std::vector<Key> seen;
  show(make<FocusScope>(
      [&](FocusScope& s) {
        // The scope records every press it is offered and claims only Enter.
        s.key_pressed = [&](const KeyEvent& e) {
          if (e.kind == KeyEvent::Kind::Press) seen.push_back(e.key);
          return e.kind == KeyEvent::Kind::Press && e.key == Key::Enter;
        };
      },
      make<LineEdit>([](LineEdit& e) { e.name = "field"; })));
  click(*window.find("field"));
  type("ab");
  key(Key::Left);
  key(Key::Backspace);
  key(Key::Enter);
  key(Key::Escape);
  // The field consumes the typed text, Left and Backspace. Only Enter and Escape pass on to the
  // scope.
  EXPECT_EQ(seen, (std::vector<Key>{Key::Enter, Key::Escape}));
  // "ab", with the caret moved before b and then Backspace, deletes a and leaves "b".
  EXPECT_EQ(static_cast<LineEdit*>(window.find("field"))->text.get(), "b");
}

TEST_F(LineEdits, ClipboardKeys) {
  std::vector<std::string> edits;
  auto& field = show(make<LineEdit>([&](LineEdit& e) {
    e.text = "hello";
    e.edited = [&](const std::string& t) { edits.push_back(t); };
  }));
  click(field);
  // Only the clipboard's first line is pasted. The CRLF and the second line are dropped.
  ASSERT_TRUE(clipboard::write_text(u"Montréal\r\nsecond line"));
  key(Key::End);
  // Shift+Insert pastes at the caret, as Control+V does further down.
  key(Key::Insert, Modifiers{.shift = true});
  EXPECT_EQ(field.text.get(), "helloMontréal");
  EXPECT_EQ(edits, (std::vector<std::string>{"helloMontréal"}));
  // control passes the letter as the virtual key, with Control held. Select all, then copy, puts
  // the whole text on the clipboard.
  control('A');
  control('C');
  EXPECT_EQ(clipboard::read_text(), u"helloMontréal");
  key(Key::End);
  // Shift+Left from the end selects the last character, and Control+X moves it to the clipboard.
  key(Key::Left, Modifiers{.shift = true});
  control('X');
  EXPECT_EQ(clipboard::read_text(), u"l");
  EXPECT_EQ(field.text.get(), "helloMontréa");
  key(Key::Home);
  // Pasting at the start puts the cut "l" in front of the text.
  control('V');
  EXPECT_EQ(field.text.get(), "lhelloMontréa");
}

TEST_F(LineEdits, APasswordNeverReachesTheClipboard) {
  std::vector<std::string> edits;
  auto& field = show(make<LineEdit>([&](LineEdit& e) {
    e.password = true;
    e.edited = [&](const std::string& t) { edits.push_back(t); };
  }));
  click(field);
  type("s3cret");
  ASSERT_TRUE(clipboard::write_text(u"untouched"));
  // Select all, copy and cut in a password field leave both the clipboard and the text as they
  // were.
  control('A');
  control('C');
  control('X');
  EXPECT_EQ(clipboard::read_text(), u"untouched");
  EXPECT_EQ(field.text.get(), "s3cret");
  // Revealed, still no copy.
  click({field.window_geometry().x + field.reveal_area().x + 4, centre(field).y});
  EXPECT_TRUE(field.revealed.get());
  control('A');
  control('C');
  EXPECT_EQ(clipboard::read_text(), u"untouched");
  // Even while revealed, the field's label is empty.
  EXPECT_EQ(field.label(), "");
  // Pasting into a password field works as typing does.
  control('V');
  // The select-all is still in effect, so the paste replaces "s3cret" with the clipboard text.
  EXPECT_EQ(field.text.get(), "untouched");
}

TEST_F(LineEdits, MaskedPixelsHideTheTextUntilRevealed) {
  auto& field = show(make<LineEdit>([](LineEdit& e) {
    e.width = 250.f;
    e.password = true;
    e.text = "iiii";
  }));
  // Renders before and after revealing must differ, because the masked drawing and the letters are
  // not the same pixels.
  const Image masked = window.render();
  field.revealed = true;
  window.update();
  const Image clear = window.render();
  EXPECT_NE(masked.rgba, clear.rgba);
}

TEST_F(LineEdits, AnUnavailableRevealControlShowsNothing) {
  auto& field = show(make<LineEdit>([](LineEdit& e) {
    e.width = 250.f;
    e.password = true;
    e.text = "iiii";
    e.reveal_available = false;
  }));
  // reveal_area is in the field's own coordinates. Adding origin turns it into window coordinates.
  const Rect area = field.reveal_area();
  const Point origin{field.window_geometry().x, field.window_geometry().y};
  // Focused, the caret after the text, as the click on the control leaves it.
  click({origin.x + area.x - 4, centre(field).y});
  const Image hidden = window.render();
  // No eye: the control's place is one colour, the field's own.
  const Color fill = hidden.pixel(static_cast<int>(origin.x + area.x + 2), static_cast<int>(origin.y + area.y + 4));
  for (int y = static_cast<int>(origin.y + area.y + 4); y < static_cast<int>(origin.y + area.bottom() - 4); ++y)
    for (int x = static_cast<int>(origin.x + area.x + 2); x < static_cast<int>(origin.x + area.right() - 2); ++x)
      ASSERT_EQ(hidden.pixel(x, y), fill) << x << "," << y;
  // A click where the eye would be, or the state set from outside: still masked.
  click({origin.x + area.x + area.width / 2, centre(field).y});
  EXPECT_FALSE(field.revealed.get());
  field.revealed = true;
  window.update();
  // While the control is unavailable, setting revealed from outside leaves the render exactly as
  // it was.
  EXPECT_EQ(window.render().rgba, hidden.rgba);
  // Making the control available again changes the pixels.
  field.reveal_available = true;
  window.update();
  EXPECT_NE(window.render().rgba, hidden.rgba);
}

TEST_F(LineEdits, ALongTextScrollsToKeepTheCaretInView) {
  auto& field = show(make<LineEdit>([](LineEdit& e) { e.width = 120.f; }));
  click(field);
  type("a long account name that does not fit");
  EXPECT_GT(field.scroll_offset(), 0);
  key(Key::Home);
  EXPECT_EQ(field.scroll_offset(), 0);
  key(Key::End, Modifiers{.shift = true});
  EXPECT_EQ(field.selected_text(), "a long account name that does not fit");
}

// What a field shows without being edited ends with an ellipsis before the
// controls drawn inside it (the reveal control) instead of running on under
// them; the text being edited scrolls as before.
TEST_F(LineEdits, TextsNotBeingEditedEndWithAnEllipsisBeforeTheControls) {
  struct Case {
    const char* what;
    bool password;
    std::string text, placeholder;
    float width;
  };
  // In the first case the reveal control narrows the text area of a 250-wide field. The other
  // cases are 150 wide and show a long placeholder, a long text or 40 masked characters.
  const Case cases[] = {
      {"key placeholder beside the reveal control", true, "", "clé d’authentification paramétrée", 250},
      {"placeholder", false, "", "a placeholder far too long for this field", 150},
      {"text without the focus", false, "a long account name that does not fit", "", 150},
      {"masked password without the focus", true, std::string(40, 'x'), "", 150},
  };
  for (const Case& c : cases) {
    for (const float scale : {1.f, 1.5f}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(scale));
      auto& field = show(make<LineEdit>([&](LineEdit& e) {
        e.width = c.width;
        e.password = c.password;
        e.text = c.text;
        e.placeholder = c.placeholder;
      }));
      window.set_scale_factor(scale);
      window.update();
      const auto texts = norvane::testing::drawn_texts(window);
      // Exactly one string is painted in each case: the placeholder or the text, never both.
      ASSERT_EQ(texts.size(), 1u);
      // The allowed end is the text area's right edge, in window units scaled like the painted
      // extents. Half a pixel is allowed for rounding.
      const float end = (field.window_geometry().x + field.text_area().right()) * scale;
      EXPECT_LE(texts[0].extent.right(), end + 0.5f) << norvane::testing::describe(texts[0]);
      EXPECT_FALSE(norvane::testing::cut_off(texts[0])) << norvane::testing::describe(texts[0]);
      EXPECT_TRUE(texts[0].text.ends_with("…")) << texts[0].text;
    }
  }
  // Sets the scale back so the edited case below runs at 1.
  window.set_scale_factor(1.f);
  // Being edited, the whole text is there to scroll through: no ellipsis.
  auto& field = show(make<LineEdit>([](LineEdit& e) {
    e.width = 150.f;
    e.text = "a long account name that does not fit";
  }));
  // set_focus makes the field the one being edited, with no click to move the caret.
  window.set_focus(&field);
  window.update();
  const auto texts = norvane::testing::drawn_texts(window);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "a long account name that does not fit");
}

TEST_F(LineEdits, AClickPlacesTheCaretInTheTextAsShownBeforeTheFocus) {
  const std::string text = "a long account name that does not fit";
  auto& field = show(make<LineEdit>([&](LineEdit& e) {
    e.width = 150.f;
    e.text = text;
  }));
  // Between "a long" and " account", as the field shows it from its start.
  const float x = layout_text("a long", TextStyle{}).width;
  const Rect r = field.window_geometry();
  // The click lands at that x inside the text area, half way down the field.
  click({r.x + field.text_area().x + x, r.y + r.height / 2});
  EXPECT_EQ(field.caret(), 6);
  // Taking focus must not scroll, so the caret lands at 6, where the unfocused field showed it.
  EXPECT_EQ(field.scroll_offset(), 0);
}

TEST_F(LineEdits, MouseDragSelects) {
  auto& field = show(make<LineEdit>([](LineEdit& e) {
    e.width = 250.f;
    e.text = "abcdef";
  }));
  const Rect r = field.window_geometry();
  const float left = r.x + LineEdit::padding;
  // The press is 1 pixel inside the left padding. The drag goes 200 to the right, past the end of
  // "abcdef", so all six characters are selected.
  pointer(PointerEvent::Kind::Press, {left + 1, r.y + 10});
  pointer(PointerEvent::Kind::Move, {left + 200, r.y + 10});
  pointer(PointerEvent::Kind::Release, {left + 200, r.y + 10});
  EXPECT_EQ(field.selected_text(), "abcdef");
  EXPECT_EQ(field.cursor(), Cursor::Text);
}

TEST_F(LineEdits, ADisabledFieldTakesNoInput) {
  auto& field = show(make<LineEdit>([](LineEdit& e) {
    e.text = "kept";
    e.enabled = false;
  }));
  click(field);
  type("x");
  key(Key::Backspace);
  EXPECT_EQ(field.text.get(), "kept");
  // A disabled field never takes focus either.
  EXPECT_EQ(window.focus_element(), nullptr);
}

using ComboBoxes = WidgetTest;

// Builds a PopupLayer page: the 300-wide "scope" combo box with a 120-high rectangle below it,
// leaving room for the list to open downward. chosen collects every reported index.
std::unique_ptr<PopupLayer> combo_page(std::vector<int>& chosen) {
  return make<PopupLayer>(
      [](PopupLayer&) {},
      make<VerticalLayout>(
          [](VerticalLayout& l) {
            l.alignment = Alignment::Start;
            l.padding = Insets(16);
            l.spacing = 8;
          },
          make<ComboBox>([&](ComboBox& c) {
            c.name = "scope";
            c.width = 300.f;
            c.items = std::vector<std::string>{"all users", "this user only"};
            c.activated = [&](int i) { chosen.push_back(i); };
          }),
          make<Rectangle>([](Rectangle& r) { r.height = 120.f; })));
}

TEST_F(ComboBoxes, MouseChoiceReportsTheIndex) {
  std::vector<int> chosen;
  show(combo_page(chosen));
  auto& box = *static_cast<ComboBox*>(window.find("scope"));
  EXPECT_EQ(box.label(), "all users");
  click(box);
  ASSERT_TRUE(box.is_open.get());
  auto* layer = static_cast<PopupLayer*>(window.content());
  ASSERT_NE(layer->popup(), nullptr);
  const Rect list = layer->popup()->window_geometry();
  // The list opens below the box, not over it.
  EXPECT_GE(list.y, box.window_geometry().bottom());
  // The second row.
  click({list.x + 40, list.y + ComboBox::list_padding + ComboBox::row_height * 1.5f});
  // 1.5 row heights below the list padding is the middle of row 1. Choosing it closes the list,
  // removes it from the layer and updates the label.
  EXPECT_EQ(chosen, std::vector<int>{1});
  EXPECT_EQ(box.current_index.get(), 1);
  EXPECT_FALSE(box.is_open.get());
  EXPECT_EQ(layer->popup(), nullptr);
  EXPECT_EQ(box.label(), "this user only");
}

// A choice longer than the box ends with an ellipsis before the chevron;
// the list, as wide as its longest text, shows it whole.
TEST_F(ComboBoxes, ALongChoiceEndsWithAnEllipsisBeforeTheChevron) {
  const std::string item = "a choice whose text is far longer than its box";
  for (const float scale : {1.f, 1.5f}) {
    SCOPED_TRACE(scale);
    show(make<PopupLayer>([](PopupLayer&) {},
                          make<VerticalLayout>(
                                               [](VerticalLayout& l) {
                                                 l.alignment = Alignment::Start;
                                                 l.cross_alignment = Alignment::Start;
                                                 l.width = 500.f;
                                               },
                                               make<ComboBox>([&](ComboBox& c) {
                                                 c.name = "box";
                                                 c.width = 200.f;
                                                 c.items = std::vector<std::string>{item, "short"};
                                               }),
                                               make<Rectangle>([](Rectangle& r) { r.height = 120.f; }))));
    window.set_scale_factor(scale);
    window.update();
    auto& box = *static_cast<ComboBox*>(window.find("box"));
    auto texts = norvane::testing::drawn_texts(window);
    ASSERT_EQ(texts.size(), 1u);
    const Rect b = box.window_geometry();
    // The painted text must end before the chevron's room at the box's right edge, in scaled
    // pixels.
    EXPECT_LE(texts[0].extent.right(), (b.right() - ComboBox::chevron_room) * scale + 0.5f)
        << norvane::testing::describe(texts[0]);
    EXPECT_TRUE(texts[0].text.ends_with("…")) << texts[0].text;
    // label still holds the whole item. Only the drawing is shortened.
    EXPECT_EQ(box.label(), item);
    box.open();
    window.update();
    int whole = 0;
    // With the list open, the item must be painted exactly once and uncut. The box's own shortened
    // string differs from item, so it is not counted.
    for (const auto& t : norvane::testing::drawn_texts(window)) {
      if (t.text != item) continue;
      ++whole;
      EXPECT_FALSE(norvane::testing::cut_off(t)) << norvane::testing::describe(t);
    }
    EXPECT_EQ(whole, 1);
    box.close();
  }
}

TEST_F(ComboBoxes, KeyboardChoiceAndEscape) {
  std::vector<int> chosen;
  show(combo_page(chosen));
  auto& box = *static_cast<ComboBox*>(window.find("scope"));
  key(Key::Tab);
  ASSERT_EQ(window.focus_element(), &box);
  key(Key::Enter);
  ASSERT_TRUE(box.is_open.get());
  // In the open list, Down only moves the highlight. Escape closes the list with no report.
  key(Key::Down);
  key(Key::Escape);
  EXPECT_FALSE(box.is_open.get());
  EXPECT_TRUE(chosen.empty());
  // Space opens the list too. The second Down stays on row 1, the last.
  key(Key::Space);
  key(Key::Down);
  key(Key::Down);  // stays on the last row
  key(Key::Enter);
  EXPECT_EQ(chosen, std::vector<int>{1});
  // Closed, Up chooses directly.
  key(Key::Up);
  // The list is closed, so Up from row 1 chooses 0 at once.
  EXPECT_EQ(chosen, (std::vector<int>{1, 0}));
}

TEST_F(ComboBoxes, APressOutsideTheListClosesItWithoutAChoice) {
  std::vector<int> chosen;
  show(combo_page(chosen));
  auto& box = *static_cast<ComboBox*>(window.find("scope"));
  click(box);
  ASSERT_TRUE(box.is_open.get());
  // 2,2 is inside the layout's 16-pixel padding, clear of both the box and the list.
  click({2, 2});
  EXPECT_FALSE(box.is_open.get());
  EXPECT_TRUE(chosen.empty());
}

// F4, Alt+Down and Space drop the list; F4 or Alt+Down again take the
// highlighted row; Alt+F4 is left to the window.
TEST_F(ComboBoxes, DropKeysOpenTheListAndTakeTheHighlightedRow) {
  // The Win32 virtual-key code for F4, sent with Key::Other.
  constexpr int vk_f4 = 0x73;
  struct Case {
    const char* what;
    Key key;
    Modifiers modifiers;
    int virtual_key;
  } cases[] = {{"Alt+Down", Key::Down, {.alt = true}, 0},
               {"F4", Key::Other, {}, vk_f4},
               {"Alt+Up", Key::Up, {.alt = true}, 0}};
  // Each case rebuilds the page, so chosen starts empty. The key opens the list, Down highlights
  // row 1, and the same key again takes that row.
  for (const Case& c : cases) {
    std::vector<int> chosen;
    show(combo_page(chosen));
    auto& box = *static_cast<ComboBox*>(window.find("scope"));
    window.set_focus(&box);
    key(c.key, c.modifiers, c.virtual_key);
    ASSERT_TRUE(box.is_open.get()) << c.what;
    key(Key::Down);
    EXPECT_TRUE(chosen.empty()) << c.what << ": moving in the open list chooses nothing yet";
    key(c.key, c.modifiers, c.virtual_key);
    EXPECT_FALSE(box.is_open.get()) << c.what;
    EXPECT_EQ(chosen, std::vector<int>{1}) << c.what;
  }
  std::vector<int> chosen;
  show(combo_page(chosen));
  auto& box = *static_cast<ComboBox*>(window.find("scope"));
  window.set_focus(&box);
  // The box must not claim Alt+F4: dispatch_key returns false and the list stays closed.
  KeyEvent alt_f4;
  alt_f4.virtual_key = vk_f4;
  alt_f4.modifiers.alt = true;
  EXPECT_FALSE(window.dispatch_key(alt_f4));
  EXPECT_FALSE(box.is_open.get());
}

// The list lives on the layer, not in the box: it must go when its box goes
// or hides, and once closed it must not take the clicks meant for what lies
// beneath it, even before the next frame removes it.
TEST_F(ComboBoxes, AListGoesWithItsBoxAndTakesNoClicksOnceClosed) {
  std::vector<int> chosen;
  int clicks = 0;
  auto page = combo_page(chosen);
  // children()[0] is the column. The button goes in at index 1, right under the combo box, where
  // the open list covers it.
  auto& column = *page->children()[0];
  column.insert_child(1, make<Button>([&](Button& b) {
    b.name = "beneath";
    b.clicked = [&] { ++clicks; };
  }));
  show(std::move(page));
  auto& box = *static_cast<ComboBox*>(window.find("scope"));
  auto* layer = static_cast<PopupLayer*>(window.content());
  const Point beneath = centre(*window.find("beneath"));

  click(box);
  ASSERT_NE(layer->popup(), nullptr);
  ASSERT_TRUE(layer->popup()->window_geometry().contains(beneath));
  KeyEvent escape;
  escape.key = Key::Escape;
  // No update runs between Escape and the raw press and release, so the button must get the click
  // anyway.
  window.dispatch_key(escape);
  for (auto kind : {PointerEvent::Kind::Press, PointerEvent::Kind::Release}) {
    PointerEvent e;
    e.kind = kind;
    e.position = beneath;
    e.button = PointerButton::Left;
    window.dispatch_pointer(e);
  }
  EXPECT_EQ(clicks, 1) << "the closed list took the click";

  window.update();
  click(box);
  ASSERT_TRUE(box.is_open.get());
  // Hiding the box while its list is open must close the list and empty the layer at the next
  // update.
  box.visible = false;
  window.update();
  EXPECT_FALSE(box.is_open.get()) << "hidden with its box";
  EXPECT_EQ(layer->popup(), nullptr);

  box.visible = true;
  window.update();
  click(box);
  ASSERT_NE(layer->popup(), nullptr);
  // Taken out of the tree, then destroyed: the list goes too.
  for (std::size_t i = 0; i < column.children().size(); ++i)
    if (column.children()[i].get() == &box) column.take_child(i).reset();
  // After the box is destroyed, update must drop its list from the layer. The render then runs
  // with the box gone.
  window.update();
  EXPECT_EQ(layer->popup(), nullptr);
  (void)window.render();
  // The button beneath now gets a plain click, which brings the count to two.
  click(*window.find("beneath"));
  EXPECT_EQ(clicks, 2);
}

using Progress = WidgetTest;

// The share of a pixel row of the bar drawn in the accent colour.
float accent_share(const Image& image, const Rect& bar, Color accent) {
  // Samples one pixel row at the bar's vertical middle.
  const int y = static_cast<int>(bar.y + bar.height / 2);
  int count = 0, total = 0;
  for (int x = static_cast<int>(bar.x); x < static_cast<int>(bar.right()); ++x, ++total) {
    const Color p = image.pixel(x, y);
    // A pixel counts as accent when each of its channels is within 7 of the accent's.
    if (std::abs(p.r - accent.r) < 8 && std::abs(p.g - accent.g) < 8 && std::abs(p.b - accent.b) < 8) ++count;
  }
  // A bar with no width gives 0 instead of dividing by zero.
  return total ? static_cast<float>(count) / static_cast<float>(total) : 0;
}

TEST_F(Progress, AHalfFillsHalfTheBar) {
  auto& bar = show(make<ProgressIndicator>([](ProgressIndicator& p) {
    p.width = 400.f;
    p.height = 10.f;
    p.progress = 0.5f;
  }));
  const Color accent = widget_colors(ColorScheme::Light).accent;
  // With a 400-wide bar at 0.5, about 200 pixels of the row should be accent, within 1%.
  EXPECT_NEAR(accent_share(window.render(), bar.window_geometry(), accent), 0.5f, 0.01f);
  bar.progress = 1.f;
  window.update();
  EXPECT_NEAR(accent_share(window.render(), bar.window_geometry(), accent), 1.f, 0.01f);
  bar.progress = 0.f;
  window.update();
  // At 0, not a single pixel of the row may be accent.
  EXPECT_EQ(accent_share(window.render(), bar.window_geometry(), accent), 0.f);
}

TEST_F(Progress, IndeterminateMovesWithoutAValueAndIsThreePixelsHigh) {
  auto& column = show(make<VerticalLayout>(
      [](VerticalLayout& l) {
        l.alignment = Alignment::Start;
        l.width = 400.f;
      },
      make<ProgressIndicator>([](ProgressIndicator& p) {
        p.name = "bar";
        p.indeterminate = true;
        p.progress = 0.9f;  // not shown
      })));
  (void)column;
  auto* bar = window.find("bar");
  // When indeterminate, the bar is only its minimum height and has an empty label, although
  // progress is set to 0.9.
  EXPECT_EQ(bar->size().height, ProgressIndicator::min_height);
  EXPECT_EQ(bar->label(), "");
  // It moves with time: a later frame differs (asked for up to 10 s).
  const Image first = window.render();
  bool moved = false;
  // Up to 500 frames, 20 ms apart: 10 s in all. A redraw is requested before each render, and the
  // loop stops at the first frame that differs.
  for (int i = 0; i < 500 && !moved; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    window.request_redraw();
    moved = window.render().rgba != first.rgba;
  }
  EXPECT_TRUE(moved);
}

using ScrollViews = WidgetTest;

// A 200 by 100 view over 350 of content: a 300-high filler, then a 50-high red "bottom" rectangle.
// A content_width wider than the viewport brings in the horizontal bar.
std::unique_ptr<ScrollView> tall_scroll_view(float content_width) {
  return make<ScrollView>(
      [](ScrollView& s) {
        s.width = 200.f;
        s.height = 100.f;
      },
      make<VerticalLayout>(
          [&](VerticalLayout& l) {
            l.spacing = 0;
            l.min_width = content_width;
          },
          make<Rectangle>([](Rectangle& r) { r.min_height = 300.f; }),
          make<Rectangle>([](Rectangle& r) {
            r.name = "bottom";
            r.min_height = 50.f;
            r.fill = Color::rgb(0xff0000);
          })));
}

TEST_F(ScrollViews, TheWheelBringsHiddenContentIntoView) {
  auto& view = show(tall_scroll_view(0));
  EXPECT_TRUE(view.vertical_bar_shown());
  EXPECT_FALSE(view.horizontal_bar_shown());
  // The vertical bar's thickness is taken out of the viewport width.
  EXPECT_EQ(view.viewport().width, 200 - ScrollView::bar_thickness);
  // 350 of content in a view 100 high leaves 250 to scroll.
  EXPECT_EQ(view.max_scroll_y(), 250);
  auto* bottom = window.find("bottom");
  EXPECT_GE(bottom->window_geometry().y, 100);
  // Each negative notch scrolls down by wheel_step.
  wheel({50, 50}, -1);
  EXPECT_EQ(view.scroll_y.get(), ScrollView::wheel_step);
  for (int i = 0; i < 10; ++i) wheel({50, 50}, -1);
  EXPECT_EQ(view.scroll_y.get(), 250);  // no further than the end
  // bottom starts at content y 300. At scroll 250 it sits at window y 50, so red fills y 50 to
  // 100.
  EXPECT_EQ(bottom->window_geometry().y, 50);
  const Image image = window.render();
  EXPECT_EQ(image.pixel(50, 75), Color::rgb(0xff0000));
  // 100 notches up clamp the scroll to 0.
  wheel({50, 50}, 100);
  EXPECT_EQ(view.scroll_y.get(), 0);
}

TEST_F(ScrollViews, HorizontalBarShiftWheelAndThumbDrag) {
  auto& view = show(tall_scroll_view(500));
  EXPECT_TRUE(view.horizontal_bar_shown());
  // The content is 500 wide. The viewport is 200 less the vertical bar.
  EXPECT_EQ(view.max_scroll_x(), 500 - (200 - ScrollView::bar_thickness));
  wheel({50, 50}, -1, Modifiers{.shift = true});
  EXPECT_EQ(view.scroll_x.get(), ScrollView::wheel_step);
  // Drag the vertical thumb from the top to the bottom of its track.
  pointer(PointerEvent::Kind::Press, {200 - ScrollView::bar_thickness / 2, 3});
  pointer(PointerEvent::Kind::Move, {200 - ScrollView::bar_thickness / 2, 200});
  pointer(PointerEvent::Kind::Release, {200 - ScrollView::bar_thickness / 2, 200});
  EXPECT_EQ(view.scroll_y.get(), view.max_scroll_y());
  // Content that fits shows no bars.
  auto& fits = show(make<ScrollView>([](ScrollView& s) {
    s.width = 200.f;
    s.height = 100.f;
  }, make<Rectangle>([](Rectangle& r) { r.min_height = 20.f; })));
  EXPECT_FALSE(fits.vertical_bar_shown());
  EXPECT_FALSE(fits.horizontal_bar_shown());
}

TEST_F(ScrollViews, EnsureVisibleScrollsAsLittleAsNeeded) {
  auto& view = show(tall_scroll_view(0));
  // The rectangle ends at 300 + 50 = 350. The least scroll that shows that end is 350 - 100 = 250.
  view.ensure_visible({0, 300, 10, 50});
  window.update();
  EXPECT_EQ(view.scroll_y.get(), 250);
  // 120 is above the viewport's top at 250, so the view scrolls up only as far as 120.
  view.ensure_visible({0, 120, 10, 10});
  window.update();
  EXPECT_EQ(view.scroll_y.get(), 120);
}

using AboutBoxes = WidgetTest;

TEST_F(AboutBoxes, IsOneHundredFiftyWideWithLogoAndTexts) {
  auto& column = show(make<VerticalLayout>([](VerticalLayout& l) { l.alignment = Alignment::Start; },
                                           make<AboutBox>()));
  // The column's first child is the AboutBox itself.
  auto* box = column.children().front().get();
  EXPECT_EQ(box->size().width, AboutBox::box_width);
  EXPECT_GE(box->size().height, AboutBox::logo_size);
  EXPECT_EQ(window.find("about-box-logo")->size().width, AboutBox::logo_size);
  // The box's label must include toolkit_name.
  EXPECT_NE(box->label().find(toolkit_name), std::string::npos);
}

}  // namespace
}  // namespace tk::testing
