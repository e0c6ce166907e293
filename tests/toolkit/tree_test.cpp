/*
 * Unit tests for the toolkit's element tree: repeaters and conditionals that follow models and
 * properties, pointer and key dispatch, the item tree and redraw tracking. Each test builds a
 * small tree on a Window, calls update to lay it out and then checks the texts listed by items(),
 * the geometry of named elements or counters captured in callbacks. ListFixture shares a two-row
 * model and counts factory calls, so a test can tell a reused row subtree from a re-created one.
 */
#include <gtest/gtest.h>

#include "support.hpp"
#include "toolkit/focus_scope.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/rectangle.hpp"
#include "toolkit/repeater.hpp"
#include "toolkit/text.hpp"
#include "toolkit/touch_area.hpp"
#include "toolkit/window.hpp"

namespace {

using tk::make;

struct Entry {
  std::string name;
  // Defaulted equality compares name only, which gives the model a way to tell an equal
  // set_row_data from a real change.
  bool operator==(const Entry&) const = default;
};

// A column with one text per row of the model.
struct ListFixture {
  tk::Window window;
  // Starts as rows "one" and "two", so the fixture first shows "0:one" and "1:two".
  std::shared_ptr<tk::VectorModel<Entry>> model = tk::make_vector_model<Entry>({{"one"}, {"two"}});
  int factory_calls = 0;
  tk::Repeater<Entry>* repeater = nullptr;

  ListFixture() {
    tk_test::register_fonts();
    auto& col = window.set_content(make<tk::VerticalLayout>([](tk::VerticalLayout& l) {
      l.alignment = tk::Alignment::Start;
      l.width = 200.f;
      l.height = 200.f;
    }));
    // The first lambda supplies the model and the second is the row factory; the repeater is kept
    // as a pointer from the reference that add returns.
    repeater = &col.add(tk::repeat<Entry>([this] { return tk::ModelPtr<Entry>(model); },
                                         [this](tk::Row<Entry>& row) {
                                           ++factory_calls;
                                           return make<tk::Text>([&row](tk::Text& t) {
                                             // The text is a binding over the row's index and
                                             // data, so inserts, erases and data changes update it
                                             // without calling the factory again.
                                             t.text = [&row] { return std::to_string(row.index.get()) + ":" + row.data.get().name; };
                                             // The fixed 20 px height is why row 1 starts at y 20
                                             // in the first test.
                                             t.height = 20.f;
                                           });
                                         }));
    window.update();
  }
  // Collects the labels of items whose role is Text, in the order window.items() gives them.
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& item : window.items())
      if (item.role == tk::Role::Text) out.push_back(item.label);
    return out;
  }
};

TEST(Repeater, OneSubtreePerRowWithIndexAndRecord) {
  ListFixture f;
  EXPECT_EQ(f.texts(), (std::vector<std::string>{"0:one", "1:two"}));
  // Rows stack in the column: the second starts below the first.
  EXPECT_EQ(f.repeater->row_element(1)->window_geometry().y, 20);
}

TEST(Repeater, FollowsInsertRemoveChangeAndReset) {
  ListFixture f;
  // Inserting "zero" at 0 shifts the rows to zero, one, two, so the next call at index 2 changes
  // "two" to "TWO".
  f.model->insert(0, {"zero"});
  f.model->set_row_data(2, {"TWO"});
  f.window.update();
  EXPECT_EQ(f.texts(), (std::vector<std::string>{"0:zero", "1:one", "2:TWO"}));
  // Erasing index 1 removes "one" and renumbers "TWO" to index 1.
  f.model->erase(1);
  f.window.update();
  EXPECT_EQ(f.texts(), (std::vector<std::string>{"0:zero", "1:TWO"}));
  const int calls = f.factory_calls;
  // A changed row reaches its subtree without re-creating it; an equal one changes nothing.
  f.model->set_row_data(0, {"zero"});
  f.model->set_row_data(1, {"two"});
  f.window.update();
  EXPECT_EQ(f.factory_calls, calls);
  EXPECT_EQ(f.texts(), (std::vector<std::string>{"0:zero", "1:two"}));
  // Replacing the whole vector leaves one row, numbered from 0.
  f.model->set_vector({{"only"}});
  f.window.update();
  EXPECT_EQ(f.texts(), (std::vector<std::string>{"0:only"}));
}

