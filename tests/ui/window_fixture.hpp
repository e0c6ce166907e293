// A main window as the controllers build it, with English texts (unless a
// test chooses others), offscreen frames and input delivered the way the
// native window hands it on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/window.hpp"
#include "ui/main_window.hpp"
#include "ui/row_records.hpp"

namespace norvane::testing {

class MainWindowTest : public ::testing::Test {
 public:
  static ui::ComponentEntry component(std::string id, std::string title);
  static ui::DependencyEntry dependency(std::string id, std::string name, std::string url);

 protected:
  void SetUp() override;

  tk::Window& window() { return main->window(); }
  // Lays the window out (a frame without painting).
  void frame() { window().update(); }
  tk::Element& element(std::string_view name);
  // The element's box in window coordinates, after a frame.
  tk::Rect box(std::string_view name);
  // Visible itself and through every ancestor.
  bool shown(std::string_view name);
  void click(tk::Point at);
  void click(std::string_view name);
  // Every element of the window with this name, after a frame.
  std::vector<const tk::Element*> all_named(std::string_view name);

  // A selection page with rows.
  std::shared_ptr<tk::VectorModel<ui::ComponentEntry>> show_rows(std::vector<ui::ComponentEntry> rows);

  std::shared_ptr<ui::MainWindow> main;
};

// The figures of a scene with several cards, dependency rows and an error, the
// same for the pictures and the benchmark.
void fill_selection_scene(ui::MainWindow& main);
void fill_progress_scene(ui::MainWindow& main);
void fill_error(ui::MainWindow& main);

}  // namespace norvane::testing
