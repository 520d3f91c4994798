// Cutting joined character pairs of a line at their thinnest column.
#include "sg_split_merged.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "sg_expert.h"
#include "sg_prune.h"

namespace {

// Readings at or above this count towards the line's character width.
constexpr int32_t kWellRead = 600;
// Below this a reading of a wide hypothesis is no reason to keep it whole.
constexpr int32_t kPoorlyRead = 500;

// The score of a side read as a character, -1 when it is not one; bars are what half a
// character most often reads as, so they do not count.
int32_t SideScore(const SgHypothesis* h, int32_t k) {
  const SgCandidate* r = h->empty ? nullptr : SgReadingOf(h, k);
  return r && !SgMarkSymbol(r->symbol) && !SgBarSymbol(r->symbol) ? r->score : -1;
}

}  // namespace

bool SgMergedCutStands(int32_t whole, int32_t left, int32_t right) {
  return left > whole && right > whole && std::max(left, right) >= kWellRead;
}

int32_t SgThinnestMiddleColumn(const ImageArray& seg, int32_t start, int32_t end, int32_t top, int32_t bottom) {
  if (!ImArrayValid(seg) || seg.kind != 1) return -1;
  const int32_t width = end - start + 1;
  const int32_t from = start + (width * 30 + 50) / 100, to = start + (width * 70 + 50) / 100;
  if (width < 8 || from >= to || from < 0 || to >= seg.width) return -1;
  if (top < 0 || bottom >= seg.height || top > bottom) return -1;
  const int32_t middle2 = from + to;  // twice the middle column
  int32_t best = -1;
  int64_t best_ink = 0;
  for (int32_t c = from; c <= to; ++c) {
    int64_t ink = 0;
    for (int32_t y = top; y <= bottom; ++y) ink += seg.grey8[y][c] == 0;
    if (best < 0 || ink < best_ink ||
        (ink == best_ink && std::abs(2 * c - middle2) < std::abs(2 * best - middle2))) {
      best = c;
      best_ink = ink;
    }
  }
  return best - start;
}

int SgSplitMergedPairs(const RecognitionContext* context, SgExpertRun* run) {
  for (int32_t k = 0; k < run->expert_count; ++k) {
    const int32_t median = SgMedianWidth(run, k, kWellRead);
    if (median <= 0) continue;
    for (int32_t li = 0; li < SgLineCount(run); ++li) {
      SgLine* line = SgGetLine(run, li);
      std::vector<SgHypothesis*> wide;
      for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
        SgHypothesis* h = SgEdgeAt(line, i);
        if (h->empty) continue;
        const int64_t width = h->end - h->start + 1;
        // About two characters: a pair and the gap between them.
        if (width * 100 < int64_t{median} * 170 || width * 100 > int64_t{median} * 260) continue;
        const SgCandidate* r = SgReadingOf(h, k);
        if (!r || SgMarkSymbol(r->symbol) || r->score >= kPoorlyRead) continue;
        if (SgIsUnsplit(h, k)) wide.push_back(h);
      }
      for (SgHypothesis* h : wide) {
        const int32_t whole = SgReadingOf(h, k)->score;
        const int32_t offset = SgThinnestMiddleColumn(run->segmentation, h->start, h->end, line->top, line->bottom);
        if (offset < 0) continue;
        SgCutSides cut;
        if (SgCutAndTreat(context, h, offset, k, &cut)) return 3;
        SgHypothesis* left = cut.left;
        SgHypothesis* right = cut.right;
        // The cut stands only when both sides read as characters better than the whole did,
        // one of them well; else the new sides are closed, so no reading passes through a
        // half of one character.
        if (!left || !right || SgMergedCutStands(whole, SideScore(left, k), SideScore(right, k))) continue;
        SgCloseNewSides(cut, k);
      }
    }
  }
  return 0;
}
