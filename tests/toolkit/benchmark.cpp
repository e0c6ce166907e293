// Renders the sample scene (777 x 480: about 30 texts, 9 SVG icons, nested
// layouts) as full frames and prints the frame rate. A figure, not a test.
#include <chrono>
#include <cstdio>

#include "scene.hpp"
#include "toolkit/text.hpp"
#include "toolkit/window.hpp"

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
    const int frames = 300;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
      // Every frame is a full one: layout and paint of the whole scene.
      window.background = tk::Color::rgb(i % 2 ? 0xfafafa : 0xfafafb);
      window.render_to(bitmap);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
    std::printf("scale %.1f: %d texts, %d images, %.2f ms per full frame, %.0f frames per second\n", scale, texts,
                images, ms, 1000.0 / ms);
  }
  return 0;
}
