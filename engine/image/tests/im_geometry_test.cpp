// Orientation, fields, the working image, the histogram stretch and the box and point helpers.
#include <gtest/gtest.h>

#include "im_geometry.h"
#include "image_test_util.h"

namespace {

// Source 3 wide, 2 high with distinct values.
ImageArray Small() { return GreyArray({{1, 2, 3}, {4, 5, 6}}); }

// One row of the orientation table: the number passed to the library and the picture it must make
// of Small(), rows from top to bottom.
struct OrientCase {
  int orientation;
  std::vector<std::vector<int>> expected;
};

TEST(WorkingImage, EveryOrientationMapsPixelsByItsTable) {
  const OrientCase cases[] = {
      {1, {{1, 2, 3}, {4, 5, 6}}},
      {2, {{4, 1}, {5, 2}, {6, 3}}},  // quarter turn clockwise
      {3, {{6, 5, 4}, {3, 2, 1}}},
      {4, {{3, 6}, {2, 5}, {1, 4}}},
      {5, {{4, 5, 6}, {1, 2, 3}}},  // upside down
      {6, {{1, 4}, {2, 5}, {3, 6}}},  // transpose
      {7, {{3, 2, 1}, {6, 5, 4}}},  // mirror
      {8, {{6, 3}, {5, 2}, {4, 1}}},  // anti-transpose
  };
  OwnedArray src(Small());
  for (const OrientCase& c : cases) {
    OwnedArray out;
    // After the source come the field mode (1 for a full frame), the orientation, the grey flag
    // and the field to select. The last two are 0 here, so nothing but the turn changes the
    // pixels.
    ASSERT_EQ(ImNormalizeArray(*src, 1, c.orientation, 0, 0, out.get()), 0);
    OwnedArray expected(GreyArray(c.expected));
    EXPECT_TRUE(SamePixels(*out, *expected)) << c.orientation;
  }
}

TEST(WorkingImage, QuarterTurnPutsTheTopLeftPixelTopRight) {
  OwnedArray src(Small());
  OwnedArray out;
  ASSERT_EQ(ImNormalizeArray(*src, 1, 2, 0, 0, out.get()), 0);
  EXPECT_EQ(out->width, 2);
  EXPECT_EQ(out->height, 3);
  // Value 1 sits at row 0, column 0 of the source and lands in row 0, column 1. Width and height
  // swap from 3 x 2 to 2 x 3.
  EXPECT_EQ(out->grey8[0][1], 1);
}

TEST(WorkingImage, GreyFlagKeepsTheSampleDepth) {
  OwnedArray rgb16(ImCreateArray(1, 1, 6));
  rgb16->red16[0][0] = 65535;
  rgb16->green16[0][0] = 0;
  rgb16->blue16[0][0] = 0;
  OwnedArray out;
  ASSERT_EQ(ImNormalizeArray(*rgb16, 1, 1, 1, 0, out.get()), 0);
  // Kind 6 is sixteen-bit colour and turns into kind 5, sixteen-bit grey. Going through 8 bits
  // would lose the low part of the samples.
  EXPECT_EQ(out->kind, 5);
  EXPECT_EQ(out->grey16[0][0], ImGreyOf(65535, 0, 0));
  OwnedArray grey(Small());
  OwnedArray same;
  // A grey source with the grey flag set must pass through unchanged.
  ASSERT_EQ(ImNormalizeArray(*grey, 1, 1, 1, 0, same.get()), 0);
  EXPECT_TRUE(SamePixels(*same, *grey));
  OwnedArray colour(PatternArray(3, 4, 2));
  OwnedArray kept;
  ASSERT_EQ(ImNormalizeArray(*colour, 1, 3, 0, 0, kept.get()), 0);
  EXPECT_EQ(kept->kind, 2);
  // Orientation 3 is a half turn, so the first pixel of the 3 x 4 picture comes from its last one,
  // at row 2, column 3.
  EXPECT_EQ(kept->blue8[0][0], colour->blue8[2][3]);
}

TEST(WorkingImage, HalfHeightFieldsDoubleTheRowsAfterTheTurn) {
  OwnedArray src(Small());
  OwnedArray out;
  ASSERT_EQ(ImNormalizeArray(*src, 3, 2, 0, 0, out.get()), 0);
  EXPECT_EQ(out->height, 6);  // the turned image has 3 rows (the source columns)
  EXPECT_EQ(out->width, 2);
  int32_t x, y;
  // The back mapping has to undo the doubling first: row 5 becomes 5 / 2 = 2. In the turned
  // picture, row 2 and column 1 hold the value 3, which the source has at column 2, row 0.
  ImOrientPointInt(1, 5, 2, 3, 3, 2, &x, &y);  // working (x 1, y 5) -> source column 5 / 2
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 0);
}

