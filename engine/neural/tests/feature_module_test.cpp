// The feature module's vectors on small images whose values can be worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "neural/neural_library.h"
#include "neural/preproc.h"

namespace {

// Owns one single-plane grey image and frees it in the destructor. Copying is deleted because two
// owners would free the same pixels twice; a move hands the pixels over instead.
class Image {
 public:
  Image(int32_t rows, int32_t columns, uint8_t fill) : a_(ImCreateArray(rows, columns, 1)) {
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < columns; ++x) a_.grey8[y][x] = fill;
  }
  ~Image() { ImFreeArray(&a_); }
  Image(const Image&) = delete;
  uint8_t& at(int32_t y, int32_t x) { return a_.grey8[y][x]; }
  void Fill(int32_t y0, int32_t y1, int32_t x0, int32_t x1, uint8_t v) {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) a_.grey8[y][x] = v;
  }
  const ImageArray& array() const { return a_; }
  Image Transposed() const {
    Image t(a_.width, a_.height, 255);
    for (int32_t y = 0; y < a_.height; ++y)
      for (int32_t x = 0; x < a_.width; ++x) t.a_.grey8[x][y] = a_.grey8[y][x];
    return t;
  }
  // The source is left holding kImInvalidArray, so its destructor no longer frees the pixels that
  // now belong to the new object.
  Image(Image&& o) noexcept : a_(o.a_) { o.a_ = kImInvalidArray; }

 private:
  ImageArray a_;
};

// Runs one feature request and copies its values out. value_count starts at -1, so a call that
// leaves it untouched gives an empty vector. EXPECT_EQ is used because gtest's ASSERT macros need
// a function returning void.
std::vector<int32_t> Features(int32_t id, const Image& image, const Image* transpose = nullptr) {
  PreprocRequest request;
  PreprocClearRequest(&request);
  request.image = &image.array();
  request.second_image = transpose ? &transpose->array() : nullptr;
  request.feature_id = id;
  request.value_count = -1;
  EXPECT_EQ(PreprocMain(&request), kPreprocOk);
  return std::vector<int32_t>(request.values, request.values + std::max(0, request.value_count));
}

class FeatureModule : public ::testing::Test {
 protected:
  void SetUp() override { PreprocInitialize(); }
  void TearDown() override { PreprocFinalize(); }
};

TEST_F(FeatureModule, AllWhiteImage_Feature12Is1020AndFeature13IsZero) {
  Image white(40, 32, 255);
  // A zone's value is four times its mean grey, so white gives 4 x 255 = 1020. The 48 values are 8
  // bands of 6 zones.
  EXPECT_EQ(Features(12, white), std::vector<int32_t>(48, 1020));
  EXPECT_EQ(Features(13, white), std::vector<int32_t>(64, 0));
}

TEST_F(FeatureModule, Feature12_ZoneMeansUseTheZoneSizes) {
  Image image(40, 32, 255);
  image.Fill(0, 4, 0, 5, 0);    // band 0, outer zone 0: all ink
  image.Fill(5, 5, 6, 10, 0);   // band 1, inner zone 1: 5 of 25 pixels ink
  // This is the last zone, the 5 x 6 block in the bottom right corner. The outer zones are 6
  // columns wide and the four between them 5, so the divisor below is 30 or 25.
  image.Fill(35, 39, 26, 31, 128);
  const auto v = Features(12, image);
  ASSERT_EQ(v.size(), 48u);
  EXPECT_EQ(v[0], 0);
  // Adding half the divisor rounds to nearest: (20400 + 12) / 25 = 816.48, cut to 816. In the next
  // line (15360 + 15) / 30 = 512.5, cut to 512.
  EXPECT_EQ(v[6 + 1], (4 * 20 * 255 + 12) / 25);  // 816
  EXPECT_EQ(v[47], (4 * 30 * 128 + 15) / 30);     // 512
  EXPECT_EQ(v[1], 1020);
}

// A cell is a 2 x 2 block of pixels. The black pixel touches four cells and leaves three white
// pixels in each, while the diagonal maps count cells with exactly one white pixel, so the result
// is zero.
TEST_F(FeatureModule, Feature13_SingleBlackPixelGivesNothing) {
  Image image(40, 32, 255);
  image.at(20, 16) = 0;
  EXPECT_EQ(Features(13, image), std::vector<int32_t>(64, 0));
}

