// Combed frames under the default capture type: the probe of a pass's regions for comb, and
// the choice between the frame's reading and that of its retries.
#include "ri_combing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "../image/im_components.h"
#include "../syntax/syntax.h"
#include "area_readings.h"
#include "context.h"
#include "polarity_retry.h"
#include "read_image.h"
#include "reading_weight.h"
#include "ri_clean_regions.h"
#include "ri_clock.h"
#include "ri_fields.h"

namespace {

// The middle rows of a region, at most kRiCombProbeRows, from an even row of the image, so
// that both fields count alike and the band's odd rows are the frame's odd field (a shift
// measured from an odd row points the other way); false when nothing is left inside the image.
bool MiddleRows(const ImageArray& image, int32_t* top, int32_t* left, int32_t* bottom, int32_t* right) {
  *top = std::max(*top, 0);
  *top += *top & 1;
  *left = std::max(*left, 0);
  *bottom = std::min(*bottom, image.height - 1);
  *right = std::min(*right, image.width - 1);
  if (*top > *bottom || *left > *right) return false;
  const int32_t height = *bottom - *top + 1;
  if (height > kRiCombProbeRows) {
    *top += (height - kRiCombProbeRows) / 2 & ~1;
    *bottom = *top + kRiCombProbeRows - 1;
  }
  return true;
}

}  // namespace

int RiRegionLooksCombed(const ImageArray& image, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  if (!ImArrayValid(image) || !MiddleRows(image, &top, &left, &bottom, &right)) return 0;
  // Every step-th column: combing runs along whole rows of the moving vehicle, and a sample
  // of them tells it as well as all of them at a fraction of the cost.
  ImageArray band = RiRegionGrey8(image, top, left, bottom, right);
  if (!ImArrayValid(band)) return 0;
  const int32_t step = std::max(1, band.width / kRiCombProbeColumns);
  if (step > 1) {
    ImageArray sparse = ImCreateArray(band.height, (band.width + step - 1) / step, 1);
    if (ImArrayValid(sparse))
      for (int32_t y = 0; y < band.height; ++y)
        for (int32_t x = 0; x < sparse.width; ++x) sparse.grey8[y][x] = band.grey8[y][x * step];
    ImFreeArray(&band);
    band = sparse;
    if (!ImArrayValid(band)) return 0;
  }
  const int combed = RiRegionCombs(band);
  ImFreeArray(&band);
  return combed ? 1 : 0;
}

int32_t RiRegionFieldShift(const ImageArray& image, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  if (!ImArrayValid(image) || !MiddleRows(image, &top, &left, &bottom, &right)) return 0;
  ImageArray band = RiRegionGrey8(image, top, left, bottom, right);
  const int32_t shift = ImArrayValid(band) ? RiFieldShift(band, kRiFieldReach) : 0;
  ImFreeArray(&band);
  return shift;
}

int RiPassLooksCombed(const RecognitionPass* pass, int32_t* shift) {
  if (shift) *shift = 0;
  if (!pass || !pass->image || !ImArrayValid(*pass->image)) return 0;
  const ImageArray& image = *pass->image;
  int32_t probed = 0;
  for (int32_t i = 0; i < pass->candidate_count && probed < kRiCombProbeRegions; ++i) {
    const RecognitionCandidate& c = pass->candidates[i];
    if (c.widened) continue;
    // Both polarities often find the same region: it tells nothing new.
    bool seen = false;
    for (int32_t k = 0; k < i && !seen; ++k) {
      const RecognitionCandidate& o = pass->candidates[k];
      seen = !o.widened && o.top == c.top && o.bottom == c.bottom && o.left == c.left && o.right == c.right;
    }
    if (seen) continue;
    ++probed;
    if (RiRegionLooksCombed(image, c.top, c.left, c.bottom, c.right)) {
      if (shift) *shift = RiRegionFieldShift(image, c.top, c.left, c.bottom, c.right);
      return 1;
    }
  }
  if (probed > 0) return 0;
  const int32_t top = image.height / 4, left = image.width / 4;
  const int32_t bottom = image.height - 1 - image.height / 4, right = image.width - 1 - image.width / 4;
  if (!RiRegionLooksCombed(image, top, left, bottom, right)) return 0;
  if (shift) *shift = RiRegionFieldShift(image, top, left, bottom, right);
  return 1;
}

