// Pictures of every page and state, in both languages, both colour schemes
// and two scales, written into the build folder to be looked at; and in
// every one of them, no text drawn under a control or past the window's edge.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "drawn_texts.hpp"
#include "toolkit/text.hpp"
#include "view/resources.hpp"
#include "window_fixture.hpp"

namespace norvane::testing {
namespace {

// A folder source whose path is longer than a line, as the error display
// shows it when the folder cannot be read.
std::string long_source() {
  std::string path = "Z:\\work\\sources\\";
  for (int i = 0; path.size() < 300; ++i) path += "norvane-packages-" + std::to_string(i) + "\\";
  return path;
}

// A card with a configured key, a long account and extensions, one of them
// with a French description longer than its share of the row.
void fill_key_and_extensions(ui::MainWindow& w) {
  fill_selection_scene(w);
  auto rows = w.component_rows();
  ui::ComponentEntry e = rows->row_data(0).value();
  e.needs_account = true;
  e.has_auth_key = true;
  e.account = "operations.department.backup@branch-office.example.com";
  e.extensions = tk::make_vector_model(std::vector<ui::ExtensionEntry>{
      {"Sauvegarde des bases de données", "sql", "SQL Server", true},
      {"L’extension machines virtuelles et conteneurs d’applications", "vm", "Machines virtuelles et conteneurs Hyper-V", true}});
  rows->set_row_data(0, e);
}

struct State {
  const char* name;
  std::function<void(ui::MainWindow&)> set;
};

const State states[] = {
    {"loading", [](ui::MainWindow& w) { w.set_setup_version("Setup 10.3.20709.1507"); }},
    {"selection", [](ui::MainWindow& w) { fill_selection_scene(w); }},
    {"selection_not_allowed",
     [](ui::MainWindow& w) {
       fill_selection_scene(w);
       w.set_install_allowed(false);
       w.set_needs_elevation(false);
       w.set_dependency_rows(tk::make_vector_model<ui::DependencyEntry>());
     }},
    {"selection_error",
     [](ui::MainWindow& w) {
       fill_selection_scene(w);
       fill_error(w);
     }},
    {"finish_success", [](ui::MainWindow& w) {
       w.set_page(ui::Page::Finish);
       w.set_finished(true);
     }},
    {"finish_configurable",
     [](ui::MainWindow& w) {
       w.set_page(ui::Page::Finish);
       w.set_finished(true);
       w.set_configurable(true);
     }},
    {"finish_errors", [](ui::MainWindow& w) { w.set_page(ui::Page::Finish); }},
    {"finish_child_error",
     [](ui::MainWindow& w) {
       w.set_page(ui::Page::Finish);
       w.set_finished(true);
       w.set_configurable(true);
       w.set_error_title("Error :'(");
       w.set_error_message("An unexpected error occurred. Please contact the technical support");
       w.set_error_kind("Insufficient privileges");
     }},
    {"progress", [](ui::MainWindow& w) { fill_progress_scene(w); }},
    {"progress_long_texts",
     [](ui::MainWindow& w) {
       fill_progress_scene(w);
       w.set_package_short_title("A short title far too long for the view \u05e9\u05dc\u05d5\u05dd \U0001F4BE");
       w.set_package_title(std::string(300, 'W'));
       w.set_step_title("e\u0301\u0308 \u0645\u0631\u062d\u0628\u0627 " + std::string(200, 'x'));
     }},
    {"selection_long_error",
     [](ui::MainWindow& w) {
       fill_selection_scene(w);
       fill_error(w);
       std::string detail;
       for (int i = 0; i < 5; ++i) detail += std::string(1000, 'x') + "\n";
       w.set_error_detail(detail + "end of the detail " + std::string(3000, 'y'));
     }},
    {"progress_error",
     [](ui::MainWindow& w) {
       fill_progress_scene(w);
       fill_error(w);
     }},
    {"selection_long_path_error",
     [](ui::MainWindow& w) {
       fill_selection_scene(w);
       fill_error(w);
       w.set_error_detail("IO(NotFound: No such file or directory: " + long_source() + ")");
     }},
    {"progress_long_path_error",
     [](ui::MainWindow& w) {
       fill_progress_scene(w);
       fill_error(w);
       w.set_error_message("The package source cannot be read: " + long_source());
       w.set_error_detail("IO(NotFound: No such file or directory: " + long_source() + ")");
     }},
    {"selection_key_and_extensions", fill_key_and_extensions},
};

class Screens : public MainWindowTest {};

TEST_F(Screens, EveryPageAndState) {
  const std::filesystem::path dir = std::filesystem::path(UI_SCREENS_DIR);
  std::filesystem::create_directories(dir);
  int written = 0;
  for (const State& state : states) {
    for (const char* language : {"en", "fr"}) {
      for (tk::ColorScheme scheme : {tk::ColorScheme::Light, tk::ColorScheme::Dark}) {
        for (float scale : {1.f, 1.5f}) {
          SetUp();
          main->shared_globals()->resources.texts = localized_ui_texts({language});
          window().color_scheme = scheme;
          window().set_scale_factor(scale);
          state.set(*main);
          std::string file = std::string(state.name) + "-" + language + "-" +
                             (scheme == tk::ColorScheme::Dark ? "dark" : "light") + "-" +
                             (scale == 1.f ? "100" : "150") + ".png";
          ASSERT_TRUE(window().save_png((dir / file).string()).has_value()) << file;
          ++written;
        }
      }
    }
  }
  EXPECT_EQ(written, static_cast<int>(std::size(states)) * 8);
}

// The drawn extent of every line against the clip it is drawn under: the
// window, a control that clips its text, or an element that clips. Only the
// watermarks (of the cards and of the progress view) are meant to run on.
TEST_F(Screens, NoTextIsCutOrHiddenUnderAControl) {
  for (const State& state : states) {
    for (const char* language : {"en", "fr"}) {
      for (float scale : {1.f, 1.5f}) {
        SCOPED_TRACE(std::string(state.name) + " " + language + " " + std::to_string(scale));
        SetUp();
        main->shared_globals()->resources.texts = localized_ui_texts({language});
        window().set_scale_factor(scale);
        state.set(*main);
        frame();
        std::set<std::string> watermarks;
        for (const char* name : {"watermark", "package_short_title"})
          for (const tk::Element* e : all_named(name)) watermarks.insert(static_cast<const tk::Text*>(e)->text.get());
        for (const tk::DrawnText& t : drawn_texts(window())) {
          if (!watermarks.contains(t.text)) {
            EXPECT_FALSE(cut_off(t)) << describe(t);
          }
        }
      }
    }
  }
}

// The open about overlay, which a click brings up.
TEST_F(Screens, AboutOverlay) {
  fill_selection_scene(*main);
  click("version_text");
  ASSERT_TRUE(main->about_open());
  const std::filesystem::path dir = std::filesystem::path(UI_SCREENS_DIR);
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(window().save_png((dir / "about-en-light-100.png").string()).has_value());
}

}  // namespace
}  // namespace norvane::testing