TEST_F(FeatureModule, Feature13_SingleWhitePixelGivesTwoEntriesOfEachDiagonal) {
  Image image(40, 32, 0);
  image.at(5, 3) = 255;  // cells (4,2) and (5,3) falling, (4,3) and (5,2) rising
  const auto v = Features(13, image);
  ASSERT_EQ(v.size(), 64u);
  // Each of the four maps has 16 values: 4 column zones, 4 row bands, then 4 regions of each
  // region map. The first 32 belong to the vertical and horizontal maps, which a lone white pixel
  // does not touch.
  for (int k = 0; k < 32; ++k) EXPECT_EQ(v[k], 0) << k;
  // Two cells per diagonal, each with weight 2 and scale 32, make 128.
  const int64_t total = 2 * 2 * 32;
  for (int base : {32, 48}) {
    EXPECT_EQ(v[base + 0], total);  // column zone 0
    EXPECT_EQ(v[base + 4], total);  // row band 0
    EXPECT_EQ(std::accumulate(v.begin() + base, v.begin() + base + 4, 0), total);
    EXPECT_EQ(std::accumulate(v.begin() + base + 8, v.begin() + base + 12, 0), total);
    EXPECT_EQ(std::accumulate(v.begin() + base + 12, v.begin() + base + 16, 0), total);
  }
}

TEST_F(FeatureModule, Feature13_VerticalEdgeFillsTheVerticalMap) {
  Image image(40, 32, 255);
  image.Fill(0, 39, 0, 15, 0);  // the edge lies in cells of column 15
  const auto v = Features(13, image);
  // Cell column 15 lies in zone 15 / 8 = 1. The 40 pixel rows make 39 rows of cells, so that zone
  // gets 39 x 32 = 1248. The bands take 10, 10, 10 and 9 rows, hence 320 three times and then 288.
  const std::vector<int32_t> columns = {0, 39 * 32, 0, 0};
  const std::vector<int32_t> bands = {320, 320, 320, 288};
  EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 4), columns);
  EXPECT_EQ(std::vector<int32_t>(v.begin() + 4, v.begin() + 8), bands);
  EXPECT_EQ(std::accumulate(v.begin() + 8, v.begin() + 12, 0), 39 * 32);
  EXPECT_EQ(std::accumulate(v.begin() + 12, v.begin() + 16, 0), 39 * 32);
  EXPECT_EQ(std::vector<int32_t>(v.begin() + 16, v.end()), std::vector<int32_t>(48, 0));
}

// In a checkerboard cell the two white pixels lie on a diagonal. Neither its columns nor its rows
// are uniform, and it has more than one white pixel, so no map counts it.
TEST_F(FeatureModule, Feature13_CheckerboardCellsGiveNothing) {
  Image image(40, 32, 255);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 32; ++x) image.at(y, x) = ((x + y) % 2) ? 0 : 255;
  EXPECT_EQ(Features(13, image), std::vector<int32_t>(64, 0));
}

std::array<int, 4> RegionSizes(const ImageArray& map) {
  std::array<int, 4> sizes = {0, 0, 0, 0};
  for (int32_t y = 0; y < map.height; ++y)
    for (int32_t x = 0; x < map.width; ++x) {
      // EXPECT_LT reports a bad region but lets the loop go on, so the next line tests again to
      // keep the index inside the array.
      EXPECT_LT(map.grey8[y][x], 4);
      if (map.grey8[y][x] < 4) ++sizes[map.grey8[y][x]];
    }
  return sizes;
}

TEST(RegionMaps, QuotaSharesForTheEdgeMapSize) {
  // 31 x 39 = 1209 cells do not divide by 4. The first three regions get the quotient rounded up,
  // 303, and the last takes the remaining 300. Swapping width and height keeps the total.
  const std::array<int, 4> expected = {303, 303, 303, 300};
  struct Case {
    int which;
    int32_t width, height;
  };
  for (const Case c : {Case{1, 31, 39}, Case{2, 31, 39}, Case{1, 39, 31}, Case{2, 39, 31}}) {
    ImageArray map = PreprocBuildRegionMap(c.which, c.width, c.height);
    ASSERT_TRUE(ImArrayValid(map));
    EXPECT_EQ(RegionSizes(map), expected) << c.which << " " << c.width << "x" << c.height;
    ImFreeArray(&map);
  }
}

TEST(RegionMaps, Map1StartsBottomLeftAndMap2TopLeft) {
  ImageArray m1 = PreprocBuildRegionMap(1, 31, 39);
  ImageArray m2 = PreprocBuildRegionMap(2, 31, 39);
  EXPECT_EQ(m1.grey8[38][0], 0);
  EXPECT_EQ(m1.grey8[0][30], 3);
  EXPECT_EQ(m2.grey8[0][0], 0);
  EXPECT_EQ(m2.grey8[38][30], 3);
  // Bands run along the diagonals: the opposite corners lie in the middle regions.
  EXPECT_TRUE(m1.grey8[0][0] == 1 || m1.grey8[0][0] == 2);
  EXPECT_TRUE(m2.grey8[38][0] == 1 || m2.grey8[38][0] == 2);
  ImFreeArray(&m1);
  ImFreeArray(&m2);
}

