// The component filter of the scale levels.
#pragma once

#include <cstdint>

#include "fc_internal.h"

// The level's character heights: components up to min_height rows go (code 3), those up to
// three columns wide (4), those of 2 * max_height + 1 rows or more and up to 13 columns (5);
// the rest stay when they reach into the middle band of the region (the middle third, or for
// two rows the middle half), else go as lying above it (7, or 9 for two rows) or below (6, 8).
struct FcInkLimits {
  int32_t min_height, max_height;
  int two_rows;
};

// Every ink component with a reason to go becomes light, the canvas taking the reason.
// 1 on a bad image.
int FcComponentFilter(const ImageArray& ternary, const ImageArray& canvas, FcInkLimits limits, FcRunLabels* labels);
