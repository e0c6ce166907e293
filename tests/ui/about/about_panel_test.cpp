// The about panel inside the main window, and its licence rows, driven by
// pointer input as the window receives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/image_view.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/repeater.hpp"
#include "toolkit/widgets/about_box.hpp"
#include "toolkit/widgets/scroll_view.hpp"
#include "toolkit/window.hpp"
#include "ui/about_panel.hpp"
#include "ui/licence_row.hpp"
#include "ui/main_window.hpp"
#include "view/licences.hpp"

namespace norvane::ui {
namespace {

// Expected colour of the row texts under the dark scheme.
const tk::Color white = tk::Color::rgb(0xffffff);

tk::Point centre(const tk::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// Feeds the window a full click as pointer events: move, press, release, at one point.
void click(tk::Window& window, tk::Point at) {
  for (auto kind : {tk::PointerEvent::Kind::Move, tk::PointerEvent::Kind::Press, tk::PointerEvent::Kind::Release}) {
    tk::PointerEvent e;
    e.kind = kind;
    e.position = at;
    // Only press and release carry the left button; the move carries none.
    e.button = kind == tk::PointerEvent::Kind::Move ? tk::PointerButton::None : tk::PointerButton::Left;
    window.dispatch_pointer(e);
  }
  // One update after the whole sequence, so the state and geometry read next reflect the click.
  window.update();
}

// Negative notches scroll the content down, as the end-of-list tests use.
void wheel(tk::Window& window, tk::Point at, float notches) {
  tk::PointerEvent e;
  e.kind = tk::PointerEvent::Kind::Wheel;
  e.position = at;
  e.wheel_y = notches;
  window.dispatch_pointer(e);
  window.update();
}

// The main window on its selection page, with the version text to click.
class AboutPanelTest : public ::testing::Test {
 protected:
  // Builds the main window and routes link clicks into opened, so no address leaves the test.
  void SetUp() override {
    auto made = new_main_window();
    ASSERT_TRUE(made.has_value());
    main = *made;
    main->set_setup_version("Setup 10.3.20709.1507");
    main->shared_globals()->resources.open_url = [this](std::string url) { opened.push_back(std::move(url)); };
    // Lays out the selection page so version_text has geometry before open_about clicks it.
    window().update();
  }
  tk::Window& window() { return main->window(); }
  // Looks an element up by name and casts it to E; a missing or wrong-typed element records a
  // failure tagged with the name.
  template <class E>
  E& find(std::string_view name) {
    auto* e = dynamic_cast<E*>(window().find(name));
    EXPECT_NE(e, nullptr) << name;
    return *e;
  }

  void open_about() {
    click(window(), centre(find<tk::Element>("version_text").window_geometry()));
    ASSERT_TRUE(main->about_open());
  }
  void close_about() {
    click(window(), centre(find<tk::Element>("about_ok").window_geometry()));
    ASSERT_FALSE(main->about_open());
  }
  tk::ScrollView& scroll() { return find<tk::ScrollView>("about_scroll"); }
  // The rows of the licence list as shown: entry and element, top to bottom.
  std::vector<std::pair<LicenceEntry, const tk::Element*>> shown_rows() {
    // Reads rows in repeater index order; an element that is not a LicenceRow records a failure
    // and is skipped.
    auto& repeater = find<tk::Repeater<LicenceEntry>>("about_licence_rows");
    std::vector<std::pair<LicenceEntry, const tk::Element*>> rows;
    for (std::size_t i = 0; i < repeater.row_count(); ++i) {
      auto* row = dynamic_cast<const LicenceRow*>(repeater.row_element(i));
      EXPECT_NE(row, nullptr);
      if (row) rows.emplace_back(row->entry.get(), row);
    }
    return rows;
  }

  std::shared_ptr<MainWindow> main;
  std::vector<std::string> opened;
};

TEST_F(AboutPanelTest, OpeningShowsTheWholeTableInOrderAndReopeningTheSameRows) {
  const auto model = licence_model(open_source_licences());
  main->set_licences(model);
  // No row exists before the overlay is first opened.
  EXPECT_TRUE(shown_rows().empty());
  open_about();
  const auto first = shown_rows();
  ASSERT_EQ(first.size(), model->row_count());
  // Starting value, read only from the second row on.
  float previous_bottom = -1;
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].first, *model->row_data(i)) << i;
    const tk::Rect r = first[i].second->geometry();
    if (i > 0) {
      // Rows stack with 8 px between them: a first row at y 0 and 30 high puts the second at y 38.
      EXPECT_FLOAT_EQ(r.y, previous_bottom + 8) << i;
    }
    previous_bottom = r.y + r.height;
  }