TEST_F(FeatureModule, UnknownIdPrintsAndLeavesTheRequest) {
  Image white(40, 32, 255);
  PreprocRequest request;
  PreprocClearRequest(&request);
  request.image = &white.array();
  request.feature_id = 7;
  request.value_count = 11;
  request.values[0] = 42;
  testing::internal::CaptureStdout();
  EXPECT_EQ(PreprocMain(&request), kPreprocUnknownId);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Illegal feature ID (7) in PreprocMain()\n");
  EXPECT_EQ(request.value_count, 11);
  EXPECT_EQ(request.values[0], 42);
}

TEST_F(FeatureModule, ImagesTooSmallForFeatures12And13AreRefused) {
  // One row fewer than the 40 x 32 images used above, with the same number of columns, so the row
  // count alone causes the refusal.
  Image small(39, 32, 255);
  for (int id : {12, 13}) {
    PreprocRequest request;
    PreprocClearRequest(&request);
    request.image = &small.array();
    request.feature_id = id;
    request.value_count = 5;
    EXPECT_EQ(PreprocMain(&request), kPreprocBadImage);
    EXPECT_EQ(request.value_count, 5);
  }
}

TEST(ProfileResampling, TableOfCases) {
  struct Case {
    std::vector<int32_t> in;
    int32_t m;
    std::vector<int32_t> out;
  };
  // In the last two cases an input counts by its overlap with the output's span. From 5 to 3
  // values a span is 5/3 wide: (10 + 2/3 x 20) / (5/3) = 14. From 3 to 5 it is 3/5 wide: (0.4 x 10
  // + 0.2 x 20) / 0.6 = 13.3, rounded to 13.
  const std::vector<Case> cases = {
      {{1, 2, 3, 4, 5, 6}, 3, {2, 4, 6}},  // means of pairs, rounded half up
      {{7, 9}, 4, {7, 7, 9, 9}},           // repetition
      {{10, 20, 30, 40, 50}, 3, {14, 30, 46}},
      {{10, 20, 30}, 5, {10, 13, 20, 27, 30}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> out(c.m, -1);
    PreprocResampleProfile(c.in.data(), static_cast<int32_t>(c.in.size()), out.data(), c.m);
    EXPECT_EQ(out, c.out);
  }
}

TEST_F(FeatureModule, Feature2_RunAndInkProfiles) {
  Image image(6, 9, 255);
  const uint8_t row1[9] = {0, 0, 255, 0, 255, 255, 0, 0, 0};
  for (int x = 0; x < 9; ++x) image.at(1, x) = row1[x];
  const Image transpose = image.Transposed();
  const auto v = Features(2, image, &transpose);
  // A run counts 256, so the three runs of row 1 give 768. The ink parts are scaled to a mean of
  // 1024: with 6 ink pixels in all, one pixel in a column gives 1024 x 9 / 6 = 1536, and six in a
  // row give 6 x 1024 x 6 / 6 = 6144.
  const std::vector<int32_t> expected = {256, 256, 0, 256, 0, 0, 256, 256, 256,     // column runs
                                         0, 768, 0, 0, 0, 0,                        // row runs
                                         1536, 1536, 0, 1536, 0, 0, 1536, 1536, 1536,  // column ink
                                         0, 6144, 0, 0, 0, 0};                      // row ink
  EXPECT_EQ(v, expected);
}

TEST_F(FeatureModule, Feature2_GreyPixelsNeitherStartNorEndRuns) {
  Image image(6, 9, 255);
  // The 100 between two zeros does not split the run, and the 100 after the 255 does not open
  // another, so this row has one run.
  const uint8_t row[9] = {0, 100, 0, 255, 100, 255, 255, 255, 255};
  for (int x = 0; x < 9; ++x) image.at(2, x) = row[x];
  const Image transpose = image.Transposed();
  const auto v = Features(2, image, &transpose);
  EXPECT_EQ(v[9 + 2], 256);
}

TEST_F(FeatureModule, Feature2_ImageWithoutInkHasFlatZeroInk) {
  Image image(6, 9, 255);
  const Image transpose = image.Transposed();
  const auto v = Features(2, image, &transpose);
  EXPECT_EQ(v, std::vector<int32_t>(30, 0));
}

TEST_F(FeatureModule, Feature4_MarginProfiles) {
  Image image(9, 18, 255);
  image.Fill(2, 5, 3, 13, 0);
  const Image transpose = image.Transposed();
  const auto v = Features(4, image, &transpose);
  // Margins are in 1024ths of the side: 3 of 18 columns give 171, 4 give 228, and 3 of 9 rows give
  // 341. Lines without ink give 0. The 18 columns are averaged down to 8 values of 2.25 columns
  // each; the second spans 2.25 to 4.5, where 1.5 columns hold ink, so 341 x 1.5 / 2.25 = 227.
  const std::vector<int32_t> expected = {0, 0, 171, 171, 171, 171, 0, 0, 0,  // left margins
                                         0, 0, 228, 228, 228, 228, 0, 0, 0,  // right margins
                                         0, 227, 341, 341, 341, 341, 76, 0,  // bottom margins
                                         0, 152, 228, 228, 228, 228, 51, 0};  // top margins
  EXPECT_EQ(v, expected);
}

TEST_F(FeatureModule, Features2And4NeedTheTranspose) {
  Image image(9, 18, 255);
  Image wrong(9, 18, 255);
  PreprocRequest request;
  PreprocClearRequest(&request);
  request.image = &image.array();
  request.second_image = &wrong.array();
  request.feature_id = 4;
  EXPECT_EQ(PreprocMain(&request), kPreprocBadImage);
  request.second_image = nullptr;
  EXPECT_EQ(PreprocMain(&request), kPreprocBadImage);
}

TEST_F(FeatureModule, InitializeTwiceAndVersion) {
  PreprocInitialize();  // a second call does nothing
  const char *major, *minor, *build, *name;
  EXPECT_STREQ(PreprocGetVersion(&major, &minor, &build, &name), "1.0.6 (built on Apr  9 2009 11:39:21)");
  EXPECT_STREQ(major, "1");
  EXPECT_STREQ(minor, "0");
  EXPECT_STREQ(build, "6");
  EXPECT_STREQ(name, "no information available");
  Image white(40, 32, 255);
  EXPECT_EQ(Features(13, white), std::vector<int32_t>(64, 0));
}

}  // namespace

