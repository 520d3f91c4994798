// A line with more paths than a set holds: the walk would keep only the first ones it meets,
// all through the same first hypotheses, so the weakest readings are left out until the rest
// fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "readimage/sg_paths.h"
#include "readimage/tests/sg_fixture.h"

namespace {

using namespace sg_test;

// `steps` steps of 10 columns from column `from`, each with two ways through: an 'A' read at
// 900 and a 'B' read at 300 + 10 x its step (both followed by a gap to the next step).
std::vector<SgHypothesis*> Steps(SgLine* line, int32_t from, int32_t steps) {
  std::vector<SgHypothesis*> weak;
  for (int32_t i = 0; i < steps; ++i) {
    const int32_t node = from + 10 * i;
    Read(Hyp(line, node, node + 7), 0, 'A', 900);
    Gap(line, node + 7, node + 10);
    SgHypothesis* b = Hyp(line, node, node + 8);
    Read(b, 0, 'B', 300 + 10 * i);
    Gap(line, node + 8, node + 10);
    weak.push_back(b);
  }
  return weak;
}

int32_t PathMinimum(const SgPath* p) {
  int32_t lowest = INT32_MAX;
  for (int32_t j = 0; j < p->hypotheses->count; ++j)
    lowest = std::min(lowest, SgWalkScore(reinterpret_cast<SgHypothesis*>(DuArrayItems(p->hypotheses)[j]), 0));
  return lowest;
}

TEST(SgPathsFloor, TooManyPathsKeepThoseOverTheBestReadings) {
  struct Case {
    const char* what;
    int32_t lead_score;  // a hypothesis every path crosses first, 0 for none
    int32_t steps;
    int32_t floor, paths;
  } cases[] = {
      // 1024 paths; from a floor of 310 on 512, from 320 on 256.
      {"ten steps", 0, 10, 320, 256},
      // 256 paths fit: the walk is the plain one.
      {"eight steps", 0, 8, INT32_MIN, 256},
      // Every floor over 100 closes the way: the walk keeps its first 500 over a floor of 100.
      {"a weak character every path needs", 100, 10, 100, 500},
  };
  for (const Case& c : cases) {
    TestRun r(400, 1);
    SgLine* line = r.Line();
    int32_t from = 0;
    if (c.lead_score) {
      Read(Hyp(line, 0, 8), 0, 'C', c.lead_score);
      Gap(line, 8, 10);
      from = 10;
    }
    Steps(line, from, c.steps);
    EXPECT_EQ(SgPathFloor(line, 0, kSgMaxPaths), c.floor) << c.what;
    ASSERT_EQ(SgEnumeratePaths(r.run), 0) << c.what;
    const SgPathSet* set = line->path_sets[0];
    ASSERT_EQ(SgPathCount(set), c.paths) << c.what;
    bool all_a = false;
    for (int32_t i = 0; i < SgPathCount(set); ++i) {
      const SgPath* p = SgGetPath(set, i);
      EXPECT_GE(PathMinimum(p), c.floor) << c.what << " path " << i;
      all_a = all_a || PathMinimum(p) == (c.lead_score ? c.lead_score : 900);
    }
    EXPECT_TRUE(all_a) << c.what << ": the best path is kept";
  }
}

TEST(SgPathsFloor, CountsStopAtTheLimitAndFollowTheFloor) {
  TestRun r(400, 1);
  SgLine* line = r.Line();
  Steps(line, 0, 10);
  struct Case {
    int32_t floor;
    int64_t limit, count;
  } cases[] = {
      {INT32_MIN, 5000, 1024}, {INT32_MIN, 100, 100}, {300, 5000, 1024}, {301, 5000, 512},
      {390, 5000, 2},          {391, 5000, 1},        {901, 5000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SgCountLinePaths(line, 0, c.floor, c.limit, nullptr), c.count) << c.floor << " " << c.limit;
  // Over a floor of 901 no way leaves the first step; from the last step's gaps on it does.
  std::vector<char> reach;
  EXPECT_EQ(SgCountLinePaths(line, 0, 901, 10, &reach), 0);
  ASSERT_EQ(reach.size(), 101u);
  EXPECT_EQ(reach[0], 0);
  EXPECT_EQ(reach[7], 0);
  EXPECT_EQ(reach[97], 1);
  EXPECT_EQ(SgCountLinePaths(line, 0, 900, 10, &reach), 1);
  EXPECT_EQ(reach[0], 1);
}

TEST(SgPathsFloor, GapsMarksAndRejectionsInTheWalkScore) {
  TestRun r(100, 1);
  SgLine* line = r.Line();
  SgHypothesis* gap = Gap(line, 0, 5);
  struct Case {
    char symbol;
    int32_t score, walk;
  } cases[] = {{'A', 640, 640}, {'-', 1000, INT32_MAX}, {'#', 0, INT32_MAX}, {'?', 0, INT32_MAX}, {'*', 0, 0}};
  int32_t column = 10;
  for (const Case& c : cases) {
    SgHypothesis* h = Hyp(line, column, column + 5);
    Read(h, 0, c.symbol, c.score);
    EXPECT_EQ(SgWalkScore(h, 0), c.walk) << c.symbol;
    column += 10;
  }
  EXPECT_EQ(SgWalkScore(gap, 0), INT32_MAX);
  EXPECT_EQ(SgWalkScore(Hyp(line, 80, 90), 0), INT32_MIN);  // not read
}

}  // namespace
