// A plate read confidently spares later regions around its centre, but a one-row reading
// does not spare the two-row region that holds the whole square plate.
#include <gtest/gtest.h>

#include "readimage/read_image.h"
#include "readimage/result_records.h"

namespace {

TEST(RiCentres, ARegionIsSparedOnlyByACentreOfAsManyRowsOrMore) {
  RecognitionCandidate c{};
  c.box.top = 100;
  c.box.bottom = 180;
  c.box.left = 200;
  c.box.right = 360;
  const struct {
    const char* what;
    int32_t row, column, centre_rows, candidate_rows;
    int skips;
  } cases[] = {
      {"one-row centre inside a one-row region", 140, 280, 1, 1, 1},
      {"two-row centre inside a two-row region", 140, 280, 2, 2, 1},
      {"two-row centre inside a one-row region", 140, 280, 2, 1, 1},
      {"one-row centre inside a two-row region", 170, 280, 1, 2, 0},
      {"centre on the box's corner", 100, 200, 1, 1, 1},
      {"centre on the bottom right corner", 180, 360, 2, 2, 1},
      {"centre a row above the box", 99, 280, 1, 1, 0},
      {"centre a column right of the box", 140, 361, 2, 2, 0},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    c.rows = t.candidate_rows;
    EXPECT_EQ(RiCentreSkipsCandidate(t.row, t.column, t.centre_rows, c), t.skips);
  }
}

}  // namespace
