/*
 * Checks ImResampleArray on small pictures whose samples can be worked out by hand, such as flat
 * fields, ramps and a sharp edge. A test builds a source, resamples it to a height and width with
 * a numbered method and reads the new array. Corners are pinned to corners, so target column j
 * samples source column j (Ws - 1) / (Wt - 1). Several loops walk a whole picture through row 0,
 * as in grey8[0][k], which needs rows that follow one another without padding.
 */
#include <gtest/gtest.h>

#include "im_resample.h"
#include "image_test_util.h"

namespace {

// Method 4 turns colour into grey when the size changes, yet at the source's own size the colour
// picture must come back untouched.
TEST(Resample, SameSizeGivesACopyOfTheSameKindForEveryMethod) {
  OwnedArray colour(PatternArray(5, 6, 2));
  for (int method = 1; method <= 11; ++method) {
    OwnedArray r(ImResampleArray(*colour, 5, 6, method));
    ASSERT_TRUE(r.valid()) << method;
    EXPECT_TRUE(SamePixels(*r, *colour)) << method;
    // Equal pixels in a different block prove a real copy, not a second view of the source's
    // memory.
    EXPECT_NE(r->block, colour->block);
  }
  OwnedArray kept(ImResampleArray(*colour, 0, -1, 3));  // sizes below 1 keep the source's
  EXPECT_TRUE(SamePixels(*kept, *colour));
}

// Going from 2 to 3 samples gives a step of 1/2, so index 1 lies midway. The centre is the mean of
// the row means 50 and 150, and index 2 lands on the last source sample.
TEST(Resample, BilinearMidpointsAndTruncation) {
  OwnedArray a(GreyArray({{0, 100}, {100, 200}}));
  for (int method : {2, 9}) {
    OwnedArray r(ImResampleArray(*a, 3, 3, method));
    EXPECT_EQ(r->grey8[1][1], 100) << method;
    EXPECT_EQ(r->grey8[0][1], 50) << method;
    EXPECT_EQ(r->grey8[1][2], 150) << method;
    EXPECT_EQ(r->grey8[2][2], 200) << method;
  }
  // The midpoint of 0 and 1 is 0.5, which truncates to 0; rounding would give 1.
  OwnedArray pair(GreyArray({{0, 1}, {0, 1}}));
  OwnedArray mid(ImResampleArray(*pair, 2, 3, 2));
  EXPECT_EQ(mid->grey8[0][1], 0);
}

TEST(Resample, FlatPicturesStayFlatAtAnyScale) {
  // Truncation must not turn a flat value v into v - 1 through rounding of the weights.
  for (int kind : {1, 3, 2}) {
    OwnedArray flat(FilledArray(37, 53, kind, kind == 3 ? 4095 : 201));
    // From 37 x 53 these enlarge both axes, shrink both, enlarge the height while shrinking the
    // width, and enlarge both strongly.
    for (auto [h, w] : {std::pair{100, 71}, {13, 29}, {50, 50}, {211, 307}}) {
      for (int method : {1, 2, 9, 11}) {
        OwnedArray r(ImResampleArray(*flat, h, w, method));
        const int64_t n = int64_t{h} * w;
        for (int64_t k = 0; k < n; ++k) {
          const int v = kind == 3 ? r->grey16[0][k] : r->grey8[0][k];
          // ASSERT leaves the test at the first wrong sample, so one bad weight does not print
          // thousands of failures.
          ASSERT_EQ(v, kind == 3 ? 4095 : 201) << "method " << method << " " << h << "x" << w;
        }
      }
    }
  }
}

// The threshold is inclusive: 127 becomes 0, and the midpoint of exactly 128 becomes 255.
TEST(Resample, BinarisedBilinearThresholdsAt128) {
  OwnedArray a(GreyArray({{127, 129}, {127, 129}}));
  OwnedArray r(ImResampleArray(*a, 2, 3, 10));
  EXPECT_EQ(r->grey8[0][0], 0);
  EXPECT_EQ(r->grey8[0][1], 255);  // mean 128
  EXPECT_EQ(r->grey8[0][2], 255);
}

// Here 2999 x 2999 = 8994001 exceeds method 9's limit of 8421504, so it runs method 2 and the
// pictures must be identical, not merely close.
TEST(Resample, IntegerBilinearFallsBackToFloatingPointForHugeTargets) {
  OwnedArray a(PatternArray(7, 9, 1));
  OwnedArray i(ImResampleArray(*a, 3000, 3000, 9));
  OwnedArray f(ImResampleArray(*a, 3000, 3000, 2));
  ASSERT_TRUE(i.valid());
  EXPECT_TRUE(SamePixels(*i, *f));
}

// With 28 x 22 = 616 the integer path really runs. Both methods truncate, so a floating-point
// value just below a whole number may come out one lower.
TEST(Resample, IntegerAndFloatBilinearAgreeWithinOne) {
  OwnedArray a(PatternArray(13, 17, 1));
  OwnedArray i(ImResampleArray(*a, 29, 23, 9));
  OwnedArray f(ImResampleArray(*a, 29, 23, 2));
  EXPECT_LE(MaxDifference(*i, *f), 1);
}

TEST(Resample, TooSmallSourcesOrTargetsGiveZeros) {
  OwnedArray column(FilledArray(5, 1, 1, 90));
  for (int method : {2, 9, 10, 11}) {
    OwnedArray r(ImResampleArray(*column, 4, 3, method));
    ASSERT_TRUE(r.valid());
    for (int k = 0; k < 12; ++k) EXPECT_EQ(r->grey8[0][k], 0) << method;
  }
  OwnedArray small(FilledArray(3, 3, 1, 90));
  // Three rows and columns are too few for methods 3 to 8, which then give a valid array of zeros.
  for (int method = 3; method <= 8; ++method) {
    OwnedArray r(ImResampleArray(*small, 5, 5, method));
    for (int k = 0; k < 25; ++k) EXPECT_EQ(r->grey8[0][k], 0) << method;
  }
  OwnedArray nearest(ImResampleArray(*column, 4, 3, 1));  // nearest has no such rule
  EXPECT_EQ(nearest->grey8[3][2], 90);
}

// Five columns to three is a step of 4 / 2 = 2, so columns 0, 2 and 4 are picked.
TEST(Resample, IntegerNearestPicksRoundedColumns) {
  OwnedArray a(GreyArray({{10, 11, 12, 13, 14}, {20, 21, 22, 23, 24}}));
  OwnedArray r(ImResampleArray(*a, 2, 3, 11));
  EXPECT_EQ(r->grey8[0][0], 10);
  EXPECT_EQ(r->grey8[0][1], 12);
  EXPECT_EQ(r->grey8[0][2], 14);
  OwnedArray n(ImResampleArray(*a, 2, 3, 1));
  EXPECT_TRUE(SamePixels(*r, *n));
}

TEST(Resample, TwelveBitBilinearKeepsTwelveBitValues) {
  OwnedArray a(FilledArray(2, 2, 3, 4095));
  OwnedArray r(ImResampleArray(*a, 3, 3, 2));
  EXPECT_EQ(r->kind, 3);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(r->grey16[0][k], 4095);
  OwnedArray w(FilledArray(2, 2, 5, 65535));
  // The four weights add up to 999 x 999 = 998001, still within the integer method's limit, and
  // the weighted sum of 65535s is about 6.5e10, far beyond 32 bits.
  OwnedArray wi(ImResampleArray(*w, 1000, 1000, 9));
  EXPECT_EQ(wi->grey16[500][500], 65535);
}

// A different flat value per plane makes swapped or skipped planes show.
TEST(Resample, ColourMethodsResampleEachPlane) {
  OwnedArray a(ImCreateArray(2, 2, 2));
  for (int k = 0; k < 4; ++k) {
    a->red8[0][k] = 200;
    a->green8[0][k] = 100;
    a->blue8[0][k] = 0;
  }
  for (int method : {1, 2, 9, 11}) {
    OwnedArray r(ImResampleArray(*a, 4, 5, method));
    EXPECT_EQ(r->kind, 2);
    EXPECT_EQ(r->red8[3][4], 200) << method;
    EXPECT_EQ(r->green8[1][2], 100) << method;
    EXPECT_EQ(r->blue8[2][1], 0) << method;
  }
  OwnedArray grey(ImResampleArray(*a, 4, 5, 4));  // grey-only methods convert first
  EXPECT_EQ(grey->kind, 1);
}

TEST(Resample, KernelsReproduceFlatAndLinearPictures) {
  OwnedArray flat(FilledArray(8, 8, 1, 77));
  std::vector<std::vector<int>> rows(8, std::vector<int>(8));
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) rows[r][c] = 10 * c + 5;
  OwnedArray ramp(GreyArray(rows));
  // Eight columns to fifteen is a step of 7 / 14 = 1/2, so target column 2c falls exactly on
  // source column c. The tolerance of 1 leaves room for truncation.
  for (int method = 3; method <= 8; ++method) {
    OwnedArray f(ImResampleArray(*flat, 15, 15, method));
    OwnedArray g(ImResampleArray(*ramp, 8, 15, method));
    for (int k = 0; k < 225; ++k) ASSERT_NEAR(f->grey8[0][k], 77, 1) << method;
    // Source columns are reproduced at the pinned positions.
    for (int c = 0; c < 8; ++c) EXPECT_NEAR(g->grey8[3][2 * c], 10 * c + 5, 1) << method << " column " << c;
  }
}

