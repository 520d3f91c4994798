// Search areas: the caller's area of interest as a rectangle or a mask of the working image.
#include <cstdlib>

#include "segment.h"

SegmentSearchArea* SegmentCreateSearchArea(int32_t top, int32_t left, int32_t bottom, int32_t right,
                                           int32_t orientation, int32_t capture_type, const ImTransform* reference) {
  return nullptr;
}

SegmentSearchArea* SegmentCreateSearchAreaFromMask(const uint8_t* mask, int32_t rows, int32_t columns,
                                                   int32_t invert, int32_t orientation, int32_t capture_type,
                                                   const ImTransform* reference) {
  return nullptr;
}

void SegmentDestroySearchArea(SegmentSearchArea* area) {
  if (!area) return;
  std::free(area->mask);
  std::free(area);
}
