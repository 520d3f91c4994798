// A second reading of the first few regions of a pass that read nothing (washed-out ones: of
// a pass that read nothing surely), on a cleaned crop:
// its bright range spread when the region is washed out, or smoothed.
#pragma once

#include <cstdint>

#include "../image/image_array.h"

struct RecognitionContext;
struct RecognitionCandidate;
struct RecognitionPass;
struct RecognitionResult;

// Sun on a white plate or an infrared flash on its sheeting whitens the plate alone: the
// frame as a whole does not look washed out, but the region cut around the plate does. A
// crop whose samples (in the input's own polarity) lie at kRiBrightLevel or above for at
// least a kRiCropBrightShare-th of them counts as washed out.
constexpr int32_t kRiCropBrightShare = 4;
// A plate washed out on its own need not rank among the first regions: the clutter of the
// street around it scores higher, and several of its pieces may look washed out too. The
// spreads try this many washed-out segment regions.
constexpr int32_t kRiWashedOutRegions = 6;
// Whether an 8-bit grey crop looks washed out; inverted tells that the crop was turned to
// the canonical polarity, so its bright input samples now lie at the dark end.
bool RiCropLooksWashedOut(const ImageArray& crop, bool inverted);
// Spreads the top eighth of the input's grey range over all of it, as RiSpreadBright does
// for a whole frame; at the dark end of an inverted crop.
void RiSpreadCropBright(const ImageArray& crop, bool inverted);
// Whether the candidate's crop is inverted when it is cut out of the pass image.
bool RiCropInverted(const RecognitionContext* context, const RecognitionCandidate* candidate);

// Sensor noise at night and the blocks of a strongly compressed frame break thin strokes up
// into specks that character finding does not join: a grey 8-bit crop smoothed with the
// 1-4-6-4-1 kernel across and down (about one pixel of Gaussian blur; edges repeated).
// Other kinds are left as they are.
void RiSmoothCrop(const ImageArray& crop);

// Large characters and heavy noise need more smoothing than small ones, which it blurs
// together: a region that does not read smoothed once is tried with the smoothing applied
// kRiMoreSmoothingRounds times (about 1.7 pixels of Gaussian blur).
constexpr int32_t kRiMoreSmoothingRounds = 3;
// kSpreadSmoothed: smoothed once, then spread; spreading lifts the noise with the strokes.
enum class RiCleaning { kSpread, kSpreadSmoothed, kSmooth, kSmoothMore };
// Whether the cleaning spreads the bright range (plain or smoothed first).
bool RiCleaningSpreads(RiCleaning cleaning);

// When no region of the pass read (for the spreads: unless RiPassSparesRetries), its first
// few read regions are read once more on a cleaned copy of their crops: spread, smoothed and
// spread, smoothed, or smoothed more. The smoothings take the first kRiAlwaysReadSegments
// segment regions, widened ones included, as the other-polarity retry picks them; the
// spreads the first kRiWashedOutRegions of those that look washed out. A candidate takes the
// new run only when its best reading reaches the call's minimum confidence (for the spreads,
// at most kRiSureFrameReading; a cleaned crop gives clutter more chances to pass for a
// plate) and beats the reading it had; none is read when the recognition stops at the
// segmentation. *retried: how many took a new run. 0, or 3 when memory ran out.
int RiRetryCleanedRegions(const RecognitionContext* context, int64_t start, RecognitionPass* pass,
                          RiCleaning cleaning, int32_t* retried);
// The retry above on every input image: the smoothings on its first pass; the spreads, for
// the images none of whose passes RiPassSparesRetries, on each of its passes in turn (the
// frame's own spread pass among them) until a retried pass spares the rest. 0, or 3 when
// memory ran out.
int RiRetryCleanedFirstPasses(const RecognitionContext* context, int64_t start, RecognitionResult* result,
                              RiCleaning cleaning);
