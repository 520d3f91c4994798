// The box error of the modules' spacing checks follows the enlargement of the region.
#include <gtest/gtest.h>

#include "readimage/sg_syntax.h"
#include "sg_fixture.h"

namespace {

using sg_test::TestRun;

TEST(SgBoxError, OneRegionPixelInBoxUnits) {
  struct Case {
    const char* name;
    int32_t line_height;  // region pixels x 100
    std::vector<std::pair<int32_t, int32_t>> lines;  // rectified rows
    int32_t units;
  } cases[] = {
      // A line of 13 region pixels shown 35 rows high: a region pixel is 2.69 rectified ones.
      {"small plate enlarged", 1300, {{16, 50}}, 269},
      {"same size", 3500, {{16, 50}}, 100},
      // A reduced region still has its boxes measured to a rectified pixel.
      {"large plate reduced", 7000, {{16, 50}}, 100},
      // Two lines: their mean height against the mean line height of the region.
      {"two lines", 1000, {{5, 24}, {30, 59}}, 250},
      {"no line height", 0, {{16, 50}}, 100},
      {"no lines", 1300, {}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun t(200);
    for (const auto& l : c.lines) t.Line(l.first, l.second);
    t.run->line_height = c.line_height;
    EXPECT_EQ(SgBoxErrorUnits(t.run), c.units);
  }
  EXPECT_EQ(SgBoxErrorUnits(nullptr), 100);
}

}  // namespace
