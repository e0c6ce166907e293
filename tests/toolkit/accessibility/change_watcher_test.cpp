// What the events report: between two looks at a window, the watcher names
// each change once (focus, names, switch states, progress values, children
// coming and going) and nothing for a tree that did not change.
#include <gtest/gtest.h>

#include "toolkit/accessibility_changes.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/repeater.hpp"
#include "toolkit/text.hpp"
#include "toolkit/widgets/button.hpp"
#include "toolkit/widgets/progress_indicator.hpp"
#include "toolkit/widgets/toggle_switch.hpp"
#include "toolkit/window.hpp"

namespace {

using tk::accessibility::Change;
using Kind = Change::Kind;

// Builds one window whose content is a column holding a text bound to heading, a switch, a
// progress indicator, an OK button and a nested plain layout of text rows repeated from the
// two-item rows model. The builder callbacks fill in the raw pointers so the tests can reach each
// element after the content is set.
struct Scene {
  tk::Window window;
  tk::Property<std::string> heading{std::string("Heading")};
  // Pushing to or erasing from this model makes the repeater add or drop a Text child on the next
  // window update, which the watcher then reports as a structure change.
  std::shared_ptr<tk::VectorModel<std::string>> rows = tk::make_vector_model<std::string>({"one", "two"});
  // Filled by the builder lambdas in the constructor; they point into the content the window
  // holds.
  tk::Text* text = nullptr;
  tk::ToggleSwitch* toggle = nullptr;
  tk::ProgressIndicator* progress = nullptr;
  tk::Button* button = nullptr;
  tk::VerticalLayout* list = nullptr;

