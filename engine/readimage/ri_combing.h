// Interlaced frames read under the default capture type: whether a frame is combed, and
// whether what it read leaves it to be read once more field by field.
#pragma once

#include <cstdint>

#include "../image/image_array.h"
#include "result_records.h"

// The candidate regions of a pass looked at for combing, in the order found: a moving
// vehicle combs, the street behind it does not, and the best regions lie on the vehicle.
constexpr int32_t kRiCombProbeRegions = 6;
// A region's combing is measured on at most this many of its middle rows (even, so that both
// fields count alike) and on every column of a step that leaves about this many columns.
constexpr int32_t kRiCombProbeRows = 64;
constexpr int32_t kRiCombProbeColumns = 128;
// 1 when the region (pass-image pixels, inclusive, clipped to the image) combs the way
// RiUndoFieldMotion takes for fields apart in time; any kind of image, taken as grey 8-bit.
int RiRegionLooksCombed(const ImageArray& image, int32_t top, int32_t left, int32_t bottom, int32_t right);
// The horizontal field shift (RiFieldShift) of a region's middle rows, as for the probe.
int32_t RiRegionFieldShift(const ImageArray& image, int32_t top, int32_t left, int32_t bottom, int32_t right);
// 1 when a pass image shows fields apart in time: one of its first kRiCombProbeRegions
// unwidened candidate regions combs; with no candidate, the middle of the image does. The
// field shift of the first combed region goes to shift when given (0 when not combed).
int RiPassLooksCombed(const RecognitionPass* pass, int32_t* shift = nullptr);
// 1 when no pass of the image read a plate surely: no candidate's best reading, of any
// module, has the characters of a plate and reaches kRiSureFrameReading (and the minimum
// confidence) weighed for its length. A frame read that surely pays nothing more.
constexpr int32_t kRiSureFrameReading = 750;
int RiImageReadDoubtfully(const RecognitionResult* result, int32_t image, const RecognitionContext* context);
// 1 when image i of a frame read under the default capture type is to be read once more
// field by field: read doubtfully, and its first pass looks combed (its field shift to shift).
int RiWantsFieldPasses(const RecognitionResult* result, int32_t image, const RecognitionContext* context,
                       int32_t* shift = nullptr);
// A field holds half the rows of the frame, and a frame lined up by one shift combs where the
// vehicle moved otherwise: where the frame read the plate, doubtfully, they read it about as
// surely, and as often wrongly. Their reading is kept only when the merge ranks it first for
// the image and its confidence is this much above the frame's best.
constexpr int32_t kRiFieldReadingGain = 250;
// After the last `fields` passes of the result, all of image `image`, read the combed frame
// again (lined up, or one field at a time): 1 when they are kept, 0 with those passes taken
// out and freed, 3 when memory ran out. The result holds no areas afterwards (the final
// merge makes them).
int RiKeepFieldPasses(RecognitionResult* result, int32_t image, int32_t fields, const RecognitionContext* context);
// The region of a pass under the default capture type with the surest plate reading, when
// its crop was lined up again (RiUndoFieldMotion), is read once more from one field of its own
// pixels: where the vehicle did not move by one sideways shift alone, lining up leaves strokes
// doubled or cut, and a character reads surely as its look-alike. The field's reading replaces
// the region's when it differs and is surer, both weighed for their length. A region that does
// not comb pays the comb test of its cut-out only. 0, or 3 when memory ran out.
int RiRereadSureCombedRegions(const RecognitionContext* context, int64_t start, RecognitionPass* pass);