int RiImageReadDoubtfully(const RecognitionResult* result, int32_t image, const RecognitionContext* context) {
  if (!result || image < 0 || image >= result->image_count) return 0;
  const int32_t sure = std::max(context->min_confidence, kRiSureFrameReading);
  const RiPassList& own = result->image_passes[image];
  for (int32_t p = 0; p < own.count; ++p) {
    const RecognitionPass* pass = own.passes[p];
    for (int32_t i = 0; i < pass->candidate_count; ++i) {
      const SyntaxResultEntry* best = RiBestReading(pass->candidates[i].graph);
      if (best && RiCountsTowardPlates(*best, sure)) return 0;
    }
  }
  return 1;
}

int RiKeepFieldPasses(RecognitionResult* result, int32_t image, int32_t fields, const RecognitionContext* context) {
  RiPassList& own = result->image_passes[image];
  if (fields <= 0 || fields > own.count) return 0;
  const int32_t first = result->pass_count - fields;
  // Ranked as the result would rank them: the image's first reading, and the frame's own.
  if (RiMergeResults(result, context) != 0) return 3;
  const PlateReading* top = nullptr;
  const PlateReading* frame = nullptr;
  bool top_of_fields = false;
  for (int32_t i = 0; i < result->area_count && !frame; ++i) {
    const RecognitionArea& a = result->areas[i];
    if (a.image_index != image || a.reading_count == 0) continue;
    if (!top) {
      top = &a.readings[0];
      top_of_fields = a.pass_index >= first;
    }
    if (a.pass_index < first) frame = &a.readings[0];
  }
  const bool keep = top_of_fields && (!frame || top->confidence >= frame->confidence + kRiFieldReadingGain);
  RiFreeResultAreas(result);
  if (keep) return 1;
  // The field passes are the last ones of the result and of the image's list.
  for (int32_t k = 0; k < fields; ++k) RiFreePass(result->passes[result->pass_count - 1 - k]);
  result->pass_count -= fields;
  own.count -= fields;
  return 0;
}

int RiWantsFieldPasses(const RecognitionResult* result, int32_t image, const RecognitionContext* context,
                       int32_t* shift) {
  if (shift) *shift = 0;
  if (!context || context->capture_type != kImCaptureNonInterlaced) return 0;
  if (!RiImageReadDoubtfully(result, image, context)) return 0;
  const RiPassList& own = result->image_passes[image];
  return own.count > 0 && RiPassLooksCombed(own.passes[0], shift) ? 1 : 0;
}

namespace {

// A reading's confidence weighed for its length, as sure readings are told.
int32_t Weighed(const SyntaxResultEntry& e) { return RiLengthWeighed(e.score1, RiEntryCharacterCount(e)); }

}  // namespace

int RiRereadSureCombedRegions(const RecognitionContext* context, int64_t start, RecognitionPass* pass) {
  if (!context || !pass || !pass->image || context->steps == 2 || context->capture_type != kImCaptureNonInterlaced)
    return 0;
  // The surest reading only: the one the frame would give, and one region's reading at most
  // for a combed frame to pay.
  const int32_t sure = std::max(context->min_confidence, kRiSureFrameReading);
  RecognitionCandidate* c = nullptr;
  int32_t confidence = 0;
  for (int32_t i = 0; i < pass->candidate_count; ++i) {
    const SyntaxResultEntry* best = RiBestReading(pass->candidates[i].graph);
    if (!best || !ImArrayValid(pass->candidates[i].crop) || !RiCountsTowardPlates(*best, sure)) continue;
    if (!c || Weighed(*best) > confidence) c = &pass->candidates[i], confidence = Weighed(*best);
  }
  if (!c || (context->max_time != -1 && RiTimeExceeded(start, context->max_time))) return 0;
  ImageArray field = RiRegionGrey8(*pass->image, c->top, c->left, c->bottom, c->right);
  if (!ImArrayValid(field)) return 3;
  if (field.height != c->crop.height || field.width != c->crop.width || !RiRegionCombs(field)) {
    ImFreeArray(&field);
    return 0;
  }
  RiKeepOneField(field);
  if (RiCropInverted(context, c)) ImInvertArray(field);
  const std::string text = RiBestReading(c->graph)->text;
  const int rc = RiRereadCandidate(
      context, start, c, c->polarity,
      [&field](const ImageArray& crop) {
        for (int32_t y = 0; y < crop.height; ++y) std::memcpy(crop.grey8[y], field.grey8[y], size_t(crop.width));
      },
      [&text, confidence](const RecognitionCandidate& other) {
        const SyntaxResultEntry* read = RiBestReading(other.graph);
        return read && text != read->text && Weighed(*read) > confidence;
      });
  ImFreeArray(&field);
  return rc == 3 ? 3 : 0;
}
