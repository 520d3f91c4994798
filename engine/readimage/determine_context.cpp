// One pass of the main loop: the segment library's candidate regions become
// candidates, which are cut out, brought to the canonical polarity and read; a
// run that asks for more room gets a widened candidate right after its own.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "../env/du.h"
#include "../image/im_components.h"
#include "../image/im_draw.h"
#include "../image/im_geometry.h"
#include "../image/im_transform.h"
#include "../segment/segment.h"
#include "../syntax/syntax.h"
#include "area_readings.h"
#include "context.h"
#include "read_image.h"
#include "reading_weight.h"
#include "ri_clean_regions.h"
#include "ri_clock.h"
#include "na_multi_exp.h"
#include "na_side_ink.h"
#include "polarity_retry.h"
#include "ri_fields.h"

namespace {

int32_t Round(double v) { return static_cast<int32_t>(v + 0.5); }

// A point of the pass image in input-image pixels (row, column).
void MapPoint(const RecognitionPass* pass, double row, double column, double* out_row, double* out_column) {
  const RecognitionContext* c = pass->context;
  if (c->reference) {
    double x = column, y = row;
    ImTransformPointsInverse(c->reference, &x, &y, 1);
    *out_row = y;
    *out_column = x;
    return;
  }
  double p[2];
  ImOrientPointF(p, row, column, pass->source8->height, pass->source8->width, c->capture_type, c->orientation);
  *out_row = p[0];
  *out_column = p[1];
}

bool IsGenericCode(int32_t country) { return RiIsGenericCountry(country) != 0; }

}  // namespace

void RiMapCandidateQuad(const RecognitionPass* pass, int32_t v[8]) {
  for (int i = 0; i < 4; ++i) {
    double row, column;
    MapPoint(pass, v[2 * i], v[2 * i + 1], &row, &column);
    v[2 * i] = Round(row);
    v[2 * i + 1] = Round(column);
  }
}