TEST(WorkingImage, FieldSelectionDeinterlaces) {
  OwnedArray src(GreyArray({{10}, {99}, {30}, {99}}));
  OwnedArray first, both;
  // Mode 2 with field 1 keeps rows 0 and 2 and fills row 1 with (10 + 30) / 2 = 20, so the 99 of
  // the other field must vanish. Field 0, used below, leaves the frame as it is.
  ASSERT_EQ(ImNormalizeArray(*src, 2, 1, 0, 1, first.get()), 0);
  EXPECT_EQ(first->grey8[1][0], 20);
  ASSERT_EQ(ImNormalizeArray(*src, 2, 1, 0, 0, both.get()), 0);
  EXPECT_TRUE(SamePixels(*both, *src));
}

TEST(WorkingImage, FieldsAreTheCameraRowsInEveryOrientation) {
  // A frame whose two fields differ everywhere: the working image of a field must be the
  // camera's field turned, never the turned frame's rows (its columns after a quarter turn),
  // and field 1 must keep the camera's rows 0, 2, 4 ... whatever a flip does to them.
  for (int32_t height : {1, 2, 4, 5}) {
    std::vector<std::vector<int>> rows;
    for (int32_t y = 0; y < height; ++y) {
      std::vector<int> row;
      // Even rows stay at or below 20 * 4 + 2 = 82 and odd rows lie between 201 and 223, so a row
      // taken from the wrong field cannot match by chance, and the values still fit in 8 bits.
      for (int32_t x = 0; x < 3; ++x) row.push_back(y % 2 ? 200 + 10 * x + y : 20 * y + x);
      rows.push_back(row);
    }
    OwnedArray src(GreyArray(rows));
    for (int orientation = 1; orientation <= 8; ++orientation)
      for (int field = 1; field <= 2; ++field) {
        // The expected picture is built in two steps, first the field from the camera frame and
        // then the turn as a full frame. The single call under test must give the same result,
        // which fixes the order of its inner steps.
        OwnedArray one(field == 1 ? ImDeinterlaceEven(*src) : ImDeinterlaceOdd(*src));
        OwnedArray expected, out;
        ASSERT_EQ(ImNormalizeArray(*one, 1, orientation, 0, 0, expected.get()), 0);
        ASSERT_EQ(ImNormalizeArray(*src, 2, orientation, 0, field, out.get()), 0);
        EXPECT_TRUE(SamePixels(*out, *expected)) << height << " rows, orientation " << orientation << " field "
                                                 << field;
      }
  }
}

TEST(WorkingImage, GreyOfColourRowsAtEveryWidthAndTurn) {
  // Widths around the sixteen-sample step, every orientation, and the extreme samples: each
  // working pixel is ImGreyOf of its source pixel.
  uint32_t seed = 12345;
  // A small generator with a fixed seed, so a failure repeats with the same pixels. The unsigned
  // arithmetic wraps by definition, and bits 16 to 23 are returned as the sample.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
  for (int32_t w : {1, 15, 16, 17, 33, 64, 70})
    for (int orientation = 1; orientation <= 8; ++orientation) {
      OwnedArray colour(ImCreateArray(3, w, 2));
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < w; ++x) {
          // Where x + y is a multiple of 5, red and green are 255 and blue is 0 at even x or 255
          // at odd x. This covers pure white, where a sum of weights that is too large would
          // overflow.
          const bool extreme = (x + y) % 5 == 0;
          colour->red8[y][x] = static_cast<uint8_t>(extreme ? 255 : next());
          colour->green8[y][x] = static_cast<uint8_t>(extreme ? 255 : next());
          colour->blue8[y][x] = static_cast<uint8_t>(extreme ? (x % 2) * 255 : next());
        }
      OwnedArray grey;
      ASSERT_EQ(ImNormalizeArray(*colour, 1, orientation, 1, 0, grey.get()), 0);
      ASSERT_EQ(grey->kind, 1);
      OwnedArray turned;
      // The same turn without the grey flag supplies the source pixel for each position, so the
      // test need not repeat the orientation formulas.
      ASSERT_EQ(ImNormalizeArray(*colour, 1, orientation, 0, 0, turned.get()), 0);
      ASSERT_EQ(grey->width, turned->width);
      ASSERT_EQ(grey->height, turned->height);
      for (int32_t y = 0; y < grey->height; ++y)
        for (int32_t x = 0; x < grey->width; ++x)
          ASSERT_EQ(grey->grey8[y][x], ImGreyOf(turned->red8[y][x], turned->green8[y][x], turned->blue8[y][x]))
              << w << " orientation " << orientation << " at " << x << ", " << y;
    }
}

