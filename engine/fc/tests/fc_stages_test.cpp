// Single stages and helpers of character finding, on small hand-made inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../../image/im_components.h"
#include "fc_internal.h"
#include "fc_run.h"
#include "plate_fixture.h"

namespace {

using fctest::FcRun;
using fctest::MakeImage;

// ---- image preparation ----

TEST(FcPrepare, PatternFollowsTheRegionOffset) {
  struct Case {
    int pattern, row, column, expected;
  };
  const Case cases[] = {{1, 4, 7, 3}, {1, 0, 0, 1}, {1, 1, 0, 4}, {2, 1, 0, 3}, {3, 1, 0, 2}, {4, 1, 0, 1},
                        {2, 0, 1, 4}, {3, 0, 1, 1}, {4, 0, 1, 2}, {1, 1, 1, 2}, {2, 3, 5, 1}, {3, 1, 1, 4},
                        {4, 1, 1, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(FcAdjustPattern(c.pattern, c.row, c.column), c.expected)
        << c.pattern << " at " << c.row << "," << c.column;
}

TEST(FcPrepare, DemosaicInterpolatesEachPlane) {
  // Pattern 1: red at even rows and columns, blue at odd ones; red 200, green 100, blue 40.
  ImageArray raw = MakeImage(6, 6, [](int x, int y) {
    bool ry = y % 2 == 0, rx = x % 2 == 0;
    return ry && rx ? 200 : !ry && !rx ? 40 : 100;
  });
  ImageArray rgb = FcDemosaic(raw, 1);
  ASSERT_TRUE(ImArrayValid(rgb));
  ASSERT_EQ(rgb.kind, 2);
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 5; ++x) {
      EXPECT_EQ(rgb.red8[y][x], 200) << x << "," << y;
      EXPECT_EQ(rgb.green8[y][x], 100) << x << "," << y;
      EXPECT_EQ(rgb.blue8[y][x], 40) << x << "," << y;
    }
  EXPECT_EQ(rgb.red8[0][0], 0);
  EXPECT_EQ(rgb.green8[5][3], 0);
  EXPECT_EQ(rgb.blue8[2][5], 0);
  ImFreeArray(&rgb);
  ImFreeArray(&raw);
}

int Contrast(const ImageArray& image, FcRun* run) {
  run->region = image;
  run->state->region = &run->region;
  run->state->left_margin = run->state->right_margin = image.width / 4;
  run->state->top_margin = run->state->bottom_margin = image.height / 3;
  return FcEstimateContrast(run->config, run->request, run->state);
}

TEST(FcPrepare, UniformGreyKeepsTheIdentityTable) {
  ImageArray a = MakeImage(30, 60, [](int, int) { return 128; });
  FcRun run;
  ASSERT_EQ(Contrast(a, &run), 0);
  EXPECT_EQ(run.state->dark_level, 128);
  EXPECT_EQ(run.state->bright_level, 128);
  EXPECT_EQ(run.state->contrast, 0);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(run.state->grey_table[k], k);
  EXPECT_EQ(run.state->grey_table_valid, 1);
  ImFreeArray(&a);
}

TEST(FcPrepare, NearBlackRegionHasNoContrastRatherThanNone) {
  // Every pixel 0 or 1: the bright walk must stop at the bottom of the histogram.
  for (int v : {0, 1, 3}) {
    ImageArray a = MakeImage(30, 60, [&](int x, int) { return x % 2 ? v : 0; });
    FcRun run;
    ASSERT_EQ(Contrast(a, &run), 0);
    EXPECT_GE(run.state->bright_level, 1);
    EXPECT_EQ(run.state->contrast, 0) << v;
    ImFreeArray(&a);
  }
}

TEST(FcPrepare, ContrastAndStretch) {
  // Dark strokes (40) on a light plate (200), surrounded by 120.
  ImageArray a = MakeImage(40, 100, [](int x, int y) {
    if (y < 8 || y >= 32) return 120;
    return (x / 4) % 3 == 0 ? 40 : 200;
  });
  FcRun run;
  ASSERT_EQ(Contrast(a, &run), 0);
  EXPECT_EQ(run.state->contrast, 160);
  // Stretch of the whole range 40..200.
  EXPECT_EQ(run.state->grey_table[40], 0);
  EXPECT_EQ(run.state->grey_table[200], 255);
  EXPECT_EQ(run.state->grey_table[120], (120 - 40) * 255 / 160);
  EXPECT_EQ(run.state->normalised_region.grey8[20][0], 0);
  ImFreeArray(&a);
}

TEST(FcPrepare, LowContrastGainsAroundTheThreshold) {
  ImageArray a = MakeImage(40, 100, [](int x, int) { return (x / 4) % 2 ? 70 : 60; });
  FcRun run;
  ASSERT_EQ(Contrast(a, &run), 0);
  EXPECT_EQ(run.state->contrast, 10);
  // Gain 4 around the threshold t: 127 - 4t + 4k.
  int t = -1;
  for (int k = 0; k < 256 && t < 0; ++k)
    if (run.state->grey_table[k] == 127) t = k;
  ASSERT_GT(t, 60);
  EXPECT_LE(t, 70);
  EXPECT_EQ(run.state->grey_table[t + 10], 167);
  EXPECT_EQ(run.state->grey_table[0], 0);
  EXPECT_EQ(run.state->grey_table[255], 255);
  ImFreeArray(&a);
}

TEST(FcPrepare, SmallRegionsAreRefused) {
  for (auto [h, w] : {std::pair{8, 100}, std::pair{40, 19}}) {
    ImageArray a = MakeImage(h, w, [](int x, int) { return x * 7 % 256; });
    FcRun run;
    EXPECT_EQ(Contrast(a, &run), 38);
    EXPECT_EQ(run.state->last_result, 38);
    ImFreeArray(&a);
  }
}

TEST(FcPrepare, ArtificialRegion) {
  auto run_test = [](int bw_rows_of_12) {
    // 12 middle rows (4..15 of 24) examined; the first bw_rows_of_12 are pure black and white.
    ImageArray a = MakeImage(24, 50, [&](int x, int y) {
      if (y >= 8 && y < 8 + bw_rows_of_12) return x % 2 ? 255 : 10;
      return 128;
    });
    FcRun run;
    run.region = a;
    run.state->region = &run.region;
    int code = FcArtificialTest(run.config, run.request, run.state);
    ImFreeArray(&a);
    return code;
  };
  // Rows 8..16 are examined (9 rows): 5 of 9 reach 50 %, 4 do not.
  EXPECT_EQ(run_test(5), 24);
  EXPECT_EQ(run_test(4), 0);
}

// ---- levels and votes ----

struct LevelCase {
  int min, max, expected, height;
  int lo, hi, first, span, count;
};

TEST(FcLevels, ScaleRange) {
  const LevelCase cases[] = {
      {12, 30, -1, 40, 12, 30, 115, 235, 10},  // 40 x 235 / 100 = 94 levels, cut to 10
      {12, 30, 50, 40, 22, 33, 3465 / 33, 4200 / 22 - 3465 / 33, 10},
      {12, 30, 20, 40, 12, 30, 115, 235, 10},
      {2, 4, -1, 40, 7, 13, 3465 / 13, 4200 / 7 - 3465 / 13, 10},
      {12, 30, -1, 2, 12, 30, 115, 235, 4},  // 2 x 235 / 100
  };
  for (const LevelCase& c : cases) {
    FcRun run;
    run.request->min_char_height = c.min;
    run.request->max_char_height = c.max;
    run.request->expected_char_height = c.expected;
    ImageArray a = MakeImage(c.height, 100, [](int, int) { return 100; });
    run.region = a;
    run.state->region = &run.region;
    ASSERT_EQ(FcBuildLevels(run.config, run.request, run.state), 0);
    EXPECT_EQ(run.state->min_char_height, c.lo);
    EXPECT_EQ(run.state->max_char_height, c.hi);
    ASSERT_EQ(run.state->level_count, c.count);
    EXPECT_EQ(run.state->levels[0].vertical_scale, c.first);
    EXPECT_EQ(run.state->levels[c.count - 1].vertical_scale, c.first + c.span);
    EXPECT_EQ(run.state->levels[1].horizontal_scale, run.state->levels[1].vertical_scale * 77 / 100);
    EXPECT_EQ(run.state->levels[0].horizontal_scale, run.state->levels[0].vertical_scale);
    EXPECT_EQ(run.state->levels[0].long_runs, -1);
    ImFreeArray(&a);
  }
}

TEST(FcLevels, BuildRefusals) {
  ImageArray a = MakeImage(40, 100, [](int, int) { return 100; });
  struct Case {
    int min, max, rows, stack;
    int code;
  };
  const Case cases[] = {{12, 30, 1, -1, 4}, {30, 12, 1, 10, 3}, {0, 30, 1, 10, 3}, {12, 30, 0, 10, 3}, {12, 30, 1, 0, 4}};
  for (const Case& c : cases) {
    FcRun run;
    run.region = a;
    run.state->region = &run.region;
    run.request->min_char_height = c.min;
    run.request->max_char_height = c.max;
    run.request->rows = c.rows;
    run.config->stack_size = c.stack;
    EXPECT_EQ(FcBuildLevels(run.config, run.request, run.state), c.code);
  }
  ImFreeArray(&a);
}

TEST(FcLevels, Validity) {
  EXPECT_TRUE(FcLevelIsValid(150, 99));
  EXPECT_FALSE(FcLevelIsValid(150, 100));
  EXPECT_FALSE(FcLevelIsValid(100, 0));
  EXPECT_TRUE(FcLevelIsValid(101, 0));
  EXPECT_FALSE(FcLevelIsValid(2000, 0));
  EXPECT_TRUE(FcLevelIsValid(1999, 0));
}

TEST(FcLevels, SmallestKeptHeight) {
  struct Case {
    int32_t min_height, expected, kept;
  };
  const Case cases[] = {
      {8, 13, 7},    // small plate: characters expected near the minimum
      {10, 20, 9},   // the expected height ten above the minimum still counts as near
      {10, 21, 10},  // further above, the minimum holds and specks of its height stay erased
      {10, 52, 10},
      {8, 0, 8},     // no expected height
      {8, -1, 8},
      {11, 13, 9},   // larger minima keep their margin of two
      {30, 60, 28},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FcLevelMinimumHeight(c.min_height, c.expected), c.kept) << c.min_height << " " << c.expected;
}

TEST(FcLevels, InkRunsAreCountedPerRow) {
  // Row 0: runs of 3, 4 and 1 (at the row end); row 1: one run of 10.
  ImageArray a = MakeImage(2, 20, [](int x, int y) {
    if (y == 1) return x >= 5 && x < 15 ? 0 : 255;
    return (x < 3 || (x >= 5 && x < 9) || x == 19) ? 0 : 127;
  });
  int32_t l = 0, s = 0;
  FcCountInkRuns(a, &l, &s);
  EXPECT_EQ(l, 2);
  EXPECT_EQ(s, 2);
  ImFreeArray(&a);
}

// Runs must end at the row end and must not break where the samples cross a 64-bit word or
// a 16-sample block; each case is one image, rows given as strings ('#' ink, '.' light,
// '-' flat).
TEST(FcLevels, InkRunsEndAtRowEndsAndSpanWords) {
  struct Case {
    std::vector<std::string> rows;
    int32_t long_runs, short_runs;
  };
  auto run_of = [](int before, int ink, int after) {
    return std::string(before, '.') + std::string(ink, '#') + std::string(after, '.');
  };
  const Case cases[] = {
      // Two short runs either side of a row break are not one long run.
      {{"......##", "##......"}, 0, 2},
      {{"....####", "###....."}, 1, 1},
      // Exactly three and exactly four.
      {{"###.####"}, 1, 1},
      // A whole row of ink, narrower and wider than one word.
      {{std::string(5, '#')}, 1, 0},
      {{std::string(130, '#')}, 1, 0},
      // Runs across the word boundary at 64 and the block boundary at 16.
      {{run_of(62, 4, 34)}, 1, 0},
      {{run_of(14, 4, 82)}, 1, 0},
      {{run_of(63, 2, 35)}, 0, 1},
      // A run ending at the last sample of a row wider than a word.
      {{run_of(96, 4, 0), run_of(97, 3, 0)}, 1, 1},
      // Flat is not ink.
      {{"##--##--####"}, 1, 2},
  };
  for (const Case& c : cases) {
    const int h = static_cast<int>(c.rows.size()), w = static_cast<int>(c.rows[0].size());
    ImageArray a = MakeImage(h, w, [&](int x, int y) {
      const char k = c.rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      return k == '#' ? 0 : k == '-' ? 127 : 255;
    });
    int32_t l = -1, s = -1, pl = -1, ps = -1;
    FcCountInkRuns(a, &l, &s);
    FcCountInkRunsPlain(a, &pl, &ps);
    EXPECT_EQ(l, c.long_runs) << c.rows[0];
    EXPECT_EQ(s, c.short_runs) << c.rows[0];
    EXPECT_EQ(pl, c.long_runs) << c.rows[0];
    EXPECT_EQ(ps, c.short_runs) << c.rows[0];
    ImFreeArray(&a);
  }
}

TEST(FcLevels, VotesFromCounts) {
  ImageArray counts = MakeImage(1, 5, [](int x, int) { return x; });
  ImageArray votes = MakeImage(1, 5, [](int, int) { return 7; });
  FcVotesToImage(4, counts, votes);
  const int expected[] = {255, 191, 127, 63, 0};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(votes.grey8[0][x], expected[x]) << x;
  ImFreeArray(&counts);
  ImFreeArray(&votes);
}

TEST(FcLevels, TernaryImage) {
  // A dark square on a light ground: flat far away, light where the Laplacian is negative.
  ImageArray level = MakeImage(20, 20, [](int x, int y) { return x >= 8 && x < 12 && y >= 8 && y < 12 ? 20 : 200; });
  ImageArray smooth = ImMeanFilter3x3(level, nullptr);
  ImageArray grad = ImGradientMagnitude(smooth);
  ImageArray t = FcTernaryImage(level, smooth, grad, 190, 5);
  ASSERT_TRUE(ImArrayValid(t));
  EXPECT_EQ(t.grey8[2][2], 127);    // no gradient
  EXPECT_EQ(t.grey8[9][9], 0);      // inside the square: Laplacian positive, dark
  EXPECT_EQ(t.grey8[9][6], 255);    // just outside: bright
  EXPECT_EQ(t.grey8[0][9], 127);    // the outermost rows have a zero gradient
  ImageArray* all[] = {&level, &smooth, &grad, &t};
  for (ImageArray* a : all) ImFreeArray(a);
}

TEST(FcLevels, LevelsBelowFiveRowsMakeNoInk) {
  // Largest heights of 1000 put the first levels at 3 % of the region height.
  fctest::Plate plate = fctest::DrawPlate(fctest::PlateLayout{});
  FcRun run;
  run.request->min_char_height = 12;
  run.request->max_char_height = 1000;
  // The larger levels still find the plate.
  EXPECT_EQ(run.Find(plate.image), 0);
  ASSERT_GT(run.state->level_count, 0);
  EXPECT_EQ(run.state->levels[0].vertical_scale, 3);
  EXPECT_EQ(run.state->levels[0].done, 1);
  EXPECT_EQ(run.state->levels[0].long_runs, 0);
  EXPECT_EQ(run.state->levels[0].valid, 0);
}

// ---- lines ----

TEST(FcLines, DominantHeight) {
  std::vector<FcComponentInfo> infos(6);
  const int heights[] = {20, 21, 19, 30, 50, 22};
  for (int i = 0; i < 6; ++i) infos[i].height = heights[i], infos[i].status = 0;
  int32_t h = 0;
  ASSERT_EQ(FcDominantHeight(6, infos.data(), 10, &h), 0);
  EXPECT_EQ(h, (19 + 20 + 21) / 3 + 0 * 22);  // 22 is outside 10 % of 19 but the 20 group wins
  infos[5].status = -1;
  infos[2].status = -2;
  // Two of a kind are not enough.
  EXPECT_EQ(FcDominantHeight(6, infos.data(), 10, &h), 10);
}

TEST(FcLines, LineFits) {
  FcFitPoint pts[] = {{0, 1}, {2, 5}, {4, 9}};
  float slope = 0, intercept = 0;
  ASSERT_EQ(FcFitLine(pts, 3, &slope, &intercept), 0);
  EXPECT_FLOAT_EQ(slope, 2);
  EXPECT_FLOAT_EQ(intercept, 1);
  EXPECT_EQ(FcFitLine(pts, 1, &slope, &intercept), -1);
  FcFitPoint column[] = {{3, 1}, {3, 5}, {3, 9}};
  EXPECT_EQ(FcFitLine(column, 3, &slope, &intercept), -2);
  ASSERT_EQ(FcFitIntercept(column, 3, 0.5f, &intercept), 0);
  EXPECT_FLOAT_EQ(intercept, 5 - 1.5f);
  EXPECT_EQ(FcFitIntercept(column, 0, 0.5f, &intercept), -1);
}

// Members of a text line as (centre x, top, bottom).
struct Member {
  int x, top, bottom;
};

// Lines of boxed members for the geometry stage; the boxes stay the caller's.
void LinesOf(FcRun& run, std::vector<std::vector<ImageComponent>>& boxes,
             const std::vector<std::vector<Member>>& lines) {
  boxes.assign(lines.size(), {});
  run.state->lines = static_cast<FcLine*>(std::calloc(lines.size(), sizeof(FcLine)));
  run.state->line_count = static_cast<int32_t>(lines.size());
  for (size_t l = 0; l < lines.size(); ++l) {
    for (const Member& m : lines[l])
      boxes[l].push_back({0, 9, m.bottom - m.top + 1, m.x - 4, m.top, m.x + 4, m.bottom, nullptr});
    FcLine& line = run.state->lines[l];
    line.members = static_cast<FcComponentInfo*>(std::calloc(lines[l].size(), sizeof(FcComponentInfo)));
    for (size_t i = 0; i < lines[l].size(); ++i) {
      line.members[i].component = &boxes[l][i];
      line.members[i].height = boxes[l][i].height;
    }
    line.member_count = static_cast<int32_t>(lines[l].size());
  }
}

TEST(FcLines, GeometryUsesTheFitsOfLongLines) {
  FcRun run;
  run.state->vertical_scale = 50;
  std::vector<std::vector<ImageComponent>> boxes;
  // Top rising 1 row in 20 columns, bottom falling 1 in 20: the text grows to the right.
  std::vector<Member> members;
  for (int i = 0; i < 5; ++i) members.push_back({20 + 20 * i, 30 - i, 60 + i});
  LinesOf(run, boxes, {members});
  ASSERT_EQ(FcLineGeometry(run.config, run.request, run.state), 0);
  const FcLine& line = run.state->lines[0];
  EXPECT_NEAR(line.fit_top_slope, -0.05f, 1e-5);
  EXPECT_NEAR(line.fit_top_intercept, 31, 1e-3);
  EXPECT_NEAR(line.fit_bottom_slope, 0.05f, 1e-5);
  EXPECT_NEAR(line.fit_bottom_intercept, 59, 1e-3);
  EXPECT_EQ(line.top_slope, line.fit_top_slope);
  EXPECT_EQ(line.bottom_slope, line.fit_bottom_slope);
  EXPECT_EQ(line.left, 16);
  EXPECT_EQ(line.right, 104);
  EXPECT_EQ(run.state->stack_mean_line_height, 29);  // (int)(59 - 31 + 1.5)
  EXPECT_EQ(run.state->line_height_hundredths, 29 * 10000 / 50);
  EXPECT_EQ(run.state->top_slope, line.top_slope);
  EXPECT_EQ(run.state->bottom_slope, line.bottom_slope);
}

TEST(FcLines, ShortLinesTakeTheMainLinesMeanSlope) {
  FcRun run;
  run.state->vertical_scale = 100;
  std::vector<std::vector<ImageComponent>> boxes;
  // A two-piece district line over a five-piece number line: top slope 0.1, bottom 0.2.
  std::vector<Member> number, district = {{40, 4, 20}, {80, 6, 24}};
  for (int i = 0; i < 5; ++i) number.push_back({10 * i, 30 + i, 60 + 2 * i});
  LinesOf(run, boxes, {district, number});
  ASSERT_EQ(FcLineGeometry(run.config, run.request, run.state), 0);
  const FcLine& upper = run.state->lines[0];
  const FcLine& lower = run.state->lines[1];
  EXPECT_EQ(lower.top_slope, lower.fit_top_slope);
  EXPECT_NEAR(lower.top_slope, 0.1f, 1e-5);
  EXPECT_NEAR(lower.bottom_slope, 0.2f, 1e-5);
  // The district line's own fits stay recorded, but it runs with the common slope 0.15.
  EXPECT_NEAR(upper.fit_top_slope, 0.05f, 1e-5);
  EXPECT_FLOAT_EQ(upper.top_slope, (lower.fit_top_slope + lower.fit_bottom_slope) / 2);
  EXPECT_FLOAT_EQ(upper.bottom_slope, upper.top_slope);
  EXPECT_NEAR(upper.top_intercept, (4 + 6 - upper.top_slope * 120) / 2, 1e-4);
  EXPECT_NEAR(upper.bottom_intercept, (20 + 24 - upper.top_slope * 120) / 2, 1e-4);
  EXPECT_EQ(run.state->top_line, 0);
  EXPECT_EQ(run.state->bottom_line, 1);
  EXPECT_EQ(run.state->top_slope, upper.top_slope);
  EXPECT_EQ(run.state->bottom_slope, lower.bottom_slope);
}

TEST(FcLines, GeometryRefusals) {
  struct Case {
    const char* name;
    std::vector<std::vector<Member>> lines;
    int code;
  };
  const std::vector<Member> row = {{10, 5, 25}, {30, 5, 25}, {50, 5, 25}};
  const Case cases[] = {
      {"pieces in one column", {{{30, 5, 25}, {30, 6, 26}, {30, 5, 25}}}, 39},
      {"four lines", {row, row, row, row}, 31},
      {"three lines", {row, row, row}, 0},
  };
  for (const Case& c : cases) {
    FcRun run;
    std::vector<std::vector<ImageComponent>> boxes;
    LinesOf(run, boxes, c.lines);
    EXPECT_EQ(FcLineGeometry(run.config, run.request, run.state), c.code) << c.name;
  }
}

TEST(FcLines, RunClassesOfTheStackFrame) {
  FcRun run;
  // One row: a dark run at columns 0..2 (touches the edge), one at 5..7 darker than both sides.
  run.state->dark_votes = MakeImage(12, 40, [](int x, int y) {
    if (y != 5) return 255;
    return (x <= 2 || (x >= 5 && x <= 7) || (x >= 10 && x <= 35)) ? 0 : 255;
  });
  run.state->normalised_stack = MakeImage(12, 40, [](int x, int y) {
    if (y == 4 && (x == 6 || x == 20)) return 10;  // darker pixels above two of the columns
    if (y != 5) return 200;
    if (x >= 10 && x <= 35) return 50;
    return (x >= 5 && x <= 7) ? 30 : 200;
  });
  ASSERT_EQ(FcRunClasses(run.config, run.request, run.state), 0);
  const ImageArray& c = run.state->run_classes;
  EXPECT_EQ(c.grey8[5][0], 1);
  // Short vertical runs not darker than their column neighbours become 3 (class 0) or 4 (class 2).
  EXPECT_EQ(c.grey8[5][6], 3);
  EXPECT_EQ(c.grey8[5][20], 4);
  EXPECT_EQ(c.grey8[5][5], 0);   // darker than its column neighbours: stays
  EXPECT_EQ(c.grey8[5][21], 2);
  EXPECT_EQ(c.grey8[0][6], 255);
  EXPECT_EQ(run.state->run_lengths.grey8[5][6], 3);
  EXPECT_EQ(run.state->run_lengths.grey8[5][20], 26);
}

// ---- rectification ----

TEST(FcRectifyStage, QuadSize) {
  double x[4] = {0, 100, 100, 0}, y[4] = {0, 0, 30, 30};
  int32_t w, h;
  FcQuadSize(x, y, &w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 30);
  double sx[4] = {0, 100, 104, 4}, sy[4] = {0, 3, 33, 30};
  FcQuadSize(sx, sy, &w, &h);
  EXPECT_EQ(w, 100);  // sqrt(10009) = 100.04
  EXPECT_EQ(h, 30);
}

TEST(FcRectifyStage, ShearPlateau) {
  int64_t scores[121] = {0};
  for (int k = -2; k <= 6; ++k) scores[k + 60] = 1000;
  EXPECT_EQ(FcBestShear(scores), 2);
  int64_t peak[121];
  for (int i = 0; i < 121; ++i) peak[i] = -std::abs(i - 60 - 9) * 10;
  EXPECT_EQ(FcBestShear(peak), 9);
  int64_t edge[121];
  for (int i = 0; i < 121; ++i) edge[i] = i;
  EXPECT_EQ(FcBestShear(edge), 57);  // the last window, -60 + 114 + 3
}

TEST(FcRectifyStage, Aspect) {
  EXPECT_EQ(FcAspectCheck(500, 100, 1), 0);
  EXPECT_EQ(FcAspectCheck(1500, 100, 1), 20);
  EXPECT_EQ(FcAspectCheck(1484, 100, 1), 0);
  EXPECT_EQ(FcAspectCheck(1485, 100, 1), 20);
  EXPECT_EQ(FcAspectCheck(330, 100, 2), 0);
  EXPECT_EQ(FcAspectCheck(331, 100, 2), 20);
}

// ---- boundaries and lattice ----

struct Boundaries {
  int32_t *starts = nullptr, *start_strengths = nullptr, *ends = nullptr, *end_strengths = nullptr;
  int32_t start_count = 0, end_count = 0;
  int Find(const std::vector<int32_t>& p) {
    return FcFindBoundaries(p.data(), static_cast<int32_t>(p.size()), &starts, &start_strengths, &start_count, &ends,
                            &end_strengths, &end_count);
  }
  ~Boundaries() {
    std::free(starts), std::free(start_strengths), std::free(ends), std::free(end_strengths);
  }
};

// Characters of value 0 over the given column ranges, 255 elsewhere.
std::vector<int32_t> Profile(int n, std::initializer_list<std::pair<int, int>> characters, int gap = 255) {
  std::vector<int32_t> p(n, gap);
  for (auto [a, b] : characters)
    for (int x = a; x <= b; ++x) p[x] = 0;
  return p;
}

TEST(FcBoundaries, ClearGapsGiveFullStrength) {
  Boundaries b;
  ASSERT_EQ(b.Find(Profile(60, {{5, 14}, {20, 29}, {36, 45}})), 0);
  ASSERT_EQ(b.start_count, 3);
  const int starts[] = {5, 20, 36}, ends[] = {14, 29, 45};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.starts[i], starts[i]);
    EXPECT_EQ(b.ends[i], ends[i]);
    EXPECT_EQ(b.end_strengths[i], 1000);
    EXPECT_EQ(b.start_strengths[i], 1000);
  }
}