  // Far more notches than the list needs; the scroll stops at its limit, which the next check pins
  // exactly.
  wheel(window(), centre(scroll().window_geometry()), -100);
  EXPECT_GT(scroll().scroll_y.get(), 0.f);
  EXPECT_FLOAT_EQ(scroll().scroll_y.get(), scroll().max_scroll_y());
  close_about();
  open_about();
  const auto again = shown_rows();
  ASSERT_EQ(again.size(), first.size());
  for (std::size_t i = 0; i < again.size(); ++i) {
    // Entries compare by value here; the next check compares the row elements by address.
    EXPECT_EQ(again[i].first, first[i].first);
    // Reopening with the same model keeps the rows themselves.
    EXPECT_EQ(again[i].second, first[i].second);
  }
}

// Without set_licences the column's layout children are exactly the about box and the icon-set
// credit row.
TEST_F(AboutPanelTest, AnEmptyListHoldsTheAboutBoxAndTheIconSetCredit) {
  open_about();
  auto& column = *scroll().content();
  const auto cells = column.layout_children_list();
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_NE(dynamic_cast<tk::AboutBox*>(cells[0]), nullptr);
  // The about box sits at the column's left edge and is 150 wide.
  EXPECT_FLOAT_EQ(cells[0]->geometry().x, 0.f);
  EXPECT_FLOAT_EQ(cells[0]->geometry().width, 150.f);

  auto* credit = dynamic_cast<LicenceRow*>(cells[1]);
  ASSERT_NE(credit, nullptr);
  EXPECT_EQ(credit->name_text().text.get(), "Material Design Icons");
  EXPECT_EQ(credit->licence_text().text.get(), "Apache 2.0");
  // The credit row has no version, so its version text is hidden.
  EXPECT_FALSE(credit->version_text().visible.get());
  click(window(), centre(credit->link().window_geometry()));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].starts_with("https://")) << opened[0];
  EXPECT_TRUE(opened[0].ends_with("/library/mdi/")) << opened[0];
  EXPECT_EQ(opened[0].substr(8).find('/'), opened[0].size() - 8 - std::string("/library/mdi/").size());
}

TEST_F(AboutPanelTest, TitleKeepsItsSpacesAndTheLogoStaysFortyWide) {
  open_about();
  auto& title = find<tk::Text>("about_title");
  // The two trailing no-break spaces must survive in the title text.
  EXPECT_EQ(title.text.get(), "Norvane setup\u00a0\u00a0");
  EXPECT_FLOAT_EQ(title.style().size, 42.f);
  // Two default font sizes show the logo width stays 40 while its height follows the title's
  // height.
  for (float rem : {14.f, 20.f}) {
    window().default_font_size = rem;
    window().update();
    auto& logo = find<tk::ImageView>("about_logo");
    const tk::Rect r = logo.geometry();
    EXPECT_FLOAT_EQ(r.width, 40.f);
    EXPECT_FLOAT_EQ(r.height, title.geometry().height);
    // The logo starts 20 px after the title's right edge.
    EXPECT_FLOAT_EQ(r.x, title.geometry().width + 20);
    // Drawn with the artwork's proportions inside that box.
    const tk::Size n = logo.source.get().natural_size();
    // A ratio of about 1.347, within 0.001.
    EXPECT_NEAR(n.width / n.height, 1060.f / 787.f, 0.001f);
  }
}

