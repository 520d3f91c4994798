// Separators between characters judged from the ink of the gap in the combined votes.
#include <gtest/gtest.h>

#include "readimage/area_readings.h"
#include "readimage/sg_graph.h"

namespace {

// A 20-row line over a white votes image with a 12-column gap at columns 100..111.
struct Gap {
  SgExpertRun run{};
  SgLine line{};
  Gap() {
    run.combined_votes = ImCreateArray(20, 200, 1);
    ImFillArray(run.combined_votes, 0xFFFFFF);
    // The line points at the run inside the same object, so a Gap must stay where it was built; a
    // copy's line would still refer to the original's run.
    line.run = &run;
    line.top = 0;
    line.bottom = 19;
  }
  ~Gap() { ImFreeArray(&run.combined_votes); }
  // Bounds are inclusive and not clipped, so they must lie within rows 0..19 and columns 0..199.
  void Ink(int32_t top, int32_t bottom, int32_t left, int32_t right) {
    for (int32_t y = top; y <= bottom; ++y)
      for (int32_t x = left; x <= right; ++x) run.combined_votes.grey8[y][x] = 0;
  }
};

TEST(RecSeparators, GapInkDecidesTheSymbol) {
  struct Case {
    const char* what;
    int32_t ink[4];  // rows top..bottom, columns left..right; left -1 for none
    int32_t dash, none, dash_against_none, none_against_dash;
  } cases[] = {
      {"centred bar", {9, 11, 100, 111}, 1000, 0, 750, -750},
      {"empty gap", {0, 0, -1, 0}, -1, -1, -750, 750},
      {"tall stroke", {0, 19, 104, 107}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh Gap for each case, since ink is only ever added.
    Gap g;
    // Without this check the empty case would write to column -1.
    if (c.ink[2] >= 0) g.Ink(c.ink[0], c.ink[1], c.ink[2], c.ink[3]);
    EXPECT_EQ(RiSeparatorScore(&g.run, '-', &g.line, 10, 100, 111), c.dash) << c.what;
    EXPECT_EQ(RiSeparatorScore(&g.run, 0, &g.line, 10, 100, 111), c.none) << c.what;
    EXPECT_EQ(RiSeparatorScore(&g.run, ' ', &g.line, 10, 100, 111), c.none) << c.what;
    // The empty gap scores -1 for both symbols, so only the comparison prefers no separator there;
    // swapping the symbols flips the sign.
    EXPECT_EQ(RiSeparatorCompare(&g.run, '-', 0, &g.line, 100, 111), c.dash_against_none) << c.what;
    EXPECT_EQ(RiSeparatorCompare(&g.run, 0, '-', &g.line, 100, 111), c.none_against_dash) << c.what;
  }
}

TEST(RecSeparators, NarrowGapsLowLinesAndOtherSymbols) {
  Gap g;
  g.Ink(9, 11, 100, 111);
  // Columns 100..102 are 3 wide, under half of 10, so the width outweighs the bar's ink.
  EXPECT_EQ(RiSeparatorScore(&g.run, '-', &g.line, 10, 100, 102), 0);
  EXPECT_EQ(RiSeparatorScore(&g.run, 0, &g.line, 10, 100, 102), 1000);
  // Here 12 columns fall short of 15, half of 30.
  EXPECT_EQ(RiSeparatorScore(&g.run, 0, &g.line, 30, 100, 111), 1000);  // narrower than half a character
  EXPECT_EQ(RiSeparatorScore(&g.run, '/', &g.line, 10, 100, 111), -1);
  EXPECT_EQ(RiSeparatorCompare(&g.run, 0, '-', &g.line, 100, 102), 1000);
  EXPECT_EQ(RiSeparatorCompare(&g.run, '-', 0, &g.line, 100, 102), -1000);
  EXPECT_EQ(RiSeparatorCompare(&g.run, '-', '-', &g.line, 100, 111), 0);
  EXPECT_EQ(RiSeparatorCompare(&g.run, 'A', '-', &g.line, 100, 111), 0);
  // This comes last because it changes the shared line. The bar at rows 9..11 now lies below it,
  // yet the comparison gives 0, not the -750 of an empty gap in a 20-row line.
  g.line.bottom = 7;  // eight rows
  EXPECT_EQ(RiSeparatorScore(&g.run, '-', &g.line, 10, 100, 111), -1);
  EXPECT_EQ(RiSeparatorCompare(&g.run, '-', 0, &g.line, 100, 111), 0);
}

}  // namespace
