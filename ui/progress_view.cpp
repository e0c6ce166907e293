/*
 * Builds the progress view as two stacked layers in one clipped element: a large, faint watermark
 * of the short title, added first, and a padded column with the title, a 10 px bar and the current
 * step. Every value is read from State, so the controller only writes package_title, progress,
 * step_title and the tint.
 */
#include "toolkit/layout.hpp"
#include "toolkit/text.hpp"
#include "toolkit/widgets/progress_indicator.hpp"
#include "ui/text_components.hpp"
#include "ui/window_parts.hpp"

namespace norvane::ui {

tk::ElementPtr make_progress_view(MainWindow::State& state) {
  // The short title is a faint watermark behind the column; it is cut off at
  // the view's edge rather than wrapped.
  auto watermark = tk::make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) {
        l.padding = tk::Insets(12, -4, 0, 0);
        l.alignment = tk::Alignment::Start;
        l.cross_alignment = tk::Alignment::Start;
        fill_area(l);
      },
      tk::make<tk::Text>([&state](tk::Text& t) {
        t.name = "package_short_title";
        t.text = [&state] { return state.package_short_title.get(); };
        // Sizes scale with rem: at a rem of 14 the watermark is 112 px, with -5.6 px of spacing
        // between letters.
        t.font_size = [&t] { return std::optional<float>(8.f * t.rem()); };
        t.font_weight = std::optional<int>(900);
        t.letter_spacing = [&t] { return -0.4f * t.rem(); };
        // The tint defaults to transparent, so the watermark stays invisible until package_tint is
        // set.
        t.color = [&state] { return std::optional<tk::Color>(state.package_tint.get()); };
        t.min_width = 0.f;
      }));
  auto column = tk::make<tk::VerticalLayout>(
      [](tk::VerticalLayout& l) {
        l.padding = tk::Insets(28);
        l.spacing = 4.f;
        l.alignment = tk::Alignment::Start;
        fill_area(l);
      },
      tk::make<TitleText>([&state](TitleText& t) {
        t.name = "package_title";
        t.text = [&state] { return state.package_title.get(); };
        t.elide = true;
      }),
      tk::make<tk::ProgressIndicator>([&state](tk::ProgressIndicator& p) {
        p.name = "progress_bar";
        p.height = std::optional<float>(10.f);
        // state.progress is the 0-to-1 fraction written by set_progress.
        p.progress = [&state] { return state.progress.get(); };
      }),
      tk::make<tk::Text>([&state](tk::Text& t) {
        t.name = "step_title";
        t.text = [&state] { return state.step_title.get(); };
        t.elide = true;
      }));
  auto view = tk::make_with<tk::Element>(std::move(watermark), std::move(column));
  view->clip = true;
  return view;
}

}  // namespace norvane::ui
