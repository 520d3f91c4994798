// The character heights that character finding accepts in a candidate region.
#pragma once

#include <cstdint>

struct SegmentScaleList;

// The plate finder searches whole scale levels: the level that the largest character height
// selects also finds characters up to the top of its band. Character finding accepts all of
// them, so the maximum grows to the largest height of that level. The last level has no top:
// a maximum there, or one of 0 or less, is left alone.
int32_t RiSearchedMaxHeight(int32_t maximum);

// The smallest character height a region's character finding is asked for. Character finding
// keeps only ink taller than its minimum and, for minimums above 10, already allows 2 pixels
// for the ink a small resampled character loses at its ends. A region of the finest level the
// plate finder searches holds every text smaller than that level too, so there the same
// allowance holds for the small minimums. `finest_height` is that level's character height
// (0 or less: unknown, the minimum is kept).
int32_t RiRequestedMinHeight(int32_t minimum, int32_t expected, int32_t finest_height);
// The character height of the finest level of a scale list; 0 for none.
int32_t RiFinestLevelHeight(const SegmentScaleList* list);
