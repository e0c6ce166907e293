/*
 * Checks how the toolkit lays out elements: horizontal and vertical box layouts with fixed sizes,
 * padding, spacing, hidden children, alignment and stretch, the distribute function on its own, a
 * grid, explicitly positioned children, and text measured with wrapping, eliding and a bound font
 * size. Each test builds a tree with make, installs it with Window::set_content, calls update so
 * geometry is computed, and reads rectangles back by element name through at. Two parameterised
 * suites cover the visibility and alignment variants, with PrintTo and a name generator giving
 * readable case names.
 */
#include <gtest/gtest.h>

#include "support.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/rectangle.hpp"
#include "toolkit/text.hpp"
#include "toolkit/window.hpp"

namespace {

using tk::make;

// Builds a named rectangle; an empty optional leaves that dimension to the parent layout instead
// of fixing it. The initialiser captures the arguments by reference, so it must run before box
// returns.
std::unique_ptr<tk::Rectangle> box(const char* name, std::optional<float> w, std::optional<float> h) {
  return make<tk::Rectangle>([&](tk::Rectangle& r) {
    r.name = name;
    r.width = w;
    r.height = h;
  });
}

// Looks an element up by name and returns its geometry in window coordinates. A missing name
// records a failure carrying the name and yields an empty Rect, so the caller's comparison fails
// instead of dereferencing null.
tk::Rect at(const tk::Window& w, const char* name) {
  auto* e = w.find(name);
  EXPECT_NE(e, nullptr) << name;
  return e ? e->window_geometry() : tk::Rect{};
}

TEST(BoxLayout, FixedRowsStandSideBySideAndOverflow) {
  // Three 250 x 75 rows in a 600 px area with spacing 0: the third reaches
  // beyond the right edge instead of shrinking.
  tk::Window w;
  w.set_content(make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) {
        l.width = 600.f;
        // With Start alignment the cells sit at running offsets 0, 250 and 500, so c ends at 750,
        // 150 past the 600 wide row.
        l.alignment = tk::Alignment::Start;
      },
      box("a", 250, 75), box("b", 250, 75), box("c", 250, 75)));
  w.update();
  EXPECT_EQ(at(w, "a"), (tk::Rect{0, 0, 250, 75}));
  EXPECT_EQ(at(w, "b"), (tk::Rect{250, 0, 250, 75}));
  EXPECT_EQ(at(w, "c"), (tk::Rect{500, 0, 250, 75}));
}

TEST(BoxLayout, NegativePaddingPlacesContentOutside) {
  tk::Window w;
  w.set_content(make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) {
        l.width = 777.f;
        l.height = 140.f;
        // Judging by the expected rectangle, the first two Insets arguments act as left and top;
        // the other two are zero, so the width loses only the 12: 777 - 12 = 765.
        l.padding = tk::Insets(12, -4, 0, 0);
      },
      box("title", std::nullopt, 30)));
  w.update();
  // The child spans the width less the left padding, starting 4 above the top.
  EXPECT_EQ(at(w, "title"), (tk::Rect{12, -4, 765, 30}));
}

// One row of the HiddenRoom suite: the case name, whether the hidden first child collapses, and
// the y the second child must get.
struct VisibilityCase {
  const char* what;
  bool collapse;
  float second_y;
};

// gtest uses this overload to print a case by its name in failure messages.
void PrintTo(const VisibilityCase& c, std::ostream* os) { *os << c.what; }

class HiddenRoom : public testing::TestWithParam<VisibilityCase> {};

TEST_P(HiddenRoom, HiddenElementKeepsOrGivesUpItsRoom) {
  tk::Window w;
  auto& col = w.set_content(make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) {
        l.alignment = tk::Alignment::Start;
        l.spacing = 10.f;
        l.width = 100.f;
        l.height = 300.f;
      },
      box("first", std::nullopt, 40), box("second", std::nullopt, 20)));
  auto& first = *col.children()[0];
  // Changed after construction and before update, so the next layout pass sees the first child
  // hidden.
  first.visible = false;
  first.collapse_when_hidden = GetParam().collapse;
  w.update();
  // Keeping its room, the hidden child still takes its 40 px plus the 10 px spacing, so second
  // sits at 40 + 10 = 50; collapsing drops both the child and its spacing, leaving 0.
  EXPECT_EQ(at(w, "second").y, GetParam().second_y) << GetParam().what;
}

