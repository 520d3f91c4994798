// Widened candidates: a one-row region whose character finding stopped at the plate-border
// search is retried wider, and next to the image edge the wider region is clipped.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fc/fc_records.h"
#include "readimage/context.h"
#include "readimage/na_multi_exp.h"
#include "readimage/read_image.h"
#include "readimage/result_records.h"

namespace {

TEST(RecWiden, PlateBorderCodesOnlyOfTheBorderStage) {
  FcState* state = nullptr;
  ASSERT_EQ(FcCreateState(&state), 0);
  struct Case {
    int rc;
    int32_t progress;
    bool widen;
  } cases[] = {
      {24, kFcPlateBorderStage, true},  {32, kFcPlateBorderStage, true}, {33, kFcPlateBorderStage, true},
      {39, kFcPlateBorderStage, false}, {0, kFcPlateBorderStage, false},
      {24, 1015, false},  // no component of plausible shape: not a border question
      {24, -3, false},    // an artificial region
      {33, 2010, false},
  };
  for (const Case& c : cases) {
    state->progress = c.progress;
    EXPECT_EQ(NaMissedPlateBorders(c.rc, state), c.widen) << c.rc << " at " << c.progress;
  }
  EXPECT_FALSE(NaMissedPlateBorders(24, nullptr));
  FcDestroyState(state);
}

// Regions of a 640 x 480 image: the widening is clipped to the image and taken when it
// still gains at least half the rows it asks for.
TEST(RecWiden, WideningNextToTheImageEdgeIsClipped) {
  ImageArray image = ImCreateClearedArray(480, 640, 1);
  RecognitionContext* context = nullptr;
  RiCreateContext(&context);
  RecognitionPass pass{};
  pass.context = context;
  pass.source8 = &image;
  pass.image = &image;
  pass.working = kImInvalidArray;
  struct Case {
    int32_t top, bottom, left, right, widened;
    int expected;
    int32_t out[4];  // top, bottom, left, right
  } cases[] = {
      // 40 rows high, 100 wide: 12 rows and 30 columns on each side.
      {50, 89, 10, 109, 0, 1, {38, 101, 0, 139}},     // left edge: the columns are clipped
      {5, 44, 300, 399, 0, 1, {0, 56, 270, 429}},     // top edge: 5 + 12 rows gained
      {0, 39, 300, 399, 0, 1, {0, 51, 270, 429}},     // at the top: the 12 rows below suffice
      {0, 479, 300, 399, 0, 0, {0, 479, 270, 429}},   // the whole height: no row to gain
      {440, 479, 600, 639, 0, 1, {428, 479, 588, 639}},
      {50, 89, 50, 149, 1, 0, {0, 0, 0, 0}},          // widened once already
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RiInsertCandidate(&pass, -1, context, c.top, c.bottom, c.left, c.right, 0, 20, 1, 1, c.widened), 0);
    int32_t v[4] = {-9, -9, -9, -9};
    const RecognitionCandidate& candidate = pass.candidates[pass.candidate_count - 1];
    EXPECT_EQ(RiWidenWithinImage(&candidate, image, &v[0], &v[1], &v[2], &v[3]), c.expected) << c.top << " " << c.left;
    if (c.widened) continue;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v[k], c.out[k]) << c.top << " " << c.left << " " << k;
  }
  for (int32_t i = 0; i < pass.candidate_count; ++i) RiFreeCandidate(&pass.candidates[i]);
  std::free(pass.candidates);
  RiDestroyContext(context);
  ImFreeArray(&image);
}

}  // namespace
