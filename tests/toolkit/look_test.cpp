/*
 * Builds the shared sample scene in the light and dark schemes, checks the rendered image is 777 x
 * 480, and writes PNGs for inspection, including one at scale 1.5 and one with the error block.
 */
#include <gtest/gtest.h>

#include "scene.hpp"
#include "support.hpp"

namespace {

TEST(Look, SampleSceneRendersAtItsSizeAndIsWrittenAsPng) {
  tk::Window w;
  w.color_scheme = tk::ColorScheme::Light;
  tk_test::build_sample_scene(w);
  tk::Image img = w.render();
  EXPECT_EQ(img.width, 777);
  EXPECT_EQ(img.height, 480);
  ASSERT_TRUE(w.save_png(tk_test::output_path("sample_scene.png")));
  w.set_scale_factor(1.5f);
  ASSERT_TRUE(w.save_png(tk_test::output_path("sample_scene_150.png")));
}

TEST(Look, ErrorBlockOverThePageAtReducedOpacity) {
  tk::Window w;
  w.color_scheme = tk::ColorScheme::Dark;
  tk_test::build_sample_scene(w, true);
  ASSERT_TRUE(w.save_png(tk_test::output_path("sample_scene_error_dark.png")));
}

}  // namespace
