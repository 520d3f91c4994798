// Candidate regions of a pass image.
#include <cstdlib>

#include "segment.h"

int SegmentBoxesOverlap(const ImBox& a, const ImBox& b) { return 0; }

int SegmentFindCandidates(const ImageArray& image, SegmentCandidateList* list, const SegmentParameters* parameters) {
  if (!list) return kSegmentBadArgument;
  *list = {0, nullptr};
  return kSegmentOk;
}

void SegmentFreeCandidates(SegmentCandidateList* list) {
  if (!list) return;
  std::free(list->candidates);
  *list = {0, nullptr};
}