TEST(FcBoundaries, OneColumnGapBetweenWideCharacters) {
  // A single weak gap column (value 127) between two wide characters.
  std::vector<int32_t> p = Profile(40, {{5, 14}, {16, 25}});
  p[15] = 127;
  Boundaries b;
  ASSERT_EQ(b.Find(p), 0);
  ASSERT_EQ(b.start_count, 2);
  EXPECT_EQ(b.starts[0], 5);
  EXPECT_EQ(b.ends[0], 14);  // moved one column left of the shared gap column
  EXPECT_EQ(b.starts[1], 15);
  EXPECT_EQ(b.ends[1], 25);
  EXPECT_EQ(b.end_strengths[0], 127 * 1000 / 255);
}

TEST(FcBoundaries, TooFewBoundaries) {
  Boundaries b;
  EXPECT_EQ(b.Find(Profile(30, {{5, 20}})), 42);
  Boundaries none;
  EXPECT_EQ(none.Find(std::vector<int32_t>(30, 255)), 42);
}

// A line of a two-row plate may hold one character: it is found when one is enough, and an
// empty line is still refused.
TEST(FcBoundaries, OneCharacterWhenOneIsEnough) {
  struct Case {
    std::vector<int32_t> profile;
    int32_t least, rc, count, start, end;
  };
  const Case cases[] = {
      {Profile(30, {{5, 20}}), 1, 0, 1, 5, 20},
      {Profile(30, {{5, 20}}), 2, 42, 0, 0, 0},
      {Profile(40, {{12, 27}}), 1, 0, 1, 12, 27},
      {std::vector<int32_t>(30, 255), 1, 42, 0, 0, 0},
      {Profile(60, {{5, 14}, {20, 29}}), 1, 0, 2, 5, 14},
  };
  for (const Case& c : cases) {
    Boundaries b;
    const int rc = FcFindBoundaries(c.profile.data(), static_cast<int32_t>(c.profile.size()), &b.starts,
                                    &b.start_strengths, &b.start_count, &b.ends, &b.end_strengths, &b.end_count,
                                    c.least);
    EXPECT_EQ(rc, c.rc) << "least " << c.least;
    if (rc != 0) continue;
    ASSERT_EQ(b.start_count, c.count);
    ASSERT_EQ(b.end_count, c.count);
    EXPECT_EQ(b.starts[0], c.start);
    EXPECT_EQ(b.ends[0], c.end);
  }
}

