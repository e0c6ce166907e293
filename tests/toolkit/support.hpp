// Shared helpers of the toolkit tests: fonts registered once, and pixels.
#pragma once

#include <string>

#include "toolkit/image.hpp"
#include "toolkit/window.hpp"

namespace tk_test {

// Registers the embedded Inter faces with the toolkit once.
void register_fonts();
// Where tests write the PNG files they render.
std::string output_path(const std::string& file);

}  // namespace tk_test
