// The resampler: eleven interpolation methods over one corner-pinned coordinate mapping.
#pragma once

#include "image_array.h"

// Methods: 1 nearest, 2 bilinear (floating point, every kind); 3 and 4 cubic convolution
// (parameter -1 and -1/2); 5 to 8 B-splines of degree 2 to 5 (these six give grey 8-bit);
// 9 bilinear and 11 nearest in integer arithmetic (every kind); 10 integer bilinear
// thresholded at 128 (grey 8-bit). A target size below 1 keeps the source's.
enum ImResampleMethod {
  kImNearest = 1,
  kImBilinear = 2,
  kImCubic1 = 3,
  kImCubicHalf = 4,
  kImBSpline2 = 5,
  kImBSpline3 = 6,
  kImBSpline4 = 7,
  kImBSpline5 = 8,
  kImBilinearInt = 9,
  kImBinarisedInt = 10,
  kImNearestInt = 11,
};

// New array of the target size, or the invalid array (bad method, no memory).
ImageArray ImResampleArray(const ImageArray& source, int32_t height, int32_t width, int method);

// target(i, j) = truncated mean of source rows 4i..4i+3, columns 4j..4j+3 (grey planes).
void ImReduceByFour8(const ImageArray& target, const ImageArray& source);
void ImReduceByFour16(const ImageArray& target, const ImageArray& source);
