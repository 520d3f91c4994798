#include "../ri_clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

void SleepMs(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

TEST(RiClock, ZeroLimitIsExceededAtOnce) {
  int64_t start = RiClockNow();
  EXPECT_EQ(RiTimeExceeded(start, 0), 1);
  EXPECT_EQ(RiRemainingTime(start, 0), 0);
}

TEST(RiClock, NoLimitLeavesMinusOne) { EXPECT_EQ(RiRemainingTime(RiClockNow(), -1), -1); }

TEST(RiClock, PassedLimitGivesZeroNeverNegative) {
  int64_t start = RiClockNow() - 5000;  // five seconds ago
  EXPECT_EQ(RiTimeExceeded(start, 1000), 1);
  EXPECT_EQ(RiRemainingTime(start, 1000), 0);
}

TEST(RiClock, FreshStartIsNotExceeded) {
  int64_t start = RiClockNow();
  EXPECT_EQ(RiTimeExceeded(start, 60000), 0);
  int32_t left = RiRemainingTime(start, 60000);
  EXPECT_GT(left, 59000);
  EXPECT_LE(left, 60000);
}

TEST(RiClock, CountsWallTimeNotProcessorTime) {
  // A sleeping thread uses no processor time; the recognition limit must still run out.
  int64_t start = RiClockNow();
  SleepMs(60);
  EXPECT_GE(RiElapsed(start), 50);
  EXPECT_EQ(RiTimeExceeded(start, 50), 1);
  EXPECT_LE(RiRemainingTime(start, 50), 0);
}

TEST(RiClock, ElapsedIsTheAbsoluteDifference) {
  // A start value in the future (another clock base) still gives a positive distance.
  int64_t start = RiClockNow() + 3000;
  EXPECT_GE(RiElapsed(start), 2900);
  EXPECT_EQ(RiTimeExceeded(start, 2000), 1);
}

}  // namespace
