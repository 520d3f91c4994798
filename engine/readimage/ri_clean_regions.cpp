// A second reading of the first few regions of a pass that read nothing (for washed-out
// regions: nothing surely), on a cleaned crop.
#include "ri_clean_regions.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "../image/im_components.h"
#include "../image/im_transform.h"
#include "../syntax/syntax.h"
#include "area_readings.h"
#include "context.h"
#include "na_multi_exp.h"
#include "polarity_retry.h"
#include "read_image.h"
#include "result_records.h"
#include "ri_clock.h"
#include "ri_combing.h"
#include "sg_graph.h"

namespace {

// A cleaned crop gives clutter more chances to pass for a plate: a retried run is taken
// only when its best reading is as sure as the call asks a plate to be, rated as the
// merge rates it (halved when a bright bar smeared the region). A spread lifts the sensor
// noise with the strokes and the readers score its characters lower: there a reading as
// sure as a frame's sure reading will do, when the call asks for more.
bool SureReading(const RecognitionContext* context, const RecognitionCandidate& c, RiCleaning cleaning) {
  return RiReadsAtLeast(context, c,
                        RiCleaningSpreads(cleaning) ? std::min(context->min_confidence, kRiSureFrameReading)
                                                    : context->min_confidence);
}

// The candidate read once more on a cleaned copy of its crop; it keeps its own run unless
// the new one reads surely, and better than the reading it had. 0 or 3.
int RetryCandidate(const RecognitionContext* context, int64_t start, RecognitionCandidate* candidate,
                   RiCleaning cleaning) {
  const bool inverted = RiCropInverted(context, candidate);
  return RiRereadCandidate(
      context, start, candidate, candidate->polarity,
      [cleaning, inverted](const ImageArray& crop) {
        // Smoothed before the spread, which would blow the noise up eightfold first.
        const int32_t rounds =
            cleaning == RiCleaning::kSpread ? 0 : cleaning == RiCleaning::kSmoothMore ? kRiMoreSmoothingRounds : 1;
        for (int32_t r = 0; r < rounds; ++r) RiSmoothCrop(crop);
        if (cleaning == RiCleaning::kSpread || cleaning == RiCleaning::kSpreadSmoothed)
          RiSpreadCropBright(crop, inverted);
      },
      [context, candidate, cleaning](const RecognitionCandidate& c) {
        const SyntaxResultEntry* had = RiBestReading(candidate->graph);
        return SureReading(context, c, cleaning) && (!had || RiBestReading(c.graph)->score1 > had->score1);
      });
}

}  // namespace

bool RiCleaningSpreads(RiCleaning cleaning) {
  return cleaning == RiCleaning::kSpread || cleaning == RiCleaning::kSpreadSmoothed;
}

bool RiCropLooksWashedOut(const ImageArray& crop, bool inverted) {
  if (!ImArrayValid(crop) || crop.kind != 1 || crop.width <= 0 || crop.height <= 0) return false;
  int64_t bright = 0;
  for (int32_t y = 0; y < crop.height; ++y) {
    const uint8_t* row = crop.grey8[y];
    for (int32_t x = 0; x < crop.width; ++x) bright += (inverted ? 255 - row[x] : row[x]) >= kRiBrightLevel;
  }
  return bright * kRiCropBrightShare >= int64_t{crop.width} * crop.height;
}