// A rectified state with one line band of rows 5..34 (30 high), ink everywhere in the band.
struct LatticeFixture {
  FcRun run;
  FcLineRow row{};
  LatticeFixture(int width, std::vector<int32_t> starts, std::vector<int32_t> ends, std::vector<int32_t> strengths) {
    FcState* s = run.state;
    s->segmentation = MakeImage(40, width, [](int, int y) { return y >= 5 && y <= 34 ? 0 : 2; });
    s->rect_dark_votes = MakeImage(40, width, [](int, int) { return 0; });
    s->combined_votes = MakeImage(40, width, [](int, int) { return 0; });
    s->rect_grey = MakeImage(40, width, [](int, int) { return 30; });
    s->column_values = MakeImage(40, width, [](int, int) { return 255; });
    s->ternary = MakeImage(40, width, [](int, int) { return 127; });
    s->line_rows = static_cast<FcLineRow*>(std::calloc(1, sizeof(FcLineRow)));
    s->line_row_count = 1;
    FcLineRow& r = s->line_rows[0];
    r.top = 5, r.bottom = 34, r.left = 0, r.right = width - 1;
    auto copy = [](const std::vector<int32_t>& v) {
      auto* a = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (v.size() + 1)));
      std::copy(v.begin(), v.end(), a);
      return a;
    };
    r.starts = copy(starts), r.ends = copy(ends);
    r.start_strengths = copy(strengths), r.end_strengths = copy(strengths);
    r.start_count = static_cast<int32_t>(starts.size());
    r.end_count = static_cast<int32_t>(ends.size());
    s->text_left = 0, s->text_right = width - 1;
    s->first_line_top = 5, s->last_line_bottom = 34, s->mean_line_height = 30;
  }
};

