#include "toolkit/layout.hpp"
#include "toolkit/widgets/button.hpp"
#include "ui/about_panel.hpp"
#include "ui/window_parts.hpp"

namespace norvane::ui {

tk::ElementPtr make_about_overlay(MainWindow::State& state) {
  std::unique_ptr<AboutPanel> panel = make_about_panel(state.resources());
  panel->name = "about_panel";
  panel->vertical_stretch = 1.f;
  state.about_panel = panel.get();
  auto ok = tk::make<tk::Button>([&state](tk::Button& b) {
    b.name = "about_ok";
    b.text = std::string("OK");
    b.clicked = [&state] { state.about_open = false; };
  });
  auto overlay = tk::make<tk::VerticalLayout>(
      [&state](tk::VerticalLayout& l) {
        l.name = "about_overlay";
        l.padding = tk::Insets(16);
        fill_area(l);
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