TEST_F(AboutPanelTest, ARowWiderThanTheViewScrollsSidewaysAndEveryRowTakesTheContentWidth) {
  // Four hundred W characters in the first field of the second entry make that row wider than the
  // view.
  const std::string wide(400, 'W');
  main->set_licences(tk::make_vector_model<LicenceEntry>({{"MIT", "short", "", "1.0.0"},
                                                          {wide, "wide", "https://wide.example/", "2.0.0"}}));
  open_about();
  ASSERT_TRUE(scroll().horizontal_bar_shown());
  const float content_width = scroll().content()->geometry().width;
  EXPECT_GT(content_width, scroll().viewport().width);
  // Every row, the short one included, stretches to the full content width, not to its own text.
  for (const auto& [entry, row] : shown_rows()) EXPECT_FLOAT_EQ(row->geometry().width, content_width) << entry.name;
  // The credit row below the list also takes the content width.
  auto* credit = dynamic_cast<const LicenceRow*>(window().find("about_icon_credit"));
  ASSERT_NE(credit, nullptr);
  EXPECT_FLOAT_EQ(credit->geometry().width, content_width);
}

// Pictures of the open panel at both ends of the list, in both schemes, to
// be looked at (written into the build folder).
TEST_F(AboutPanelTest, PicturesOfThePanelScrolledToTopAndEnd) {
  main->set_licences(licence_model(open_source_licences()));
  open_about();
  for (auto scheme : {tk::ColorScheme::Light, tk::ColorScheme::Dark}) {
    window().color_scheme = scheme;
    const std::string suffix = scheme == tk::ColorScheme::Light ? "light" : "dark";
    for (bool end : {false, true}) {
      // Scrolls vertically to the top, or to the largest offset for the end picture; x stays 0.
      scroll().scroll_to(0, end ? scroll().max_scroll_y() : 0.f);
      window().update();
      const std::string path =
          std::string(NORVANE_TEST_OUTPUT_DIR) + "/about_" + (end ? "end_" : "top_") + suffix + ".png";
      // Four files in all: top and end, in light and in dark.
      ASSERT_TRUE(window().save_png(path).has_value()) << path;
      EXPECT_TRUE(std::filesystem::exists(path));
    }
  }
}

// Rows on their own, in a plain window.
class LicenceRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main window registers the embedded fonts.
    ASSERT_TRUE(new_main_window().has_value());
    resources.open_url = [this](std::string url) { opened.push_back(std::move(url)); };
  }
  // Builds a 500-wide column of LicenceRows sharing resources, moves each entry into its row,
  // records the rows in order and returns the first.
  LicenceRow& show(std::vector<LicenceEntry> entries) {
    auto column = std::make_unique<tk::VerticalLayout>();
    column->width = 500.f;
    LicenceRow* first = nullptr;
    for (auto& e : entries) {
      auto& row = column->add(std::make_unique<LicenceRow>(resources));
      row.entry = std::move(e);
      rows.push_back(&row);
      if (!first) first = &row;
    }
    window.set_content(std::move(column));
    window.update();
    return *first;
  }

  Resources resources;
  tk::Window window;
  std::vector<LicenceRow*> rows;
  std::vector<std::string> opened;
};

