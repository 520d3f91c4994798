// Dark-core pieces of poorly read hypotheses.
#include "sg_expert_cores.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "../font/rc.h"
#include "context.h"
#include "ri_clock.h"
#include "sg_expert.h"
#include "sg_ink_box.h"
#include "sg_prune_faint.h"

namespace {

// Below this no expert has read the hypothesis with conviction.
constexpr int32_t kPoorlyRead = 800;
// Ink up to this share of the way from the box's ink level to its background.
constexpr int32_t kCorePercent = 40;
constexpr int32_t kMinContrast = 24;
// A bar is at most this share of its height wide.
constexpr int32_t kBarPercent = 30;

}  // namespace

ImageArray SgDarkCorePiece(const ImageArray& grey, int32_t start, int32_t end, int32_t top, int32_t bottom,
                           int32_t percent, int32_t min_contrast, int32_t* left, int32_t* contrast) {
  *left = -1;
  *contrast = 0;
  if (!ImArrayValid(grey) || grey.kind != 1 || start < 0 || top < 0 || end >= grey.width ||
      bottom >= grey.height || start > end || top > bottom)
    return kImInvalidArray;
  int32_t histogram[256] = {};
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = start; x <= end; ++x) ++histogram[grey.grey8[y][x]];
  const int64_t n = int64_t{end - start + 1} * (bottom - top + 1);
  const int32_t low = SgGreyRank(histogram, n * 5 / 100), high = SgGreyRank(histogram, n * 95 / 100);
  if (high - low < min_contrast) return kImInvalidArray;
  const int32_t threshold = low + (high - low) * percent / 100;
  int32_t first = -1, last = -1;
  for (int32_t x = start; x <= end; ++x)
    for (int32_t y = top; y <= bottom; ++y)
      if (grey.grey8[y][x] <= threshold) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  if (first < 0 || last - first + 1 < 2) return kImInvalidArray;
  ImageArray piece = ImCreateArray(bottom - top + 1, last - first + 1, 1);
  if (!ImArrayValid(piece)) return piece;
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = first; x <= last; ++x) piece.grey8[y - top][x - first] = grey.grey8[y][x] <= threshold ? 0 : 255;
  *left = first;
  *contrast = high - low;
  return piece;
}

// The dark core of a thick blob is a bar, so a bar read from a core wider than a bar's stroke
// says nothing: its outputs count for nothing. Whether any output was changed.
bool SgDiscountCoreBars(SgPiece* core, int32_t k) {
  if (int64_t{core->image.width} * 100 <= int64_t{core->image.height} * kBarPercent) return false;
  if (!core->results || k >= core->results->count) return false;
  auto* r = reinterpret_cast<RcReadResult*>(DuArrayItems(core->results)[k]);
  bool changed = false;
  for (int32_t j = 0; r && j < r->output_count; ++j) {
    RcCharacterOutput& o = r->outputs[j];
    if ((o.symbol == '1' || o.symbol == 'I') && o.score > 0) {
      o.score = 0;
      changed = true;
    }
  }
  return changed;
}

int SgReadDarkCores(const RecognitionContext* context, SgExpertRun* run, int64_t start) {
  for (int32_t li = 0; li < SgLineCount(run); ++li) {
    SgLine* line = SgGetLine(run, li);
    std::vector<SgHypothesis*> poor;
    for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
      SgHypothesis* h = SgEdgeAt(line, i);
      if (h->empty || SgPieceCount(h) == 0 || h->top < 0) continue;
      // Wider than two characters: no one character's strokes to find.
      if (int64_t{h->end - h->start + 1} * 100 > int64_t{h->bottom - h->top + 1} * 130) continue;
      if (SgBestReadScore(h, run->expert_count) < kPoorlyRead) poor.push_back(h);
    }
    for (SgHypothesis* h : poor) {
      if (context->max_time != -1 && RiTimeExceeded(start, context->max_time)) return 0;
      int32_t left = -1, contrast = 0;
      ImageArray piece =
          SgDarkCorePiece(run->grey, h->start, h->end, h->top, h->bottom, kCorePercent, kMinContrast, &left, &contrast);
      if (!ImArrayValid(piece)) continue;
      int32_t fill = 100;
      for (int32_t i = 0; i < SgPieceCount(h); ++i) fill = std::min(fill, SgGetPiece(h, i)->fill);
      if (SgAddPiece(h, piece, h->top, left, fill, contrast)) return 3;
      SgPiece* core = SgGetPiece(h, SgPieceCount(h) - 1);
      for (int32_t k = 0; k < run->expert_count; ++k) {
        if (SgRunExpert(context, h, k)) return 3;
        if (!SgDiscountCoreBars(core, k)) continue;
        // The options again, the core's bars counted for nothing.
        if (SgRunExpert(context, h, k)) return 3;
      }
    }
  }
  return 0;
}
