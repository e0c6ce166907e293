/*
 * Tests CheckSchedule, which is polled with the account fields' latest change stamp and the
 * current time. The first poll after a change sets reset_status; a check fires once per change,
 * when more than 500 ms have passed since the stamp. A configured key serves only the first check
 * of the configured fields; after an edit the typed password is sent instead. No check fires
 * without a non-empty account and a password or key.
 */
#include <gtest/gtest.h>

#include "view/credentials_worker.hpp"

namespace norvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// A fixed instant that every time in these tests is measured from.
const Clock::time_point built = Clock::time_point{} + 1000h;
const Bytes key{7, 7, 7};

AccountFields fields(Clock::time_point changed_at, std::optional<std::string> account,
                     std::optional<std::string> password, bool key_configured = false) {
  return {changed_at, std::move(account), std::move(password), key_configured};
}

TEST(CheckSchedule, ConfiguredPasswordIsCheckedAfterTheQuietTime) {
  CheckSchedule schedule(std::nullopt);
  AccountFields seen = fields(built, "alice", "pw");
  auto first = schedule.poll(seen, built + 100ms);
  EXPECT_TRUE(first.reset_status);
  EXPECT_FALSE(first.check);
  EXPECT_FALSE(schedule.poll(seen, built + 500ms).check);  // 500 ms is not yet "more than"
  auto fired = schedule.poll(seen, built + 501ms);
  EXPECT_FALSE(fired.reset_status);
  ASSERT_TRUE(fired.check);
  EXPECT_EQ(fired.check->account, "alice");
  EXPECT_EQ(fired.check->password, "pw");
  EXPECT_FALSE(fired.check->key);
  // One check per change.
  EXPECT_FALSE(schedule.poll(seen, built + 5s).check);
}

TEST(CheckSchedule, TypingKeepsPostponingTheCheck) {
  CheckSchedule schedule(std::nullopt);
  Clock::time_point now = built;
  std::string typed;
  // A keystroke every 300 ms for three seconds, polled every 100 ms.
  for (int tick = 1; tick <= 30; ++tick) {
    now += 100ms;
    if (tick % 3 == 0) typed += 'x';
    // The stamp trails now by 100, 200 or 0 ms, so it moves every third tick and the quiet time
    // never exceeds 200 ms; at tick 30 it equals now.
    auto step = schedule.poll(fields(now - (tick % 3) * 100ms, typed, ""), now);
    EXPECT_FALSE(step.check) << "tick " << tick;
  }
  Clock::time_point last_key = now;
  for (auto after : {100ms, 200ms, 300ms, 400ms, 500ms})
    EXPECT_FALSE(schedule.poll(fields(last_key, typed, ""), last_key + after).check);
  // 500 ms after the last stamp is not enough; 600 ms is.
  auto fired = schedule.poll(fields(last_key, typed, ""), last_key + 600ms);
  ASSERT_TRUE(fired.check);
  EXPECT_EQ(fired.check->account, typed);
}

TEST(CheckSchedule, ConfiguredKeyServesTheFirstCheckOnly) {
  CheckSchedule schedule(key);
  auto first = schedule.poll(fields(built, "alice", std::nullopt, true), built + 600ms);
  ASSERT_TRUE(first.check);
  EXPECT_EQ(first.check->key, key);
  EXPECT_EQ(first.check->password, "");

  // The user types: the key is dropped from the context, the password counts.
  Clock::time_point edit = built + 2s;
  auto typed = schedule.poll(fields(edit, "alice", "typed"), edit + 600ms);
  EXPECT_TRUE(typed.reset_status);
  ASSERT_TRUE(typed.check);
  EXPECT_FALSE(typed.check->key);
  EXPECT_EQ(typed.check->password, "typed");
}

TEST(CheckSchedule, KeyIsNotSentWithAnAccountTypedBeforeTheFirstCheck) {
  CheckSchedule schedule(key);
  // The configured fields change before their check fires, so the key never goes out, not even
  // with the new account.
  EXPECT_FALSE(schedule.poll(fields(built, "alice", std::nullopt, true), built + 100ms).check);
  Clock::time_point edit = built + 200ms;
  auto fired = schedule.poll(fields(edit, "mallory", "typed"), edit + 600ms);
  ASSERT_TRUE(fired.check);
  EXPECT_EQ(fired.check->account, "mallory");
  EXPECT_FALSE(fired.check->key);
}

TEST(CheckSchedule, NothingToCheck) {
  struct Case {
    const char* name;
    AccountFields seen;
    std::optional<Bytes> first_key;
  };
  // An empty account counts as none even with the key, and a stamp an hour ahead never becomes
  // quiet, so nothing fires by ten seconds.
  const Case cases[] = {
      {"no account", fields(built, std::nullopt, "pw"), std::nullopt},
      {"account without password or key", fields(built, "alice", std::nullopt), std::nullopt},
      {"empty account", fields(built, "", "pw"), std::nullopt},
      {"empty account with the key", fields(built, "", std::nullopt, true), key},
      {"stamp in the future", fields(built + 1h, "alice", "pw"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckSchedule schedule(c.first_key);
    EXPECT_TRUE(schedule.poll(c.seen, built + 100ms).reset_status);
    for (auto later : {1s, 10s}) EXPECT_FALSE(schedule.poll(c.seen, built + later).check);
  }
}

// Emptying the account after a check resets the status and schedules nothing; a later non-empty
// account is checked as usual.
TEST(CheckSchedule, ClearingTheAccountResetsAndCancels) {
  CheckSchedule schedule(std::nullopt);
  ASSERT_TRUE(schedule.poll(fields(built, "alice", "pw"), built + 600ms).check);
  Clock::time_point cleared = built + 2s;
  auto step = schedule.poll(fields(cleared, "", "pw"), cleared + 100ms);
  EXPECT_TRUE(step.reset_status);
  EXPECT_FALSE(schedule.poll(fields(cleared, "", "pw"), cleared + 5s).check);
  // Typing again checks again.
  Clock::time_point retyped = built + 10s;
  EXPECT_TRUE(schedule.poll(fields(retyped, "bob", "pw"), retyped + 600ms).check);
}

}  // namespace
}  // namespace norvane