TEST_F(LicenceRowTest, AnEmptyVersionOrAddressIsNotShownButKeepsItsRoom) {
  struct Case {
    LicenceEntry entry;
    bool version_shown, link_shown;
  };
  // Each case gives an entry and whether its version and link are expected to show.
  const Case cases[] = {
      {{"MIT", "full", "https://full.example/", "1.2.3"}, true, true},
      {{"MIT", "no-version", "https://nv.example/", ""}, false, true},
      {{"MIT", "no-repository", "", "1.2.3"}, true, false},
      // Blanks count as present.
      {{"MIT", "blank", " ", " "}, true, true},
  };
  std::vector<LicenceEntry> entries;
  for (const Case& c : cases) entries.push_back(c.entry);
  show(entries);
  const float full_height = rows[0]->geometry().height;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const LicenceRow& row = *rows[i];
    SCOPED_TRACE(cases[i].entry.name);
    EXPECT_EQ(row.version_text().visible.get(), cases[i].version_shown);
    EXPECT_EQ(row.link().visible.get(), cases[i].link_shown);
    // A hidden version or link keeps its room: every row has the full row's height.
    EXPECT_FLOAT_EQ(row.geometry().height, full_height);
    EXPECT_GT(row.link().geometry().height, 0.f);
    // The version starts 4 px after the name's width.
    EXPECT_FLOAT_EQ(row.version_text().geometry().x, row.name_text().geometry().width + 4);
    // The version sits on the bottom of the taller name's line.
    const tk::Rect name = row.name_text().geometry(), version = row.version_text().geometry();
    // Bottom edges of name and version match.
    EXPECT_FLOAT_EQ(version.y + version.height, name.y + name.height);
    EXPECT_EQ(row.version_text().vertical_alignment.get(), tk::VerticalAlignment::Bottom);
  }
  EXPECT_FLOAT_EQ(rows[0]->name_text().style().size, 21.f);
  EXPECT_EQ(rows[0]->name_text().style().weight, 600);
  // The version uses 0.9 of a 14 px base, 12.6.
  EXPECT_FLOAT_EQ(rows[0]->version_text().style().size, 0.9f * 14.f);
}

TEST_F(LicenceRowTest, ClickingTheAddressLineOpensExactlyTheRepository) {
  // A space, query, percent escape and fragment must reach open_url unaltered.
  const std::string address = "https://example.org/a b?x=1&y=%20#frag";
  show({{"MIT", "pkg", address, "1.0.0"}, {"MIT", "no-link", "", "1.0.0"}});
  const tk::Rect link = rows[0]->link().window_geometry();
  // On the text, and far right of it on the same line.
  click(window, centre(link));
  // Two pixels inside the link's right edge, so the whole line is the target, not only the text.
  click(window, {link.x + link.width - 2, link.y + link.height / 2});
  EXPECT_EQ(opened, (std::vector<std::string>{address, address}));
  opened.clear();
  // A row without address has no click target on that line.
  click(window, centre(rows[1]->link().window_geometry()));
  EXPECT_TRUE(opened.empty());
  // The pointer now rests over a line with no target, so no link cursor shows.
  EXPECT_EQ(window.current_cursor(), tk::Cursor::Default);
}

TEST_F(LicenceRowTest, AnEqualEntryRefreshesNothing) {
  const LicenceEntry entry{"MIT", "pkg", "https://pkg.example/", "1.0.0"};
  LicenceRow& row = show({entry});
  // Rendering clears the pending redraw, so the checks below see only what the assignments cause.
  window.render();
  ASSERT_FALSE(window.needs_redraw());
  // An equal entry, even as a fresh object, must not request a redraw.
  row.entry = LicenceEntry(entry);
  EXPECT_FALSE(window.needs_redraw());
  LicenceEntry changed = entry;
  changed.version = "1.0.1";
  // A changed version does request one, and the next update shows the new text.
  row.entry = changed;
  EXPECT_TRUE(window.needs_redraw());
  window.update();
  EXPECT_EQ(row.version_text().text.get(), "1.0.1");
}

TEST_F(LicenceRowTest, DarkSchemeTextsAreWhiteAndTheLinkStaysBlue) {
  LicenceRow& row = show({{"MIT", "pkg", "https://pkg.example/", "1.0.0"}});
  window.color_scheme = tk::ColorScheme::Dark;
  window.update();
  // Name, version and licence texts all turn white under the dark scheme.
  for (const tk::Text* t : std::initializer_list<const tk::Text*>{&row.name_text(), &row.version_text(), &row.licence_text()})
    EXPECT_EQ(t->effective_color(), white) << t->text.get();
  // The link keeps link_color in both schemes.
  EXPECT_EQ(row.link().effective_color(), link_color);
}

}  // namespace
}  // namespace norvane::ui