TEST(Repeater, ModelPropertyChangeRebuilds) {
  tk::Window w;
  // The repeater's model comes from a property, so assigning a new model counts as a change.
  tk::Property<tk::ModelPtr<Entry>> rows{tk::ModelPtr<Entry>(tk::make_vector_model<Entry>({{"x"}}))};
  auto& col = w.set_content(make<tk::VerticalLayout>([](tk::VerticalLayout&) {}));
  auto& rep = col.add(tk::repeat<Entry>([&] { return rows.get(); },
                                        [](tk::Row<Entry>&) { return make<tk::Rectangle>([](tk::Rectangle& r) { r.height = 5.f; }); }));
  w.update();
  EXPECT_EQ(rep.row_count(), 1u);
  rows = tk::ModelPtr<Entry>(tk::make_vector_model<Entry>({{"a"}, {"b"}, {"c"}}));
  // Assigning the property marks the window dirty even before update runs.
  EXPECT_TRUE(w.needs_redraw());
  w.update();
  EXPECT_EQ(rep.row_count(), 3u);
  // Three rows of 5 px each give 15 px of content.
  EXPECT_EQ(w.content_size().height, 15);
}

TEST(Conditional, CreatesAndRemovesItsSubtree) {
  tk::Window w;
  // An empty heading keeps the condition false, so at first no subtree exists.
  tk::Property<std::string> heading{std::string()};
  int created = 0;
  auto& col = w.set_content(make<tk::VerticalLayout>([](tk::VerticalLayout&) {}));
  col.add(tk::when([&] { return !heading.get().empty(); },
                   [&] {
                     ++created;
                     return make<tk::Rectangle>([](tk::Rectangle& r) {
                       r.name = "heading";
                       r.height = 30.f;
                     });
                   }));
  col.add(make<tk::Rectangle>([](tk::Rectangle& r) {
    r.name = "rows";
    r.height = 75.f;
  }));
  w.update();
  EXPECT_EQ(w.find("heading"), nullptr);
  EXPECT_EQ(w.find("rows")->window_geometry().y, 0);
  heading = std::string("The following dependencies will also be installed:");
  w.update();
  ASSERT_NE(w.find("heading"), nullptr);
  // The 30 px heading now comes first and pushes the 75 px rows down to y 30.
  EXPECT_EQ(w.find("rows")->window_geometry().y, 30);
  heading = std::string();
  w.update();
  EXPECT_EQ(w.find("heading"), nullptr);
  // Clearing the heading removes the subtree, and the factory ran only once, for the single time
  // the condition turned true.
  EXPECT_EQ(created, 1);
}

// The back area covers 0 to 100 and the button covers 10 to 40 on both axes. The input-less
// rectangle is the last and frontmost child, over both.
TEST(Input, ClickReachesTheFrontTouchAreaAndPassesThroughElementsWithoutInput) {
  tk::Window w;
  int clicks = 0, back_clicks = 0;
  w.set_content(tk::make_with<tk::Element>(
      make<tk::TouchArea>([&](tk::TouchArea& t) {
        t.width = 100.f;
        t.height = 100.f;
        t.clicked = [&] { ++back_clicks; };
      }),
      make<tk::TouchArea>([&](tk::TouchArea& t) {
        t.name = "button";
        t.x = 10.f;
        t.y = 10.f;
        t.width = 30.f;
        t.height = 30.f;
        t.mouse_cursor = tk::Cursor::Pointer;
        t.clicked = [&] { ++clicks; };
      }),
      // An overlay in front that takes no input (the error block).
      make<tk::Rectangle>([](tk::Rectangle& r) {
        r.width = 100.f;
        r.height = 100.f;
        r.fill = tk::Color::rgba(0xffffffcc);
      })));
  w.update();
  auto click = [&](float x, float y) {
    w.dispatch_pointer({tk::PointerEvent::Kind::Press, {x, y}, tk::PointerButton::Left});
    w.dispatch_pointer({tk::PointerEvent::Kind::Release, {x, y}, tk::PointerButton::Left});
  };
  // (20, 20) is inside the button, which takes the click; the back area gets nothing.
  click(20, 20);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(back_clicks, 0);
  // (80, 80) is outside the button, so the click goes to the back area.
  click(80, 80);
  EXPECT_EQ(back_clicks, 1);
  // Press inside, release outside: no click.
  w.dispatch_pointer({tk::PointerEvent::Kind::Press, {20, 20}, tk::PointerButton::Left});
  w.dispatch_pointer({tk::PointerEvent::Kind::Release, {90, 90}, tk::PointerButton::Left});
  EXPECT_EQ(clicks, 1);
  // Hover shows the area's cursor.
  w.dispatch_pointer({tk::PointerEvent::Kind::Move, {20, 20}});
  EXPECT_EQ(w.current_cursor(), tk::Cursor::Pointer);
  w.dispatch_pointer({tk::PointerEvent::Kind::Move, {80, 80}});
  EXPECT_EQ(w.current_cursor(), tk::Cursor::Default);
}