TEST(FcLattice, WidthsBeyondTwiceTheLineHeightAreNotOffered) {
  LatticeFixture f(120, {10}, {29, 44, 79}, {500, 500, 500});
  ASSERT_EQ(FcBuildLattice(f.run.config, f.run.request, f.run.state), 0);
  const FcLattice* lattice = f.run.state->lattice;
  ASSERT_NE(lattice, nullptr);
  ASSERT_EQ(lattice->node_count, 2);
  EXPECT_EQ(lattice->nodes[0]->width, 20);
  EXPECT_EQ(lattice->nodes[1]->width, 35);
  const FcCell* cell = FcLatticeCell(&lattice->rows[0], 10);
  EXPECT_EQ(cell->start_count, 2);
  EXPECT_EQ(FcLatticeCell(&lattice->rows[0], -1)->next_start, 10);
  EXPECT_EQ(FcLatticeCell(&lattice->rows[0], -1)->next_end, 29);
  EXPECT_EQ(FcLatticeCell(&lattice->rows[0], 29)->next_end, 44);
  EXPECT_EQ(FcLatticeCell(&lattice->rows[0], 44)->next_end, 120);
  EXPECT_EQ(FcLatticeCell(&lattice->rows[0], 120)->previous_end, 44);
  // Two sources, three thresholds, no cuts: six views of full ink.
  EXPECT_EQ(lattice->nodes[0]->blob_count, 6);
  EXPECT_EQ(lattice->nodes[0]->top, 5);
  EXPECT_EQ(lattice->nodes[0]->bottom, 34);
  EXPECT_EQ(lattice->nodes[0]->full_height, 1);
}