// The name generator turns each case's text into the test name, e.g.
// Cases/HiddenRoom.HiddenElementKeepsOrGivesUpItsRoom/KeepsItsRoom.
INSTANTIATE_TEST_SUITE_P(Cases, HiddenRoom,
                         testing::Values(VisibilityCase{"KeepsItsRoom", false, 50},
                                         VisibilityCase{"GivesUpItsRoom", true, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

// Expected x of both cells and the width of the first one for a single alignment.
struct AlignCase {
  tk::Alignment alignment;
  float first_x, second_x, first_w;
};

void PrintTo(const AlignCase& c, std::ostream* os) { *os << "alignment " << static_cast<int>(c.alignment); }

class Alignment : public testing::TestWithParam<AlignCase> {};

// Indexes the names by the enum's integer value, so the array must follow the declaration order of
// tk::Alignment.
std::string alignment_name(const testing::TestParamInfo<AlignCase>& info) {
  static const char* const names[] = {"Stretch", "Start", "End", "Center", "SpaceBetween"};
  return names[static_cast<int>(info.param.alignment)];
}

TEST_P(Alignment, FreeSpaceFollowsTheAlignment) {
  tk::Window w;
  w.set_content(make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) {
        l.alignment = GetParam().alignment;
        l.width = 400.f;
        l.height = 50.f;
      },
      make<tk::Rectangle>([](tk::Rectangle& r) {
        r.name = "one";
        r.preferred_width = 100.f;
        // max_width is the limit Stretch can grow this cell to; the other cell has a fixed width
        // of 100.
        r.max_width = 150.f;
      }),
      box("two", 100, std::nullopt)));
  w.update();
  EXPECT_EQ(at(w, "one").x, GetParam().first_x);
  EXPECT_EQ(at(w, "one").width, GetParam().first_w);
  EXPECT_EQ(at(w, "two").x, GetParam().second_x);
}

// Both cells take 100 of the 400 px row, leaving 200 free: Start leaves it after them (0, 100),
// End puts it before them (200, 300), Center splits it 100 and 100 (100, 200).
INSTANTIATE_TEST_SUITE_P(Cases, Alignment,
                         testing::Values(AlignCase{tk::Alignment::Start, 0, 100, 100},
                                         AlignCase{tk::Alignment::End, 200, 300, 100},
                                         AlignCase{tk::Alignment::Center, 100, 200, 100},
                                         // Stretch grows the first cell to its maximum; the rest stays at the end.
                                         AlignCase{tk::Alignment::Stretch, 0, 150, 150}),
                         alignment_name);

TEST(BoxLayout, StretchFactorsShareTheRestAndFixedCellsKeepTheirSize) {
  // A card header: padding 8, spacing 4, a 120 wide right column; the text
  // column takes what is left: from 8 to W - 132.
  tk::Window w;
  w.set_content(make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) {
        l.padding = tk::Insets(8, 8, 8, 8);
        l.spacing = 4.f;
        l.width = 745.f;
        l.height = 100.f;
      },
      make<tk::Rectangle>([](tk::Rectangle& r) {
        r.name = "text";
        r.horizontal_stretch = 1.f;
      }),
      box("right", 120, std::nullopt)));
  w.update();
  // 745 less 8 + 8 padding, 4 spacing and the 120 fixed cell leaves 605 = 745 - 140 for the text;
  // the right cell starts at 745 - 8 - 120 = 617 = 745 - 128; both are 100 - 16 = 84 high.
  EXPECT_EQ(at(w, "text"), (tk::Rect{8, 8, 745 - 140, 84}));
  EXPECT_EQ(at(w, "right"), (tk::Rect{745 - 128, 8, 120, 84}));
}

