#include <gtest/gtest.h>

#include <tuple>

#include "im_reduce.h"
#include "image_test_util.h"

namespace {

using Reduction = ImageArray (*)(const ImageArray&, const ImageArray*);

struct SizeCase {
  const char* name;
  Reduction reduce;
  int32_t rows, columns;  // of a 10 x 10 source
};

const SizeCase kSizes[] = {
    {"3/4", ImReduceThreeQuarters, 6, 6}, {"2/3", ImReduceTwoThirds, 6, 6}, {"1/2", ImReduceByTwo, 5, 5},
    {"2/5", ImReduceTwoFifths, 4, 4},     {"1/3", ImReduceByThree, 3, 3},   {"1/4", ImReduceByFour, 2, 2},
    {"1/5", ImReduceByFive, 2, 2},        {"1/8", ImReduceByEight, 1, 1},   {"1/16", ImReduceBySixteen, 1, 1},
};

TEST(Reduce, TargetSizesAndUniformValues) {
  for (int kind : {1, 3, 5}) {
    OwnedArray src(FilledArray(10, 10, kind, kind == 1 ? 201 : 3001));
    for (const SizeCase& c : kSizes) {
      OwnedArray t(c.reduce(*src, nullptr));
      ASSERT_TRUE(t.valid()) << c.name;
      EXPECT_EQ(t->kind, kind);
      EXPECT_EQ(t->height, c.rows) << c.name;
      EXPECT_EQ(t->width, c.columns) << c.name;
      const int v = kind == 1 ? t->grey8[t->height - 1][t->width - 1] : t->grey16[t->height - 1][t->width - 1];
      // 1/16 of 10 x 10: the second step's 4 x 4 block does not fit its 2 x 2 source.
      EXPECT_EQ(v, std::string(c.name) == "1/16" ? 0 : kind == 1 ? 201 : 3001) << c.name;
    }
  }
}

TEST(Reduce, HalvingTruncates) {
  OwnedArray a(GreyArray({{255, 255}, {255, 254}}));
  OwnedArray t(ImReduceByTwo(*a));
  EXPECT_EQ(t->grey8[0][0], 254);
}

TEST(Reduce, HalvesThirdsAndQuartersOfWideRowsAreTheBlockMeans) {
  // Widths around the vector steps (32 and 64 source columns, twelve for thirds) and odd
  // leftovers, random samples with runs of 255 for the largest sums: every target is its
  // block's truncated mean.
  uint32_t seed = 777;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
  for (int32_t w : {31, 32, 33, 63, 64, 65, 130, 257})
    for (int32_t h : {4, 9}) {
      OwnedArray a(FilledArray(h, w, 1, 0));
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) a->grey8[y][x] = static_cast<uint8_t>((x / 7 + y) % 3 ? next() : 255);
      for (int n : {2, 3, 4}) {
        OwnedArray t(n == 2 ? ImReduceByTwo(*a) : n == 3 ? ImReduceByThree(*a) : ImReduceByFour(*a));
        ASSERT_TRUE(t.valid());
        ASSERT_EQ(t->width, w / n);
        ASSERT_EQ(t->height, h / n);
        for (int32_t i = 0; i < t->height; ++i)
          for (int32_t j = 0; j < t->width; ++j) {
            uint32_t sum = 0;
            for (int r = 0; r < n; ++r)
              for (int c = 0; c < n; ++c) sum += a->grey8[n * i + r][n * j + c];
            ASSERT_EQ(t->grey8[i][j], sum / (n * n)) << "1/" << n << " of " << h << " x " << w << " at " << j << ", " << i;
          }
      }
    }
}

