// The recognition clock: one monotonic millisecond clock that every stage of a recognition
// measures its time limit against, from the start value taken when the main loop begins.
#pragma once

#include <cstdint>

// Milliseconds of the monotonic clock (not process CPU time).
int64_t RiClockNow();
// Whole milliseconds between start and now (absolute difference).
int64_t RiElapsed(int64_t start);
// 1 when at least limit milliseconds have passed since start, else 0. Callers test -1 first;
// a negative limit is exceeded at once.
int RiTimeExceeded(int64_t start, int32_t limit);
// -1 for no limit (-1), else the milliseconds left, never below 0.
int32_t RiRemainingTime(int64_t start, int32_t limit);
