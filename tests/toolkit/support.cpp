/*
 * Registers three embedded font faces with the shared registry once, and builds output file paths
 * under TK_TEST_OUTPUT_DIR.
 */
#include "support.hpp"

#include <span>

#include "toolkit/font.hpp"

std::span<const unsigned char> tk_test_inter_regular();
std::span<const unsigned char> tk_test_inter_semibold();
std::span<const unsigned char> tk_test_inter_black();

namespace tk_test {

void register_fonts() {
  // A function-local static runs the registration on the first call only, and does it once even
  // across threads; add's results are ignored.
  static const bool done = [] {
    auto& f = tk::FontRegistry::shared();
    (void)f.add(tk_test_inter_regular(), "Inter", 400);
    (void)f.add(tk_test_inter_semibold(), "Inter", 600);
    (void)f.add(tk_test_inter_black(), "Inter", 900);
    return true;
  }();
  (void)done;
}

std::string output_path(const std::string& file) { return std::string(TK_TEST_OUTPUT_DIR) + "/" + file; }

}  // namespace tk_test
