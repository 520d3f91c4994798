// Text lines of characters whose ink only some of the levels saw: the thin strokes of small
// or blurred print, lost at the coarser levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fc_run.h"
#include "plate_fixture.h"  // MakeImage

namespace {

using fctest::FcRun;

// Seven rings of 19 x 34 in a 336 x 112 stack frame, their strokes voted dark with the given
// value (0: every level saw ink there) and grey 40 on a ground of 200; specks, when asked for,
// are 2 x 2 dots of the same votes scattered over the ground.
void DrawRegistration(FcRun& run, int strokes, bool specks = false) {
  constexpr int32_t w = 336, h = 112;
  auto on_ring = [](int x, int y) {
    for (int i = 0; i < 7; ++i) {
      const int left = 40 + i * 36, top = 40, width = 19, height = 34, s = 3;
      if (x < left || x >= left + width || y < top || y >= top + height) continue;
      if (x < left + s || x >= left + width - s || y < top + s || y >= top + height - s) return true;
    }
    return false;
  };
  auto on_speck = [&](int x, int y) { return specks && (x % 23 < 2) && (y % 17 < 2) && (y < 30 || y > 80); };
  run.state->dark_votes = fctest::MakeImage(h, w, [&](int x, int y) { return on_ring(x, y) || on_speck(x, y) ? strokes : 255; });
  run.state->normalised_stack = fctest::MakeImage(h, w, [&](int x, int y) { return on_ring(x, y) || on_speck(x, y) ? 40 : 200; });
  run.state->contrast = -1;
  run.state->always_flat_count = 0;
  run.state->stack_min_height = 4;
  run.state->stack_max_height = 100;
}

TEST(FcHalfLevels, CharactersSeenByHalfTheLevelsMakeTheLine) {
  struct Case {
    const char* name;
    int strokes;
    int plain_rc, half_rc;
  } cases[] = {
      {"ink in every level", 0, 0, 0},
      {"ink in most levels", 100, 10, 0},
      {"ink in exactly half", kFcHalfLevelsInk, 10, 0},
      {"ink in just under half", kFcHalfLevelsInk + 1, 10, 10},
      {"ink in a few levels", 200, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FcRun plain;
    DrawRegistration(plain, c.strokes);
    ASSERT_EQ(FcRunClasses(plain.config, plain.request, plain.state), 0);
    EXPECT_EQ(FcFindTextLines(plain.config, plain.request, plain.state), c.plain_rc);
    FcRun half;
    DrawRegistration(half, c.strokes);
    ASSERT_EQ(FcRunClasses(half.config, half.request, half.state), 0);
    ASSERT_EQ(FcFindTextLinesOfHalfTheLevels(half.config, half.request, half.state), c.half_rc);
    if (c.half_rc != 0) {
      EXPECT_EQ(half.state->line_count, 0);
      continue;
    }
    ASSERT_EQ(half.state->line_count, 1);
    EXPECT_EQ(half.state->lines[0].member_count, 7);
    EXPECT_EQ(half.state->dominant_height, 34);
  }
}

// Specks that most levels saw stay specks: too low for characters, they join no line.
TEST(FcHalfLevels, SpecksOfTheGroundStayOutOfTheLine) {
  FcRun run;
  DrawRegistration(run, 100, true);
  ASSERT_EQ(FcRunClasses(run.config, run.request, run.state), 0);
  ASSERT_EQ(FcFindTextLinesOfHalfTheLevels(run.config, run.request, run.state), 0);
  ASSERT_EQ(run.state->line_count, 1);
  EXPECT_EQ(run.state->lines[0].member_count, 7);
  for (int i = 0; i < run.state->lines[0].member_count; ++i)
    EXPECT_EQ(run.state->lines[0].members[i].height, 34) << "member " << i;
}

TEST(FcHalfLevels, InkThresholdFollowsTheContrast) {
  struct Case {
    int32_t contrast;
    int32_t flat_percent;  // of the stack frame's samples
    int32_t threshold;
  } cases[] = {
      {-1, 0, 0},  {36, 0, 0},   {200, 40, 0}, {200, 41, 25}, {-1, 50, 25},
      {35, 0, 63}, {20, 90, 63}, {19, 0, kFcHalfLevelsInk},  {0, 0, kFcHalfLevelsInk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "contrast " << c.contrast << " flat " << c.flat_percent);
    FcRun run;
    run.state->dark_votes = fctest::MakeImage(10, 100, [](int, int) { return 255; });
    run.state->contrast = c.contrast;
    run.state->always_flat_count = c.flat_percent * 10;
    EXPECT_EQ(FcInkVoteThreshold(run.state), c.threshold);
  }
  // No stack frame: no share of flat samples to speak of.
  FcRun empty;
  empty.state->contrast = -1;
  empty.state->always_flat_count = 5;
  EXPECT_EQ(FcInkVoteThreshold(empty.state), 0);
}

// Only lines that failed for want of characters look again, and only where the first look
// asked more of the levels than half of them.
TEST(FcHalfLevels, SecondLookOnlyForTooFewCharacters) {
  struct Case {
    int rc;
    int32_t contrast;
    bool again;
  } cases[] = {
      {10, -1, true}, {10, 50, true}, {10, 30, true}, {10, 19, false},
      {0, -1, false}, {34, -1, false}, {24, -1, false}, {19, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rc " << c.rc << " contrast " << c.contrast);
    FcRun run;
    run.state->dark_votes = fctest::MakeImage(10, 100, [](int, int) { return 255; });
    run.state->contrast = c.contrast;
    EXPECT_EQ(FcLinesWantHalfTheLevels(c.rc, run.state), c.again);
  }
  EXPECT_FALSE(FcLinesWantHalfTheLevels(10, nullptr));
}

}  // namespace
