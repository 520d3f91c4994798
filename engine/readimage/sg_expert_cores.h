// Blur widens every stroke of a character into its background and fills its counters, so the
// ink pieces character finding cut at its thresholds are blobs the readers cannot tell apart.
// The darkest part of each stroke still has the character's shape: a poorly read hypothesis
// gains a piece cut from the grey image close to its ink level, and is read again.
#pragma once

#include <cstdint>

#include "../image/image_array.h"
#include "sg_graph.h"

struct RecognitionContext;

// 0 (also when the time limit is reached), or 3 when memory runs out.
int SgReadDarkCores(const RecognitionContext* context, SgExpertRun* run, int64_t start);

// The piece of grey rows top..bottom, columns start..end: ink (0) where the grey is at most
// its low level plus `percent` of the way to its high level (the 5th and 95th percentiles of
// the box), cut to the columns holding ink; *left is its first column. Invalid when the box
// lies outside the image, its levels are closer than `min_contrast`, or fewer than two
// columns hold ink.
ImageArray SgDarkCorePiece(const ImageArray& grey, int32_t start, int32_t end, int32_t top, int32_t bottom,
                           int32_t percent, int32_t min_contrast, int32_t* left, int32_t* contrast);

// The dark core of a thick blob is a bar, so bars ('1', 'I') read from a core wider than 30 %
// of its height count for nothing: their scores of expert k become 0. Whether any changed.
bool SgDiscountCoreBars(SgPiece* core, int32_t k);
