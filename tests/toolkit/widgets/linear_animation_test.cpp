/*
 * Checks LinearAnimation at fixed instants: retarget starts a straight move from the current value
 * to a target over a duration, value_at reads the value at any time, and running_at says whether
 * the move is still under way.
 */
#include "toolkit/widgets/linear_animation.hpp"

#include <gtest/gtest.h>

namespace tk {
namespace {

using namespace std::chrono_literals;

TEST(LinearAnimation, MovesLinearlyAndStopsAtTheTarget) {
  // Starting one second past the clock's zero point lets every probe be written as an offset from
  // t0.
  const auto t0 = LinearAnimation::Clock::time_point{} + 1s;
  LinearAnimation a(0);
  a.retarget(1, 100ms, t0);
  EXPECT_FLOAT_EQ(a.value_at(t0), 0);
  EXPECT_FLOAT_EQ(a.value_at(t0 + 25ms), 0.25f);
  EXPECT_FLOAT_EQ(a.value_at(t0 + 50ms), 0.5f);
  EXPECT_TRUE(a.running_at(t0 + 99ms));
  EXPECT_FLOAT_EQ(a.value_at(t0 + 100ms), 1);
  EXPECT_FALSE(a.running_at(t0 + 100ms));
  EXPECT_FLOAT_EQ(a.value_at(t0 + 1s), 1);
}

TEST(LinearAnimation, RetargetMidwayContinuesFromTheShownValue) {
  const auto t0 = LinearAnimation::Clock::time_point{} + 1s;
  LinearAnimation a(0);
  a.retarget(1, 100ms, t0);
  // At t0+40ms the first move shows 0.4, and the new move starts from there. Reaching 0 takes
  // 100ms, so at +90ms it is half way: 0.4 - 0.2 = 0.2.
  a.retarget(0, 100ms, t0 + 40ms);
  EXPECT_FLOAT_EQ(a.value_at(t0 + 40ms), 0.4f);
  EXPECT_FLOAT_EQ(a.value_at(t0 + 90ms), 0.2f);
  EXPECT_FLOAT_EQ(a.value_at(t0 + 140ms), 0);
  a.set(0.7f);
  EXPECT_FLOAT_EQ(a.value_at(t0), 0.7f);
  EXPECT_FALSE(a.running_at(t0));
}

}  // namespace
}  // namespace tk
