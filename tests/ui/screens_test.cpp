// Pictures of every page and state, in both languages, both colour schemes
// and two scales, written into the build folder to be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "view/resources.hpp"
#include "window_fixture.hpp"

namespace norvane::testing {
namespace {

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
  EXPECT_EQ(written, 96);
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
