/*
 * Drives the installer's main window through the MainWindowTest fixture: setters are called on
 * `main`, and the fixture's `frame`, `box`, `shown`, `click` and `element` helpers read the result
 * back by element name. The tests pin each page's window size and visible block, and the defaults
 * before any write. They also pin where the buttons, texts, dependency rows, error block, progress
 * view and about overlay are laid out, and which clicks reach the on_ callbacks. Card edits must
 * be written into the component model before a callback sees them. Writing an equal value must not
 * mark the window for redraw. Overlong or mixed-script texts must never widen the window or make
 * it taller than 480.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/text.hpp"
#include "toolkit/widgets/button.hpp"
#include "toolkit/widgets/progress_indicator.hpp"
#include "ui/about_panel.hpp"
#include "ui/component_card.hpp"
#include "view/resources.hpp"
#include "window_fixture.hpp"

namespace norvane::testing {
namespace {

using ui::Page;

// Selection and Finish use a 777 by 480 window, and Progress shrinks it to 777 by 140. On each
// page exactly one of the three blocks shows.
TEST_F(MainWindowTest, WindowSizeAndBlockFollowThePage) {
  struct Case {
    Page page;
    tk::Size size;
    const char* block;
  } cases[] = {{Page::Selection, {777, 480}, "page0"}, {Page::Progress, {777, 140}, "progress"},
               {Page::Finish, {777, 480}, "finish"}};
  for (const Case& c : cases) {
    main->set_page(c.page);
    frame();
    EXPECT_EQ(window().content_size(), c.size) << static_cast<int>(c.page);
    for (const char* block : {"page0", "progress", "finish"})
      EXPECT_EQ(shown(block), std::string(block) == c.block) << block << " on page " << static_cast<int>(c.page);
  }
}

// A window nobody has written to yet. Every model getter returns a model, empty where it holds
// rows, so callers read them without a null check.
TEST_F(MainWindowTest, DefaultsBeforeAnyWriter) {
  EXPECT_EQ(main->page(), Page::Selection);
  EXPECT_TRUE(main->component_rows() && main->component_rows()->row_count() == 0);
  EXPECT_TRUE(main->dependency_rows() && main->licences());
  EXPECT_EQ(main->credentials_status(), ui::CredentialsStatus::None);
  EXPECT_EQ(main->package_tint(), tk::transparent);
  EXPECT_FALSE(main->about_open());
  EXPECT_FALSE(main->has_error());
  EXPECT_FALSE(main->install_allowed());
  EXPECT_EQ(main->progress(), 0.f);
}

// A second window built without the fixture's resources shows an empty loading text, while the
// fixture's window shows the English one. Texts therefore come only from the resources.
TEST_F(MainWindowTest, TextsAreEmptyUntilResourcesAreFilled) {
  auto bare = ui::new_main_window();
  ASSERT_TRUE(bare.has_value());
  (*bare)->window().update();
  auto* loading = dynamic_cast<tk::Text*>((*bare)->window().find("loading_text"));
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->text.get(), "");
  auto* english = dynamic_cast<tk::Text*>(&element("loading_text"));
  EXPECT_EQ(english->text.get(), "Loading components, please wait\u2026");
}

// The loading part shows while the component model has no rows. Its indeterminate bar is 3 high
// and 745 wide (16 from each side), directly under the text at (16, 16), and Cancel and Install
// stay hidden.
TEST_F(MainWindowTest, LoadingPartUntilTheFirstRowsArrive) {
  main->set_setup_version("Setup 1.2");
  EXPECT_TRUE(shown("loading_part"));
  EXPECT_TRUE(shown("loading_bar"));
  EXPECT_TRUE(dynamic_cast<tk::ProgressIndicator&>(element("loading_bar")).indeterminate.get());
  EXPECT_FALSE(shown("cancel"));
  EXPECT_FALSE(shown("install"));
  EXPECT_FALSE(shown("install_shield"));
  EXPECT_TRUE(shown("version_text"));
  EXPECT_EQ(box("loading_bar").height, 3.f);
  EXPECT_EQ(box("loading_bar").width, 777.f - 32);
  EXPECT_EQ(box("loading_text").x, 16.f);
  EXPECT_EQ(box("loading_text").y, 16.f);
  EXPECT_EQ(box("loading_bar").y, box("loading_text").bottom());

  show_rows({component("backup", "Backup")});
  EXPECT_FALSE(shown("loading_part"));
  EXPECT_TRUE(shown("cancel"));
  // An empty model brings the loading part back, so it follows the current row count, not whether
  // rows ever arrived.
  main->set_component_rows(tk::make_vector_model<ui::ComponentEntry>());
  EXPECT_TRUE(shown("loading_part"));
}

TEST_F(MainWindowTest, ButtonsAndVersionTextSitWhereThePageSays) {
  main->set_setup_version("Setup 10.3.20709.1507");
  // Four cards overflow the column; the buttons stay on the page all the same.
  for (std::size_t cards : {1u, 4u}) {
    std::vector<ui::ComponentEntry> rows;
    for (std::size_t i = 0; i < cards; ++i) rows.push_back(component(std::string(1, char('a' + i)), "Product"));
    show_rows(rows);
    EXPECT_EQ(box("cancel").right(), 777.f - 24) << cards;
    EXPECT_EQ(box("cancel").bottom(), 480.f - 24) << cards;
  }
  show_rows({component("backup", "Backup")});
  // Only the button for the current elevation shows. It ends 16 left of Cancel and shares Cancel's
  // bottom edge.
  for (bool elevation : {true, false}) {
    main->set_needs_elevation(elevation);
    tk::Rect cancel = box("cancel");
    EXPECT_EQ(cancel.right(), 777.f - 24) << elevation;
    EXPECT_EQ(cancel.bottom(), 480.f - 24) << elevation;
    const char* install = elevation ? "install_shield" : "install";
    EXPECT_TRUE(shown(install));
    EXPECT_FALSE(shown(elevation ? "install" : "install_shield"));
    EXPECT_EQ(box(install).right(), cancel.x - 16) << elevation;
    EXPECT_EQ(box(install).bottom(), cancel.bottom());
  }
  // The shield button is the wider one and sets the slot.
  EXPECT_GT(box("install_shield").width, box("install").width);
  // The version text sits at (5, 465), 15 above the bottom, in a 9 px style.
  tk::Rect version = box("version_text");
  EXPECT_EQ(version.x, 5.f);
  EXPECT_EQ(version.y, 480.f - 15);
  EXPECT_EQ(dynamic_cast<tk::Text&>(element("version_text")).style().size, 9.f);
}

// The cases cover both Install variants, allowed or not. Cancel counts exactly once in every case.
TEST_F(MainWindowTest, InstallFiresOnlyWhileAllowedAndCancelAlways) {
  show_rows({component("backup", "Backup")});
  int installs = 0, cancels = 0;
  main->on_install_clicked([&] { ++installs; });
  main->on_cancel_clicked([&] { ++cancels; });
  struct Case {
    bool allowed, elevation;
    int installs;
  } cases[] = {{false, false, 0}, {false, true, 0}, {true, false, 1}, {true, true, 1}};
  for (const Case& c : cases) {
    installs = cancels = 0;
    main->set_install_allowed(c.allowed);
    main->set_needs_elevation(c.elevation);
    click(c.elevation ? "install_shield" : "install");
    click("cancel");
    EXPECT_EQ(installs, c.installs) << c.allowed << c.elevation;
    EXPECT_EQ(cancels, 1);
  }
}

// A click with no handler set does nothing. A second on_install_clicked replaces the first instead
// of adding to it.
TEST_F(MainWindowTest, CallbacksWithoutHandlerDoNothingAndALaterHandlerReplaces) {
  show_rows({component("backup", "Backup")});
  main->set_install_allowed(true);
  click("install");  // no handler yet
  int first = 0, second = 0;
  main->on_install_clicked([&] { ++first; });
  main->on_install_clicked([&] { ++second; });
  click("install");
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

// Each write is done twice: the first may notify, and the second, with an equal value, must leave
// needs_redraw false.
TEST_F(MainWindowTest, EqualValuesNotifyNobody) {
  show_rows({component("backup", "Backup")});
  fill_error(*main);
  // The same model object is passed on both writes.
  auto model = tk::make_vector_model<ui::DependencyEntry>();
  struct Write {
    const char* what;
    std::function<void()> set;
  } writes[] = {
      {"window-title", [&] { main->set_window_title("Norvane installer"); }},
      {"setup-version", [&] { main->set_setup_version("Setup 1"); }},
      {"page", [&] { main->set_page(Page::Selection); }},
      {"dependency-rows", [&] { main->set_dependency_rows(model); }},
      {"needs-elevation", [&] { main->set_needs_elevation(true); }},
      {"install-allowed", [&] { main->set_install_allowed(true); }},
      {"credentials-status", [&] { main->set_credentials_status(ui::CredentialsStatus::Refused); }},
      {"progress", [&] { main->set_progress(0.5f); }},
      {"package-tint", [&] { main->set_package_tint(tk::Color::rgb(0x123456)); }},
      {"error-detail", [&] { main->set_error_detail("detail"); }},
      {"finished", [&] { main->set_finished(true); }},
  };
  for (const Write& w : writes) {
    w.set();
    // A new model's rows are built during the next frame, which asks for one more.
    window().render();
    window().render();
    ASSERT_FALSE(window().needs_redraw()) << w.what;
    w.set();
    EXPECT_FALSE(window().needs_redraw()) << w.what << " notified again";
  }
  // A row replaced by an equal record notifies nobody either.
  auto rows = std::dynamic_pointer_cast<tk::VectorModel<ui::ComponentEntry>>(main->component_rows());
  window().render();
  rows->set_row_data(0, *rows->row_data(0));
  EXPECT_FALSE(window().needs_redraw());
  ui::ComponentEntry changed = *rows->row_data(0);
  changed.version = "2";
  rows->set_row_data(0, changed);
  EXPECT_TRUE(window().needs_redraw());
}

TEST_F(MainWindowTest, DependencyRowsStandSideBySideBelowTheirHeading) {
  show_rows({component("backup", "Backup"), component("backup-ui", "Console")});
  // cards_end is the y of the hidden block; the block must appear at that same y once it has rows.
  const float cards_end = box("dependency_block").y;
  EXPECT_FALSE(shown("dependency_block"));
  main->set_dependency_rows(tk::make_vector_model(std::vector<ui::DependencyEntry>{
      dependency("dotnet8", "Microsoft .NET Runtime 8 with a name far longer than two hundred and fifty pixels", "u1"),
      dependency("vc", "Microsoft Visual C++ runtime", "u2"),
      dependency("dotnet9", "Microsoft .NET Runtime 9", "u3")}));
  EXPECT_TRUE(shown("dependency_block"));
  EXPECT_EQ(box("dependency_block").y, cards_end) << "the cards above do not move";
  EXPECT_EQ(window().find("dependency_block")->role(), tk::Role::Group);
  auto rows = all_named("dependency_row");
  ASSERT_EQ(rows.size(), 3u);
  tk::Rect heading = box("dependencies_heading");
  EXPECT_EQ(heading.x, 16.f);
  EXPECT_EQ(heading.y, cards_end + 16);
  EXPECT_EQ(dynamic_cast<tk::Text&>(element("dependencies_heading")).style().weight, 600);
  EXPECT_NEAR(dynamic_cast<tk::Text&>(element("dependencies_heading")).style().size, 15.07f, 0.01f);
  // Each row is 250 by 75, side by side from x 16 (16, 266, 516). The third therefore ends at 766,
  // past 761 where the 16 px right margin starts, and the long name does not widen the first row.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    tk::Rect r = rows[i]->window_geometry();
    EXPECT_EQ(r.width, 250.f) << i;
    EXPECT_EQ(r.height, 75.f) << i;
    EXPECT_EQ(r.x, 16.f + 250.f * static_cast<float>(i)) << "rows never shrink, the third reaches beyond the column";
    EXPECT_EQ(r.y, heading.bottom() + 8);
  }
  // Without a heading text the rows move up into its place.
  ui::UiTexts texts = main->shared_globals()->resources.texts.get();
  // Clearing the heading text removes the heading element from the tree, not just its text.
  texts.dependencies_text.clear();
  main->shared_globals()->resources.texts = texts;
  frame();
  EXPECT_EQ(window().find("dependencies_heading"), nullptr);
  EXPECT_EQ(all_named("dependency_row").front()->window_geometry().y, cards_end + 16);
}

// The link shows its caption, but a click 2 px inside the right edge of the 250-wide box, past the
// caption, must open the row's address. The component rows must not change.
TEST_F(MainWindowTest, ManualInstallationLinkOpensTheAddressNotItsCaption) {
  show_rows({component("backup", "Backup")});
  main->set_dependency_rows(tk::make_vector_model(std::vector<ui::DependencyEntry>{
      dependency("vc", "Microsoft Visual C++ runtime", "https://aka.ms/vs/17/release/vc_redist.x64.exe")}));
  std::vector<std::string> opened;
  main->shared_globals()->resources.open_url = [&](std::string url) { opened.push_back(url); };
  auto rows_before = main->component_rows()->row_data(0);
  auto& link = dynamic_cast<tk::Text&>(element("manual_installation"));
  EXPECT_EQ(link.text.get(), "Manual installation");
  EXPECT_NEAR(link.style().size, 12.6f, 0.001f);
  tk::Rect r = box("manual_installation");
  EXPECT_EQ(r.width, 250.f) << "the click area is the row's width";
  click(tk::Point{r.right() - 2, r.y + r.height / 2});  // right of the caption, still inside the box
  EXPECT_EQ(opened, std::vector<std::string>{"https://aka.ms/vs/17/release/vc_redist.x64.exe"});
  EXPECT_EQ(main->component_rows()->row_data(0), rows_before);
}

// An empty title hides the block. After fill_error it shows on all three pages at the full 777
// width, with its title at (8, 8), at 0.8 opacity.
TEST_F(MainWindowTest, ErrorBlockLiesOverEveryPageAndTakesNoInput) {
  int cancels = 0;
  main->on_cancel_clicked([&] { ++cancels; });
  main->set_error_title("");
  EXPECT_FALSE(shown("error_block"));
  fill_error(*main);
  EXPECT_TRUE(main->has_error());
  for (Page page : {Page::Selection, Page::Progress, Page::Finish}) {
    main->set_page(page);
    EXPECT_TRUE(shown("error_block")) << static_cast<int>(page);
    EXPECT_EQ(box("error_title").y, 8.f);
    EXPECT_EQ(box("error_title").x, 8.f);
    EXPECT_EQ(box("error_block").width, 777.f);
  }
  EXPECT_FLOAT_EQ(element("error_block").opacity.get(), 0.8f);
  auto& detail = dynamic_cast<tk::Text&>(element("error_detail"));
  EXPECT_EQ(detail.style().family, "Courier New");
  // Exit lies beneath the block and still works.
  main->set_page(Page::Finish);
  click("exit");
  EXPECT_EQ(cancels, 1);
}

// A path longer than a line in the message and the detail breaks at its
// separators instead of running past the window's right edge; every
// character stays in the block, which grows with the lines.
TEST_F(MainWindowTest, ALongPathInTheErrorBlockBreaksWithinTheWindow) {
  // Seven characters, then 23-character segments for 0 to 9 and 24-character ones from 10 on: 7 +
  // 230 + 24 + 24 + 24 = 309, so thirteen segments.
  std::string path = "Z:\\srv\\";
  for (int i = 0; path.size() < 300; ++i) path += "backup-source-folder-" + std::to_string(i) + "\\";
  fill_error(*main);
  main->set_error_message("The package source cannot be read: " + path);
  main->set_error_detail("IO(NotFound: No such file or directory: " + path + ")");
  for (Page page : {Page::Selection, Page::Progress}) {
    main->set_page(page);
    for (const char* name : {"error_message", "error_detail"}) {
      SCOPED_TRACE(std::string(name) + " on page " + std::to_string(static_cast<int>(page)));
      auto& text = dynamic_cast<tk::Text&>(element(name));
      const tk::Rect r = box(name);
      // The right edge must stay at or before 769, inside the window's 8 px margin.
      EXPECT_LE(r.right(), 777.f - 8);
      // Lines come from the layout at the box's own width. Joined, they must give back the whole
      // path, so breaking it drops no character.
      const tk::TextLayout& layout = text.layout_for(r.width);
      std::string joined;
      for (const auto& line : layout.lines) {
        EXPECT_LE(line.width, r.width) << layout.text.substr(line.begin, line.end - line.begin);
        joined += layout.text.substr(line.begin, line.end - line.begin);
      }
      EXPECT_NE(joined.find(path), std::string::npos) << joined;
      EXPECT_GE(layout.lines.size(), 4u);
      // Only the selection page checks that the box is exactly as tall as its lines.
      if (page == Page::Selection) {
        EXPECT_FLOAT_EQ(r.height, layout.height);
      }
    }
  }
}

// The progress view is 777 by 140. The watermark title starts at (12, −4), slightly above the top,
// in weight 900 with its colour at alpha 0x40. The bar is 10 high and inset 28 on each side, with
// 4 px between the title, the bar and the step title.
TEST_F(MainWindowTest, ProgressViewGeometry) {
  fill_progress_scene(*main);
  frame();
  EXPECT_EQ(window().content_size(), (tk::Size{777, 140}));
  EXPECT_EQ(box("package_short_title").x, 12.f);
  EXPECT_EQ(box("package_short_title").y, -4.f);
  auto& watermark = dynamic_cast<tk::Text&>(element("package_short_title"));
  EXPECT_EQ(watermark.style().size, 112.f);
  EXPECT_EQ(watermark.style().weight, 900);
  // −5.6 is −0.05 times the 112 size.
  EXPECT_FLOAT_EQ(watermark.style().letter_spacing, -5.6f);
  EXPECT_EQ(watermark.effective_color(), tk::Color::rgb(0x2080ff).with_alpha(0x40));
  EXPECT_EQ(box("package_title").x, 28.f);
  EXPECT_EQ(box("package_title").y, 28.f);
  EXPECT_EQ(dynamic_cast<tk::Text&>(element("package_title")).style().size, 28.f);
  tk::Rect bar = box("progress_bar");
  EXPECT_EQ(bar.height, 10.f);
  EXPECT_EQ(bar.width, 777.f - 56);
  EXPECT_EQ(bar.y, box("package_title").bottom() + 4);
  EXPECT_EQ(box("step_title").y, bar.bottom() + 4);
  // Both ends of the range reach the bar unchanged.
  for (float p : {0.f, 1.f}) {
    main->set_progress(p);
    frame();
    EXPECT_EQ(dynamic_cast<tk::ProgressIndicator&>(element("progress_bar")).progress.get(), p);
  }
}

// The overlay hides the page and the version text and takes clicks meant for them. The licence
// model is read when the overlay opens, not when it is set.
TEST_F(MainWindowTest, AboutOverlayTakesThePageAndGetsTheLicencesWhenOpened) {
  main->set_setup_version("Setup 10.3.20709.1507");
  show_rows({component("backup", "Backup")});
  auto first = tk::make_vector_model(std::vector<ui::LicenceEntry>{{"MIT", "fmt", "https://fmt.dev", "9.1"}});
  main->set_licences(first);
  auto* panel = dynamic_cast<ui::AboutPanel*>(window().find("about_panel"));
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(shown("about_overlay"));
  int cancels = 0;
  main->on_cancel_clicked([&] { ++cancels; });
  tk::Rect card = box("component_card");
  click(tk::Point{card.x + 40, card.y + 10});  // an edit the page must still show afterwards
  ASSERT_TRUE(main->component_rows()->row_data(0)->selected);
  const tk::Rect cancel = box("cancel");
  click("version_text");
  EXPECT_TRUE(main->about_open());
  EXPECT_TRUE(shown("about_overlay"));
  EXPECT_FALSE(shown("selection_page"));
  EXPECT_FALSE(shown("version_text"));
  EXPECT_EQ(panel->licences.get(), first);
  // The old Cancel rectangle now lies under the overlay, so a click there must not reach Cancel.
  click(tk::Point{cancel.x + cancel.width / 2, cancel.y + cancel.height / 2});
  EXPECT_EQ(cancels, 0) << "the page beneath the overlay does not react";
  // A model set while open shows only after reopening.
  auto second = tk::make_vector_model<ui::LicenceEntry>();
  main->set_licences(second);
  frame();
  EXPECT_EQ(panel->licences.get(), first);
  // OK is centred at 388.5 and ends 16 above the bottom, at 464. The panel is 745 wide and ends
  // where OK begins.
  tk::Rect ok = box("about_ok");
  EXPECT_EQ(ok.bottom(), 480.f - 16);
  EXPECT_NEAR(ok.x + ok.width / 2, 777.f / 2, 0.5f);
  EXPECT_EQ(box("about_panel").width, 777.f - 32);
  EXPECT_EQ(box("about_panel").bottom(), ok.y);
  click("about_ok");
  EXPECT_FALSE(main->about_open());
  EXPECT_TRUE(shown("cancel"));
  // The card edit made before opening is still shown after closing.
  EXPECT_TRUE(dynamic_cast<ui::ComponentCard&>(element("component_card")).entry.get().selected);
  click("version_text");
  EXPECT_EQ(panel->licences.get(), second);
  // Open while the progress view would show: it hides.
  main->set_page(Page::Progress);
  EXPECT_FALSE(shown("progress"));
}

// Configure shows whenever the run is configurable, but a click on it does anything only after a
// finished run: it then calls configure, then cancel. Exit calls cancel in every case and sits 16
// from the right and bottom edges.
TEST_F(MainWindowTest, FinishPartShowsItsResultAndButtons) {
  std::vector<std::string> calls;
  main->on_cancel_clicked([&] { calls.push_back("cancel"); });
  main->on_configure_clicked([&] { calls.push_back("configure"); });
  main->set_page(Page::Finish);
  struct Case {
    bool finished, configurable;
    std::vector<std::string> on_configure;
  } cases[] = {{true, false, {}}, {false, false, {}}, {true, true, {"configure", "cancel"}}, {false, true, {}}};
  for (const Case& c : cases) {
    main->set_finished(c.finished);
    main->set_configurable(c.configurable);
    EXPECT_EQ(shown("success_text"), c.finished);
    EXPECT_EQ(shown("errors_text"), !c.finished);
    EXPECT_EQ(shown("configure"), c.configurable);
    EXPECT_EQ(box("exit").right(), 777.f - 16);
    EXPECT_EQ(box("exit").bottom(), 480.f - 16);
    EXPECT_EQ(box("configure").right(), box("exit").x - 16) << "Configure keeps its slot";
    calls.clear();
    click("configure");
    EXPECT_EQ(calls, c.on_configure) << c.finished << c.configurable;
    calls.clear();
    click("exit");
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"});
  }
  EXPECT_EQ(box("finished_title").x, 16.f);
  EXPECT_EQ(box("finished_title").y, 16.f);
  // The result text sits directly under the title, which is at (16, 16).
  EXPECT_EQ(box("success_text").y, box("finished_title").bottom());
}

// The page writes every card edit back into its row and hands the row on.
TEST_F(MainWindowTest, CardEditsAreWrittenBackAndForwarded) {
  ui::ComponentEntry backup = component("backup", "Backup");
  // backup starts with current_user set, so the toggle can show that the scope is kept.
  backup.current_user = true;
  auto extensions = tk::make_vector_model(std::vector<ui::ExtensionEntry>{{"Volume shadow copies", "vss", "VSS", true}});
  backup.extensions = extensions;
  auto rows = show_rows({component("other", "Other"), backup});
  std::vector<ui::ComponentEntry> toggled, credentials;
  std::vector<std::tuple<ui::ExtensionEntry, ui::ComponentEntry, bool>> extension_events;
  main->on_component_toggled([&](ui::ComponentEntry e) { toggled.push_back(e); });
  main->on_credentials_changed([&](ui::ComponentEntry e) { credentials.push_back(e); });
  main->on_extension_toggled(
      [&](ui::ExtensionEntry x, ui::ComponentEntry e, bool on) { extension_events.emplace_back(x, e, on); });

  std::vector<ui::ComponentCard*> cards;
  // all_named hands out const elements. The cast lets the test call the card's edit methods
  // directly instead of clicking.
  for (const tk::Element* e : all_named("component_card"))
    cards.push_back(const_cast<ui::ComponentCard*>(dynamic_cast<const ui::ComponentCard*>(e)));
  ASSERT_EQ(cards.size(), 2u);
  tk::Rect card = cards[1]->window_geometry();
  // A click 40 right of and 10 below the card's corner toggles its selection.
  click(tk::Point{card.x + 40, card.y + 10});
  ASSERT_EQ(toggled.size(), 1u);
  EXPECT_TRUE(toggled[0].selected);
  EXPECT_TRUE(toggled[0].current_user) << "the scope stays as it was";
  EXPECT_EQ(toggled[0], *rows->row_data(1));
  EXPECT_FALSE(rows->row_data(0)->selected);

  // Both fields land in row 1 before the callback sees the row.
  cards[1]->credentials_edited("me@example.com", "secret");
  ASSERT_EQ(credentials.size(), 1u);
  EXPECT_EQ(rows->row_data(1)->account, "me@example.com");
  EXPECT_EQ(rows->row_data(1)->password, "secret");
  EXPECT_EQ(credentials[0], *rows->row_data(1));

  // The reported row is the row as it was before the toggle, and the model keeps it unchanged.
  ui::ComponentEntry before = *rows->row_data(1);
  cards[1]->extension_checked(*extensions->row_data(0), false);
  ASSERT_EQ(extension_events.size(), 1u);
  EXPECT_EQ(std::get<0>(extension_events[0]).id, "vss");
  EXPECT_EQ(std::get<1>(extension_events[0]), before);
  EXPECT_FALSE(std::get<2>(extension_events[0]));
  EXPECT_EQ(*rows->row_data(1), before) << "an extension toggle writes nothing back";

  // Every card reads the window's one status.
  main->set_credentials_status(ui::CredentialsStatus::Accepted);
  frame();
  for (auto* c : cards) EXPECT_EQ(c->credentials_status.get(), ui::CredentialsStatus::Accepted);
}

// Sizes scale with the default font size. At 20 the package title is 40, the error title 60 and
// the watermark 160, the same ratios as the 28 and 112 the progress view shows without this
// change.
TEST_F(MainWindowTest, TextComponentsFollowTheDefaultFontSize) {
  fill_progress_scene(*main);
  fill_error(*main);
  window().default_font_size = 20.f;
  frame();
  EXPECT_EQ(dynamic_cast<tk::Text&>(element("package_title")).style().size, 40.f);
  EXPECT_EQ(dynamic_cast<tk::Text&>(element("error_title")).style().size, 60.f);
  EXPECT_EQ(dynamic_cast<tk::Text&>(element("error_title")).style().weight, 900);
  EXPECT_EQ(dynamic_cast<tk::Text&>(element("package_short_title")).style().size, 160.f);
}

// No rows are shown, so the loading text is on screen. The pixel at (700, 100) must match the
// scheme's background colour.
TEST_F(MainWindowTest, BackgroundFollowsTheColourScheme) {
  struct Case {
    tk::ColorScheme scheme;
    tk::Color background, foreground;
  } cases[] = {{tk::ColorScheme::Light, tk::Color::rgb(0xfafafa), tk::Color::rgba(0x000000e6)},
               {tk::ColorScheme::Dark, tk::Color::rgb(0x1c1c1c), tk::Color::rgb(0xffffff)}};
  for (const Case& c : cases) {
    window().color_scheme = c.scheme;
    tk::Image image = window().render();
    EXPECT_EQ(image.pixel(700, 100), c.background);
    EXPECT_EQ(dynamic_cast<tk::Text&>(element("loading_text")).effective_color(), c.foreground);
  }
}

TEST_F(MainWindowTest, WindowTitleFollowsItsProperty) {
  main->set_window_title("Norvane installer");
  frame();
  EXPECT_EQ(window().title.get(), "Norvane installer");
}

// Scans the window's accessibility items by name, and both must be found. The version text must be
// labelled with the version string, and Cancel must be a button labelled Cancel.
TEST_F(MainWindowTest, RolesAndLabelsForAssistiveTechnologies) {
  main->set_setup_version("Setup 10.3.20709.1507");
  show_rows({component("backup", "Backup")});
  bool version_seen = false, button_seen = false;
  for (const tk::ItemInfo& item : window().items()) {
    if (item.name == "version_text") {
      version_seen = true;
      EXPECT_EQ(item.role, tk::Role::Text);
      EXPECT_EQ(item.label, "Setup 10.3.20709.1507");
    }
    if (item.name == "cancel") {
      button_seen = true;
      EXPECT_EQ(item.role, tk::Role::Button);
      EXPECT_EQ(item.label, "Cancel");
    }
  }
  EXPECT_TRUE(version_seen && button_seen);
}

// Texts longer than their room, scripts and glyphs the fonts lack: frames
// finish and the window keeps its size.
TEST_F(MainWindowTest, HostileTextsNeverBreakAFrame) {
  // A 300-character title, a five-line detail of 1000 characters per line, and a mixed string of
  // escaped characters, combined into every text the window shows.
  std::string long_title(300, 'W');
  std::string detail;
  for (int i = 0; i < 5; ++i) detail += std::string(1000, 'x') + "\n";
  const std::string mixed = "\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 e\u0301\u0308 \U0001F4BE \u200f";
  ui::ComponentEntry row = component("backup", long_title + mixed);
  row.description = detail;
  show_rows({row});
  main->set_dependency_rows(tk::make_vector_model(std::vector<ui::DependencyEntry>{
      dependency("x", mixed + long_title, mixed)}));
  main->set_setup_version(mixed);
  main->set_error_title(long_title);
  main->set_error_message(mixed + " " + long_title);
  main->set_error_kind(mixed);
  main->set_error_detail(detail);
  // On every page, with the long titles set, the window renders at the full 777 width and no
  // taller than 480.
  for (Page page : {Page::Selection, Page::Progress, Page::Finish}) {
    main->set_page(page);
    main->set_package_title(long_title);
    main->set_package_short_title(long_title + mixed);
    main->set_step_title(mixed + long_title);
    tk::Image image = window().render();
    EXPECT_EQ(image.width, 777) << static_cast<int>(page);
    EXPECT_LE(image.height, 480) << "a long error is cut off rather than growing the window";
  }
}

}  // namespace
}  // namespace norvane::testing
