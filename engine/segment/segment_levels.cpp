// Scale levels, the scale list and the parameter record.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "../image/im_reduce.h"
#include "segment.h"

namespace {

// Single-precision factors: the character heights of the levels follow from these exact values.
constexpr float kFactor[kSegmentLevelCount] = {1.0f, 0.75f, 0.6666667f, 0.5f,  0.4f,
                                               0.33333334f, 0.25f, 0.2f, 0.125f, 0.0625f};

// Every level is made directly from the pass image.
constexpr SegmentReduceRoutine kRoutine[kSegmentLevelCount] = {
    nullptr,        ImReduceThreeQuarters, ImReduceTwoThirds, ImReduceByTwo,   ImReduceTwoFifths,
    ImReduceByThree, ImReduceByFour,       ImReduceByFive,    ImReduceByEight, ImReduceBySixteen};

// Level 7, factor 0.2, is left out; a caller who wants it passes its own list to
// SegmentSetScaleList.
constexpr int32_t kDefaultLevels[] = {0, 1, 2, 3, 4, 5, 6, 8, 9};

}  // namespace

float SegmentLevelFactor(int32_t level) { return level >= 0 && level < kSegmentLevelCount ? kFactor[level] : 0.0f; }

// Picks the level whose factor lies nearest 13 / (height - 2), by comparing that ratio with the
// midpoints between neighbouring factors. Height 28 wants 13 / 26 = 0.5: the midpoint 0.583 after
// level 2 is not below it, 0.45 after level 3 is, so the result is 3.
int32_t SegmentLevelForHeight(int32_t height) {
  // Heights under 10, negative ones included, count as 10; the 64-bit subtraction cannot overflow.
  const double wanted = 13.0 / static_cast<double>(std::max(int64_t{height} - 2, int64_t{8}));
  for (int32_t i = 0; i < kSegmentLevelCount - 1; ++i)
    if ((double{kFactor[i]} + kFactor[i + 1]) / 2.0 < wanted) return i;
  // Reached from height 141 up, where the ratio falls below the last midpoint, 0.09375.
  return kSegmentLevelCount - 1;
}

int32_t SegmentHeightForLevel(int32_t level) {
  if (level < 0 || level >= kSegmentLevelCount) return 0;
  // In double: 13 / 0.6666667f is 19.4999994, which single precision would round up to 20.
  return static_cast<int32_t>(13.0 / kFactor[level] + 0.5);
}

// Null means either a bad argument or no memory. Repeated levels are accepted, and the caller owns
// the result.
SegmentScaleList* SegmentCreateScaleList(const int32_t* levels, int32_t count) {
  if (!levels || count < 1 || count > kSegmentLevelCount) return nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (levels[i] < 0 || levels[i] >= kSegmentLevelCount) return nullptr;
  auto* list = static_cast<SegmentScaleList*>(std::calloc(1, sizeof(SegmentScaleList)));
  if (!list) return nullptr;
  list->count = count;
  for (int32_t i = 0; i < count; ++i) {
    list->levels[i] = levels[i];
    // No level is made from another, so the given order already puts sources first.
    list->order[i] = levels[i];
    list->routine[i] = kRoutine[levels[i]];
    list->depth[i] = 0;
  }
  return list;
}

void SegmentDestroyScaleList(SegmentScaleList* list) { std::free(list); }

int SegmentCreateParameters(SegmentParameters** out) {
  *out = nullptr;
  auto* p = static_cast<SegmentParameters*>(std::calloc(1, sizeof(SegmentParameters)));
  if (!p) return kSegmentNoMemory;
  p->scale_list = SegmentCreateScaleList(kDefaultLevels, static_cast<int32_t>(std::size(kDefaultLevels)));
  // The half-built record is released here, and the caller's pointer stays null.
  if (!p->scale_list) {
    std::free(p);
    return kSegmentNoMemory;
  }
  p->search_area = nullptr;
  p->plate_colour = 1;
  p->rows_mode = 1;
  p->min_score_offset = 0;
  p->colour_inversion = 0;
  p->delete_overlaps = 1;
  p->band_offset = 0;
  p->margin_factor_w = 50;
  p->margin_factor_h = 150;
  *out = p;
  return kSegmentOk;
}

// The record owns its search area and scale list, so both go before it.
void SegmentDestroyParameters(SegmentParameters* p) {
  if (!p) return;
  SegmentDestroySearchArea(p->search_area);
  SegmentDestroyScaleList(p->scale_list);
  std::free(p);
}

// Repeats the checks of SegmentCreateScaleList so that a null from it can only mean no memory.
int SegmentSetScaleList(SegmentParameters* p, const int32_t* levels, int32_t count) {
  if (!levels || count < 1 || count > kSegmentLevelCount) return kSegmentBadArgument;
  for (int32_t i = 0; i < count; ++i)
    if (levels[i] < 0 || levels[i] >= kSegmentLevelCount) return kSegmentBadArgument;
  SegmentScaleList* list = SegmentCreateScaleList(levels, count);
  if (!list) return kSegmentNoMemory;
  // The old list goes only once the new one exists, so a failed call leaves the record unchanged.
  SegmentDestroyScaleList(p->scale_list);
  p->scale_list = list;
  return kSegmentOk;
}

// The record takes ownership of the area. Setting the same pointer again must not destroy it, or
// the record would keep a dangling pointer.
void SegmentSetSearchArea(SegmentParameters* p, SegmentSearchArea* area) {
  if (p->search_area != area) SegmentDestroySearchArea(p->search_area);
  p->search_area = area;
}
