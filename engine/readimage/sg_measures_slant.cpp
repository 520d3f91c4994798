// The fall of the ridge between two stems, and the H/N choice it settles.
#include "sg_measures_slant.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "sg_graph.h"

namespace {

// The window's share of the box: the stems lie outside it.
constexpr int32_t kWindowFrom = 30, kWindowTo = 70;
// Rows this share from the top and bottom are left out: serifs and the stems' ends.
constexpr int32_t kRowMargin = 8;
// The darkness is counted below this rank of each column's grey.
constexpr int32_t kBrightRank = 75;
// Only the darkest part of a column counts: the smear of the stems darkens all of it.
constexpr int32_t kCorePercent = 50;
// A ridge shallower than this (grey levels, mean over the window) says nothing.
constexpr int32_t kMinDepth = 16;
// Falls at or above this are a diagonal; at or below kLevel in size a bar.
constexpr int32_t kFalling = 400;
constexpr int32_t kLevel = 200;

}  // namespace

int32_t SgInnerRidgeFall(const ImageArray& grey, int32_t start, int32_t end, int32_t top, int32_t bottom) {
  if (!ImArrayValid(grey) || grey.kind != 1) return kSgNoFall;
  if (start < 0 || top < 0 || end >= grey.width || bottom >= grey.height || start > end || top > bottom)
    return kSgNoFall;
  const int32_t width = end - start + 1, height = bottom - top + 1;
  if (width < 6 || height < 10) return kSgNoFall;
  const int32_t from = start + (width * kWindowFrom + 50) / 100, to = start + (width * kWindowTo + 50) / 100;
  const int32_t first_row = top + height * kRowMargin / 100, last_row = bottom - height * kRowMargin / 100;
  if (to - from < 2 || last_row - first_row < 6) return kSgNoFall;
  std::vector<uint8_t> column;
  // Weighted least squares of the darkness centre (rows) on the column.
  double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  int64_t depth_sum = 0;
  for (int32_t x = from; x <= to; ++x) {
    column.clear();
    for (int32_t y = first_row; y <= last_row; ++y) column.push_back(grey.grey8[y][x]);
    std::vector<uint8_t> sorted = column;
    const size_t rank = (sorted.size() - 1) * kBrightRank / 100;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(rank), sorted.end());
    const int32_t bright = sorted[rank];
    const int32_t darkest = *std::min_element(column.begin(), column.end());
    depth_sum += bright - darkest;
    int64_t weight = 0, moment = 0;
    const int32_t core = darkest + (bright - darkest) * kCorePercent / 100;
    for (size_t i = 0; i < column.size(); ++i) {
      const int32_t d = std::max(0, core - column[i]);
      weight += d;
      moment += int64_t{d} * static_cast<int64_t>(i);
    }
    if (weight == 0) continue;
    const double centre = static_cast<double>(moment) / static_cast<double>(weight);
    const double w = static_cast<double>(weight), cx = x - from;
    sw += w;
    sx += w * cx;
    sy += w * centre;
    sxx += w * cx * cx;
    sxy += w * cx * centre;
  }
  if (depth_sum < int64_t{kMinDepth} * (to - from + 1) || sw <= 0) return kSgNoFall;
  const double denominator = sw * sxx - sx * sx;
  if (denominator <= 0) return kSgNoFall;
  const double slope = (sw * sxy - sx * sy) / denominator;  // rows per column
  return static_cast<int32_t>(slope * width * 1000.0 / height);
}

char SgBarOrDiagonal(char first, char other, int32_t fall) {
  if (fall == kSgNoFall) return first;
  if (first == 'H' && other == 'N' && fall >= kFalling) return 'N';
  if (first == 'N' && other == 'H' && fall <= kLevel && fall >= -kLevel) return 'H';
  return first;
}

int SgSettleBarOrDiagonal(SgExpertRun* run) {
  for (int32_t li = 0; li < SgLineCount(run); ++li) {
    SgLine* line = SgGetLine(run, li);
    for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
      SgHypothesis* h = SgEdgeAt(line, i);
      if (h->empty || h->top < 0) continue;
      int32_t fall = kSgNoFall;
      bool measured = false;
      for (int32_t k = 0; k < run->expert_count; ++k) {
        SgModelResult* r = SgResultOf(h, k);
        const int32_t count = SgCandidateCount(r);
        if (count < 2) continue;
        SgCandidate* best = SgGetCandidate(r, 0);
        if (best->symbol != 'H' && best->symbol != 'N') continue;
        const char other = best->symbol == 'H' ? 'N' : 'H';
        int32_t j = 1;
        while (j < count && SgGetCandidate(r, j)->symbol != other) ++j;
        if (j == count) continue;
        if (!measured) {
          fall = SgInnerRidgeFall(run->grey, h->start, h->end, h->top, h->bottom);
          measured = true;
        }
        if (SgBarOrDiagonal(best->symbol, other, fall) == best->symbol) continue;
        // The options trade places; each score stays in its rank.
        SgCandidate* second = SgGetCandidate(r, j);
        std::swap(*best, *second);
        std::swap(best->score, second->score);
      }
    }
  }
  return 0;
}