TEST(FcLattice, ClearGapStopsTheHypotheses) {
  LatticeFixture f(120, {10, 31}, {29, 44, 60}, {1000, 500, 500});
  ASSERT_EQ(FcBuildLattice(f.run.config, f.run.request, f.run.state), 0);
  const FcLattice* lattice = f.run.state->lattice;
  // From 10: only (10, 29), the gap after 29 is certain; from 31: (31, 44) and (31, 60).
  ASSERT_EQ(lattice->node_count, 3);
  EXPECT_EQ(lattice->nodes[0]->end, 29);
  EXPECT_EQ(lattice->nodes[1]->start, 31);
  EXPECT_EQ(lattice->nodes[2]->end, 60);
}

TEST(FcLattice, NodesWithoutInkAreDropped) {
  LatticeFixture f(120, {10, 40}, {29, 59}, {1000, 1000});
  FcState* s = f.run.state;
  // No ink at all in 40..59.
  for (int y = 0; y < 40; ++y)
    for (int x = 40; x <= 59; ++x) s->segmentation.grey8[y][x] = 4;
  ASSERT_EQ(FcBuildLattice(f.run.config, f.run.request, s), 0);
  ASSERT_EQ(s->lattice->node_count, 1);
  for (int y = 0; y < 40; ++y)
    for (int x = 10; x <= 29; ++x) s->segmentation.grey8[y][x] = 4;
  EXPECT_EQ(FcBuildLattice(f.run.config, f.run.request, s), 30);
  EXPECT_EQ(s->lattice, nullptr);
}

TEST(FcLattice, NarrowInkMakesNoBlob) {
  LatticeFixture f(120, {10}, {29}, {1000});
  FcState* s = f.run.state;
  // Ink only in 14 of the 20 columns (70 %).
  for (int y = 0; y < 40; ++y)
    for (int x = 10; x <= 29; ++x)
      if (x >= 24) s->segmentation.grey8[y][x] = 4;
  EXPECT_EQ(FcBuildLattice(f.run.config, f.run.request, s), 30);
}

// Starts and ends every 4 columns with weak strengths: far more than 49 hypotheses.
LatticeFixture Crowded() {
  std::vector<int32_t> starts, ends, strengths;
  for (int x = 4; x + 3 < 200; x += 4) starts.push_back(x), ends.push_back(x + 3), strengths.push_back(400);
  return LatticeFixture(204, starts, ends, strengths);
}

TEST(FcLattice, TooManyHypotheses) {
  LatticeFixture f = Crowded();
  EXPECT_EQ(FcBuildLattice(f.run.config, f.run.request, f.run.state), 37);
  EXPECT_EQ(f.run.state->lattice, nullptr);
}

TEST(FcLattice, RetriesEndAfterTheFirstWhenTheTextIsBelowTheTop) {
  for (int touches : {0, 1}) {
    LatticeFixture f = Crowded();
    FcState* s = f.run.state;
    s->touches_top = touches;
    // Every column is ink-like, with a weak peak every 4 columns: the boundaries stay crowded.
    for (int y = 5; y <= 34; ++y)
      for (int x = 0; x < 204; ++x) s->column_values.grey8[y][x] = x % 4 == 0 ? 63 : 0;
    ASSERT_EQ(FcDarknessProfileStage(f.run.config, f.run.request, s), 0);
    EXPECT_EQ(FcLatticeWithRetries(f.run.config, f.run.request, s), 37);
    EXPECT_EQ(s->progress, touches ? 3021 : 3011);
  }
}

// ---- touching characters of small print ----

// Ink rows per column: each character's columns at its rows, every other column at bridge rows.
std::vector<int32_t> InkRows(int n, std::initializer_list<std::pair<int, int>> characters, int rows, int bridge) {
  std::vector<int32_t> ink(n, bridge);
  for (auto [a, b] : characters)
    for (int x = a; x <= b; ++x) ink[x] = rows;
  return ink;
}