int RiInsertCandidate(RecognitionPass* pass, int32_t index, const RecognitionContext* context, int32_t top,
                      int32_t bottom, int32_t left, int32_t right, int32_t area_confidence, int32_t char_height,
                      int32_t polarity, int32_t rows, int32_t widened) {
  auto* grown = static_cast<RecognitionCandidate*>(
      std::realloc(pass->candidates, sizeof(RecognitionCandidate) * (pass->candidate_count + 1)));
  if (!grown) return 3;
  pass->candidates = grown;
  if (index < 0 || index > pass->candidate_count) index = pass->candidate_count;
  std::memmove(&grown[index + 1], &grown[index], sizeof(RecognitionCandidate) * (pass->candidate_count - index));
  ++pass->candidate_count;
  for (int32_t i = index + 1; i < pass->candidate_count; ++i) grown[i].index = i;

  RecognitionCandidate& c = grown[index];
  std::memset(&c, 0, sizeof c);
  c.pass = pass;
  c.index = index;
  c.crop = kImInvalidArray;
  c.top = top;
  c.bottom = bottom;
  c.left = left;
  c.right = right;
  c.area_confidence = area_confidence;
  c.segment_confidence = area_confidence;
  c.char_height = char_height;
  c.polarity = polarity;
  c.rows = rows;
  c.widened = widened;
  c.graph = nullptr;
  c.frame = nullptr;
  c.frame_scales[0] = c.frame_scales[1] = -1;

  ImBox box{};
  if (context->reference) {
    double x[4] = {double(left), double(right), double(right), double(left)};
    double y[4] = {double(top), double(top), double(bottom), double(bottom)};
    ImTransformPointsInverse(context->reference, x, y, 4);
    ImBoxFromCorners(Round(y[0]), Round(x[0]), Round(y[1]), Round(x[1]), Round(y[2]), Round(x[2]), Round(y[3]),
                     Round(x[3]), &box);
    ImBoxClip(&box, *pass->source8);
  } else {
    ImRect r;
    ImOrientCornerBox(&r, top, bottom, left, right, pass->source8->height, pass->source8->width,
                      context->capture_type, context->orientation);
    box.left = r.left;
    box.right = r.right;
    box.top = r.top;
    box.bottom = r.bottom;
    box.width = r.right - r.left + 1;
    box.height = r.bottom - r.top + 1;
  }
  c.box = ImageComponent{0, box.width, box.height, box.left, box.top, box.right, box.bottom, nullptr};

  ImQuadrangle q;
  ImQuadFromBox(&q, top, left, bottom, right);
  int32_t v[8] = {q.tl_y, q.tl_x, q.tr_y, q.tr_x, q.br_y, q.br_x, q.bl_y, q.bl_x};
  RiMapCandidateQuad(pass, v);
  c.quad = ImQuadrangle{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
  return 0;
}

int RiIsWidenable(const RecognitionCandidate* c, const ImageArray& image, int32_t* top, int32_t* bottom,
                  int32_t* left, int32_t* right) {
  if (c->widened) return 0;
  const int32_t dh = (c->bottom - c->top + 1) * 30 / 100;
  const int32_t dw = (c->right - c->left + 1) * 30 / 100;
  *top = c->top - dh;
  *bottom = c->bottom + dh;
  *left = c->left - dw;
  *right = c->right + dw;
  return *top >= 0 && *left >= 0 && *bottom < image.height && *right < image.width ? 1 : 0;
}

int RiWidenWithinImage(const RecognitionCandidate* c, const ImageArray& image, int32_t* top, int32_t* bottom,
                       int32_t* left, int32_t* right) {
  if (c->widened || image.height <= 0 || image.width <= 0) return 0;
  const int32_t dh = (c->bottom - c->top + 1) * 30 / 100;
  const int32_t dw = (c->right - c->left + 1) * 30 / 100;
  *top = std::max(c->top - dh, 0);
  *bottom = std::min(c->bottom + dh, image.height - 1);
  *left = std::max(c->left - dw, 0);
  *right = std::min(c->right + dw, image.width - 1);
  const int32_t gained = (c->top - *top) + (*bottom - c->bottom);
  return dh > 0 && gained >= dh ? 1 : 0;
}

int RiWidenSidewaysWithinImage(const RecognitionCandidate* c, const ImageArray& image, int32_t* top, int32_t* bottom,
                               int32_t* left, int32_t* right) {
  if (c->widened || image.height <= 0 || image.width <= 0) return 0;
  RiWidenWithinImage(c, image, top, bottom, left, right);  // the clipped region, whatever rows it gains
  const int32_t dw = (c->right - c->left + 1) * 30 / 100;
  const int32_t gained = (c->left - *left) + (*right - c->right);
  return dw > 0 && gained >= dw ? 1 : 0;
}

namespace {

// The candidate's 8-bit cut-out of the pass image; false when memory ran out.
bool CutOut(RecognitionCandidate* c, const ImageArray& image, const RecognitionContext* context) {
  // A region outside the image keeps no crop (nothing to read); only a failed copy is a failure.
  if (c->top < 0 || c->left < 0 || c->bottom >= image.height || c->right >= image.width || c->top > c->bottom ||
      c->left > c->right)
    return true;
  c->crop = RiRegionGrey8(image, c->top, c->left, c->bottom, c->right);
  if (!ImArrayValid(c->crop)) return false;
  // Interlaced cameras show a moving vehicle's edges combed, which small characters do not survive.
  RiUndoFieldMotion(c->crop);
  if (RiCropInverted(context, c)) ImInvertArray(c->crop);
  return true;
}

struct Centre {
  int32_t row, column, rows;
};

// A country's reading confident enough to count toward the plates a call asks for; a stretch
// of a longer row of lettering reads surely but must not end the pass before the plate is read.
bool CountsAsPlate(const RecognitionCandidate& c, const SyntaxResultEntry& best, const RecognitionContext* context) {
  return RiCountsTowardPlates(best, context->min_confidence) && !IsGenericCode(best.country) &&
         !RiEntryPartOfLongerText(&c, &best);
}

// The multi-expert run on a region that asks for no widening this time; its code.
int ReadAsItIs(const RecognitionContext* context, int64_t start, RecognitionCandidate* c) {
  const int32_t widened = c->widened;
  c->widened = kNaMostWidenings;
  int32_t widen = 0;
  const int rc = NaMultiExpert(context, start, c, &widen);
  c->widened = widened;
  return rc;
}

}  // namespace

int RiCentreSkipsCandidate(int32_t row, int32_t column, int32_t centre_rows, const RecognitionCandidate& c) {
  if (row < c.box.top || row > c.box.bottom || column < c.box.left || column > c.box.right) return 0;
  // A one-row region read confidently may hold one line of a square plate only: it must not
  // spare the two-row region around the whole plate.
  return c.rows == 2 && centre_rows != 2 ? 0 : 1;
}

int RiSegmentScoreTooLow(int32_t index, int32_t score, int32_t best_score, int32_t relative) {
  if (relative <= 0 || index < kRiAlwaysReadSegments) return 0;
  return int64_t{score} * 100 < int64_t{best_score} * relative ? 1 : 0;
}

int RiStopsBeforeRegion(int32_t score, int32_t stop_score, int32_t close) {
  if (close <= 0) return 1;
  return int64_t{score} * 100 < int64_t{stop_score} * close ? 1 : 0;
}

int RiDetermineContext(int64_t start, RecognitionContext* context, int32_t pass_index, RecognitionResult* result,
                       int32_t* plate_count) {
  *plate_count = 0;
  RecognitionPass* pass = result->passes[pass_index];
  const int32_t limit = DuEnvIntOr("ENV_RI_MAX_NR_SEGMENTS_TO_PROCESS", -1);
  const int32_t relative = DuEnvIntOr("ENV_RI_MIN_RELATIVE_SEGMENT_SCORE", kRiMinRelativeSegmentScore);

  pass->segments = static_cast<SegmentCandidateList*>(std::calloc(1, sizeof(SegmentCandidateList)));
  if (!pass->segments) return 3;
  if (SegmentFindCandidates(*pass->image, pass->segments, context->segment) == kSegmentNoMemory) return 3;
  int32_t taken = pass->segments->count;
  if (limit > 0 && limit < taken) taken = limit;
  for (int32_t i = 0; i < taken; ++i) {
    const SegmentCandidate& s = pass->segments->candidates[i];
    if (RiInsertCandidate(pass, i, context, s.top, s.bottom, s.left, s.right, s.score / 2, s.char_height,
                          s.polarity, s.rows, 0) != 0)
      return 3;
  }

  // Reading a region costs far more than finding it: past the first few, regions scoring
  // under a share of the pass's best are clutter (signs, grilles, lettering) and are not read.
  // They stay candidates, without readings, like the regions a plate centre skips.
  const int32_t best_score = pass->candidate_count > 0 ? pass->segments->candidates[0].score : 0;
  Centre centres[10];
  int32_t centre_count = 0;
  int32_t segment_rank = 0;
  // The widened candidate whose region found the text and missed only the plate's frame.
  int32_t text_found_at = -1;
  // The candidate widened toward a character its region's side cut.
  int32_t toward_ink_at = -1;
  // The segment score of the region that completed the plates asked for, -1 before.
  int32_t stop_score = -1;
  // Round 1 reads the regions past the score cut too, when round 0 left the frame without a
  // reading that spares it the retries: a plate turned or seen small scores its region low
  // beside bumper rows and lettering, and a frame read only weakly has not yet found it.
  for (int32_t round = 0; round < 2; ++round) {
    segment_rank = 0;
    text_found_at = toward_ink_at = -1;
    // By index: a widened candidate inserted below moves the array.
    for (int32_t i = 0; i < pass->candidate_count; ++i) {
      if (context->max_time != -1 && RiTimeExceeded(start, context->max_time)) return 0;
      {
        RecognitionCandidate& c = pass->candidates[i];
        // Round 1 reads only what the cut left, and the widenings those ask for.
        if (round == 1 && !c.below_score_cut) continue;
        c.below_score_cut = false;
        const int32_t rank = c.widened ? -1 : segment_rank++;
        // Past the plates asked for, one more segment region is read if it scores close to the
        // region that completed them; widened regions of the last one are not.
        if (stop_score >= 0 && rank < 0) continue;
        if (stop_score >= 0 && RiStopsBeforeRegion(2 * c.area_confidence, stop_score, kRiCloseSegmentScore)) return 0;
        bool covered = false;
        for (int32_t k = 0; k < centre_count && !covered; ++k)
          covered = RiCentreSkipsCandidate(centres[k].row, centres[k].column, centres[k].rows, c);
        if (covered) continue;
        // Not yet read, so its area confidence is still half its segment score.
        if (round == 0 && context->steps != 2 && rank >= 0 &&
            RiSegmentScoreTooLow(rank, 2 * c.area_confidence, best_score, relative)) {
          c.below_score_cut = true;
          continue;
        }
      }
      if (!CutOut(&pass->candidates[i], *pass->image, context)) return 3;
      const int32_t read_score = 2 * pass->candidates[i].area_confidence;

      if (context->steps != 2) {
        int32_t widen = 0;
        bool text_found = false;
        const int rc = NaMultiExpert(context, start, &pass->candidates[i], &widen, &text_found);
        if (rc == 3) return 3;
        int32_t top, bottom, left, right;
        const RecognitionCandidate* here = &pass->candidates[i];
        if (widen & kNaWidenToInk) {
          const RecognitionCandidate c = pass->candidates[i];
          // The rows held the text already; the segment level's character height still holds.
          if (NaWidenTowardInk(&c, pass->image->width, NaWidenToInkSides(widen), NaWidenToInkColumns(widen), &left,
                               &right)) {
            if (RiInsertCandidate(pass, i + 1, context, c.top, c.bottom, left, right, c.area_confidence,
                                  c.char_height, c.polarity, c.rows, c.widened + 1) != 0)
              return 3;
            pass->candidates[i + 1].below_score_cut = round == 1;
            toward_ink_at = i + 1;
          } else if (ReadAsItIs(context, start, &pass->candidates[i]) == 3) {
            return 3;
          }
        } else if (widen && (RiIsWidenable(here, *pass->image, &top, &bottom, &left, &right) ||
                      (widen == kNaWidenSideways
                           ? RiWidenSidewaysWithinImage(here, *pass->image, &top, &bottom, &left, &right)
                           : RiWidenWithinImage(here, *pass->image, &top, &bottom, &left, &right)))) {
          const RecognitionCandidate c = pass->candidates[i];
          // The retry looks for any character height: the segment level's guess has just led
          // character finding astray once, and the wider region shows the text smaller.
          if (RiInsertCandidate(pass, i + 1, context, top, bottom, left, right, c.area_confidence, kRiAnyCharHeight,
                                c.polarity, c.rows, 1) != 0)
            return 3;
          pass->candidates[i + 1].below_score_cut = round == 1;
          if (text_found) text_found_at = i + 1;
        }
      }

      // The region widened toward a cut character found none (it may take in the car beside
      // the plate): the region it came from is read as it is, rather than losing the plate.
      const bool as_it_was = context->steps != 2 && i > 0 && i == toward_ink_at && !pass->candidates[i].graph &&
                             !pass->candidates[i - 1].graph && ImArrayValid(pass->candidates[i - 1].crop);
      if (as_it_was && ReadAsItIs(context, start, &pass->candidates[i - 1]) == 3) return 3;
      // A widened region that found no characters hands the reading back to the region it
      // widened, when that one had found the text: read once more without the plate's frame.
      // A region that handed its reading on toward a cut character waits for that one's outcome.
      const int32_t failed = as_it_was ? i - 1 : i;
      const bool fall_back = context->steps != 2 && failed > 0 && failed == text_found_at &&
                             (as_it_was || toward_ink_at != i + 1) && pass->candidates[failed].widened &&
                             !pass->candidates[failed].graph && !pass->candidates[failed - 1].widened &&
                             !pass->candidates[failed - 1].graph && pass->candidates[failed - 1].rows == 1 &&
                             ImArrayValid(pass->candidates[failed - 1].crop);
      if (fall_back && NaMultiExpertWithoutBorders(context, start, &pass->candidates[failed - 1]) == 3) return 3;
      for (int32_t k = fall_back ? failed - 1 : as_it_was ? i - 1 : i; k <= i; ++k) {
        const RecognitionCandidate& c = pass->candidates[k];
        if (const SyntaxResultEntry* best = RiBestReading(c.graph)) {
          if (CountsAsPlate(c, *best, context)) ++*plate_count;
          if (best->score1 >= kNaSureReading && centre_count < 10)
            centres[centre_count++] = {(c.box.top + c.box.bottom) / 2, (c.box.left + c.box.right) / 2, c.rows};
        }
      }
      if (context->max_plates > 0 && *plate_count >= context->max_plates) {
        // The one more region may add a plate of its own; the call still asks for no more.
        if (stop_score >= 0) {
          *plate_count = context->max_plates;
          return 0;
        }
        stop_score = read_score;
      }
    }
    if (round == 0 && (context->steps == 2 || stop_score >= 0 || RiPassSparesRetries(context, pass) ||
                       !std::any_of(pass->candidates, pass->candidates + pass->candidate_count,
                                    [](const RecognitionCandidate& c) { return c.below_score_cut; })))
      break;
  }
  if (context->steps == 2 || stop_score >= 0) return 0;
  int32_t retried = 0;
  if (RiRetryPassInOtherPolarity(context, start, pass, &retried) == 3) return 3;
  // The plates counted again: the retried regions beside those read before them.
  if (retried > 0) *plate_count = 0;
  for (int32_t i = 0; i < pass->candidate_count && retried > 0; ++i) {
    const SyntaxResultEntry* best = RiBestReading(pass->candidates[i].graph);
    if (best && CountsAsPlate(pass->candidates[i], *best, context)) ++*plate_count;
  }
  if (context->max_plates > 0 && *plate_count > context->max_plates) *plate_count = context->max_plates;
  return 0;
}