TEST(Reduce, ThreeQuartersWeightsByCoveredArea) {
  OwnedArray a(FilledArray(4, 4, 1, 0));
  a->grey8[0][0] = 160;  // covered 9/16 by target (0, 0), nothing else
  a->grey8[1][1] = 64;   // 1/16 of (0, 0), 2/16 of (0, 1) and (1, 0), 1/4 of (1, 1)
  OwnedArray t(ImReduceThreeQuarters(*a));
  EXPECT_EQ(t->grey8[0][0], (9 * 160 + 64) / 16);
  EXPECT_EQ(t->grey8[0][1], 2 * 64 / 16);
  EXPECT_EQ(t->grey8[1][0], 2 * 64 / 16);
  EXPECT_EQ(t->grey8[1][1], 64 / 4);
  EXPECT_EQ(t->grey8[2][2], 0);
}

TEST(Reduce, ThreeQuartersOfWideRowsWeighEverySample) {
  // Widths around the vector step (sixteen source columns, twelve targets) and its row-end
  // limits, random samples with stretches of 255 for the largest sums: each target is the
  // truncated sum of the samples under it, weighted 3 and 1, 2 and 2, or 1 and 3 per axis.
  static const int kWeights[3][4] = {{3, 1, 0, 0}, {0, 2, 2, 0}, {0, 0, 1, 3}};
  uint32_t seed = 4242;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
  for (int32_t w : {15, 16, 20, 23, 24, 31, 36, 40, 64, 65, 100, 131})
    for (int32_t h : {4, 8, 9}) {
      OwnedArray a(FilledArray(h, w, 1, 0));
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) a->grey8[y][x] = static_cast<uint8_t>((x / 5 + y) % 3 ? next() : 255);
      OwnedArray t(ImReduceThreeQuarters(*a));
      ASSERT_TRUE(t.valid());
      ASSERT_EQ(t->width, w / 4 * 3);
      ASSERT_EQ(t->height, h / 4 * 3);
      for (int32_t i = 0; i < t->height; ++i)
        for (int32_t j = 0; j < t->width; ++j) {
          uint32_t sum = 0;
          for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
              sum += kWeights[i % 3][r] * kWeights[j % 3][c] * a->grey8[i / 3 * 4 + r][j / 3 * 4 + c];
          ASSERT_EQ(t->grey8[i][j], sum / 16) << h << " x " << w << " at " << j << ", " << i;
        }
    }
}

TEST(Reduce, TwoThirdsOfWideRowsWeighEverySample) {
  // Widths around the vector step (twelve source columns read sixteen at a time, eight
  // targets): each target is the sum of its block's samples weighted 2 and 1 or 1 and 2 per
  // axis, divided by 9 and truncated.
  static const int kWeights[2][3] = {{2, 1, 0}, {0, 1, 2}};
  uint32_t seed = 999;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
  for (int32_t w : {14, 15, 16, 18, 26, 27, 28, 30, 40, 63, 99, 130})
    for (int32_t h : {3, 6, 8}) {
      OwnedArray a(FilledArray(h, w, 1, 0));
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) a->grey8[y][x] = static_cast<uint8_t>((x / 4 + y) % 3 ? next() : 255);
      OwnedArray t(ImReduceTwoThirds(*a));
      ASSERT_TRUE(t.valid());
      ASSERT_EQ(t->width, w / 3 * 2);
      ASSERT_EQ(t->height, h / 3 * 2);
      for (int32_t i = 0; i < t->height; ++i)
        for (int32_t j = 0; j < t->width; ++j) {
          uint32_t sum = 0;
          for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
              sum += kWeights[i % 2][r] * kWeights[j % 2][c] * a->grey8[i / 2 * 3 + r][j / 2 * 3 + c];
          ASSERT_EQ(t->grey8[i][j], sum / 9) << h << " x " << w << " at " << j << ", " << i;
        }
    }
}