TEST(FcTouching, TheThinnestColumnOfAWideRunBecomesAWeakBoundary) {
  struct Case {
    const char* what;
    int32_t first, last;     // the run of ink columns
    std::vector<int32_t> ink;
    std::vector<int32_t> marked;
  };
  constexpr int32_t kBand = 20;
  const Case cases[] = {
      // 14 + 2 + 14 columns: a pair joined by a bridge of 3 rows.
      {"pair", 5, 34, InkRows(40, {{5, 18}, {21, 34}}, 16, 3), {19}},
      // Thinner columns within a quarter of the band from the run's ends are no bridge.
      {"round pair", 5, 34, [] {
         std::vector<int32_t> ink = InkRows(40, {{5, 18}, {21, 34}}, 16, 9);
         ink[8] = ink[30] = 6;
         return ink;
       }(), {19}},
      // Three characters: two bridges.
      {"three", 2, 37, InkRows(40, {{2, 12}, {14, 25}, {27, 37}}, 15, 2), {13, 26}},
      // Narrower than 120 % of the band: one wide letter (W, M) with a thin middle.
      {"wide letter", 10, 32, InkRows(40, {{10, 19}, {22, 32}}, 16, 3), {}},
      // No column clearly thinner than the strokes beside it.
      {"solid", 5, 34, InkRows(40, {{5, 34}}, 16, 16), {}},
      {"shallow dip", 5, 34, InkRows(40, {{5, 18}, {21, 34}}, 12, 10), {}},
      // The thin columns lie at the run's end, inside a quarter of the band.
      {"thin end", 5, 34, InkRows(40, {{5, 30}}, 16, 2), {}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> value(40, 255);
    for (int32_t x = c.first; x <= c.last; ++x) value[x] = 0;
    std::vector<int32_t> out = value;
    FcMarkTouchingCharacters(value.data(), c.ink.data(), 0, 39, kBand, out.data());
    std::vector<int32_t> marked;
    for (int32_t x = 0; x < 40; ++x)
      if (out[x] != value[x]) {
        marked.push_back(x);
        EXPECT_EQ(out[x], kFcTouchingValue) << c.what;
      }
    EXPECT_EQ(marked, c.marked) << c.what;
  }
}

// Two characters of 20 columns joined by a bridge of 4 rows in columns 30..31, in a band of
// 30 rows; the region is enlarged by vertical_scale percent.
struct TouchingFixture : LatticeFixture {
  explicit TouchingFixture(int32_t vertical_scale) : LatticeFixture(80, {}, {}, {}) {
    FcState* s = run.state;
    ImFreeArray(&s->segmentation);
    s->segmentation = MakeImage(40, 80, [](int x, int y) {
      const bool character = (x >= 10 && x <= 29) || (x >= 32 && x <= 51);
      const bool bridge = (x == 30 || x == 31) && y >= 18 && y <= 21;
      return y >= 5 && y <= 34 && (character || bridge) ? 0 : 2;
    });
    s->vertical_scale = s->horizontal_scale = vertical_scale;
  }
};

TEST(FcTouching, SmallPrintIsOfferedSplitAndWhole) {
  TouchingFixture f(300);  // a band of 10 region rows
  FcState* s = f.run.state;
  ASSERT_EQ(FcColumnValues(f.run.config, f.run.request, s), 0);
  const FcLineRow& row = s->line_rows[0];
  ASSERT_EQ(row.start_count, 2);
  EXPECT_EQ(row.starts[0], 10);
  EXPECT_EQ(row.ends[0], 29);
  EXPECT_EQ(row.starts[1], 30);
  EXPECT_EQ(row.ends[1], 51);
  EXPECT_LT(row.end_strengths[0], 1000);
  ASSERT_EQ(FcBuildLattice(f.run.config, f.run.request, s), 0);
  // Each character, and both as one for the readers to weigh.
  std::vector<std::pair<int32_t, int32_t>> nodes;
  for (int32_t n = 0; n < s->lattice->node_count; ++n) nodes.push_back({s->lattice->nodes[n]->start, s->lattice->nodes[n]->end});
  std::sort(nodes.begin(), nodes.end());
  const std::vector<std::pair<int32_t, int32_t>> expected = {{10, 29}, {10, 51}, {30, 51}};
  EXPECT_EQ(nodes, expected);
}

TEST(FcTouching, LargerPrintKeepsItsRun) {
  TouchingFixture f(100);  // a band of 30 region rows
  FcState* s = f.run.state;
  for (int y = 5; y <= 34; ++y)
    for (int x = 60; x <= 75; ++x) s->segmentation.grey8[y][x] = 0;
  ASSERT_EQ(FcColumnValues(f.run.config, f.run.request, s), 0);
  const FcLineRow& row = s->line_rows[0];
  ASSERT_EQ(row.start_count, 2);
  EXPECT_EQ(row.starts[0], 10);
  EXPECT_EQ(row.ends[0], 51);
  EXPECT_EQ(row.starts[1], 60);
  EXPECT_EQ(row.ends[1], 75);
}

// ---- entry ----

TEST(FcEntry, RecordAndRegionChecks) {
  FcRun run;
  EXPECT_EQ(FcFindCharacters(nullptr, run.request, run.state), 7);
  EXPECT_EQ(FcFindCharacters(run.config, nullptr, run.state), 6);
  EXPECT_EQ(FcFindCharacters(run.config, run.request, nullptr), 8);
  EXPECT_EQ(FcFindCharacters(run.config, run.request, run.state), 5);  // no region
  EXPECT_EQ(run.state->progress, -1000);
  ImageArray empty = kImInvalidArray;
  empty.width = 0, empty.height = 10, empty.kind = 1;
  EXPECT_EQ(run.Find(empty), 5);
  EXPECT_EQ(run.state->levels, nullptr);
  ImageArray eight = MakeImage(8, 100, [](int x, int) { return x; });
  FcRun low;
  EXPECT_EQ(low.Find(eight), 38);
  EXPECT_EQ(low.state->progress, -2);
  // Without contrast estimation the run ends at the stack images.
  FcRun plain;
  plain.config->disable_contrast_estimation = 1;
  EXPECT_EQ(plain.Find(eight), 1);
  EXPECT_EQ(plain.state->progress, 1000);
  EXPECT_EQ(plain.state->contrast, -1);
  ImFreeArray(&eight);
}

TEST(FcEntry, OneRowRetryBlanksWideRuns) {
  fctest::PlateLayout layout;
  layout.text = "K7";
  fctest::Plate plate = fctest::DrawPlate(layout);
  FcRun one;
  one.request->min_char_height = 20, one.request->max_char_height = 40;
  EXPECT_EQ(one.Find(plate.image), 10);
  EXPECT_EQ(one.state->progress, 1015);
  // Every class-2 or class-3 run longer than 20 columns in the lower half was blanked in the
  // dark votes, down to the bottom row; the plate's lower frame gives at least one.
  const ImageArray& classes = one.state->run_classes;
  const ImageArray& votes = one.state->dark_votes;
  int wide = 0;
  for (int y = classes.height / 2; y < classes.height; ++y)
    for (int x = 0; x < classes.width;) {
      auto in_run = [&](int c) { return classes.grey8[y][c] == 2 || classes.grey8[y][c] == 3; };
      if (!in_run(x)) {
        ++x;
        continue;
      }
      int first = x;
      while (x < classes.width && in_run(x)) ++x;
      if (x - 1 - first <= 20) continue;
      ++wide;
      for (int r = y; r < classes.height; ++r)
        for (int c = first; c < x; ++c) ASSERT_EQ(votes.grey8[r][c], 255) << r << "," << c;
    }
  EXPECT_GT(wide, 0);
  FcRun two;
  two.request->min_char_height = 20, two.request->max_char_height = 40, two.request->rows = 2;
  EXPECT_EQ(two.Find(plate.image), 10);
}

}  // namespace

namespace {

// ---- vector loops against the plain ones ----

bool SameSamples(const ImageArray& a, const ImageArray& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int32_t y = 0; y < a.height; ++y)
    if (std::memcmp(a.grey8[y], b.grey8[y], static_cast<size_t>(a.width)) != 0) return false;
  return true;
}

TEST(FcVector, MeanFilterMatchesTheImageLibrary) {
  std::mt19937 random(21);
  const std::pair<int, int> sizes[] = {{2, 2}, {2, 9}, {3, 3}, {3, 10}, {5, 17}, {9, 8}, {9, 9}, {31, 67}, {112, 490}};
  for (auto [h, w] : sizes)
    for (int kind = 0; kind < 3; ++kind) {
      ImageArray a = MakeImage(h, w, [&](int x, int y) {
        return kind == 0 ? static_cast<int>(random() % 256) : kind == 1 ? 255 : (x * 37 + y * 11) % 256;
      });
      ImageArray fast = FcMeanFilter3x3(a);
      ImageArray reference = ImMeanFilter3x3(a, nullptr);
      ImageArray plain = ImCreateArray(h, w, 1);
      FcMeanFilterPlain(a, plain);
      EXPECT_TRUE(SameSamples(fast, reference)) << h << " x " << w << " kind " << kind;
      EXPECT_TRUE(SameSamples(plain, reference)) << h << " x " << w << " kind " << kind;
      ImageArray* all[] = {&a, &fast, &reference, &plain};
      for (ImageArray* p : all) ImFreeArray(p);
    }
}

