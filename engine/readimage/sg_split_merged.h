// Two characters the lattice left joined: a hypothesis about twice as wide as the line's
// well-read characters, read poorly and with no other way through its columns, is cut at
// its thinnest ink column near the middle and both sides are read.
#pragma once

#include <cstdint>

#include "../image/image_array.h"
#include "sg_graph.h"

struct RecognitionContext;

// 0, or 3 when memory runs out.
int SgSplitMergedPairs(const RecognitionContext* context, SgExpertRun* run);

// Whether a cut stands: both sides (-1 for a side not read as a character) read better than
// the whole did, and one of them well.
bool SgMergedCutStands(int32_t whole, int32_t left, int32_t right);

// The column offset from `start` (columns start..end) of the fewest ink pixels (0) of the
// segmentation image in rows top..bottom, within the middle of the span (from 30 % to 70 % of
// its width), the one nearest the middle among equals; -1 when the span is too narrow or the
// rows lie outside the image.
int32_t SgThinnestMiddleColumn(const ImageArray& segmentation, int32_t start, int32_t end, int32_t top,
                               int32_t bottom);
