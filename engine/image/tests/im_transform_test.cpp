/*
 * Checks perspective warps: ImCreateTransform takes four source corners, ImWarpArray samples a
 * source through the transform, and the point functions map coordinates forward and back. Corners
 * run top-left, top-right, bottom-right, bottom-left, and sizes are passed width first. The inner
 * rectangle spans the quadrangle; the first and third margins add rows, the second and fourth add
 * columns. The last two arguments choose the interpolation and whether tables are used, and
 * several tests compare the two settings. ImReferenceFrameArray is tested as a single call from
 * corners to finished picture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "im_transform.h"
#include "image_test_util.h"

namespace {

// unique_ptr skips its deleter for a null pointer, so a refused transform needs no check here.
struct TransformDeleter {
  void operator()(ImTransform* t) const { ImDestroyTransform(t); }
};
using TransformPtr = std::unique_ptr<ImTransform, TransformDeleter>;

// The corners are pixel centres, so they end at w - 1 and h - 1. With the inner size equal to the
// source size, each target pixel falls on a whole source coordinate; using w and h instead would
// stretch the mapping and break the exact comparisons.
TransformPtr Rectangle(int32_t w, int32_t h, int interpolation, int tables, int32_t margin = 0) {
  const double x[4] = {0, double(w - 1), double(w - 1), 0}, y[4] = {0, 0, double(h - 1), double(h - 1)};
  return TransformPtr(ImCreateTransform(x, y, w, h, w, h, margin, margin, margin, margin, interpolation, tables));
}

TEST(Transform, ImageRectangleSamplesItself) {
  OwnedArray src(PatternArray(6, 8, 1));
  TransformPtr t = Rectangle(8, 6, 2, 0);
  ASSERT_TRUE(t);
  EXPECT_NEAR(t->g, 0, 1e-12);
  EXPECT_NEAR(t->h, 0, 1e-12);
  OwnedArray out(ImWarpArray(t.get(), *src, nullptr));
  ASSERT_TRUE(out.valid());
  EXPECT_TRUE(SamePixels(*out, *src));  // the last row and column take the edge branches
}

// Colour bilinear needs a neighbour to the right and below, so in a 5 x 5 picture index 4 stays
// black while index 3 still matches the source. This differs from the grey path, which fills its
// edges.
TEST(Transform, ColourBilinearLeavesTheLastRowAndColumnBlack) {
  OwnedArray src(PatternArray(5, 5, 2));
  for (int tables : {0, 1}) {
    TransformPtr t = Rectangle(5, 5, 2, tables);
    OwnedArray out(ImWarpArray(t.get(), *src, nullptr));
    ASSERT_TRUE(out.valid());
    EXPECT_EQ(out->red8[2][3], src->red8[2][3]) << tables;
    EXPECT_EQ(out->blue8[0][0], src->blue8[0][0]) << tables;
    EXPECT_EQ(out->green8[4][2], 0) << tables;
    EXPECT_EQ(out->red8[1][4], 0) << tables;
  }
}

// The target is 107 x 29 with its margins, and some margin pixels fall outside the source: the
// bottom-left corner is at x = 1.7, while five margin columns of roughly 0.6 source pixels reach
// past 0. Extending the edge must still give 173 there.
TEST(Transform, FlatPictureWarpsFlat) {
  OwnedArray src(FilledArray(40, 60, 1, 173));
  const double x[4] = {3.3, 55.1, 57.9, 1.7}, y[4] = {2.2, 5.5, 36.1, 33.3};
  TransformPtr t(ImCreateTransform(x, y, 60, 40, 97, 23, 3, 5, 3, 5, 2, 0));
  OwnedArray out(ImWarpArray(t.get(), *src, nullptr));
  for (int64_t k = 0; k < int64_t{out->width} * out->height; ++k) ASSERT_EQ(out->grey8[0][k], 173) << k;
}

TEST(Transform, DegenerateQuadrangleGivesNone) {
  // Top-right, bottom-right and bottom-left on one line.
  const double x[4] = {0, 10, 5, 0}, y[4] = {0, 0, 5, 10};
  // x + y is 10 at all three of those corners, so no usable mapping exists and creation returns
  // null instead of a transform.
  EXPECT_EQ(ImCreateTransform(x, y, 20, 20, 10, 10, 0, 0, 0, 0, 2, 0), nullptr);
}

// An inner width of 1 leaves no horizontal step, since the corners are width - 1 = 0 columns
// apart. The three margin columns therefore repeat source column 1 instead of moving on from it.
TEST(Transform, InnerWidthOneSamplesTheLeftEdge) {
  OwnedArray src(PatternArray(6, 6, 1));
  const double x[4] = {1, 4, 4, 1}, y[4] = {0, 0, 5, 5};
  TransformPtr t(ImCreateTransform(x, y, 6, 6, 1, 6, 0, 0, 0, 3, 1, 0));
  ASSERT_TRUE(t);
  OwnedArray out(ImWarpArray(t.get(), *src, nullptr));
  ASSERT_EQ(out->width, 4);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(out->grey8[r][c], src->grey8[r][1]);
}

// The same geometry with bilinear interpolation still yields a 6 x 4 array, but filled with zeros
// instead of the source's 80.
TEST(Transform, GreyBilinearNeedsTwoByTwo) {
  OwnedArray src(FilledArray(6, 6, 1, 80));
  const double x[4] = {1, 4, 4, 1}, y[4] = {0, 0, 5, 5};
  TransformPtr t(ImCreateTransform(x, y, 6, 6, 1, 6, 0, 0, 0, 3, 2, 0));
  OwnedArray out(ImWarpArray(t.get(), *src, nullptr));
  for (int k = 0; k < 24; ++k) EXPECT_EQ(out->grey8[0][k], 0);
}

TEST(Transform, TablesGiveTheSamePictureAsThePerPixelPaths) {
  OwnedArray src(PatternArray(30, 40, 1));
  const double x[4] = {3.5, 35, 37, 1}, y[4] = {2, 4.5, 27, 25};
  for (int interpolation : {1, 2, 3}) {
    TransformPtr plain(ImCreateTransform(x, y, 40, 30, 26, 12, 2, 3, 2, 3, interpolation, 0));
    TransformPtr tabled(ImCreateTransform(x, y, 40, 30, 26, 12, 2, 3, 2, 3, interpolation, 1));
    OwnedArray a(ImWarpArray(plain.get(), *src, nullptr));
    OwnedArray b(ImWarpArray(tabled.get(), *src, nullptr));
    ASSERT_TRUE(a.valid());
    ASSERT_TRUE(b.valid());
    // 26 + 3 + 3 columns and 12 + 2 + 2 rows.
    EXPECT_EQ(a->width, 32);
    EXPECT_EQ(a->height, 16);
    // Inside the source both agree; the table paths give 0 where the plain bilinear extends edges.
    int differing = 0;
    // The uint8_t samples are promoted to int before the subtraction, so a negative difference
    // does not wrap.
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 32; ++c)
        if (std::abs(a->grey8[r][c] - b->grey8[r][c]) > 1 && b->grey8[r][c] != 0) ++differing;
    EXPECT_EQ(differing, 0) << interpolation;
  }
}

TEST(Transform, PointsMapForwardAndBack) {
  const double x[4] = {10, 90, 95, 5}, y[4] = {20, 15, 70, 60};
  TransformPtr t(ImCreateTransform(x, y, 100, 80, 52, 11, 4, 6, 4, 6, 2, 0));
  ASSERT_TRUE(t);
  double px[4] = {10, 90, 95, 50}, py[4] = {20, 15, 70, 40};
  // The points are overwritten in place. Inner coordinates run from 0 to 51 and 0 to 10, and the
  // margins shift them by 6 and 4, so the first corner lands on (6, 4) and the third on (57, 14).
  ImTransformPoints(t.get(), px, py, 4);
  EXPECT_NEAR(px[0], 6, 1e-9);
  EXPECT_NEAR(py[0], 4, 1e-9);
  EXPECT_NEAR(px[1], 6 + 51, 1e-9);
  EXPECT_NEAR(py[2], 4 + 10, 1e-9);
  // This takes the forward results as its input, so it must restore the original points, including
  // the interior one at (50, 40).
  ImTransformPointsInverse(t.get(), px, py, 4);
  EXPECT_NEAR(px[3], 50, 1e-9);
  EXPECT_NEAR(py[3], 40, 1e-9);
  EXPECT_NEAR(px[1], 90, 1e-9);
  int32_t h, w;
  // The size reported is the source's, height first, not the 64 x 19 of the target with its
  // margins.
  ImTransformGetSize(t.get(), &h, &w);
  EXPECT_EQ(h, 80);
  EXPECT_EQ(w, 100);
}

TEST(Transform, UninvertiblePointGoesToTheCentre) {
  // A parallelogram (g = h = 0) makes A11 vanish for points on the mapping's singular line.
  const double x[4] = {0, 0, 10, 10}, y[4] = {0, 10, 10, 0};  // a mirrored square: aX = 0
  // The fallback is the middle of a 5 x 7 target: (5 - 1) / 2 = 2 and (7 - 1) / 2 = 3.
  double px[1] = {3}, py[1] = {3};
  ImQuadMapPoints(x, y, 5, 7, px, py, 1);
  EXPECT_EQ(px[0], 2);
  EXPECT_EQ(py[0], 3);
}

TEST(Transform, ReferenceFrameOfTheImageCornersRescalesTheImage) {
  OwnedArray src(SmoothArray(40, 60, false));
  // This call takes its corners as row and column pairs and the target height before the width,
  // the reverse of ImCreateTransform.
  OwnedArray view(ImReferenceFrameArray(*src, 0, 0, 0, 59, 39, 59, 39, 0, 20, 30));
  ASSERT_TRUE(view.valid());
  EXPECT_EQ(view->width, 30);
  EXPECT_EQ(view->height, 20);
  // Bilinear rescaling with pinned corners: corners equal, rows follow the vertical ramp.
  EXPECT_EQ(view->grey8[0][0], src->grey8[0][0]);
  EXPECT_NEAR(view->grey8[19][29], src->grey8[39][59], 1);
  // Target row 10 samples source row 10 x 39 / 19, about 20.5, and column 5 samples column 10.2,
  // so the comparison with (20, 0) needs a loose tolerance.
  EXPECT_NEAR(view->grey8[10][5], src->grey8[20][0], 8);
}

TEST(Transform, ReferenceFrameInsideTheImageKeepsTheSurroundVisible) {
  OwnedArray src(FilledArray(100, 100, 1, 200));
  OwnedArray view(ImReferenceFrameArray(*src, 20, 20, 20, 79, 79, 79, 79, 20, 50, 50));
  ASSERT_TRUE(view.valid());
  EXPECT_EQ(view->width, 50);
  EXPECT_EQ(view->height, 50);
  // The whole camera image maps into the canvas, so even its corners show the picture.
  EXPECT_EQ(view->grey8[0][0], 200);
  EXPECT_EQ(view->grey8[49][49], 200);
  // These four corners all lie on row 0, so the quadrangle has no area and the invalid array comes
  // back.
  EXPECT_FALSE(ImArrayValid(ImReferenceFrameArray(*src, 0, 0, 0, 10, 0, 20, 0, 30, 50, 50)));
}

TEST(Transform, WarpRefusesUnsupportedKindsAndMismatchedTargets) {
  TransformPtr t = Rectangle(4, 4, 1, 0);
  OwnedArray wide(PatternArray(4, 4, 3));
  EXPECT_FALSE(ImArrayValid(ImWarpArray(t.get(), *wide, nullptr)));
  OwnedArray grey(PatternArray(4, 4, 1));
  OwnedArray wrong(ImCreateArray(3, 4, 1));
  EXPECT_FALSE(ImArrayValid(ImWarpArray(t.get(), *grey, wrong.get())));
  OwnedArray right(ImCreateArray(4, 4, 1));
  // The result shares the block of the target passed in, so it stays a plain ImageArray; a second
  // OwnedArray would claim memory that already has an owner.
  ImageArray out = ImWarpArray(t.get(), *grey, right.get());
  EXPECT_EQ(out.block, right->block);
  EXPECT_TRUE(SamePixels(*right, *grey));
}

// The quadrangle narrows from 100 to 2 source pixels over 49 rows, so its width at inner row v is
// 100 / (1 + v). The divisor vanishes at v = -1, the margin row just above. Coordinates near there
// can exceed the integer range, where converting a double is undefined, so they need limiting
// first. Only completion and validity are checked, with and without tables.
TEST(Transform, FarExtrapolationStaysDefined) {
  // A strongly projective quadrangle with wide margins samples far outside (and through
  // the horizon); every pixel must still come out without undefined conversions.
  const double x[4] = {0, 100, 51, 49}, y[4] = {0, 0, 1, 1};
  TransformPtr t(ImCreateTransform(x, y, 100, 100, 50, 50, 200, 200, 200, 200, 2, 1));
  ASSERT_TRUE(t);
  OwnedArray src(PatternArray(100, 100, 1));
  OwnedArray out(ImWarpArray(t.get(), *src, nullptr));
  EXPECT_TRUE(out.valid());
  TransformPtr plain(ImCreateTransform(x, y, 100, 100, 50, 50, 200, 200, 200, 200, 2, 0));
  OwnedArray out2(ImWarpArray(plain.get(), *src, nullptr));
  EXPECT_TRUE(out2.valid());
}

}  // namespace