TEST(BoxLayout, ShrinksFromPreferredTowardMinimum) {
  // Each hint reads minimum, preferred, maximum, then a field left at 0. Preferred sizes total 250
  // for 200 px, so the flexible first item shrinks by 50 to 100 while the second, pinned at 100,
  // keeps its size.
  auto sizes = tk::distribute({{50, 150, tk::unbounded, 0}, {100, 100, 100, 0}}, 200, tk::Alignment::Start, nullptr, 0);
  EXPECT_EQ(sizes, (std::vector<float>{100, 100}));
  // With 120 px the minima alone need 50 + 100 = 150, so nothing can shrink further and the items
  // overflow by 30.
  sizes = tk::distribute({{50, 150, tk::unbounded, 0}, {100, 100, 100, 0}}, 120, tk::Alignment::Start, nullptr, 0);
  EXPECT_EQ(sizes, (std::vector<float>{50, 100}));  // below the minima: each at its minimum
}

TEST(Window, SizeFollowsTheShownPageBlock) {
  // Overlapping blocks: each gives its size while shown and none while hidden.
  tk::Window w;
  tk::Property<int> page{0};
  auto block = [&](const char* name, float width, float height, int shown_on) {
    return make<tk::Rectangle>([&, width, height, shown_on](tk::Rectangle& r) {
      r.name = name;
      // visible is a binding on page, so assigning page re-evaluates it; collapse_when_hidden
      // makes the hidden block add nothing to the content size.
      r.visible = [&page, shown_on] { return page.get() == shown_on; };
      r.collapse_when_hidden = true;
      r.width = width;
      r.height = height;
    });
  };
  w.set_content(tk::make_with<tk::Element>(block("selection", 777, 480, 0), block("progress", 777, 140, 1)));
  // Read before any explicit update: only the page 0 block is shown, so its 777 x 480 is the
  // content size.
  EXPECT_EQ(w.content_size(), (tk::Size{777, 480}));
  page = 1;
  w.update();
  EXPECT_EQ(w.content_size(), (tk::Size{777, 140}));
}

TEST(Element, ExplicitPositionPlacesAtPreferredSizeOutsideTheParent) {
  tk_test::register_fonts();
  tk::Window w;
  w.set_content(make<tk::Element>(
      [](tk::Element& e) {
        e.width = 300.f;
        e.height = 50.f;
      },
      make<tk::Text>([](tk::Text& t) {
        t.name = "watermark";
        t.text = std::string("Backup");
        t.font_size = 154.f;
        t.font_weight = 900;
        t.letter_spacing = -5.6f;
        // Setting x and y places the text at those coordinates at its preferred size instead of
        // fitting it into the 300 x 50 parent.
        t.x = 0.f;
        t.y = -21.f;
      })));
  w.update();
  tk::Rect r = at(w, "watermark");
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, -21);
  EXPECT_GT(r.width, 300);   // wider than its parent: not squeezed
  EXPECT_GT(r.height, 150);  // a 154 px line
  // A positioned element does not count in its parent's size.
  EXPECT_EQ(w.content_size(), (tk::Size{300, 50}));
}

TEST(Text, WrapsAtWordBoundariesWithinItsWidth) {
  tk_test::register_fonts();
  tk::Window w;
  auto& t = w.set_content(make<tk::Text>([](tk::Text& t) {
    t.text = std::string("Already installed, will be kept");
    t.wrap = tk::TextWrap::WordWrap;
    t.width = 120.f;
  }));
  w.update();
  // Asks for the layout at the 120 px width the element was given, so the line count and widths
  // match what was placed.
  const auto& layout = t.layout_for(120);
  ASSERT_GE(layout.lines.size(), 2u);
  for (const auto& line : layout.lines) EXPECT_LE(line.width, 120.f);
  // The element is exactly one line height per wrapped line, with nothing added between or around
  // the lines.
  EXPECT_FLOAT_EQ(t.geometry().height, layout.line_height * static_cast<float>(layout.lines.size()));
  // Lines break between words: each line starts at a word.
  EXPECT_EQ(std::string("Already installed, will be kept").substr(layout.lines[1].begin, 1).front() != ' ', true);
}