TEST(WorkingImage, RefusesWhatItCannotMake) {
  OwnedArray src(Small());
  OwnedArray out;
  // Orientations run from 1 to 8. A refused call must leave the output invalid, so a caller cannot
  // take it for a picture.
  EXPECT_EQ(ImNormalizeArray(*src, 1, 9, 0, 0, out.get()), 2);
  EXPECT_FALSE(out.valid());
  EXPECT_EQ(ImNormalizeArray(kImInvalidArray, 1, 1, 0, 0, out.get()), 2);
}

TEST(Fields, EvenPassKeepsEvenRowsAndAveragesTheOthers) {
  OwnedArray src(GreyArray({{10}, {0}, {30}, {0}}));
  OwnedArray out(ImDeinterlaceEven(*src));
  // Row 1 lies between 10 and 30 and becomes 20. Row 3 has no even row below it and copies row 2.
  OwnedArray expected(GreyArray({{10}, {20}, {30}, {30}}));
  EXPECT_TRUE(SamePixels(*out, *expected));
}

TEST(Fields, OddPassKeepsOddRowsAndCopiesTheEdges) {
  OwnedArray src(GreyArray({{0}, {11}, {0}, {31}, {0}}));
  OwnedArray out(ImDeinterlaceOdd(*src));
  // Rows 0 and 4 have an odd neighbour on one side only and copy it; row 2 becomes (11 + 31) / 2 =
  // 21.
  OwnedArray expected(GreyArray({{11}, {11}, {21}, {31}, {31}}));
  EXPECT_TRUE(SamePixels(*out, *expected));
  // A single row contains no odd row to fill from, so the picture must come back unchanged.
  OwnedArray one(GreyArray({{7, 8}}));
  OwnedArray copy(ImDeinterlaceOdd(*one));
  EXPECT_TRUE(SamePixels(*copy, *one));
}

TEST(Stretch, FlatImageMapsToZero) {
  // With equal samples the range between the cuts is zero, which must not lead to a division by
  // zero; the 20 samples map to 0.
  OwnedArray src(FilledArray(4, 5, 3, 1000));
  OwnedArray out;
  ASSERT_EQ(ImStretchTo8Bit(*src, out.get()), 0);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(out->grey8[0][k], 0);
}

TEST(Stretch, NarrowSpanIsWidenedAroundItsCentre) {
  // 5% cuts at 1000 and 1100: 20 samples, one below 1000, one above 1100.
  OwnedArray src(ImCreateArray(1, 20, 3));
  for (int k = 0; k < 20; ++k) src->grey16[0][k] = 1050;
  src->grey16[0][0] = 1000;
  src->grey16[0][1] = 1000;
  src->grey16[0][2] = 1100;
  src->grey16[0][3] = 1100;
  OwnedArray out;
  ASSERT_EQ(ImStretchTo8Bit(*src, out.get()), 0);
  // low 923, high 1178: 1050 -> (127 * 255) / 255 = 127.
  EXPECT_EQ(out->grey8[0][5], (1050 - 923) * 255 / 255);
  // Gives 77 here and 177 for the sample at 1100. Without the widening, these two would be pulled
  // apart to 0 and 255 and faint noise would look like strong contrast.
  EXPECT_EQ(out->grey8[0][0], (1000 - 923) * 255 / 255);
  EXPECT_EQ(out->grey8[0][2], (1100 - 923) * 255 / 255);
}