// The stored value is 35, where clamping would give 0 and wrapping -35 to 8 bits would give 221.
TEST(Resample, UndershootIsWrittenAsItsMagnitude) {
  // A sharp dark edge makes the parameter -1 cubic undershoot below zero.
  OwnedArray a(GreyArray({{255, 255, 0, 0, 0, 0}, {255, 255, 0, 0, 0, 0}, {255, 255, 0, 0, 0, 0},
                          {255, 255, 0, 0, 0, 0}}));
  OwnedArray r(ImResampleArray(*a, 4, 21, 3));
  // Column 9 samples x = 2.25: weights -0.140625, ... over 255, 0, 0, 0 give -35.86.
  EXPECT_EQ(r->grey8[1][9], 35);
  EXPECT_EQ(r->grey8[1][8], 0);  // exactly on source column 2
}

// Method numbers end at 11. An invalid source is refused in the same way as an unknown method.
TEST(Resample, BadMethodGivesTheInvalidArray) {
  OwnedArray a(PatternArray(4, 4, 1));
  EXPECT_FALSE(ImArrayValid(ImResampleArray(*a, 5, 5, 12)));
  EXPECT_FALSE(ImArrayValid(ImResampleArray(kImInvalidArray, 5, 5, 2)));
}

TEST(Resample, ReduceByFourTakesTheTruncatedMean) {
  OwnedArray a(FilledArray(9, 8, 1, 10));
  a->grey8[0][0] = 25;  // sum 175 -> 10
  a->grey8[1][1] = 25;  // 190 >> 4 = 11
  // ImReduceByFour8 writes into its first argument, so the caller makes the target with the
  // source's sizes divided by 4 and truncated: 9 x 8 gives 2 x 2, and the ninth row is left out.
  OwnedArray t(ImCreateArray(2, 2, 1));
  ImReduceByFour8(*t, *a);
  EXPECT_EQ(t->grey8[0][0], 11);
  EXPECT_EQ(t->grey8[1][1], 10);
}

}  // namespace
