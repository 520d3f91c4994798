// The largest character height of the plate finder's scale level of a maximum.
#include "ri_char_limits.h"

#include "../segment/segment.h"

int32_t RiSearchedMaxHeight(int32_t maximum) {
  if (maximum <= 0) return maximum;
  const int32_t level = SegmentLevelForHeight(maximum);
  if (level >= kSegmentLevelCount - 1) return maximum;  // the last level has no top
  int32_t top = maximum;
  while (SegmentLevelForHeight(top + 1) == level) ++top;
  return top;
}

int32_t RiRequestedMinHeight(int32_t minimum, int32_t expected, int32_t finest_height) {
  constexpr int32_t kAllowanceAbove = 10;  // character finding's own margin starts above this
  constexpr int32_t kAllowance = 2;
  if (minimum > kAllowanceAbove || minimum <= kAllowance || finest_height <= 0 || expected != finest_height)
    return minimum;
  return minimum - kAllowance;
}

int32_t RiFinestLevelHeight(const SegmentScaleList* list) {
  if (!list || list->count < 1) return 0;
  int32_t finest = kSegmentLevelCount;
  for (int32_t i = 0; i < list->count && i < kSegmentLevelCount; ++i)
    if (list->levels[i] >= 0 && list->levels[i] < finest) finest = list->levels[i];
  return finest < kSegmentLevelCount ? SegmentHeightForLevel(finest) : 0;
}