TEST(Stretch, RefusesWrongKinds) {
  OwnedArray colour(PatternArray(2, 2, 4));
  OwnedArray out;
  // Code 14 stands for a kind that does not fit, on either side, and 9 for an invalid source.
  EXPECT_EQ(ImStretchTo8Bit(*colour, out.get()), 14);
  EXPECT_EQ(ImStretchTo8Bit(kImInvalidArray, out.get()), 9);
  OwnedArray grey16(PatternArray(2, 2, 5));
  OwnedArray not_grey8(ImCreateArray(2, 2, 2));
  // The other stretch tests pass an invalid output and get a new array. An output that is already
  // valid must be 8-bit grey, so this colour one is refused although its size fits.
  EXPECT_EQ(ImStretchTo8Bit(*grey16, not_grey8.get()), 14);
}

TEST(Boxes, QuadDivideRoundsSymmetrically) {
  // The values are y before x for the corners top left, top right, bottom right and bottom left.
  // Divided by 4, 6 is 1.5 and gives 2, -6 gives -2, and 5 is 1.25 and gives 1. Plain integer
  // division would cut 6 / 4 down to 1.
  ImQuadrangle q{6, -6, 5, -5, 2, -2, 0, 7};
  ImQuadDivide(&q, 4);
  EXPECT_EQ(q.tl_y, 2);
  EXPECT_EQ(q.tl_x, -2);
  EXPECT_EQ(q.tr_y, 1);
  EXPECT_EQ(q.tr_x, -1);
  EXPECT_EQ(q.br_y, 1);  // 2 / 4 rounds half away from zero
  EXPECT_EQ(q.br_x, -1);
  EXPECT_EQ(q.bl_y, 0);
  EXPECT_EQ(q.bl_x, 2);
}

TEST(Boxes, BoxAndQuadrangleHelpers) {
  ImQuadrangle q;
  // The order is top, left, bottom, right: the right edge 4 becomes the x of the top right corner
  // and the bottom edge 3 the y of the bottom left one.
  ImQuadFromBox(&q, 1, 2, 3, 4);
  EXPECT_EQ(q.tr_x, 4);
  EXPECT_EQ(q.bl_y, 3);
  ImQuadrangle skew{5, 1, 2, 9, 7, 8, 9, 0};
  // Replaces the quadrangle by its upright bounding box: the y values 5, 2, 7, 9 span 2 to 9 and
  // the x values 1, 9, 8, 0 span 0 to 9.
  ImQuadBoundingBox(&skew);
  EXPECT_EQ(skew.tl_y, 2);
  EXPECT_EQ(skew.br_y, 9);
  EXPECT_EQ(skew.tl_x, 0);
  EXPECT_EQ(skew.br_x, 9);
  // Starts with a count of 42 to show that filling in the corners leaves this field alone.
  ImBox b{42, 0, 0, 0, 0, 0, 0};
  ImBoxFromCorners(5, 1, 2, 9, 7, 8, 9, 0, &b);
  EXPECT_EQ(b.count, 42);
  // Both edges belong to the box, so the width is 9 - 0 + 1 = 10 and the height 9 - 2 + 1 = 8.
  EXPECT_EQ(b.width, 10);
  EXPECT_EQ(b.height, 8);
  OwnedArray a(ImCreateArray(6, 5, 1));
  // The array has 6 rows and 5 columns, so the last valid indices are 5 and 4. Clipping must also
  // recompute the width, now 4 - 0 + 1 = 5.
  ImBoxClip(&b, *a);
  EXPECT_EQ(b.right, 4);
  EXPECT_EQ(b.bottom, 5);
  EXPECT_EQ(b.width, 5);
  // Moves the box 10 down and 1 to the left. The result may leave the picture, as left becomes -1,
  // because a shift does not clip; the size stays the same.
  ImBoxShift(&b, 10, -1);
  EXPECT_EQ(b.top, 12);
  EXPECT_EQ(b.left, -1);
  EXPECT_EQ(b.width, 5);
  ImQuadrangle big{-3, -4, -1, 20, 30, 25, 40, -2};
  // Corners are clamped one coordinate at a time: -3 and -2 rise to 0, x 20 falls to 4 and y 40 to
  // 5.
  ImQuadClip(&big, *a);
  EXPECT_EQ(big.tl_y, 0);
  EXPECT_EQ(big.tr_x, 4);
  EXPECT_EQ(big.bl_y, 5);
  EXPECT_EQ(big.bl_x, 0);
}

