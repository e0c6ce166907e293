/*
 * Builds the loading part: a text over an indeterminate progress bar, shown while there are no
 * component rows yet.
 */
#include "toolkit/layout.hpp"
#include "toolkit/text.hpp"
#include "toolkit/widgets/progress_indicator.hpp"
#include "ui/window_parts.hpp"

namespace norvane::ui {

tk::ElementPtr make_loading_part(MainWindow::State& state) {
  auto part = tk::make<tk::VerticalLayout>(
      [&state](tk::VerticalLayout& l) {
        l.name = "loading_part";
        l.padding = tk::Insets(16);
        l.alignment = tk::Alignment::Start;
        fill_area(l);
        // The model pointer is never null here, because MainWindow's setters replace a null model
        // with an empty one.
        l.visible = [&state] { return state.component_rows.get()->empty(); };
      },
      tk::make<tk::Text>([&state](tk::Text& t) {
        t.name = "loading_text";
        t.text = [&state] { return state.texts().loading_text; };
        t.min_width = 0.f;
      }),
      tk::make<tk::ProgressIndicator>([](tk::ProgressIndicator& p) {
        p.name = "loading_bar";
        p.indeterminate = true;
      }));
  return part;
}

}  // namespace norvane::ui
