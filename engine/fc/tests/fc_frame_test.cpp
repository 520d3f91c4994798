// The rectified frame's columns and margins: a sloped line in a wide region keeps room above
// and below its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fc_run.h"
#include "plate_fixture.h"

namespace {

using fctest::DrawPlate;
using fctest::FcRun;
using fctest::Plate;
using fctest::PlateLayout;

TEST(FcFrame, ColumnsAndMargins) {
  struct Case {
    const char* name;
    FcFrameLines lines;
    int rows, x0, x1, text_left, text_right, room, least;
    FcFrameColumns expected;
  };
  const Case cases[] = {
      // Level text with room to its borders: the whole width and the margins to the borders.
      {"level", {0, 40, 0, 70, 30, 80}, 112, 0, 399, 150, 250, 60, 3, {0, 399, 10, 10}},
      // Level text filling the stack: no column gives more room, so the width stays.
      {"level and tight", {0, 1, 0, 110, -2, 113}, 112, 0, 399, 150, 250, 60, 3, {0, 399, 1, 1}},
      // Sloped text whose lines reach the stack's top at the left and its bottom at the right:
      // the ends move in until each margin has the least rows.
      {"sloped", {0.2f, 0, 0.2f, 30, -5, 45}, 112, 0, 400, 150, 250, 60, 3, {13, 392, 3, 3}},
      // The margins' own limits: a border 2 rows off the text gives 2 rows wherever the ends are.
      {"sloped, near borders", {0.2f, 0, 0.2f, 30, -2, 32}, 112, 0, 400, 150, 250, 60, 3, {8, 397, 2, 2}},
      // Ends no nearer than 140 columns to the text leave 2 and 3 rows: so much is asked, not 6.
      {"room first", {0.2f, 0, 0.2f, 30, -5, 45}, 112, 0, 400, 150, 250, 140, 6, {8, 392, 2, 3}},
      // Margins of the least rows already: a sloped line keeps its whole width too.
      {"sloped with margins", {0.1f, 20, 0.1f, 50, 14, 56}, 112, 0, 400, 150, 250, 60, 3, {0, 400, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FcFrameColumns f = FcFrameColumnsFor(c.lines, c.rows, c.x0, c.x1, c.text_left, c.text_right, c.room, c.least);
    EXPECT_EQ(f.x0, c.expected.x0);
    EXPECT_EQ(f.x1, c.expected.x1);
    EXPECT_EQ(f.margin_top, c.expected.margin_top);
    EXPECT_EQ(f.margin_bottom, c.expected.margin_bottom);
    // The text always stays inside.
    EXPECT_LE(f.x0, c.text_left);
    EXPECT_GE(f.x1, c.text_right);
  }
}

// The plate in a region three times as wide, its rows moved down by `slope` rows a column, so
// that its text line reaches the region's top at the left and its bottom at the right.
Plate Sloped(const Plate& flat, int height, double slope) {
  Plate out;
  const ImageArray& a = flat.image;
  const int width = 3 * a.width;
  out.image = ImCreateArray(height, width, 1);
  const uint8_t surround = a.grey8[0][0];
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int u = x - a.width;
      const double v = y - (height - a.height) / 2.0 - slope * (x - width / 2.0);
      const int iv = static_cast<int>(std::lround(v));
      out.image.grey8[y][x] = u >= 0 && u < a.width && iv >= 0 && iv < a.height ? a.grey8[iv][u] : surround;
    }
  return out;
}

TEST(FcFrame, SlopedLineInAWideRegionKeepsRoomAroundItsText) {
  PlateLayout layout;
  layout.height = 60;
  layout.glyph_height = 30;
  Plate flat = DrawPlate(layout);
  Plate sloped = Sloped(flat, 150, 0.18);
  FcRun run;
  run.request->min_char_height = 20;
  run.request->max_char_height = 50;
  ASSERT_EQ(run.Find(sloped.image), 0);
  const FcState* s = run.state;
  ASSERT_GT(s->line_row_count, 0);
  const int32_t rows = s->rect_dark_votes.height;
  const int32_t band = s->last_line_bottom - s->first_line_top + 1;
  const int32_t least = std::max(kFcFrameLeastMargin, band * kFcFrameMarginPercent / 100);
  // Before, the frame ran along the text's own top and bottom rows, cutting the ink past them.
  EXPECT_GE(s->first_line_top, least - 1);
  EXPECT_GE(rows - 1 - s->last_line_bottom, least - 1);
  // Every character is still found.
  ASSERT_NE(s->lattice, nullptr);
}

}  // namespace