// An eliding text gives up its room to its neighbours and draws within the
// box it gets: the start of its text and an ellipsis. Its label stays whole.
TEST(Text, AnElidingTextShrinksAndEndsWithAnEllipsisInItsBox) {
  tk_test::register_fonts();
  tk::Window w;
  const std::string description = "L’extension machines virtuelles et conteneurs d’applications";
  w.set_content(make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) {
        l.width = 300.f;
        l.spacing = 4.f;
      },
      make<tk::Text>([&](tk::Text& t) {
        t.name = "description";
        t.text = description;
        t.elide = true;
        t.horizontal_stretch = 1.f;
      }),
      box("switch", 40.f, 24.f)));
  w.update();
  auto& text = *static_cast<tk::Text*>(w.find("description"));
  // Eliding lowers the minimum width hint to 0, which lets the stretching cell shrink below the
  // width of its text.
  EXPECT_EQ(text.horizontal_hint().min, 0);
  const tk::Rect r = at(w, "description");
  // The text ends exactly where the 4 px spacing before the switch begins.
  EXPECT_FLOAT_EQ(r.right(), at(w, "switch").x - 4);
  const auto& layout = text.layout_for(r.width);
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_TRUE(layout.lines[0].elided);
  EXPECT_LE(layout.width, r.width);
  // label still returns the whole string; only the drawn line is shortened.
  EXPECT_EQ(text.label(), description);
}

TEST(Text, FontSizeFollowsTheWindowDefaultThroughRem) {
  tk_test::register_fonts();
  tk::Window w;
  auto& t = w.set_content(make<tk::Text>([&w](tk::Text& t) {
    t.text = std::string("Title");
    // The binding reads default_font_size, so changing the window default re-evaluates the font
    // size as twice the new value.
    t.font_size = [&w] { return std::optional<float>(w.default_font_size.get() * 2); };
  }));
  w.update();
  const float h28 = t.geometry().height;
  w.default_font_size = 7.f;
  w.update();
  // Lowering the default to 7 shrinks the font and the line height with it: twice the new height
  // is within 0.01 of the first one.
  EXPECT_NEAR(t.geometry().height * 2, h28, 0.01);
}

}  // namespace

namespace {

TEST(GridLayout, CellsAlignInRowsAndColumnsAndSpansCoverTracks) {
  tk::Window w;
  auto& grid = w.set_content(make<tk::GridLayout>([](tk::GridLayout& g) {
    g.horizontal_spacing = 10.f;
    g.vertical_spacing = 5.f;
    g.padding = tk::Insets(4);
  }));
  // add_at takes the row, then the column; the two trailing arguments given to wide span 1 row and
  // 2 columns.
  grid.add_at(box("a", 50, 20), 0, 0);
  grid.add_at(box("b", 80, 30), 0, 1);
  grid.add_at(box("c", 70, 10), 1, 0);
  grid.add_at(make<tk::Rectangle>([](tk::Rectangle& r) { r.name = "wide"; r.height = 12.f; }), 2, 0, 1, 2);
  w.update();
  // Column 0 is as wide as its widest cell (70), column 1 is 80; rows 30, 10, 12.
  EXPECT_EQ(w.content_size(), (tk::Size{4 + 70 + 10 + 80 + 4, 4 + 30 + 5 + 10 + 5 + 12 + 4}));
  // Cells keep their own size at the start of their track: a stays 50 x 20 inside a 70 x 30 cell.
  EXPECT_EQ(at(w, "a"), (tk::Rect{4, 4, 50, 20}));
  // b starts after column 0 and the spacing: 4 + 70 + 10 = 84.
  EXPECT_EQ(at(w, "b"), (tk::Rect{84, 4, 80, 30}));
  // c starts below row 0 and the spacing: 4 + 30 + 5 = 39.
  EXPECT_EQ(at(w, "c"), (tk::Rect{4, 39, 70, 10}));
  // wide starts at 39 + 10 + 5 = 54 and covers both columns and the gap: 70 + 10 + 80 = 160.
  EXPECT_EQ(at(w, "wide"), (tk::Rect{4, 54, 160, 12}));
}

}  // namespace

namespace {

TEST(Element, PositionOnOneAxisStillFillsTheOther) {
  // A row's content that starts 16 above it and is 40 high, across the full width.
  tk::Window w;
  w.set_content(make<tk::Element>(
      [](tk::Element& e) {
        e.width = 300.f;
        e.height = 24.f;
      },
      make<tk::Rectangle>([](tk::Rectangle& r) {
        r.name = "content";
        // Only y is set, so x and the width still come from the parent: the rectangle fills the
        // 300 px width from x 0.
        r.y = -16.f;
        r.height = 40.f;
      })));
  w.update();
  EXPECT_EQ(at(w, "content"), (tk::Rect{0, -16, 300, 40}));
}

}  // namespace
