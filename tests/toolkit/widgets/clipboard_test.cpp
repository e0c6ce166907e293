/*
 * Checks that clipboard text round-trips, including non-ASCII letters, a no-break space, a
 * character outside the BMP and the empty string.
 */
#include "toolkit/widgets/clipboard.hpp"

#include <gtest/gtest.h>

namespace tk {
namespace {

TEST(Clipboard, RoundTripsUnicodeText) {
  const std::u16string text = u"Élan \u00a0日本 \U0001F600 end";
  ASSERT_TRUE(clipboard::write_text(text));
  EXPECT_EQ(clipboard::read_text(), text);
  ASSERT_TRUE(clipboard::write_text(u""));
  EXPECT_EQ(clipboard::read_text(), u"");
}

}  // namespace
}  // namespace tk