  Scene() {
    auto column = tk::make<tk::VerticalLayout>(
        [](tk::VerticalLayout&) {},
        tk::make<tk::Text>([&](tk::Text& t) {
          text = &t;
          // A binding rather than a fixed string, so assigning heading changes this text's name
          // once the window is next updated.
          t.text = [this] { return heading.get(); };
        }),
        tk::make<tk::ToggleSwitch>([&](tk::ToggleSwitch& s) { toggle = &s; }),
        tk::make<tk::ProgressIndicator>([&](tk::ProgressIndicator& p) { progress = &p; }),
        tk::make<tk::Button>([&](tk::Button& b) {
          button = &b;
          b.text = std::string("OK");
        }),
        // A plain layout: its rows belong to the window's top.
        tk::make<tk::VerticalLayout>(
            [&](tk::VerticalLayout& l) { list = &l; },
            tk::repeat<std::string>([this] { return tk::ModelPtr<std::string>(rows); },
                                    [](tk::Row<std::string>& r) -> tk::ElementPtr {
                                      // Each row's Text reads its row's data through the captured
                                      // row, so the row's string becomes that text's name.
                                      return tk::make<tk::Text>([&r](tk::Text& t) { t.text = [&r] { return r.data.get(); }; });
                                    })));
    window.set_content(std::move(column));
  }
  // Updates the window before the watcher compares, so bindings and the repeater have applied any
  // change made since the last look; without it the change would appear only one look later.
  std::vector<Change> look(tk::accessibility::ChangeWatcher& w) {
    window.update();
    return w.look(window);
  }
};

// A layout that is an item of its own: its rows' parent in the tree.
class GroupLayout : public tk::VerticalLayout {
 public:
  // Returning the Group role makes this layout an item in the accessibility tree, so its rows get
  // it as their parent, unlike the plain layout in Scene whose rows are reported under the
  // window's top.
  tk::Role role() const override { return tk::Role::Group; }
};

// Each case gets a fresh Scene and watcher, looks twice to confirm an unchanged tree gives
// nothing, applies one change, expects exactly the listed kinds in order, all on one element, and
// then a fourth empty look that proves the change is reported once.
TEST(ChangeWatcher, ReportsEachChangeOnceAndNothingForAnUnchangedTree) {
  struct Case {
    const char* what;
    std::function<void(Scene&)> change;
    std::vector<Kind> kinds;
    std::function<const tk::Element*(Scene&)> element;  // null result: the window's top
  };
  // Setting progress to 0.5 gives two changes, Name then Value, on the indicator; adding or
  // removing a row and hiding the button each give one Structure change on null, because the rows'
  // and button's parent is a plain layout, not an item.
  const Case cases[] = {
      {"name", [](Scene& s) { s.heading = std::string("Other"); }, {Kind::Name}, [](Scene& s) { return s.text; }},
      {"toggle", [](Scene& s) { s.toggle->toggle(); }, {Kind::Toggle}, [](Scene& s) { return s.toggle; }},
      // Its name is its percentage.
      {"progress", [](Scene& s) { s.progress->progress = 0.5f; }, {Kind::Name, Kind::Value},
       [](Scene& s) { return s.progress; }},
      {"focus", [](Scene& s) { s.window.set_focus(s.button); }, {Kind::Focus}, [](Scene& s) { return s.button; }},
      {"row added", [](Scene& s) { s.rows->push_back("three"); }, {Kind::Structure},
       [](Scene&) -> const tk::Element* { return nullptr; }},
      {"row removed", [](Scene& s) { s.rows->erase(0); }, {Kind::Structure},
       [](Scene&) -> const tk::Element* { return nullptr; }},
      {"hidden", [](Scene& s) { s.button->visible = false; }, {Kind::Structure},
       [](Scene&) -> const tk::Element* { return nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    tk::accessibility::ChangeWatcher watcher;
    EXPECT_TRUE(scene.look(watcher).empty());  // the first look only takes note
    // A second look with no change in between must also be empty.
    EXPECT_TRUE(scene.look(watcher).empty());
    c.change(scene);
    const std::vector<Change> changes = scene.look(watcher);
    // Asserted rather than expected, so the loop below never indexes past the end of c.kinds.
    ASSERT_EQ(changes.size(), c.kinds.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
      EXPECT_EQ(changes[i].kind, c.kinds[i]);
      // The expected element is taken from the scene after the change; none of the case changes
      // replaces the pointed-to elements.
      EXPECT_EQ(changes[i].element.get(), c.element(scene));
    }
    EXPECT_TRUE(scene.look(watcher).empty());
  }
}

TEST(ChangeWatcher, CarriesOldAndNewValues) {
  Scene scene;
  tk::accessibility::ChangeWatcher watcher;
  // The first look only records the baseline; its empty result is not checked here.
  scene.look(watcher);
  scene.heading = std::string("Other");
  scene.toggle->toggle();
  scene.progress->progress = 0.25f;
  // The three changes give four entries: Name on the text, Toggle on the switch, and Name plus
  // Value on the indicator.
  const std::vector<Change> changes = scene.look(watcher);
  // Finds a change by kind and element, so the test does not depend on the order the watcher lists
  // them in. On a miss it records a failure and returns the first entry so the check can go on;
  // the size assertion below runs before any call.
  auto of = [&](Kind kind, const tk::Element* e) -> const Change& {
    for (const Change& c : changes)
      if (c.kind == kind && c.element.get() == e) return c;
    ADD_FAILURE() << "no such change";
    return changes.front();
  };
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(of(Kind::Name, scene.text).old_name, "Heading");
  EXPECT_EQ(of(Kind::Name, scene.text).new_name, "Other");
  EXPECT_FALSE(of(Kind::Toggle, scene.toggle).old_toggle);
  EXPECT_TRUE(of(Kind::Toggle, scene.toggle).new_toggle);
  // Progress 0.25 is reported on a 0 to 100 scale as 25.0, up from 0.0 before the change, and the
  // indicator's name becomes "25%".
  EXPECT_EQ(of(Kind::Value, scene.progress).old_value, 0.0);
  EXPECT_EQ(of(Kind::Value, scene.progress).new_value, 25.0);
  EXPECT_EQ(of(Kind::Name, scene.progress).new_name, "25%");
}

TEST(ChangeWatcher, StructureChangeNamesTheParentInTheTree) {
  tk::Window window;
  auto rows = tk::make_vector_model<std::string>({"one"});
  GroupLayout* group = nullptr;
  window.set_content(tk::make<GroupLayout>(
      [&](GroupLayout& g) { group = &g; },
      tk::repeat<std::string>([&] { return tk::ModelPtr<std::string>(rows); },
                              [](tk::Row<std::string>& r) -> tk::ElementPtr {
                                return tk::make<tk::Text>([&r](tk::Text& t) { t.text = [&r] { return r.data.get(); }; });
                              })));
  tk::accessibility::ChangeWatcher watcher;
  window.update();
  watcher.look(window);
  // Adding a row and updating puts a second Text under the group.
  rows->push_back("two");
  window.update();
  const std::vector<Change> changes = watcher.look(window);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, Kind::Structure);
  // The change names the group, not null as in Scene, because the group has a role of its own.
  EXPECT_EQ(changes[0].element.get(), group);
}

}  // namespace
