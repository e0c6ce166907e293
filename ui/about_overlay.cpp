/*
 * Builds the about overlay of the main window and opens and closes it through the window's shared
 * state. make_about_overlay records the panel and the OK button in that state, and the overlay's
 * visibility follows state.about_open. open_about hands the panel the current licences, remembers
 * the focused element as a weak reference and moves the focus to OK; close_about gives the focus
 * back.
 */
#include "toolkit/layout.hpp"
#include "toolkit/widgets/button.hpp"
#include "ui/about_panel.hpp"
#include "ui/window_parts.hpp"

namespace norvane::ui {

void open_about(MainWindow::State& state) {
  // The panel receives the licences as they are at opening time.
  if (state.about_panel) state.about_panel->licences = state.licences.get();
  tk::Element* focused = state.window.focus_element();
  state.focus_before_about = focused ? focused->weak_ref() : tk::ElementRef();
  state.about_open = true;
  if (state.about_ok) state.window.set_focus(state.about_ok);
}

void close_about(MainWindow::State& state) {
  state.about_open = false;
  tk::Element* back = state.focus_before_about.get();
  state.focus_before_about = {};
  // When the remembered element is gone or hidden, the focus is cleared instead.
  state.window.set_focus(back && back->shown() ? back : nullptr);
}

tk::ElementPtr make_about_overlay(MainWindow::State& state) {
  std::unique_ptr<AboutPanel> panel = make_about_panel(state.resources());
  panel->name = "about_panel";
  panel->vertical_stretch = 1.f;
  state.about_panel = panel.get();
  auto ok = tk::make<tk::Button>([&state](tk::Button& b) {
    b.name = "about_ok";
    b.text = std::string("OK");
    b.clicked = [&state] { close_about(state); };
  });
  state.about_ok = ok.get();
  auto overlay = tk::make<tk::VerticalLayout>(
      [&state](tk::VerticalLayout& l) {
        l.name = "about_overlay";
        l.padding = tk::Insets(16);
        fill_area(l);
        // A binding, so the overlay shows and hides as about_open changes.
        l.visible = [&state] { return state.about_open.get(); };
      },
      std::move(panel),
      tk::make<tk::HorizontalLayout>(
          [](tk::HorizontalLayout& l) {
            l.alignment = tk::Alignment::Center;
            fill_area(l);
          },
          std::move(ok)));
  return overlay;
}

}  // namespace norvane::ui
