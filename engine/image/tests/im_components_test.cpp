/*
 * Checks connected-component extraction and the picture filters on small arrays whose results can
 * be worked out by hand. The component tests run up to three producers (region growing, flood fill
 * and the box labeller) over one picture and compare counts, extents and labels, including the
 * places where their conventions differ. The filter tests compare single samples or whole arrays
 * with expected ones. Arrays are held by OwnedArray and component lists by ListDeleter, so a
 * failed assertion that leaves a test early still releases them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "im_components.h"
#include "image_test_util.h"

namespace {

// Frees the list when the scope ends. A copy would free the same list a second time, so each one
// is built in place from the producer's result.
struct ListDeleter {
  ImComponentList list;
  ~ListDeleter() { FreeImageComponents(list.count, list.components); }
};

// Region growing counts a lone pixel as 1 wide, whereas the flood fill and the box labeller report
// right minus left, which is 0. Code that switches producer must allow for this. Labels hold the
// component index, with -1 for background, and the pixel at row 1, column 1 is label 1 * 3 + 1 =
// 4.
TEST(Components, OnePixelComponentExtentsDependOnTheProducer) {
  OwnedArray a(GreyArray({{0, 0, 0}, {0, 9, 0}, {0, 0, 0}}));
  ListDeleter grow{GetImageComponents(*a, 1, 8, 9, 1)};
  ASSERT_EQ(grow.list.count, 1);
  EXPECT_EQ(grow.list.components[0].width, 1);
  EXPECT_EQ(grow.list.components[0].height, 1);
  EXPECT_EQ(grow.list.components[0].pixels[0], 1);
  EXPECT_EQ(grow.list.components[0].pixels[1], 1);
  ListDeleter fill{GetImageComponentsFloodFill(*a, 9, 0)};
  ASSERT_EQ(fill.list.count, 1);
  EXPECT_EQ(fill.list.components[0].width, 0);
  EXPECT_EQ(fill.list.components[0].pixels, nullptr);
  std::vector<int32_t> labels(9);
  ListDeleter boxes{GetImageComponentBoxes(*a, 9, labels.data())};
  ASSERT_EQ(boxes.list.count, 1);
  EXPECT_EQ(boxes.list.components[0].height, 0);
  EXPECT_EQ(labels[4], 0);
  EXPECT_EQ(labels[0], -1);
}

// The two fives touch at a corner, so they form one component with 8 neighbours and two with 4.
TEST(Components, DiagonalPixelsJoinOnlyWithEightConnectivity) {
  OwnedArray a(GreyArray({{5, 0}, {0, 5}}));
  ListDeleter eight{GetImageComponents(*a, 1, 8, 5, 0)};
  ListDeleter four{GetImageComponents4(*a, 1, 5, 0)};
  EXPECT_EQ(eight.list.count, 1);
  EXPECT_EQ(four.list.count, 2);
  ListDeleter none{GetImageComponents(*a, 1, 3, 5, 0)};  // no neighbours: each seed alone
  EXPECT_EQ(none.list.count, 2);
}

// With the restriction off, neighbours join when their values are equal, so zero or any other
// value can form a region. Components are numbered by their first pixel in raster order; the five
// 2s come second because they start at row 0, column 2.
TEST(Components, WithoutRestrictionEveryRegionIsAComponent) {
  OwnedArray a(GreyArray({{1, 1, 2}, {2, 2, 2}, {1, 2, 1}}));
  ListDeleter all{GetImageComponents(*a, 0, 4, 0, 1)};
  ASSERT_EQ(all.list.count, 4);  // {1,1}, the 2s, bottom-left 1, bottom-right 1
  EXPECT_EQ(all.list.components[0].count, 2);
  EXPECT_EQ(all.list.components[1].count, 5);
  EXPECT_EQ(all.list.components[1].left, 0);
  EXPECT_EQ(all.list.components[1].right, 2);
  EXPECT_EQ(all.list.components[2].top, 2);
  EXPECT_EQ(all.list.components[3].left, 2);
  // Pixel lists are in raster order.
  const int32_t* p = all.list.components[1].pixels;
  // Pixels are stored as column, then row: the first 2 in the picture is at column 2 of row 0, the
  // next at column 0 of row 1.
  EXPECT_EQ(p[0], 2);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[3], 1);
}

// In raster order the two arms look separate until the bottom row joins them, so the label first
// given to the right arm has to be merged into 0. The count is 2 + 2 + 4 = 8, and width is again
// right minus left, 3.
TEST(Components, UShapeIsOneComponentNumberedByItsTopLeftPixel) {
  OwnedArray u(GreyArray({{7, 0, 0, 7}, {7, 0, 0, 7}, {7, 7, 7, 7}}));
  std::vector<int32_t> labels(12);
  ListDeleter boxes{GetImageComponentBoxes(*u, 7, labels.data())};
  ASSERT_EQ(boxes.list.count, 1);
  EXPECT_EQ(boxes.list.components[0].count, 8);
  EXPECT_EQ(boxes.list.components[0].top, 0);
  EXPECT_EQ(boxes.list.components[0].width, 3);
  EXPECT_EQ(labels[3], 0);
  EXPECT_EQ(labels[1], -1);
}

// The two sevens in column 1 stay apart, since (2, 1) is zero and the diagonal to (2, 0) does not
// count. The other component has nine pixels: four in column 4 above and including the corner,
// four more along the bottom, and (2, 0). Labels are indexed by row * 5 + column.
TEST(Components, UnionFindJoinsThroughTheBottomRow) {
  OwnedArray a(GreyArray({{0, 7, 0, 0, 7},
                          {0, 7, 0, 0, 7},
                          {7, 0, 0, 0, 7},
                          {7, 7, 7, 7, 7}}));
  std::vector<int32_t> labels(20);
  ListDeleter boxes{GetImageComponentBoxes(*a, 7, labels.data())};
  // The left arm's top pixels and the pixel at (2, 0) are 4-connected only through the bottom.
  ASSERT_EQ(boxes.list.count, 2);
  ListDeleter fill{GetImageComponentsFloodFill(*a, 7, 0)};
  ASSERT_EQ(fill.list.count, 2);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(boxes.list.components[k].count, fill.list.components[k].count);
    EXPECT_EQ(boxes.list.components[k].left, fill.list.components[k].left);
    EXPECT_EQ(boxes.list.components[k].top, fill.list.components[k].top);
    EXPECT_EQ(boxes.list.components[k].right, fill.list.components[k].right);
    EXPECT_EQ(boxes.list.components[k].bottom, fill.list.components[k].bottom);
  }
  EXPECT_EQ(labels[1], 0);       // (0, 1) starts component 0
  EXPECT_EQ(labels[4], 1);       // (0, 4) starts component 1
  EXPECT_EQ(labels[10], 1);      // (2, 0) joins the right arm through the bottom row
  EXPECT_EQ(boxes.list.components[1].width, 4);
  EXPECT_EQ(boxes.list.components[1].height, 3);
}

TEST(Components, UnionFindAgreesWithTheFloodFillOnRandomPictures) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    OwnedArray a(PatternArray(17, 23, 1, seed));
    // Indexing past the first row through grey8[0] works because the rows lie in one block. The
    // threshold turns the pattern into a picture of ones and zeros, in which regions take
    // irregular shapes.
    for (int k = 0; k < 17 * 23; ++k) a->grey8[0][k] = a->grey8[0][k] < 110 ? 1 : 0;
    std::vector<int32_t> labels(17 * 23);
    ListDeleter boxes{GetImageComponentBoxes(*a, 1, labels.data())};
    ListDeleter fill{GetImageComponentsFloodFill(*a, 1, 0)};
    // Must stop the test on a mismatch, because the loop below indexes both lists with one count.
    ASSERT_EQ(boxes.list.count, fill.list.count) << seed;
    for (int k = 0; k < fill.list.count; ++k) {
      EXPECT_EQ(boxes.list.components[k].count, fill.list.components[k].count);
      EXPECT_EQ(boxes.list.components[k].width, fill.list.components[k].width);
      EXPECT_EQ(boxes.list.components[k].bottom, fill.list.components[k].bottom);
    }
  }
}

TEST(Components, EmptyPictureHasNoComponents) {
  OwnedArray a(FilledArray(4, 4, 1, 0));
  ListDeleter none{GetImageComponents(*a, 1, 8, 1, 0)};
  EXPECT_EQ(none.list.count, 0);
  EXPECT_EQ(none.list.components, nullptr);
}

// Whole records move, not just the key: the count 77 must travel with left = 2 to the front.
TEST(Components, SortOrdersByLeft) {
  ImageComponent r[3] = {};
  r[0].left = 5;
  r[1].left = 2;
  r[2].left = 9;
  r[1].count = 77;
  SortImageComponents(3, r);
  EXPECT_EQ(r[0].left, 2);
  EXPECT_EQ(r[0].count, 77);
  EXPECT_EQ(r[1].left, 5);
  EXPECT_EQ(r[2].left, 9);
}

// Windows are cut off at the border and divided by the pixels they still cover. The corner sums 1
// + 2 + 2 + 1 = 6 over 4 pixels and rounds to 2, where truncation would give 1. The top edge has 6
// over 6 pixels.
TEST(Filters, MeanOfAFlatPictureIsFlatAndCornersRound) {
  OwnedArray nines(FilledArray(3, 3, 1, 9));
  OwnedArray m(ImMeanFilter3x3(*nines, nullptr));
  for (int k = 0; k < 9; ++k) EXPECT_EQ(m->grey8[0][k], 9);
  OwnedArray a(GreyArray({{1, 2, 0}, {2, 1, 0}, {0, 0, 0}}));
  OwnedArray b(ImMeanFilter3x3(*a, nullptr));
  EXPECT_EQ(b->grey8[0][0], (6 + 2) >> 2);
  EXPECT_EQ(b->grey8[0][1], 6 / 6);
  // Filters `a` into itself, so the separate result `b` had to be made first. The returned array
  // shares a's block and is deliberately left out of an OwnedArray, which would free that block
  // twice.
  ImageArray in_place = ImMeanFilter3x3(*a, a.operator->());
  EXPECT_EQ(in_place.block, a->block);
  EXPECT_TRUE(SamePixels(*a, *b));
}

// The weights 1, 2, 1 on each side give 4 * 100 = 400, capped at 255. In the softer ramp the
// columns beside the centre differ by 20, giving 4 * 20 = 80.
TEST(Filters, GradientIsSobelMagnitudeWithZeroBorder) {
  OwnedArray a(GreyArray({{0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 100, 100}}));
  OwnedArray g(ImGradientMagnitude(*a));
  EXPECT_EQ(g->grey8[1][1], 255);  // |0 - 400| capped
  EXPECT_EQ(g->grey8[0][1], 0);
  OwnedArray soft(GreyArray({{0, 10, 20}, {0, 10, 20}, {0, 10, 20}}));
  OwnedArray s(ImGradientMagnitude(*soft));
  EXPECT_EQ(s->grey8[1][1], 80);
}

// Both limits belong to the band, so 10 and 20 become 255 while 9 and 21 become 0. Inversion works
// in place, which is why the red sample is saved beforehand.
TEST(Filters, ThresholdBandAndInvert) {
  OwnedArray a(GreyArray({{9, 10, 20, 21}}));
  OwnedArray t(ImThresholdBand(*a, 10, 20));
  EXPECT_EQ(t->grey8[0][0], 0);
  EXPECT_EQ(t->grey8[0][1], 255);
  EXPECT_EQ(t->grey8[0][2], 255);
  EXPECT_EQ(t->grey8[0][3], 0);
  ImInvertArray(*a);
  EXPECT_EQ(a->grey8[0][0], 246);
  OwnedArray c(PatternArray(2, 2, 2));
  const uint8_t red = c->red8[1][1];
  ImInvertArray(*c);
  EXPECT_EQ(c->red8[1][1], 255 - red);
}

// The two sizes are window height, then width. With width 3 a pixel survives if both neighbours
// are non-zero: a run of two vanishes and a run of three keeps its middle. Positions outside the
// picture do not erode, so the 5 at the left edge of row 1 stays. The white variant treats 255 as
// the background in the same way, and colour arrays are refused.
TEST(Filters, ErosionClearsRunsWithinTheRadius) {
  OwnedArray a(GreyArray({{0, 5, 5, 0, 5, 5, 5, 0}, {5, 5, 0, 0, 0, 0, 0, 0}}));
  OwnedArray same(ImErodeNonZero(*a, 1, 1));
  EXPECT_TRUE(SamePixels(*same, *a));
  OwnedArray e(ImErodeNonZero(*a, 1, 3));
  OwnedArray expected(GreyArray({{0, 0, 0, 0, 0, 5, 0, 0}, {5, 0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_TRUE(SamePixels(*e, *expected));
  OwnedArray white(GreyArray({{255, 1, 1, 255, 1, 1, 1, 255}}));
  OwnedArray w(ImErodeNonWhite(*white, 1, 3));
  OwnedArray grown(GreyArray({{255, 255, 255, 255, 255, 1, 255, 255}}));
  EXPECT_TRUE(SamePixels(*w, *grown));
  OwnedArray column(GreyArray({{0}, {5}, {5}, {5}, {0}}));
  OwnedArray v(ImErodeNonZero(*column, 3, 1));
  EXPECT_EQ(v->grey8[2][0], 5);
  EXPECT_EQ(v->grey8[1][0], 0);
  EXPECT_FALSE(ImArrayValid(ImErodeNonZero(*OwnedArray(PatternArray(2, 2, 2)), 3, 3)));
}

// A blank picture is not shifted: it keeps columns 0 to 2 and the rest gets the fill value. In the
// inked one, source column 0 lands on column 3, so column 2 is fill and column 4 is the picture's
// own white.
TEST(Filters, InkCentroidCentresTheInkHorizontally) {
  OwnedArray white(FilledArray(4, 3, 1, 255));
  OwnedArray w(ImInkCentroid(*white, 7, 100));
  EXPECT_EQ(w->grey8[0][0], 255);
  EXPECT_EQ(w->grey8[0][2], 255);
  EXPECT_EQ(w->grey8[0][3], 100);
  // One black column at the left: centroid 0.5, target centre 3.5 -> shift 3.
  OwnedArray a(GreyArray({{0, 255, 255}, {0, 255, 255}}));
  OwnedArray c(ImInkCentroid(*a, 7, 200));
  EXPECT_EQ(c->grey8[1][3], 0);
  EXPECT_EQ(c->grey8[1][2], 200);
  EXPECT_EQ(c->grey8[1][4], 255);
}

// A character-sized picture wider than one vector step: ink on both sides of column 16, in
// columns 3 (all 40 rows) and 23 (rows 0 .. 19), weighs 40 x 3.5 + 20 x 23.5 over 60, a
// centroid of 10.17, which the centre 16 of 32 columns moves by 6.
TEST(Filters, InkCentroidWeighsEveryColumnOfAWidePicture) {
  OwnedArray a(FilledArray(40, 25, 1, 255));
  for (int32_t r = 0; r < 40; ++r) {
    a->grey8[r][3] = 0;
    if (r < 20) a->grey8[r][23] = 0;
  }
  OwnedArray c(ImInkCentroid(*a, 32, 77));
  ASSERT_TRUE(c.valid());
  ASSERT_EQ(c->width, 32);
  ASSERT_EQ(c->height, 40);
  // Shifted by 6, the 25 source columns cover 6 to 30, so columns 5 and 31 show the fill 77. Ink
  // from columns 3 and 23 arrives at 9 and 29, the latter in the upper 20 rows alone.
  for (int32_t r = 0; r < 40; ++r) {
    EXPECT_EQ(c->grey8[r][9], 0) << r;
    EXPECT_EQ(c->grey8[r][29], r < 20 ? 0 : 255) << r;
    EXPECT_EQ(c->grey8[r][5], 77) << r;
    EXPECT_EQ(c->grey8[r][6], 255) << r;
    EXPECT_EQ(c->grey8[r][31], 77) << r;
  }
}

// The ink pixel's centre is at 1.5 and the target's middle at 4.5, so both offsets are 3. The
// blank picture gets (8 - 4) / 2 = 2. In the moment, one axis is measured from the opposite edge:
// 9 - 1.5 = 7.5.
TEST(Filters, CentreInkMovesTheCentroidToTheMiddle) {
  OwnedArray a(FilledArray(9, 9, 1, 255));
  a->grey8[1][1] = 0;
  int32_t ro = 0, co = 0;
  OwnedArray c(ImCentreInk(*a, 9, 9, 255, &ro, &co));
  EXPECT_EQ(ro, 3);
  EXPECT_EQ(co, 3);
  EXPECT_EQ(c->grey8[4][4], 0);
  OwnedArray blank(FilledArray(4, 4, 1, 255));
  OwnedArray b(ImCentreInk(*blank, 8, 8, 7, &ro, &co));
  EXPECT_EQ(ro, 2);  // no ink: the picture is centred as it is
  EXPECT_EQ(co, 2);
  EXPECT_DOUBLE_EQ(ImInkMoment(*a, 1, 1), 255 * 1.5 * 7.5);
}

// Offsets are row, then column, and may push the source partly outside. Source sample (0, 1) = 60
// lands on (2, 0), the second source row falls below the target, and neighbours keep their 1. Grey
// is spread over the colour planes; colour going into a grey target is weighted, so pure red
// becomes 76.
TEST(Filters, CopyWindowAndCropToBox) {
  OwnedArray target(FilledArray(3, 3, 2, 1));
  OwnedArray grey(GreyArray({{50, 60}, {70, 80}}));
  ImCopyWindow(*target, *grey, 2, -1);
  EXPECT_EQ(target->red8[2][0], 60);
  EXPECT_EQ(target->blue8[2][0], 60);
  EXPECT_EQ(target->red8[2][1], 1);
  EXPECT_EQ(target->red8[1][0], 1);
  OwnedArray grey_target(FilledArray(2, 2, 1, 0));
  OwnedArray colour(ImCreateArray(1, 1, 2));
  colour->red8[0][0] = 255, colour->green8[0][0] = 0, colour->blue8[0][0] = 0;
  ImCopyWindow(*grey_target, *colour, 1, 1);
  EXPECT_EQ(grey_target->grey8[1][1], 76);
  // The box limits are inclusive: rows 0 to 1 of column 1 give a crop one pixel wide and two high.
  ImBox box{0, 0, 0, 1, 0, 1, 1};
  OwnedArray crop(ImCropToBox(*grey, box));
  EXPECT_EQ(crop->width, 1);
  EXPECT_EQ(crop->height, 2);
  EXPECT_EQ(crop->grey8[1][0], 80);
}

}  // namespace
