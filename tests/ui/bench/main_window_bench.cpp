// Frame times of the main window, offscreen: the selection page with three
// cards and two dependency rows, the progress view and the error block, at
// scale 1.0 and 1.5; and the time from new_main_window to the first finished
// frame. Prints figures; asserts nothing.
#include <chrono>
#include <cstdio>

#include "toolkit/canvas.hpp"
#include "toolkit/window.hpp"
#include "view/resources.hpp"
#include "window_fixture.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// Returns the whole time; prints how much of it new_main_window took.
double first_frame_ms() {
  auto start = clock_type::now();
  auto made = norvane::ui::new_main_window();
  if (!made) return -1;
  const double created = ms_since(start);
  auto& main = **made;
  main.shared_globals()->resources.texts = norvane::localized_ui_texts({"en-US"});
  norvane::testing::fill_selection_scene(main);
  tk::Bitmap bitmap(1, 1);
  main.window().render_to(bitmap);
  const double total = ms_since(start);
  std::printf("  new_main_window %.2f ms, first frame %.2f ms\n", created, total - created);
  return total;
}

template <class Fill>
void frames(const char* what, Fill fill) {
  for (float scale : {1.f, 1.5f}) {
    auto made = norvane::ui::new_main_window();
    if (!made) return;
    auto& main = **made;
    main.shared_globals()->resources.texts = norvane::localized_ui_texts({"en-US"});
    fill(main);
    tk::Window& window = main.window();
    window.set_scale_factor(scale);
    tk::Bitmap bitmap(1, 1);
    window.render_to(bitmap);  // warm the glyph cache
    constexpr int count = 300;
    auto start = clock_type::now();
    for (int i = 0; i < count; ++i) {
      window.request_redraw();
      window.render_to(bitmap);
    }
    std::printf("%-28s scale %.1f: %7.3f ms per full frame (%dx%d px)\n", what, scale, ms_since(start) / count,
                bitmap.width(), bitmap.height());
  }
}

}  // namespace

int main() {
  {
    // What the platform costs alone: the process's first native window.
    auto start = clock_type::now();
    tk::Window plain;
    if (!plain.create_native()) return 1;
    std::printf("first native window of the process alone: %.2f ms\n", ms_since(start));
  }
  double cold = first_frame_ms();
  double warm = first_frame_ms();
  std::printf("new_main_window to first frame: %.2f ms (first in the process, fonts registered), %.2f ms after\n",
              cold, warm);
  frames("selection, 3 cards, 2 deps", [](norvane::ui::MainWindow& w) { norvane::testing::fill_selection_scene(w); });
  frames("progress view", [](norvane::ui::MainWindow& w) { norvane::testing::fill_progress_scene(w); });
  frames("progress view + error block", [](norvane::ui::MainWindow& w) {
    norvane::testing::fill_progress_scene(w);
    norvane::testing::fill_error(w);
  });
  frames("selection + error block", [](norvane::ui::MainWindow& w) {
    norvane::testing::fill_selection_scene(w);
    norvane::testing::fill_error(w);
  });
  return 0;
}