TEST(Reduce, TwoFifthsOfWideRowsWeighEverySample) {
  // Widths around the vector step (fifteen source columns read sixteen at a time, six
  // targets): each target is the sum of its block's samples weighted 2, 2, 1 or 1, 2, 2 per
  // axis, divided by 25 and truncated; all 255 gives the largest sum.
  static const int kWeights[2][5] = {{2, 2, 1, 0, 0}, {0, 0, 1, 2, 2}};
  uint32_t seed = 2525;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
  for (int32_t w : {15, 16, 20, 30, 31, 35, 45, 46, 50, 64, 101, 160})
    for (int32_t h : {5, 10, 12}) {
      OwnedArray a(FilledArray(h, w, 1, 0));
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) a->grey8[y][x] = static_cast<uint8_t>((x / 6 + y / 5) % 3 ? next() : 255);
      OwnedArray t(ImReduceTwoFifths(*a));
      ASSERT_TRUE(t.valid());
      ASSERT_EQ(t->width, w / 5 * 2);
      ASSERT_EQ(t->height, h / 5 * 2);
      for (int32_t i = 0; i < t->height; ++i)
        for (int32_t j = 0; j < t->width; ++j) {
          uint32_t sum = 0;
          for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
              sum += kWeights[i % 2][r] * kWeights[j % 2][c] * a->grey8[i / 2 * 5 + r][j / 2 * 5 + c];
          ASSERT_EQ(t->grey8[i][j], sum / 25) << h << " x " << w << " at " << j << ", " << i;
        }
    }
}

TEST(Reduce, TwoFifthsAndTwoThirdsWeights) {
  OwnedArray a(FilledArray(5, 5, 1, 0));
  a->grey8[2][2] = 250;  // the centre counts once in every target pixel
  OwnedArray t(ImReduceTwoFifths(*a));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(t->grey8[0][k], 10);
  OwnedArray b(FilledArray(3, 3, 1, 0));
  b->grey8[1][1] = 90;
  b->grey8[0][0] = 90;
  OwnedArray u(ImReduceTwoThirds(*b));
  EXPECT_EQ(u->grey8[0][0], (4 * 90 + 90) / 9);
  EXPECT_EQ(u->grey8[1][1], 10);
}

TEST(Reduce, ColourSourcesAndWrongTargetsAreRefused) {
  OwnedArray rgb(PatternArray(10, 10, 2));
  for (const SizeCase& c : kSizes) EXPECT_FALSE(ImArrayValid(c.reduce(*rgb, nullptr))) << c.name;
  OwnedArray grey(PatternArray(10, 10, 1));
  OwnedArray wrong(ImCreateArray(4, 4, 1));
  EXPECT_FALSE(ImArrayValid(ImReduceByTwo(*grey, wrong.get())));
  OwnedArray right(ImCreateArray(5, 5, 1));
  EXPECT_EQ(ImReduceByTwo(*grey, right.get()).block, right->block);
}

}  // namespace

namespace {

// The fifth, eighth and sixteenth are a halving's two fifths and a quartering's half and
// quarter, sample for sample: the candidate search makes them from the halved and quartered
// image it already has, so a change here must keep these identities.
TEST(Reduce, CompoundReductionsAreTheirTwoSteps) {
  struct Compound {
    const char* name;
    Reduction whole, first, second;
  };
  const Compound kCompounds[] = {{"1/5", ImReduceByFive, ImReduceByTwo, ImReduceTwoFifths},
                                 {"1/8", ImReduceByEight, ImReduceByFour, ImReduceByTwo},
                                 {"1/16", ImReduceBySixteen, ImReduceByFour, ImReduceByFour}};
  for (const Compound& c : kCompounds)
    for (auto [h, w, kind] : {std::tuple{97, 203, 1}, {64, 64, 1}, {50, 331, 5}, {19, 23, 1}, {7, 9, 3}}) {
      OwnedArray s(PatternArray(h, w, kind, static_cast<uint32_t>(h + w)));
      OwnedArray whole(c.whole(*s, nullptr));
      OwnedArray first(c.first(*s, nullptr));
      ASSERT_TRUE(whole.valid() && first.valid()) << c.name;
      OwnedArray second(c.second(*first, nullptr));
      ASSERT_TRUE(second.valid()) << c.name;
      EXPECT_TRUE(SamePixels(*whole, *second)) << c.name << " of " << h << "x" << w << " kind " << kind;
    }
}

}  // namespace
