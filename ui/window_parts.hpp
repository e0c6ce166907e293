// The blocks of the main window, each built over the window's state (which
// outlives every element). Internal to ui/.
#pragma once

#include "toolkit/element.hpp"
#include "toolkit/layout.hpp"
#include "ui/main_window_state.hpp"

namespace norvane::ui {

// A layout over a whole area: it may grow beyond what its cells ask for, so
// that its alignment places them within the area.
inline void fill_area(tk::Element& e) {
  e.max_width = tk::unbounded;
  e.max_height = tk::unbounded;
}

// The row of buttons at a page's bottom right, 16 px inside the area.
template <class... Buttons>
tk::ElementPtr button_area(float spacing, Buttons&&... row) {
  return tk::make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) {
        l.padding = tk::Insets(16);
        l.alignment = tk::Alignment::End;
        fill_area(l);
      },
      tk::make<tk::HorizontalLayout>(
          [spacing](tk::HorizontalLayout& l) {
            l.alignment = tk::Alignment::End;
            l.spacing = spacing;
            fill_area(l);
          },
          std::forward<Buttons>(row)...));
}

// The about overlay opens with the focus on its OK and gives the focus back
// to where it was when it closes.
void open_about(MainWindow::State& state);
void close_about(MainWindow::State& state);

tk::ElementPtr make_selection_page(MainWindow::State& state);
tk::ElementPtr make_about_overlay(MainWindow::State& state);
tk::ElementPtr make_loading_part(MainWindow::State& state);
tk::ElementPtr make_finish_part(MainWindow::State& state);
tk::ElementPtr make_progress_view(MainWindow::State& state);
tk::ElementPtr make_error_block(MainWindow::State& state);
tk::ElementPtr make_dependency_block(MainWindow::State& state);

}  // namespace norvane::ui
