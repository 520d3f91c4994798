// The texts "HIN/UN" of the dangerous-goods table, generated at build time: the entries with
// a hazard identification number first, then those without (never matched).
#pragma once

#include <cstdint>

extern const int32_t kSgDgCodeCount;
extern const int32_t kSgDgCodesWithHazard;
extern const char* const kSgDgCodes[];