TEST(Points, EdgeFlagsCountFromTheFarEdge) {
  int32_t r, c;
  // With both flags 0, the offsets count backwards from the last row and column: 10 - 1 - 0 = 9
  // and 20 - 1 - 0 = 19.
  ImOrientPoint(0, 0, 0, 0, 10, 20, &r, &c);
  EXPECT_EQ(r, 9);
  EXPECT_EQ(c, 19);
  ImEdgePoint p;
  // The arguments alternate between value and flag: row, row flag, column, column flag.
  ImMakeBox(&p, 3, 1, 4, 0);
  EXPECT_EQ(p.row, 3);
  EXPECT_EQ(p.column, 4);
  EXPECT_EQ(p.row_flag, 1);
  EXPECT_EQ(p.column_flag, 0);
}

TEST(Points, BackMappingInvertsTheWorkingImage) {
  // For every orientation, each working pixel maps back to the source pixel it was taken from.
  OwnedArray src(PatternArray(5, 7, 1, 3));
  for (int o = 1; o <= 8; ++o) {
    OwnedArray work;
    ASSERT_EQ(ImNormalizeArray(*src, 1, o, 0, 0, work.get()), 0);
    for (int32_t y = 0; y < work->height; ++y)
      for (int32_t x = 0; x < work->width; ++x) {
        int32_t sx, sy;
        // Takes x before y, and the source size as height 5, width 7, in every orientation; the
        // size of the turned picture must not be passed instead.
        ImOrientPointInt(x, y, 5, 7, 1, o, &sx, &sy);
        ASSERT_EQ(work->grey8[y][x], src->grey8[sy][sx]) << "orientation " << o;
        double rc[2];
        // This variant takes and returns the row first, the reverse of the integer one, so rc[0]
        // is compared with sy.
        ImOrientPointF(rc, y, x, 5, 7, 1, o);
        EXPECT_EQ(rc[0], sy);
        EXPECT_EQ(rc[1], sx);
        int32_t fx, fy;
        const bool turned = o % 2 == 0;
        // Sends the source point forward again, which must give back the working pixel it came
        // from; the two mappings have to be changed together.
        ImOrientPointForward(sx, sy, 5, 7, 1, o, &fx, &fy);
        EXPECT_EQ(fx, x) << o;
        EXPECT_EQ(fy, y) << o;
        (void)turned;
      }
  }
}

TEST(Points, EdgeAnchoredPointsFollowTheOrientation) {
  ImEdgePoint p;
  // Row 3 and column 4 swap under a quarter turn. The row flag takes over the column flag 0, and
  // the column flag becomes the inverse of the row flag 1, which is 0 as well.
  ImOrientBox(&p, 3, 4, 1, 0, 1, 2);
  EXPECT_EQ(p.row, 4);
  EXPECT_EQ(p.column, 3);
  EXPECT_EQ(p.row_flag, 0);
  EXPECT_EQ(p.column_flag, 0);
  // Orientation 8 also swaps row and column but inverts both flags, so 1 and 0 become 0 for the
  // column and 1 for the row. The new row 4 is doubled to 8.
  ImOrientBox(&p, 3, 4, 1, 0, 3, 8);
  EXPECT_EQ(p.row, 8);  // doubled for half-height fields
  EXPECT_EQ(p.row_flag, 1);
  EXPECT_EQ(p.column_flag, 0);
  ImOrientBox(&p, 3, 4, 7, 0, 1, 5);
  EXPECT_EQ(p.row_flag, 0);  // "not" of any non-zero flag is 0
  EXPECT_EQ(p.column_flag, 0);
}

TEST(Points, CornerBoxCoversBothMappedCorners) {
  ImRect r;
  // A half turn exchanges the two corners, so the mapped ones arrive in reverse order and must be
  // sorted again to keep top <= bottom and left <= right.
  ImOrientCornerBox(&r, 0, 1, 0, 2, 2, 3, 1, 3);  // half turn of a 2 x 3 source
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 1);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 2);
  // The mapping goes from the working picture back to the source: after a quarter turn, the top
  // left working pixel comes from row 1, column 0.
  ImOrientCornerBox(&r, 0, 0, 0, 0, 2, 3, 1, 2);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.left, 0);
}

}  // namespace
