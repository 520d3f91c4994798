// Character heights the line checks can accept: small print beside the registration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fc_run.h"
#include "plate_fixture.h"  // MakeImage

namespace {

using fctest::FcRun;

std::vector<FcComponentInfo> Infos(const std::vector<int>& heights) {
  std::vector<FcComponentInfo> infos(heights.size());
  for (size_t i = 0; i < heights.size(); ++i) infos[i].height = heights[i], infos[i].status = 0;
  return infos;
}

TEST(FcHeights, GatheringOutsideTheRangeLosesToASmallerOneInside) {
  struct Case {
    const char* name;
    std::vector<int> heights;
    FcHeightRange range;
    int rc, height;
  };
  const Case cases[] = {
      // Ten letters of 8 against four characters of 34: the letters are too small.
      {"small print", {8, 8, 9, 8, 8, 9, 8, 8, 9, 8, 34, 33, 35, 34}, {17, 62, 15}, 0, 34},
      // Too tall for the height test: the smaller characters win.
      {"tall frame parts", {70, 71, 70, 72, 69, 30, 31, 30}, {17, 62, 15}, 0, 30},
      // Without the height test there is no upper limit: the plain majority.
      {"no height test", {70, 71, 70, 72, 69, 30, 31, 30}, {17, INT32_MAX, 15}, 0, 70},
      // Two of a kind inside the range are not enough.
      {"only two inside", {8, 8, 9, 8, 34, 34}, {17, 62, 15}, 10, -1},
      {"nothing inside", {8, 8, 9, 8, 90, 90, 91}, {17, 62, 15}, 10, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FcComponentInfo> infos = Infos(c.heights);
    int32_t h = -1;
    EXPECT_EQ(FcDominantHeightWithin(static_cast<int32_t>(infos.size()), infos.data(), 10, c.range, &h), c.rc);
    EXPECT_EQ(h, c.height);
  }
  // Components already turned away are not counted.
  std::vector<FcComponentInfo> infos = Infos({34, 33, 35, 34});
  infos[0].status = infos[1].status = -1;
  int32_t h = -1;
  EXPECT_EQ(FcDominantHeightWithin(4, infos.data(), 10, {17, 62, 15}, &h), 10);
}

// The range against the region checks: a gathering just inside can pass them, one just
// outside cannot, whatever heights within the tolerance its accepted members have.
TEST(FcHeights, RangeFollowsTheRegionChecks) {
  struct Case {
    int32_t stack_height, rows, tolerance;
  };
  const Case cases[] = {{112, 1, 10}, {224, 2, 10}, {112, 1, 0}, {224, 2, 25}, {97, 1, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stack_height << " rows " << c.rows << " tolerance " << c.tolerance);
    const FcHeightRange r = FcAcceptableHeights(c.stack_height, c.rows, c.tolerance, 1);
    const int32_t fewest = c.rows == 1 ? 1 : 2, most = c.rows == 1 ? 1 : 3;
    // Members of a gathering of mean d lie below d (100 + t) / 100 and above d (100 - t) / 100.
    auto can_pass = [&](int32_t d) {
      const double tallest = d * (100.0 + c.tolerance) / 100.0, lowest = d * (100.0 - c.tolerance) / 100.0;
      const bool not_small = 6 * tallest >= c.stack_height / most;
      const bool not_tall = 2 * lowest <= c.stack_height / fewest;
      return not_small && not_tall;
    };
    EXPECT_TRUE(can_pass(r.lowest_mean));
    EXPECT_FALSE(can_pass(r.lowest_mean - 1));
    EXPECT_TRUE(can_pass(r.highest_mean));
    EXPECT_FALSE(can_pass(r.highest_mean + 1));
    // A component below lowest_component is outside the tolerance of the lowest mean.
    const int32_t below = r.lowest_component - 1;
    EXPECT_GE(int64_t{std::abs(below - r.lowest_mean)} * 100, int64_t{c.tolerance} * r.lowest_mean);
    EXPECT_LE(r.lowest_component, r.lowest_mean);
  }
  EXPECT_EQ(FcAcceptableHeights(112, 1, 10, 0).highest_mean, INT32_MAX);
}

// Votes of a stack frame: character blocks (ink 0 in the votes, grey 40 on 200), a
// row of seven registration characters and above it a row of small print, as plates that
// name their town or state carry it.
struct Block {
  int left, top, width, height;
};

void DrawVotes(FcRun& run, int32_t w, int32_t h, const std::vector<Block>& blocks) {
  // Each block a ring with strokes of a sixth of its width (at least 1): a box with ground inside.
  auto inside = [&](int x, int y) {
    for (const Block& b : blocks) {
      if (x < b.left || x >= b.left + b.width || y < b.top || y >= b.top + b.height) continue;
      const int s = std::max(1, b.width / 6);
      if (x < b.left + s || x >= b.left + b.width - s || y < b.top + s || y >= b.top + b.height - s) return true;
    }
    return false;
  };
  run.state->dark_votes = fctest::MakeImage(h, w, [&](int x, int y) { return inside(x, y) ? 0 : 255; });
  run.state->normalised_stack = fctest::MakeImage(h, w, [&](int x, int y) { return inside(x, y) ? 40 : 200; });
  run.state->contrast = -1;
  run.state->always_flat_count = 0;
  run.state->stack_min_height = 4;
  run.state->stack_max_height = 100;
}

std::vector<Block> Registration(int count, int top, int height) {
  std::vector<Block> blocks;
  for (int i = 0; i < count; ++i) blocks.push_back({40 + i * 36, top, height * 5 / 9, height});
  return blocks;
}

TEST(FcHeights, RegistrationIsFoundBesideMoreNumerousSmallPrint) {
  struct Case {
    const char* name;
    int print_count, print_height;
    int rc;
    int members;  // of the one line found
  } cases[] = {
      {"town line of twelve", 12, 9, 0, 7},
      {"state line of ten, taller", 10, 13, 0, 7},
      // Print tall enough for the checks is a line of its own and, more numerous, wins.
      {"tall print", 10, 20, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Block> blocks = Registration(7, 50, 34);
    for (int i = 0; i < c.print_count; ++i)
      blocks.push_back({60 + i * (c.print_height * 3 / 4 + 6), 44 - c.print_height, c.print_height * 3 / 4, c.print_height});
    FcRun run;
    DrawVotes(run, 336, 112, blocks);
    ASSERT_EQ(FcRunClasses(run.config, run.request, run.state), 0);
    ASSERT_EQ(FcFindTextLines(run.config, run.request, run.state), c.rc);
    const FcState* s = run.state;
    ASSERT_EQ(s->line_count, 1);
    EXPECT_EQ(s->lines[0].member_count, c.members);
    const int expected_height = c.members == 7 ? 34 : c.print_height;
    EXPECT_EQ(s->dominant_height, expected_height);
    for (int i = 0; i < s->lines[0].member_count; ++i)
      EXPECT_EQ(s->lines[0].members[i].height, expected_height) << "member " << i;
  }
}

// Without the registration the small print alone ends the run as text too small for the
// region, as it did before; the print is never taken for characters.
TEST(FcHeights, SmallPrintAloneIsNoText) {
  std::vector<Block> blocks;
  for (int i = 0; i < 12; ++i) blocks.push_back({60 + i * 13, 50, 7, 9});
  FcRun run;
  DrawVotes(run, 336, 112, blocks);
  ASSERT_EQ(FcRunClasses(run.config, run.request, run.state), 0);
  const int rc = FcFindTextLines(run.config, run.request, run.state);
  EXPECT_NE(rc, 0);
  EXPECT_EQ(run.state->line_count, 0);
}

// A bar is a component higher than 3.5 widths; a character's ink may be narrower than the
// character by the two region pixels its stroke edges lose, which is much of the width of a
// condensed character once a small region is enlarged to the stack.
TEST(FcHeights, CharacterShapeAllowsTheLostEdgePixels) {
  struct Case {
    const char* name;
    int32_t width, height, horizontal_scale;
    bool shaped;
  } cases[] = {
      {"condensed digit of an enlarged region", 16, 69, 220, true},
      {"the same ink at the region's own scale", 16, 69, 100, false},
      {"a bar of an enlarged region", 6, 69, 220, false},
      {"wide character of a reduced region", 20, 69, 50, true},
      {"bar of a reduced region", 18, 69, 50, false},
      // Without scale the plain rule: height under 3.5 widths, strictly.
      {"exactly 3.5 widths", 2, 7, 0, false},
      {"just under 3.5 widths", 2, 6, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FcShapedLikeCharacter(c.width, c.height, c.horizontal_scale), c.shaped);
  }
}

// Seven condensed characters of a small plate enlarged 2.2 times: their ink boxes are narrow
// enough for bars, and only the scale of the region tells them from a row of bars.
TEST(FcHeights, CondensedCharactersOfAnEnlargedRegionMakeALine) {
  std::vector<Block> blocks;
  for (int i = 0; i < 7; ++i) blocks.push_back({40 + i * 30, 30, 11, 50});
  struct Case {
    int32_t horizontal_scale;
    int rc;
  } cases[] = {{220, 0}, {100, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.horizontal_scale);
    FcRun run;
    DrawVotes(run, 336, 112, blocks);
    run.state->horizontal_scale = run.state->vertical_scale = c.horizontal_scale;
    ASSERT_EQ(FcRunClasses(run.config, run.request, run.state), 0);
    ASSERT_EQ(FcFindTextLines(run.config, run.request, run.state), c.rc);
    if (c.rc != 0) continue;
    ASSERT_EQ(run.state->line_count, 1);
    EXPECT_EQ(run.state->lines[0].member_count, 7);
    EXPECT_EQ(run.state->dominant_height, 50);
  }
}


// Components at columns with heights and states; the rest of the record left clear.
std::vector<FcComponentInfo> Placed(const std::vector<std::pair<int, int>>& xh, int status) {
  std::vector<FcComponentInfo> infos(xh.size());
  for (size_t i = 0; i < xh.size(); ++i) infos[i].centre_x = xh[i].first, infos[i].height = xh[i].second, infos[i].status = status;
  return infos;
}

// A line seen at an angle: its heights change steadily along it, and the end characters lie
// off the dominant height by more than the tolerance while they fit the change.
TEST(FcHeights, HeightsThatChangeAlongTheLineAreAcceptedAtTheEnds) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> components;  // column, height
    int32_t dominant;
    std::vector<int> accepted;  // status 1 after the test
  };
  const Case cases[] = {
      {"growing line", {{40, 40}, {76, 42}, {112, 44}, {148, 46}, {184, 48}, {220, 50}, {256, 52}}, 46,
       {1, 1, 1, 1, 1, 1, 1}},
      {"shrinking line", {{40, 52}, {76, 50}, {112, 48}, {148, 46}, {184, 44}, {220, 42}, {256, 40}}, 46,
       {1, 1, 1, 1, 1, 1, 1}},
      // No change along the members: an odd end stays refused.
      {"level line", {{40, 52}, {76, 45}, {112, 44}, {148, 46}, {184, 45}, {220, 44}, {256, 45}}, 45,
       {0, 1, 1, 1, 1, 1, 1}},
      // A broken piece is far below the height the line gives at its column.
      {"piece", {{40, 30}, {76, 42}, {112, 44}, {148, 46}, {184, 48}, {220, 50}, {256, 52}}, 46,
       {0, 1, 1, 1, 1, 1, 1}},
      // Beyond two dominant heights of the members: frame or print outside the line.
      {"far off", {{76, 42}, {112, 44}, {148, 46}, {184, 48}, {220, 50}, {340, 56}}, 46, {1, 1, 1, 1, 1, 0}},
      // Too few members to tell a change.
      {"two members", {{40, 40}, {148, 46}, {184, 48}}, 47, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FcComponentInfo> infos = Placed(c.components, 0);
    for (FcComponentInfo& f : infos)
      f.status = int64_t{std::abs(f.height - c.dominant)} * 100 < int64_t{c.dominant} * 10 ? 1 : -3;
    FcAcceptAlongHeightTrend(static_cast<int32_t>(infos.size()), infos.data(), c.dominant, kFcSmallPrintTrend);
    for (size_t i = 0; i < infos.size(); ++i) EXPECT_EQ(infos[i].status == 1, c.accepted[i] == 1) << "component " << i;
  }
  // Only components refused for their height are looked at again.
  std::vector<FcComponentInfo> infos = Placed({{40, 40}, {76, 42}, {112, 44}, {148, 46}, {184, 48}, {220, 50}}, 1);
  infos[0].status = -4;
  FcAcceptAlongHeightTrend(static_cast<int32_t>(infos.size()), infos.data(), 46, kFcSmallPrintTrend);
  EXPECT_EQ(infos[0].status, -4);
}

// A line of characters centred on one row whose heights grow along it.
TEST(FcHeights, SmallLineSeenAtAnAngleKeepsItsEndCharacters) {
  // Seven characters growing by 2 or 3 pixels each along the line. At 2, five stand within a
  // tenth of the dominant height, and their trend takes the ends back for any print. At 3 only
  // three do: small print (the region enlarged three times) trusts their trend, larger print
  // keeps the plain rule.
  struct Case {
    int32_t growth, scale, members;
  } cases[] = {{2, 300, 7}, {2, 100, 7}, {3, 300, 5}, {3, 100, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "growth " << c.growth << ", scale " << c.scale);
    std::vector<Block> blocks;
    for (int i = 0; i < 7; ++i) {
      const int height = 36 + c.growth * i;
      blocks.push_back({40 + i * 36, 56 - height / 2, 24, height});
    }
    FcRun run;
    DrawVotes(run, 336, 112, blocks);
    run.state->horizontal_scale = run.state->vertical_scale = c.scale;
    ASSERT_EQ(FcRunClasses(run.config, run.request, run.state), 0);
    ASSERT_EQ(FcFindTextLines(run.config, run.request, run.state), 0);
    ASSERT_EQ(run.state->line_count, 1);
    EXPECT_EQ(run.state->lines[0].member_count, c.members);
  }
}

}  // namespace
