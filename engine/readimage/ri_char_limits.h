// The character heights that character finding accepts in a candidate region.
#pragma once

#include <cstdint>

// The plate finder searches whole scale levels: the level that the largest character height
// selects also finds characters up to the top of its band. Character finding accepts all of
// them, so the maximum grows to the largest height of that level. The last level has no top:
// a maximum there, or one of 0 or less, is left alone.
int32_t RiSearchedMaxHeight(int32_t maximum);
