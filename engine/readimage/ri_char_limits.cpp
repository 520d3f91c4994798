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