namespace {

// Feature 13 computed cell by cell, straight from its definition.
std::vector<int32_t> Feature13Reference(const ImageArray& image) {
  const int32_t w = image.width - 1, h = image.height - 1;
  ImageArray r1 = PreprocBuildRegionMap(1, w, h), r2 = PreprocBuildRegionMap(2, w, h);
  std::vector<int32_t> v(64, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Grey 128 still counts as dark; white begins at 129.
      const bool tl = image.grey8[y][x] > 128, tr = image.grey8[y][x + 1] > 128;
      const bool bl = image.grey8[y + 1][x] > 128, br = image.grey8[y + 1][x + 1] > 128;
      int32_t entry[4] = {0, 0, 0, 0};
      if (tl == bl && tr == br && tl != tr) entry[0] = 1;
      if (tl == tr && bl == br && tl != bl) entry[1] = 1;
      // A lone white pixel at top left or bottom right goes to map 2, at the other two corners to
      // map 3. It weighs 2 where an edge weighs 1.
      if (tl + tr + bl + br == 1) entry[(tl || br) ? 2 : 3] = 2;
      for (int m = 0; m < 4; ++m) {
        // Zones and bands cover the first 31 columns and 39 rows of cells, which is all of a 40 x
        // 32 image. Cells beyond them count in the region groups alone, whose maps are built for
        // the full size.
        if (x <= 30 && y <= 38) {
          v[m * 16 + std::min(x / 8, 3)] += 32 * entry[m];
          v[m * 16 + 4 + std::min(y / 10, 3)] += 32 * entry[m];
        }
        v[m * 16 + 8 + r1.grey8[y][x]] += 32 * entry[m];
        v[m * 16 + 12 + r2.grey8[y][x]] += 32 * entry[m];
      }
    }
  ImFreeArray(&r1);
  ImFreeArray(&r2);
  return v;
}

TEST_F(FeatureModule, Feature13_EqualsTheCellByCellDefinition) {
  struct Case {
    int32_t rows, columns;
  };
  // The usual size, a taller one, and ones wider than 64 columns; sizes change between calls,
  // so the shared maps are rebuilt each time.
  for (const Case c : {Case{40, 32}, Case{70, 32}, Case{40, 64}, Case{40, 65}, Case{45, 90}, Case{40, 32}}) {
    Image image(c.rows, c.columns, 255);
    for (int32_t y = 0; y < c.rows; ++y)
      for (int32_t x = 0; x < c.columns; ++x) {
        const int32_t d = (x - c.columns / 2) * (x - c.columns / 2) + (y - c.rows / 2) * (y - c.rows / 2);
        if (d > 60 && d < 160) image.at(y, x) = 0;                   // a ring
        if (x == y || x + 1 == y) image.at(y, x) = 20;               // a diagonal stroke
        // Later conditions overwrite earlier ones, so these dots also cut into the ring and the
        // stroke. 200 - x reaches 128 at x = 72, so in the 90-column image some dots count as
        // dark.
        if ((x * 7 + y * 13) % 29 == 0) image.at(y, x) = 200 - x;    // scattered grey
      }
    EXPECT_EQ(Features(13, image), Feature13Reference(image.array())) << c.rows << "x" << c.columns;
  }
}

}  // namespace
