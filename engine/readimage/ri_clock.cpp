/*
 * Reads the monotonic clock in milliseconds; both limit checks build on the time elapsed since the
 * caller's start reading.
 */
#include "ri_clock.h"

#include <ctime>

int64_t RiClockNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t RiElapsed(int64_t start) {
  int64_t difference = RiClockNow() - start;
  return difference < 0 ? -difference : difference;
}

int RiTimeExceeded(int64_t start, int32_t limit) { return RiElapsed(start) >= limit ? 1 : 0; }

int32_t RiRemainingTime(int64_t start, int32_t limit) {
  if (limit == -1) return -1;
  int64_t elapsed = RiElapsed(start);
  // With limit 500, 480 elapsed leaves 20; from 500 on it leaves 0.
  return elapsed < limit ? static_cast<int32_t>(limit - elapsed) : 0;
}