void RiSpreadCropBright(const ImageArray& crop, bool inverted) {
  if (!ImArrayValid(crop) || crop.kind != 1) return;
  if (!inverted) {
    RiSpreadBright(crop);
    return;
  }
  for (int32_t y = 0; y < crop.height; ++y) {
    uint8_t* row = crop.grey8[y];
    for (int32_t x = 0; x < crop.width; ++x) {
      const int32_t v = 8 * int32_t{row[x]};
      row[x] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  }
}

void RiSmoothCrop(const ImageArray& crop) {
  if (!ImArrayValid(crop) || crop.kind != 1 || crop.width <= 0 || crop.height <= 0) return;
  const int32_t w = crop.width, h = crop.height;
  std::vector<int32_t> across(size_t(w) * h);
  auto clampi = [](int32_t v, int32_t n) { return v < 0 ? 0 : v >= n ? n - 1 : v; };
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = crop.grey8[y];
    for (int32_t x = 0; x < w; ++x)
      across[size_t(y) * w + x] = row[clampi(x - 2, w)] + 4 * row[clampi(x - 1, w)] + 6 * row[x] +
                                  4 * row[clampi(x + 1, w)] + row[clampi(x + 2, w)];
  }
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = crop.grey8[y];
    for (int32_t x = 0; x < w; ++x) {
      auto at = [&](int32_t r) { return across[size_t(clampi(r, h)) * w + x]; };
      const int32_t sum = at(y - 2) + 4 * at(y - 1) + 6 * at(y) + 4 * at(y + 1) + at(y + 2);
      row[x] = static_cast<uint8_t>((sum + 128) / 256);
    }
  }
}

bool RiCropInverted(const RecognitionContext* context, const RecognitionCandidate* c) {
  return (context->color_inversion == 0 && c->polarity == 2) || (context->color_inversion != 0 && c->polarity == 1);
}

int RiRetryCleanedRegions(const RecognitionContext* context, int64_t start, RecognitionPass* pass,
                          RiCleaning cleaning, int32_t* retried) {
  *retried = 0;
  // Segmentation only: regions are cut out, never read.
  if (!context || !pass || context->steps == 2) return 0;
  const bool spread = RiCleaningSpreads(cleaning);
  if (spread ? RiPassSparesRetries(context, pass) : RiPassHasReading(pass)) return 0;
  const int32_t regions = spread ? kRiWashedOutRegions : kRiAlwaysReadSegments;
  int32_t tried = 0;
  for (int32_t i = 0; i < pass->candidate_count && tried < regions; ++i) {
    if (context->max_time != -1 && RiTimeExceeded(start, context->max_time)) return 0;
    RecognitionCandidate* c = &pass->candidates[i];
    if (!ImArrayValid(c->crop)) continue;  // not read: skipped, covered or past the time
    // Only washed-out regions count for the spread.
    if (spread && !RiCropLooksWashedOut(c->crop, RiCropInverted(context, c))) continue;
    // A widened region stands in for the one before it, whose window place it shares.
    if (!c->widened) ++tried;
    const SgExpertRun* had = c->graph;
    if (RetryCandidate(context, start, c, cleaning) == 3) return 3;
    if (c->graph != had) ++*retried;  // took the new run
  }
  return 0;
}

int RiRetryCleanedFirstPasses(const RecognitionContext* context, int64_t start, RecognitionResult* result,
                              RiCleaning cleaning) {
  for (int32_t i = 0; i < result->image_count; ++i) {
    const RiPassList& own = result->image_passes[i];
    if (own.count == 0) continue;
    // The frame's own spread pass may have read the plate already.
    bool spared = false;
    if (RiCleaningSpreads(cleaning))
      for (int32_t p = 0; p < own.count && !spared; ++p) spared = RiPassSparesRetries(context, own.passes[p]);
    if (spared) continue;
    // The spreads look at every pass of the image, until one reads surely: a plate lit far
    // brighter than the rest of a washed-out frame is still washed out in the frame's own
    // spread pass, and is often found only there.
    const int32_t passes = RiCleaningSpreads(cleaning) ? own.count : 1;
    for (int32_t p = 0; p < passes; ++p) {
      if (p > 0 && RiPassSparesRetries(context, own.passes[p - 1])) break;
      int32_t retried = 0;
      if (RiRetryCleanedRegions(context, start, own.passes[p], cleaning, &retried) == 3) return 3;
    }
  }
  return 0;
}
