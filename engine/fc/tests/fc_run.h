// One character-finding run over a region, with its three records.
#pragma once

#include "fc_internal.h"

namespace fctest {

struct FcRun {
  FcConfig* config = nullptr;
  FcRequest* request = nullptr;
  FcState* state = nullptr;
  int32_t full_width = 0;
  // Find gives the state the addresses of this array header and of full_width, so both must live
  // as long as the run.
  ImageArray region = kImInvalidArray;
  FcRun() {
    FcCreateConfig(&config);
    FcCreateRequest(&request);
    FcCreateState(&state);
  }
  ~FcRun() {
    FcDestroyState(state);
    FcDestroyRequest(request);
    FcDestroyConfig(config);
  }
  // A copy would destroy the same records twice, and its state would still point into the first
  // object.
  FcRun(const FcRun&) = delete;
  FcRun& operator=(const FcRun&) = delete;
  // The region stays the caller's.
  int Find(const ImageArray& image, int32_t row_offset = 0, int32_t column_offset = 0, int32_t image_width = -1) {
    region = image;
    // A negative image_width means the region reaches the image's right edge: 100 columns at
    // offset 20 give 120.
    full_width = image_width < 0 ? image.width + column_offset : image_width;
    state->region = &region;
    state->region_row_offset = row_offset;
    state->region_column_offset = column_offset;
    state->full_image_width = &full_width;
    return FcFindCharacters(config, request, state);
  }
};

}  // namespace fctest
