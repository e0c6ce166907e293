/*
 * Builds the finish page: a title over one of two result lines, and a button area with Configure
 * and Exit. Which line shows and whether Configure works both follow state.finished, so writing
 * that one property switches the page between its success and error forms. Every text comes from
 * state.texts() and is read again when the texts change.
 */
#include "toolkit/layout.hpp"
#include "toolkit/text.hpp"
#include "toolkit/widgets/button.hpp"
#include "ui/text_components.hpp"
#include "ui/window_parts.hpp"

namespace norvane::ui {

tk::ElementPtr make_finish_part(MainWindow::State& state) {
  // Exactly one of the two lines is visible at a time: success_text while finished is true,
  // errors_text while it is false.
  auto result_line = tk::make_with<tk::Element>(tk::make<tk::Text>([&state](tk::Text& t) {
                                                  t.name = "success_text";
                                                  t.text = [&state] { return state.texts().success_text; };
                                                  t.visible = [&state] { return state.finished.get(); };
                                                  t.min_width = 0.f;
                                                }),
                                                tk::make<tk::Text>([&state](tk::Text& t) {
                                                  t.name = "errors_text";
                                                  t.text = [&state] { return state.texts().errors_text; };
                                                  t.visible = [&state] { return !state.finished.get(); };
                                                  t.min_width = 0.f;
                                                }));
  auto texts = tk::make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) {
        l.padding = tk::Insets(16);
        l.alignment = tk::Alignment::Start;
        fill_area(l);
      },
      tk::make<TitleText>([&state](TitleText& t) {
        t.name = "finished_title";
        t.text = [&state] { return state.texts().finished_text; };
        t.min_width = 0.f;
      }),
      std::move(result_line));

  // Configure keeps its room while hidden, so Exit never moves.
  auto configure = tk::make<tk::Button>([&state](tk::Button& b) {
    b.name = "configure";
    b.text = [&state] { return state.texts().configure_label; };
    b.visible = [&state] { return state.configurable.get(); };
    // Configure is enabled only after a successful finish; on the error form it keeps its place
    // but cannot be clicked.
    b.enabled = [&state] { return state.finished.get(); };
    // Configure reports itself first and then runs the same callback as Exit, so the controller
    // sees configure_clicked before cancel_clicked.
    b.clicked = [&state] {
      state.configure_clicked();
      state.cancel_clicked();
    };
  });
  auto exit = tk::make<tk::Button>([&state](tk::Button& b) {
    b.name = "exit";
    b.text = [&state] { return state.texts().exit_label; };
    b.clicked = [&state] { state.cancel_clicked(); };
  });
  auto buttons = button_area(16.f, std::move(configure), std::move(exit));
  return tk::make_with<tk::Element>(std::move(texts), std::move(buttons));
}

}  // namespace norvane::ui