TEST(Input, HiddenTouchAreaIsNotReached) {
  tk::Window w;
  int clicks = 0;
  auto& t = w.set_content(make<tk::TouchArea>([&](tk::TouchArea& t) {
    t.width = 50.f;
    t.height = 50.f;
    t.clicked = [&] { ++clicks; };
  }));
  // visible is set after the area is given to the window, through the reference that set_content
  // returns.
  t.visible = false;
  w.update();
  w.dispatch_pointer({tk::PointerEvent::Kind::Press, {5, 5}, tk::PointerButton::Left});
  w.dispatch_pointer({tk::PointerEvent::Kind::Release, {5, 5}, tk::PointerButton::Left});
  EXPECT_EQ(clicks, 0);
}

// A focusable element that records the keys it gets.
class KeySink : public tk::Element {
 public:
  // Holds the text of each Text event, and "key" for any other kind of event.
  std::vector<std::string> got;
  // key_event returns this value; false lets the event go on up to the FocusScope.
  bool handles = true;
  bool focusable() const override { return true; }
  bool key_event(const tk::KeyEvent& e) override {
    got.push_back(e.kind == tk::KeyEvent::Kind::Text ? e.text : "key");
    return handles;
  }
};

// Trace: focus on a, "é" is handled by a; with a.handles false, "x" goes up to the scope; with the
// scope's handler cleared, an unhandled Tab moves the focus to b, and Shift+Tab, with b not
// handling it, moves it back to a.
TEST(Input, KeysGoToTheFocusThenUpToTheFocusScopeAndTabMovesFocus) {
  tk::Window w;
  std::vector<std::string> scope_got;
  auto& scope = w.set_content(make<tk::FocusScope>([&](tk::FocusScope& s) {
    s.key_pressed = [&](const tk::KeyEvent& e) {
      scope_got.push_back(e.text);
      return true;
    };
  }));
  auto& a = scope.add(std::make_unique<KeySink>());
  auto& b = scope.add(std::make_unique<KeySink>());
  w.update();
  w.set_focus(&a);
  w.dispatch_key({tk::KeyEvent::Kind::Text, tk::Key::Other, 0, "é"});
  EXPECT_EQ(a.got, (std::vector<std::string>{"é"}));
  a.handles = false;
  w.dispatch_key({tk::KeyEvent::Kind::Text, tk::Key::Other, 0, "x"});
  EXPECT_EQ(scope_got, (std::vector<std::string>{"x"}));
  // An unhandled Tab moves the focus in tree order.
  scope.key_pressed = nullptr;
  w.dispatch_key({tk::KeyEvent::Kind::Press, tk::Key::Tab, 9});
  EXPECT_EQ(w.focus_element(), &b);
  b.handles = false;
  w.dispatch_key({tk::KeyEvent::Kind::Press, tk::Key::Tab, 9, {}, {.shift = true}});
  EXPECT_EQ(w.focus_element(), &a);
}

TEST(ItemTree, ReportsKindRoleLabelAndGeometryByName) {
  tk_test::register_fonts();
  tk::Window w;
  w.set_content(make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) { l.padding = tk::Insets(16); },
      make<tk::Text>([](tk::Text& t) {
        t.name = "version";
        t.text = std::string("Setup 10.3");
      })));
  w.update();
  const auto items = w.items();
  // One VerticalLayout and one Text, listed parent first with depth 0 and 1.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, "VerticalLayout");
  EXPECT_EQ(items[1].kind, "Text");
  EXPECT_EQ(items[1].role, tk::Role::Text);
  EXPECT_EQ(tk::role_name(items[1].role), "text");
  EXPECT_EQ(items[1].label, "Setup 10.3");
  EXPECT_EQ(items[1].name, "version");
  // The layout's 16 px padding puts the text at (16, 16) in window coordinates.
  EXPECT_EQ(items[1].geometry.x, 16);
  EXPECT_EQ(items[1].geometry.y, 16);
  EXPECT_EQ(items[1].depth, 1);
}

TEST(Window, FrameIsDirtyOnlyWhenWhatItShowsChanges) {
  tk::Window w;
  tk::Property<int> unrelated{0};
  auto& r = w.set_content(make<tk::Rectangle>([](tk::Rectangle& r) {
    r.width = 4.f;
    r.height = 4.f;
  }));
  (void)w.render();
  EXPECT_FALSE(w.needs_redraw());
  // The rectangle never reads this property, so changing it must not ask for a new frame.
  unrelated = 5;
  EXPECT_FALSE(w.needs_redraw());
  r.fill = tk::Color::rgb(0x123456);
  EXPECT_TRUE(w.needs_redraw());
  (void)w.render();
  r.fill = tk::Color::rgb(0x123456);  // equal: no new frame
  EXPECT_FALSE(w.needs_redraw());
}

}  // namespace