TEST(FcVector, LevelCountsMatchThePlainLoop) {
  std::mt19937 random(5);
  for (int w : {7, 16, 33, 50, 490}) {
    const uint8_t values[] = {0, 127, 255, 3};
    FcLevel level{};
    level.cleaned = MakeImage(9, w, [&](int, int) { return values[random() % 4]; });
    level.canvas = MakeImage(9, w, [&](int, int) { return values[random() % 4]; });
    level.raw_ternary = MakeImage(9, w, [&](int, int) { return values[random() % 4]; });
    FcRun a, b;
    for (FcState* s : {a.state, b.state}) {
      s->dark_count = MakeImage(9, w, [](int x, int) { return x % 5; });
      s->removal_count = MakeImage(9, w, [](int x, int) { return x % 3; });
      s->ternary_counts = ImCreateClearedArray(9, w, 2);
    }
    for (int repeat = 0; repeat < 3; ++repeat) {
      FcAccumulateLevel(level, a.state);
      FcAccumulateLevelPlain(level, b.state);
    }
    EXPECT_TRUE(SameSamples(a.state->dark_count, b.state->dark_count)) << w;
    EXPECT_TRUE(SameSamples(a.state->removal_count, b.state->removal_count)) << w;
    for (int32_t y = 0; y < 9; ++y) {
      EXPECT_EQ(std::memcmp(a.state->ternary_counts.red8[y], b.state->ternary_counts.red8[y], w), 0);
      EXPECT_EQ(std::memcmp(a.state->ternary_counts.green8[y], b.state->ternary_counts.green8[y], w), 0);
      EXPECT_EQ(std::memcmp(a.state->ternary_counts.blue8[y], b.state->ternary_counts.blue8[y], w), 0);
    }
    // One known pixel: an ink cleaned value counts once per call.
    int x = 0;
    while (x < w && level.cleaned.grey8[0][x] != 0) ++x;
    if (x < w) {
      EXPECT_EQ(b.state->dark_count.grey8[0][x], x % 5 + 3);
    }
    ImFreeArray(&level.cleaned);
    ImFreeArray(&level.canvas);
    ImFreeArray(&level.raw_ternary);
  }
}

}  // namespace

namespace {

TEST(FcVector, GradientMatchesTheImageLibrary) {
  std::mt19937 random(8);
  const std::pair<int, int> sizes[] = {{2, 5}, {3, 3}, {3, 12}, {7, 9}, {9, 17}, {40, 131}};
  for (auto [h, w] : sizes)
    for (int kind = 0; kind < 3; ++kind) {
      ImageArray a = MakeImage(h, w, [&](int x, int y) {
        return kind == 0 ? static_cast<int>(random() % 256) : kind == 1 ? ((x + y) % 2) * 255 : (x * 13) % 256;
      });
      ImageArray fast = FcGradientMagnitude(a);
      ImageArray reference = ImGradientMagnitude(a);
      EXPECT_TRUE(SameSamples(fast, reference)) << h << " x " << w << " kind " << kind;
      ImFreeArray(&a), ImFreeArray(&fast), ImFreeArray(&reference);
    }
}

TEST(FcVector, RunLabellingMatchesThePixelLabelling) {
  std::mt19937 random(13);
  // Widths at and beside the 64-sample words of the row masks, runs ending on a word's last bit.
  const std::pair<int, int> sizes[] = {{1, 1},  {1, 30},  {30, 1},  {12, 12}, {37, 53},
                                       {80, 200}, {9, 63}, {9, 64}, {9, 65},  {6, 128}};
  for (auto [h, w] : sizes)
    for (int density : {10, 45, 70, 95, 100}) {
      // Values 0, 127 and 255, with spirals and U shapes arising from the random fill.
      ImageArray a = MakeImage(h, w, [&](int, int) {
        int r = static_cast<int>(random() % 100);
        return r < density ? 0 : r % 2 ? 127 : 255;
      });
      for (int value : {0, 127}) {
        std::vector<int32_t> la(static_cast<size_t>(h) * w, 7), lb(static_cast<size_t>(h) * w, 9);
        ImComponentList fast = FcComponentBoxes(a, value, la.data());
        ImComponentList reference = GetImageComponentBoxes(a, value, lb.data());
        ASSERT_EQ(fast.count, reference.count) << h << " x " << w << " density " << density;
        for (int32_t k = 0; k < fast.count; ++k) {
          const ImageComponent &f = fast.components[k], &r = reference.components[k];
          EXPECT_EQ(f.count, r.count);
          EXPECT_EQ(f.left, r.left);
          EXPECT_EQ(f.right, r.right);
          EXPECT_EQ(f.top, r.top);
          EXPECT_EQ(f.bottom, r.bottom);
          EXPECT_EQ(f.width, r.width);
          EXPECT_EQ(f.height, r.height);
        }
        EXPECT_EQ(la, lb);
        if (fast.components) FreeImageComponents(fast.count, fast.components);
        if (reference.components) FreeImageComponents(reference.count, reference.components);
      }
      ImFreeArray(&a);
    }
}

}  // namespace

namespace {

TEST(FcVector, TernaryMatchesThePlainLoop) {
  std::mt19937 random(17);
  const std::pair<int, int> sizes[] = {{4, 9}, {5, 5}, {5, 12}, {9, 10}, {23, 77}, {60, 301}};
  for (auto [h, w] : sizes)
    for (int bright : {0, 100, 200, 256}) {
      ImageArray level = MakeImage(h, w, [&](int, int) { return static_cast<int>(random() % 256); });
      ImageArray smooth = FcMeanFilter3x3(level);
      ImageArray grad = MakeImage(h, w, [&](int, int) { return static_cast<int>(random() % 12); });
      ImageArray fast = FcTernaryImage(level, smooth, grad, bright, 5);
      ImageArray plain = FcTernaryImagePlain(level, smooth, grad, bright, 5);
      EXPECT_TRUE(SameSamples(fast, plain)) << h << " x " << w << " bright " << bright;
      ImageArray* all[] = {&level, &smooth, &grad, &fast, &plain};
      for (ImageArray* a : all) ImFreeArray(a);
    }
}

}  // namespace

namespace {

// A rectified frame of 100 x 40: band rows 10..29, text columns 30..70, all light.
struct CutFixture {
  FcRun run;
  CutFixture() {
    FcState* s = run.state;
    s->ternary = MakeImage(40, 100, [](int, int) { return 255; });
    s->horizontal_classes = MakeImage(40, 100, [](int, int) { return 255; });
    s->light_gap = ImCreateClearedArray(40, 100, 1);
    s->row_labels = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * 40));
    for (int y = 0; y < 40; ++y) s->row_labels[y] = y < 10 ? 3 : y <= 29 ? 1 : 4;
    s->first_line_top = 10, s->last_line_bottom = 29, s->mean_line_height = 20;
    s->text_left = 30, s->text_right = 70;
    s->line_rows = static_cast<FcLineRow*>(std::calloc(1, sizeof(FcLineRow)));
    s->line_rows[0].top = 10, s->line_rows[0].bottom = 29;
    s->line_row_count = 1;
    s->contrast = 100;
  }
  // A bar of dark pixels over every row with the given horizontal class.
  void Bar(int first, int last, int horizontal_class) {
    for (int y = 0; y < 40; ++y)
      for (int x = first; x <= last; ++x) {
        run.state->ternary.grey8[y][x] = 127;
        run.state->horizontal_classes.grey8[y][x] = static_cast<uint8_t>(horizontal_class);
      }
  }
};

