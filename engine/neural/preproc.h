// The feature module: fixed-length integer feature vectors of a character image.
#pragma once

#include <cstdint>

#include "../image/image_array.h"

constexpr int kPreprocMaxValues = 100;

struct PreprocRequest {
  const ImageArray* image;         // grey 8-bit, ink 0, background 255
  const ImageArray* second_image;  // the transpose of image (features 2 and 4)
  int32_t feature_id;
  int32_t values[kPreprocMaxValues];
  int32_t value_count;
};

// Result codes of PreprocMain.
enum PreprocCode { kPreprocOk = 0, kPreprocUnknownId = 1, kPreprocBadImage = 2 };

void PreprocClearRequest(PreprocRequest* request);

// Ids 2 (30 values), 4 (34), 12 (48), 13 (64). An unknown id prints a message and leaves the
// request as it was; so does an image the feature cannot be computed on (none, not grey 8-bit,
// smaller than the feature needs).
int PreprocMain(PreprocRequest* request);

constexpr int kFeature12Count = 48;
constexpr int kFeature13Count = 64;

// A region map for an edge-map grid of width x height cells: region numbers 0..3 along the
// traversal of map 1 (bands parallel to the falling diagonal) or map 2 (rising diagonal).
ImageArray PreprocBuildRegionMap(int which, int32_t width, int32_t height);

// Integer profile resampling (n values to m).
void PreprocResampleProfile(const int32_t* in, int32_t n, int32_t* out, int32_t m);
