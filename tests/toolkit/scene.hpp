// A sample scene the size of the setup's selection page: two cards with
// their watermarks, texts, badges and icons, a dependency row, buttons and a
// version text. Used by the look test and the benchmark.
#pragma once

#include "toolkit/window.hpp"

namespace tk_test {

// With the error block: drawn over the page at opacity 0.8.
void build_sample_scene(tk::Window& window, bool with_error_block = false);

}  // namespace tk_test