TEST(FcCuts, DarkBarBesideTheTextGivesTheRightCut) {
  CutFixture f;
  f.Bar(85, 87, 2);
  FcState* s = f.run.state;
  ASSERT_EQ(FcFindCuts(f.run.config, f.run.request, s), 0);
  EXPECT_EQ(s->columns.code[85], 100);
  EXPECT_EQ(s->columns.marker[85], 1000);
  EXPECT_EQ(s->columns.code[60], 90);  // crossed by a light run wider than 4 h / 3
  EXPECT_EQ(s->columns.light_run[60], 85);
  EXPECT_EQ(s->columns.marker[60], -1);
  EXPECT_EQ(s->right_cut_found, 1);
  EXPECT_EQ(s->right_cut, 85);
  EXPECT_EQ(s->left_cut_found, 0);
  // Forced weak ends two columns outside the text on both sides.
  EXPECT_EQ(s->columns.marker[72], 500);
  EXPECT_EQ(s->columns.marker[28], 500);
  ASSERT_EQ(s->right_cut_count, 2);
  EXPECT_EQ(s->right_cuts[0].column, 85);
  EXPECT_EQ(s->right_cuts[0].marker, 1000);
  EXPECT_EQ(s->right_cuts[0].marker_again, 1000);
  EXPECT_EQ(s->right_cuts[1].column, 72);
  ASSERT_EQ(s->left_cut_count, 1);
  EXPECT_EQ(s->left_cuts[0].column, 28);
  // The cut column and everything right of it leave the segmentation.
  EXPECT_EQ(s->light_gap.grey8[20][85], 1);
  EXPECT_EQ(s->light_gap.grey8[20][99], 1);
  EXPECT_EQ(s->light_gap.grey8[20][84], 0);
  // Running count of coded columns: the light columns carry 90.
  EXPECT_EQ(s->columns.coded_count[84], 85);
  EXPECT_EQ(s->columns.coded_count[87], 88);
  EXPECT_EQ(s->columns.coded_count[99], 88);  // the 12 columns right of the bar: a narrow light run
}

TEST(FcCuts, BorderFoundInsideTheTextCutsNoCharacter) {
  // One border line of a rolled plate may end inside the text: a cut there took the last
  // character's right stroke off (a '0' read as 'C'). A border at the text's own end (a
  // frame touching the text) still cuts.
  struct Case {
    bool right_side;
    int frame_first, frame_last;    // the plate's frame beside the text
    int stroke_first, stroke_last;  // a dark stroke near the border line
    int border;                     // the border column found below the text, -1 none
    int cut;                        // the expected cut on that side
  };
  const Case cases[] = {
      {true, 85, 87, 62, 64, 63, 85},   // border 8 columns inside the text end (70)
      {true, 85, 87, 62, 64, 86, 85},   // border at the frame
      {true, 85, 87, 69, 71, 69, 69},   // border at the text's end
      {true, 85, 87, 62, 64, -1, 85},   // no border found
      {false, 12, 14, 36, 38, 37, 14},  // border 7 columns inside the text start (30)
      {false, 12, 14, 29, 31, 31, 31},  // border at the text's start
  };
  for (const Case& c : cases) {
    CutFixture f;
    f.Bar(c.frame_first, c.frame_last, 2);
    f.Bar(c.stroke_first, c.stroke_last, 2);
    FcState* s = f.run.state;
    (c.right_side ? s->border_bottom_right : s->border_bottom_left) = c.border;
    ASSERT_EQ(FcFindCuts(f.run.config, f.run.request, s), 0);
    SCOPED_TRACE(testing::Message() << (c.right_side ? "right" : "left") << " border " << c.border);
    EXPECT_EQ(c.right_side ? s->right_cut_found : s->left_cut_found, 1);
    EXPECT_EQ(c.right_side ? s->right_cut : s->left_cut, c.cut);
  }
}

TEST(FcCuts, ClassThreeBlockAndTextFillingTheFrame) {
  CutFixture f;
  f.Bar(10, 12, 3);
  FcState* s = f.run.state;
  ASSERT_EQ(FcFindCuts(f.run.config, f.run.request, s), 0);
  EXPECT_EQ(s->columns.code[12], 99);
  EXPECT_EQ(s->columns.marker[12], 999);  // the left scan meets the block at its right end
  EXPECT_EQ(s->left_cut_found, 1);
  EXPECT_EQ(s->left_cut, 12);
  // Text from edge to edge: no marker outside it, no cut, no list entry.
  CutFixture full;
  full.run.state->text_left = 1, full.run.state->text_right = 98;
  ASSERT_EQ(FcFindCuts(full.run.config, full.run.request, full.run.state), 0);
  EXPECT_EQ(full.run.state->left_cut_found, 0);
  EXPECT_EQ(full.run.state->right_cut_found, 0);
  EXPECT_EQ(full.run.state->left_cut_count, 0);
  EXPECT_EQ(full.run.state->right_cut_count, 0);
}

TEST(FcCuts, CloseToEdge) {
  struct Case {
    int text_left, text_right, column_offset, full_width, left_found, right_found, code;
  };
  // Mean line height 21: q = 12.
  const Case cases[] = {
      {11, 60, 5, 1000, 0, 0, 27},   // close to the region's left edge, inside the image
      {11, 60, 0, 1000, 0, 0, 0},    // the region starts at the image edge
      {11, 60, 5, 1000, 1, 0, 0},    // a left cut was found
      {12, 60, 5, 1000, 0, 0, 0},
      {30, 90, 0, 1000, 0, 0, 28},   // 100 - 90 < 12
      {30, 90, 0, 100, 0, 0, 0},     // the image ends with the region
      {30, 90, 0, 1000, 0, 1, 0},
  };
  for (const Case& c : cases) {
    FcRun run;
    FcState* s = run.state;
    s->ternary = ImCreateClearedArray(40, 100, 1);
    s->mean_line_height = 21;
    s->text_left = c.text_left, s->text_right = c.text_right;
    s->region_column_offset = c.column_offset;
    int32_t full = c.full_width;
    s->full_image_width = &full;
    s->left_cut_found = c.left_found, s->right_cut_found = c.right_found;
    EXPECT_EQ(FcCloseToEdgeTest(run.config, run.request, s), c.code) << c.text_left << " " << c.text_right;
    s->full_image_width = nullptr;
  }
}

}  // namespace

namespace {

TEST(FcVector, RunComponentsMatchTheFloodFill) {
  std::mt19937 random(31);
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 40}, {40, 1}, {16, 16}, {41, 59}, {112, 300}};
  for (auto [h, w] : sizes)
    for (int density : {5, 40, 60, 97}) {
      ImageArray a = MakeImage(h, w, [&](int, int) {
        int r = static_cast<int>(random() % 100);
        return r < density ? 0 : r % 3 ? 255 : 4;
      });
      for (int with_pixels : {0, 1}) {
        ImComponentList fast = FcComponents(a, 0, with_pixels);
        ImComponentList reference = GetImageComponentsFloodFill(a, 0, with_pixels);
        ASSERT_EQ(fast.count, reference.count) << h << " x " << w << " density " << density;
        for (int32_t k = 0; k < fast.count; ++k) {
          const ImageComponent &f = fast.components[k], &r = reference.components[k];
          ASSERT_EQ(f.count, r.count);
          EXPECT_EQ(f.left, r.left);
          EXPECT_EQ(f.right, r.right);
          EXPECT_EQ(f.top, r.top);
          EXPECT_EQ(f.bottom, r.bottom);
          EXPECT_EQ(f.width, r.width);
          EXPECT_EQ(f.height, r.height);
          ASSERT_EQ(f.pixels == nullptr, r.pixels == nullptr);
          if (f.pixels) {
            EXPECT_EQ(std::memcmp(f.pixels, r.pixels, sizeof(int32_t) * 2 * f.count), 0);
          }
        }
        FreeImageComponents(fast.count, fast.components);
        FreeImageComponents(reference.count, reference.components);
      }
      ImFreeArray(&a);
    }
}

}  // namespace
