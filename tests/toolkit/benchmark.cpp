// Renders the sample scene (777 x 480: about 30 texts, 9 SVG icons, nested
// layouts) as full frames and prints the frame rate. A figure, not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "scene.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/repeater.hpp"
#include "toolkit/text.hpp"
#include "toolkit/window.hpp"

namespace {
struct Licence {
  std::string name, version, licence, repository;
  bool operator==(const Licence&) const = default;
};
}  // namespace

int main(int argc, char**) {
  tk::Window window;
  tk_test::build_sample_scene(window, argc < 2);
  int texts = 0, images = 0;
  for (const auto& item : window.items()) {
    texts += item.role == tk::Role::Text;
    images += item.role == tk::Role::Image;
  }
  (void)window.render();  // warm the glyph cache and the icon bitmaps
  for (float scale : {1.f, 1.5f}) {
    window.set_scale_factor(scale);
    tk::Bitmap bitmap(1, 1);
    window.render_to(bitmap);
    // Five rounds of 100 frames: the best round shows the renderer, the mean
    // also the load of the machine.
    double best = 1e9, total = 0;
    for (int round = 0; round < 5; ++round) {
      const int frames = 100;
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < frames; ++i) {
        // Every frame is a full one: layout and paint of the whole scene.
        window.background = tk::Color::rgb(i % 2 ? 0xfafafa : 0xfafafb);
        window.render_to(bitmap);
      }
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
      best = std::min(best, ms);
      total += ms;
    }
    std::printf("scale %.1f: %d texts, %d images, full frame %.2f ms (best round), %.2f ms (mean), %.0f frames per second\n",
                scale, texts, images, best, total / 5, 1000.0 / best);
  }
  // A long list in a clipped viewport, as the licence list: 588 rows of
  // three texts, of which a screenful shows.
  std::vector<Licence> rows;
  for (int i = 0; i < 588; ++i)
    rows.push_back({"package-" + std::to_string(i), "1." + std::to_string(i), "MIT OR Apache-2.0",
                    "https://example.org/projects/package-" + std::to_string(i)});
  auto model = tk::make_vector_model(rows);
  tk::Window list;
  auto& viewport = list.set_content(tk::make<tk::Element>([](tk::Element& e) {
    e.width = 745.f;
    e.height = 380.f;
    e.clip = true;
  }));
  auto& column = viewport.add(tk::make<tk::VerticalLayout>([](tk::VerticalLayout& l) {
    l.spacing = 8.f;
    l.alignment = tk::Alignment::Start;
    l.x = 0.f;
    l.y = -4000.f;  // scrolled into the middle
  }));
  column.add(tk::repeat<Licence>([&] { return tk::ModelPtr<Licence>(model); }, [](tk::Row<Licence>& r) {
    return tk::make<tk::VerticalLayout>(
        [](tk::VerticalLayout&) {},
        tk::make<tk::Text>([&r](tk::Text& t) {
          t.text = [&r] { return r.data.get().name + "  " + r.data.get().version; };
          t.font_size = 21.f;
          t.font_weight = 600;
        }),
        tk::make<tk::Text>([&r](tk::Text& t) { t.text = [&r] { return r.data.get().licence; }; }),
        tk::make<tk::Text>([&r](tk::Text& t) {
          t.text = [&r] { return r.data.get().repository; };
          t.color = tk::Color::rgb(0x0000ff);
        }));
  }));
  tk::Bitmap bitmap(1, 1);
  list.render_to(bitmap);
  const int frames = 100;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    column.y = -4000.f - static_cast<float>(i % 2);  // scrolling: layout and paint again
    list.render_to(bitmap);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
  std::printf("588-row list in a 745 x 380 viewport: %.2f ms per scrolled frame\n", ms);
  return 0;
}
