// Cutting smeared character pairs at the brightest column of the line's grey profile.
#include "sg_prune_bright_cut.h"

#include <algorithm>
#include <vector>

#include "sg_expert.h"
#include "sg_prune.h"

namespace {

// Readings at or above this count towards the line's character width.
constexpr int32_t kWellRead = 600;

// The score of a hypothesis read as a character, -1 when it is not one.
int32_t CharacterScore(const SgHypothesis* h, int32_t k) {
  const SgCandidate* r = h && !h->empty ? SgReadingOf(h, k) : nullptr;
  return r && !SgMarkSymbol(r->symbol) ? r->score : -1;
}

// The values are taken by copy because nth_element reorders them, while the caller still needs its
// profile in column order. The index is rounded down: of 11 values, percent 90 picks index 90 * 10
// / 100 = 9, the second highest.
int32_t Percentile(std::vector<int32_t> values, int32_t percent) {
  if (values.empty()) return 0;
  const size_t i = static_cast<size_t>(int64_t{percent} * (values.size() - 1) / 100);
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(i), values.end());
  return values[i];
}

}  // namespace

std::vector<int32_t> SgColumnProfile(const ImageArray& grey, int32_t start, int32_t end, int32_t top,
                                     int32_t bottom) {
  std::vector<int32_t> out;
  // Rows are clipped to the image further down, but columns are not: a span reaching outside gives
  // an empty profile, so index 0 of a filled profile is exactly column start.
  if (!ImArrayValid(grey) || grey.kind != 1 || start < 0 || end >= grey.width || start > end) return out;
  top = std::max(top, 0);
  bottom = std::min(bottom, grey.height - 1);
  if (top > bottom) return out;
  out.assign(static_cast<size_t>(end - start + 1), 0);
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = start; x <= end; ++x) out[static_cast<size_t>(x - start)] += grey.grey8[y][x];
  const int32_t rows = bottom - top + 1;
  // Adding half the row count rounds the mean to the nearest grey: 10 rows summing to 1996 give
  // 200, not 199.
  for (int32_t& v : out) v = (v + rows / 2) / rows;
  return out;
}

int32_t SgBrightestRise(const int32_t* profile, int32_t count, int32_t from, int32_t to, int32_t reach,
                        int32_t min_rise) {
  // The first and last columns are left out so that each tested column has a neighbour on both
  // sides to rise above.
  from = std::max(from, 1);
  to = std::min(to, count - 2);
  if (!profile || reach < 1) return -1;
  int32_t best = -1, best_rise = 0;
  for (int32_t c = from; c <= to; ++c) {
    int32_t left = profile[c], right = profile[c];
    for (int32_t x = std::max(0, c - reach); x < c; ++x) left = std::min(left, profile[x]);
    for (int32_t x = c + 1; x <= std::min(count - 1, c + reach); ++x) right = std::min(right, profile[x]);
    // The higher of the two minima counts, so both sides must be darker: 100 between minima of 40
    // and 60 rises by 40, not 60.
    const int32_t rise = profile[c] - std::max(left, right);
    if (rise >= min_rise && rise > best_rise) {
      best = c;
      best_rise = rise;
    }
  }
  return best;
}

bool SgBrightCutStands(int32_t whole, int32_t left, int32_t right) {
  // An unread side is -1 and the caller passes a whole of at least 0, so such a side fails here.
  // With a whole of 550, sides of 580 and 640 stand, while 580 and 590 do not.
  return left > whole && right > whole && std::max(left, right) >= kWellRead;
}

int SgCutAtBrightColumns(const RecognitionContext* context, SgExpertRun* run) {
  for (int32_t li = 0; li < SgLineCount(run); ++li) {
    SgLine* line = SgGetLine(run, li);
    if (line->first_node < 0 || line->last_node <= line->first_node) continue;
    const std::vector<int32_t> profile =
        SgColumnProfile(run->grey, line->first_node, line->last_node, line->top, line->bottom);
    if (profile.empty()) continue;
    // The rise must be a clear share of the line's own contrast between ink and background.
    const int32_t contrast = Percentile(profile, 90) - Percentile(profile, 10);
    // Percentiles of 200 and 60 give a contrast of 140 and a least rise of 28; the floor of 8
    // keeps noise on a flat line from passing as a rise.
    const int32_t min_rise = std::max(8, contrast * 20 / 100);
    const int32_t height = line->bottom - line->top + 1;
    for (int32_t k = 0; k < run->expert_count; ++k) {
      int32_t median = SgMedianWidth(run, k, kWellRead);
      // Without well-read characters the width is estimated as 55 % of the line height: 40 rows
      // give 22 columns.
      if (median <= 0) median = (height * 55 + 50) / 100;
      if (median < 4) continue;
      // Collected before any cut, since cutting can add hypotheses to the line and those must not
      // be taken for wide ones in the same pass.
      std::vector<SgHypothesis*> wide;
      for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
        SgHypothesis* h = SgEdgeAt(line, i);
        if (h->empty || (h->source != -1 && h->source != k)) continue;
        // With a median of 20 columns, widths from 30 to 52 pass the test below.
        const int64_t width = h->end - h->start + 1;
        // About two characters: a pair and the gap between them.
        if (width * 100 < int64_t{median} * 150 || width * 100 > int64_t{median} * 260) continue;
        if (CharacterScore(h, k) >= 985) continue;
        wide.push_back(h);
      }
      for (SgHypothesis* h : wide) {
        const int32_t width = h->end - h->start + 1;
        // Only the middle half is searched, in profile indices: start 100, width 40 and first_node
        // 80 give 30 to 50.
        const int32_t from = h->start + width * 25 / 100 - line->first_node;
        const int32_t to = h->start + width * 75 / 100 - line->first_node;
        const int32_t column = SgBrightestRise(profile.data(), static_cast<int32_t>(profile.size()), from, to,
                                               median, min_rise);
        if (column < 0) continue;
        // A whole not read as a character counts as 0, so its sides still need scores above 0.
        const int32_t whole = std::max(CharacterScore(h, k), 0);
        SgCutSides cut;
        // The profile index is turned back into an offset from the hypothesis's own start.
        if (SgCutAndTreat(context, h, column + line->first_node - h->start, k, &cut)) return 3;
        // When both sides existed before the cut, it added nothing that would have to be closed.
        if (!cut.left || !cut.right || (!cut.left_new && !cut.right_new)) continue;
        if (SgBrightCutStands(whole, CharacterScore(cut.left, k), CharacterScore(cut.right, k))) continue;
        SgCloseNewSides(cut, k);
      }
    }
  }
  return 0;
}
