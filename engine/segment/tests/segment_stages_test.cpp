// The stages of the plate search on small fixtures whose expected values follow from the
// detector geometry: scale levels, stroke responses, detector thresholds, blob scores,
// list merges and the overlap rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "image/image_array.h"
#include "segment/segment.h"
#include "segment/segment_internal.h"

namespace {

TEST(SegmentLevels, CharacterHeightOfEveryLevel) {
  const int32_t heights[kSegmentLevelCount] = {13, 17, 19, 26, 32, 39, 52, 65, 104, 208};
  for (int32_t level = 0; level < kSegmentLevelCount; ++level) EXPECT_EQ(SegmentHeightForLevel(level), heights[level]);
  EXPECT_EQ(SegmentHeightForLevel(-1), 0);
  EXPECT_EQ(SegmentHeightForLevel(10), 0);
  EXPECT_FLOAT_EQ(SegmentLevelFactor(2), 0.6666667f);
  EXPECT_EQ(SegmentLevelFactor(10), 0.0f);
}

TEST(SegmentLevels, LevelForHeight) {
  struct Case {
    int32_t height, level;
  } cases[] = {
      {22, 2}, {10, 0}, {300, 9}, {16, 0}, {17, 1},  // 13 / 15 lies below the first midpoint 0.875
      {20, 1}, {40, 5}, {60, 7}, {140, 8}, {0, 0},   // max(h - 2, 8) keeps tiny heights at level 0
      {-100, 0}, {INT32_MIN, 0}, {INT32_MAX, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(SegmentLevelForHeight(c.height), c.level) << c.height;
}

TEST(SegmentParameters, DefaultsAndScaleLists) {
  SegmentParameters* p = nullptr;
  ASSERT_EQ(SegmentCreateParameters(&p), kSegmentOk);
  ASSERT_NE(p->scale_list, nullptr);
  const int32_t levels[] = {0, 1, 2, 3, 4, 5, 6, 8, 9};
  ASSERT_EQ(p->scale_list->count, 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(p->scale_list->levels[i], levels[i]);
    EXPECT_EQ(p->scale_list->order[i], levels[i]);
    EXPECT_EQ(p->scale_list->depth[i], 0);
    EXPECT_EQ(p->scale_list->routine[i] == nullptr, levels[i] == 0);
  }
  EXPECT_EQ(p->search_area, nullptr);
  EXPECT_EQ(p->plate_colour, 1);
  EXPECT_EQ(p->rows_mode, 1);
  EXPECT_EQ(p->min_score_offset, 0);
  EXPECT_EQ(p->colour_inversion, 0);
  EXPECT_EQ(p->delete_overlaps, 1);
  EXPECT_EQ(p->band_offset, 0);
  EXPECT_EQ(p->margin_factor_w, 50);
  EXPECT_EQ(p->margin_factor_h, 150);

  const int32_t bad_level[] = {2, 10};
  const int32_t eleven[11] = {};
  SegmentScaleList* before = p->scale_list;
  EXPECT_EQ(SegmentSetScaleList(p, bad_level, 2), kSegmentBadArgument);
  EXPECT_EQ(SegmentSetScaleList(p, eleven, 11), kSegmentBadArgument);
  EXPECT_EQ(SegmentSetScaleList(p, levels, 0), kSegmentBadArgument);
  EXPECT_EQ(SegmentSetScaleList(p, nullptr, 1), kSegmentBadArgument);
  EXPECT_EQ(p->scale_list, before);  // a refused list keeps the old one
  const int32_t some[] = {5, 1};
  ASSERT_EQ(SegmentSetScaleList(p, some, 2), kSegmentOk);
  EXPECT_EQ(p->scale_list->count, 2);
  EXPECT_EQ(p->scale_list->order[0], 5);
  EXPECT_EQ(p->scale_list->order[1], 1);
  SegmentDestroyParameters(p);
  SegmentDestroyParameters(nullptr);
}

TEST(SegmentStroke, ResponseOfADifference) {
  struct Case {
    int64_t d;
    int value;
  } cases[] = {{7, 0}, {8, 32}, {63, 252}, {64, 255}, {0, 0}, {-500, 0}, {131070, 255}, {INT64_MIN / 8, 0}};
  for (const Case& c : cases) EXPECT_EQ(segment::StrokeValue(c.d), c.value) << c.d;
}

ImageArray Uniform(int32_t height, int32_t width, int fill) {
  ImageArray a = ImCreateArray(height, width, 1);
  for (int32_t r = 0; r < height; ++r) std::memset(a.grey8[r], fill, width);
  return a;
}

// Expected response of the run position p, straight from the definition.
void Reference(const std::vector<int64_t>& s, std::vector<int>* dark, std::vector<int>* light) {
  const int64_t n = static_cast<int64_t>(s.size());
  dark->assign(n, 0);
  light->assign(n, 0);
  for (int64_t p = 3; p <= n - 5; ++p) {
    const int64_t l = s[p - 3] + s[p - 2], c = s[p] + s[p + 1], r = s[p + 3] + s[p + 4];
    const int64_t dd = std::min(l, r) - c, ld = c - std::max(l, r);
    (*dark)[p] = dd < 8 ? 0 : std::min<int64_t>(255, 4 * dd);
    (*light)[p] = ld < 8 ? 0 : std::min<int64_t>(255, 4 * ld);
  }
}

TEST(SegmentStroke, DarkAndLightStrokesAlongTheRun) {
  // 10 rows of 30: a dark pair of samples in row 4, a light pair, and a dark pair split over
  // the end of row 6 and the start of row 7 (the run goes on across rows).
  ImageArray a = Uniform(10, 30, 200);
  a.grey8[4][10] = a.grey8[4][11] = 100;  // dark: min(400, 400) - 200 = 200 -> 255
  a.grey8[4][20] = a.grey8[4][21] = 203;  // light: 406 - 400 = 6 -> below 8
  a.grey8[5][20] = a.grey8[5][21] = 204;  // light: 8 -> 32
  a.grey8[6][29] = 196;                   // dark across rows: 400 - (196 + 195) = 9 -> 36
  a.grey8[7][0] = 195;
  std::vector<uint8_t> dark(300), light(300);
  ASSERT_TRUE(segment::StrokeMaps(a, dark.data(), light.data()));
  EXPECT_EQ(dark[4 * 30 + 10], 255);
  EXPECT_EQ(light[4 * 30 + 20], 0);
  EXPECT_EQ(light[5 * 30 + 20], 32);
  EXPECT_EQ(dark[6 * 30 + 29], 36);
  EXPECT_EQ(dark[4 * 30 + 9], 255);  // a centre half on the stroke: 400 - 300
  EXPECT_EQ(dark[4 * 30 + 8], 0);    // the stroke on one side: min(400, 300) - 400
  // The whole map against the definition.
  std::vector<int64_t> run;
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 30; ++c) run.push_back(a.grey8[r][c]);
  std::vector<int> want_dark, want_light;
  Reference(run, &want_dark, &want_light);
  for (size_t p = 0; p < run.size(); ++p) {
    EXPECT_EQ(dark[p], want_dark[p]) << p;
    EXPECT_EQ(light[p], want_light[p]) << p;
  }
  ImFreeArray(&a);
}

TEST(SegmentStroke, SmallOrColourImagesGiveEmptyMaps) {
  struct Case {
    int32_t height, width;
    int kind;
  } cases[] = {{9, 100, 1}, {100, 29, 1}, {50, 50, 2}, {50, 50, 4}, {9, 40, 5}};
  for (const Case& c : cases) {
    ImageArray a = ImCreateArray(c.height, c.width, c.kind);
    ASSERT_TRUE(ImArrayValid(a));
    std::mt19937 random(3);
    if (c.kind == 1 || c.kind == 2)
      for (int32_t r = 0; r < c.height; ++r)
        for (int32_t x = 0; x < c.width; ++x) a.grey8[r][x] = random() & 1 ? 0 : 255;
    std::vector<uint8_t> dark(size_t(c.height) * c.width, 7), light(dark.size(), 7);
    ASSERT_TRUE(segment::StrokeMaps(a, dark.data(), light.data()));
    for (size_t i = 0; i < dark.size(); ++i) ASSERT_EQ(dark[i] | light[i], 0) << c.height << "x" << c.width;
    ImFreeArray(&a);
  }
}

TEST(SegmentStroke, SixteenBitSamplesReachFarBeyondTheByteRange) {
  // Kind 5 up to 65535: differences up to 131070 still give exactly T(d).
  std::mt19937 random(11);
  ImageArray a = ImCreateArray(12, 41, 5);
  std::vector<int64_t> run;
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 41; ++c) {
      const uint32_t v = random() % 4 == 0 ? random() % 65536 : (random() % 3 == 0 ? 65535 : random() % 6);
      a.grey16[r][c] = static_cast<uint16_t>(v);
      run.push_back(v);
    }
  std::vector<uint8_t> dark(run.size()), light(run.size());
  ASSERT_TRUE(segment::StrokeMaps(a, dark.data(), light.data()));
  std::vector<int> want_dark, want_light;
  Reference(run, &want_dark, &want_light);
  int saturated = 0, small = 0;
  for (size_t p = 0; p < run.size(); ++p) {
    ASSERT_EQ(dark[p], want_dark[p]) << p;
    ASSERT_EQ(light[p], want_light[p]) << p;
    saturated += dark[p] == 255;
    small += dark[p] > 0 && dark[p] < 255;
  }
  EXPECT_GT(saturated, 20);  // the fixture does reach far past any 8-bit difference
  ImFreeArray(&a);
}

TEST(SegmentStroke, VectorPathMatchesThePlainLoop) {
  // Random pictures of many widths, contiguous and over caller rows with gaps between them.
  std::mt19937 random(5);
  for (int trial = 0; trial < 40; ++trial) {
    const int32_t height = 10 + random() % 30, width = 30 + random() % 90;
    const bool strided = trial % 2 == 1;
    std::vector<uint8_t> memory(size_t(height) * (width + 7));
    std::vector<uint8_t*> rows(height);
    for (int32_t r = 0; r < height; ++r) rows[r] = memory.data() + size_t(r) * (strided ? width + 7 : width);
    for (uint8_t& v : memory) v = random() % 3 == 0 ? static_cast<uint8_t>(random()) : 128 + random() % 9;
    ImageArray a = kImInvalidArray;
    a.height = height;
    a.width = width;
    a.kind = 1;
    a.grey8 = rows.data();
    std::vector<uint8_t> dark(size_t(height) * width), light(dark.size()), plain_dark(dark.size()),
        plain_light(dark.size());
    ASSERT_TRUE(segment::StrokeMaps(a, dark.data(), light.data()));
    ASSERT_TRUE(segment::StrokeMapsPlain(a, plain_dark.data(), plain_light.data()));
    ASSERT_EQ(dark, plain_dark) << trial;
    ASSERT_EQ(light, plain_light) << trial;
    // One map alone gives the same bytes.
    std::vector<uint8_t> only(dark.size());
    ASSERT_TRUE(segment::StrokeMaps(a, nullptr, only.data()));
    ASSERT_EQ(only, light);
    std::vector<uint8_t> only_dark(dark.size());
    ASSERT_TRUE(segment::StrokeMaps(a, only_dark.data(), nullptr));
    ASSERT_EQ(only_dark, dark);
    std::vector<int64_t> run;
    for (int32_t r = 0; r < height; ++r)
      for (int32_t c = 0; c < width; ++c) run.push_back(rows[r][c]);
    std::vector<int> want_dark, want_light;
    Reference(run, &want_dark, &want_light);
    for (size_t p = 0; p < run.size(); ++p) ASSERT_EQ(dark[p], want_dark[p]) << trial << " " << p;
  }
}

// A stroke map with `value` over rows first..last and all columns.
std::vector<uint8_t> Band(int32_t height, int32_t width, int32_t first, int32_t last, uint8_t value) {
  std::vector<uint8_t> map(size_t(height) * width, 0);
  for (int32_t r = first; r <= last; ++r) std::memset(&map[size_t(r) * width], value, width);
  return map;
}

TEST(SegmentDetect, OneRowThresholds) {
  // A band over exactly the B rows (-5..4) of row 50: B = 350 x value, A and C empty.
  // B > 3500 needs 11; A + B and B + C > 4375 need 13. Row 49's B box holds 9 band rows.
  struct Case {
    uint8_t value;
    int expected;
  } cases[] = {{10, 0}, {11, 128}, {12, 128}, {13, 255}, {200, 255}};
  const int32_t height = 100, width = 400;
  for (const Case& c : cases) {
    std::vector<uint8_t> map = Band(height, width, 45, 54, c.value);
    segment::GroupIntegral integral;
    integral.Build(map.data(), height, width, 44, 16);
    std::vector<uint8_t> out(size_t(height) * integral.groups());
    segment::DetectorMap(integral, segment::kOneRow, 0, out.data());
    EXPECT_EQ(out[50 * integral.groups() + 40], c.expected) << int(c.value);
    EXPECT_EQ(out[49 * integral.groups() + 40], c.value * 315 > 3500 ? (c.value * 315 > 4375 ? 255 : 128) : 0);
  }
}

TEST(SegmentDetect, OneRowBandsAndTheirShift) {
  // B alone (4200 at row 60) stays below 4375; faint strokes in the near halves of the A and
  // C bands (350 each) lift it to 255. Shifted by 10 rows, A and C miss them.
  const int32_t height = 120, width = 300;
  std::vector<uint8_t> map = Band(height, width, 55, 64, 12);
  for (int32_t r = 45; r <= 54; ++r) std::memset(&map[size_t(r) * width], 1, width);
  for (int32_t r = 66; r <= 75; ++r) std::memset(&map[size_t(r) * width], 1, width);
  segment::GroupIntegral integral;
  integral.Build(map.data(), height, width, 60, 16);
  std::vector<uint8_t> out(size_t(height) * integral.groups());
  const size_t at = 60 * integral.groups() + 30;
  segment::DetectorMap(integral, segment::kOneRow, 0, out.data());
  EXPECT_EQ(out[at], 255);
  segment::DetectorMap(integral, segment::kOneRow, 10, out.data());
  EXPECT_EQ(out[at], 128);
  EXPECT_EQ(segment::BandShift(0, 100), 0);
  EXPECT_EQ(segment::BandShift(95, 100), 10);   // (950 + 50) / 100
  EXPECT_EQ(segment::BandShift(94, 100), 9);
  EXPECT_EQ(segment::BandShift(INT32_MAX, 100), 131);  // bounded: the bands are off the map
  EXPECT_EQ(segment::BandShift(INT32_MIN, 100), -131);
}

TEST(SegmentDetect, TwoRowNeighbourCount) {
  // Value 15 over the P box (rows -13..13, groups -4..3 of row 60, group 30): c = 150.
  // Each neighbour box filled likewise removes one of the four counted contrasts.
  const int32_t height = 160, width = 400, y = 60, g = 30;
  auto fill = [&](std::vector<uint8_t>& map, int32_t r0, int32_t r1, int32_t g0, int32_t g1) {
    for (int32_t r = y + r0; r <= y + r1; ++r)
      for (int32_t c = (g + g0) * 5; c < (g + g1 + 1) * 5; ++c) map[size_t(r) * width + c] = 15;
  };
  struct Case {
    bool q, r, s, t;
    int expected;
  } cases[] = {{false, false, false, false, 255}, {true, false, false, false, 255}, {true, false, true, false, 128},
               {true, true, true, false, 0},      {false, true, false, true, 128}};
  for (const Case& k : cases) {
    std::vector<uint8_t> map(size_t(height) * width, 0);
    fill(map, -13, 13, -4, 3);
    if (k.q) fill(map, -13, 13, -15, -6);
    if (k.r) fill(map, -43, -17, -4, 3);
    if (k.s) fill(map, -13, 13, 5, 14);
    if (k.t) fill(map, 17, 43, -4, 3);
    segment::GroupIntegral integral;
    integral.Build(map.data(), height, width, 44, 16);
    std::vector<uint8_t> out(size_t(height) * integral.groups());
    segment::DetectorMap(integral, segment::kTwoRow, 0, out.data());
    EXPECT_EQ(out[size_t(y) * integral.groups() + g], k.expected) << k.q << k.r << k.s << k.t;
  }
  // Value 14 gives c = 140, which is not above 140.
  std::vector<uint8_t> map(size_t(height) * width, 0);
  for (int32_t r = y - 13; r <= y + 13; ++r)
    for (int32_t c = (g - 4) * 5; c < (g + 4) * 5; ++c) map[size_t(r) * width + c] = 14;
  segment::GroupIntegral integral;
  integral.Build(map.data(), height, width, 44, 16);
  std::vector<uint8_t> out(size_t(height) * integral.groups());
  segment::DetectorMap(integral, segment::kTwoRow, 0, out.data());
  EXPECT_EQ(out[size_t(y) * integral.groups() + g], 0);
}

TEST(SegmentDetect, GroupTableBuiltAgainForgetsTheLastMap) {
  // One table over a wide map of 255, then over smaller maps of other values: every sum
  // must come from the new map, none from entries the first one left behind.
  segment::GroupIntegral reused;
  std::vector<uint8_t> wide(size_t(40) * 151, 255);
  reused.Build(wide.data(), 40, 151, 44, 16);
  struct Case {
    int32_t height, width;
    uint8_t value;
  } cases[] = {{12, 33, 3}, {30, 101, 0}, {40, 151, 7}, {11, 26, 1}};
  for (const Case& c : cases) {
    std::vector<uint8_t> map(size_t(c.height) * c.width, c.value);
    reused.Build(map.data(), c.height, c.width, 44, 16);
    ASSERT_EQ(reused.groups(), (c.width + 4) / 5);
    for (int32_t r0 = -44; r0 < c.height + 44; r0 += 5)
      for (int32_t g0 = -16; g0 < reused.groups() + 16; g0 += 3) {
        const int32_t r1 = std::min(r0 + 20, c.height + 43), g1 = std::min(g0 + 9, reused.groups() + 15);
        const int64_t rows = std::max(0, std::min(r1, c.height - 1) - std::max(r0, 0) + 1);
        const int64_t columns = std::max(0, std::min(g1 * 5 + 4, c.width - 1) - std::max(g0 * 5, 0) + 1);
        ASSERT_EQ(reused.Sum(r0, r1, g0, g1), rows * columns * c.value)
            << c.width << ": " << r0 << ".." << r1 << " x " << g0 << ".." << g1;
      }
  }
}

TEST(SegmentDetect, GroupSumsMatchTheMapReadAsZeroOutside) {
  // Widths with a partial last group; boxes reaching past every edge.
  std::mt19937 random(17);
  for (int32_t width : {30, 33, 64, 101, 157, 333}) {
    const int32_t height = 25 + width % 7;
    std::vector<uint8_t> map(size_t(height) * width);
    for (uint8_t& v : map) v = static_cast<uint8_t>(random());
    segment::GroupIntegral integral;
    integral.Build(map.data(), height, width, 44, 16);
    ASSERT_EQ(integral.groups(), (width + 4) / 5);
    for (int trial = 0; trial < 400; ++trial) {
      const int32_t r0 = -44 + static_cast<int32_t>(random() % (height + 88));
      const int32_t r1 = r0 + static_cast<int32_t>(random() % (height + 43 - r0 + 1));
      const int32_t g0 = -16 + static_cast<int32_t>(random() % (integral.groups() + 32));
      const int32_t g1 = g0 + static_cast<int32_t>(random() % (integral.groups() + 15 - g0 + 1));
      int64_t want = 0;
      for (int32_t r = std::max(r0, 0); r <= std::min(r1, height - 1); ++r)
        for (int32_t c = std::max(g0 * 5, 0); c <= std::min(g1 * 5 + 4, width - 1); ++c) want += map[size_t(r) * width + c];
      ASSERT_EQ(integral.Sum(r0, r1, g0, g1), want) << width << ": " << r0 << ".." << r1 << " x " << g0 << ".." << g1;
    }
  }
}

TEST(SegmentDetect, VectorDetectorMatchesThePlainLoop) {
  // Random blocks of strokes of every strength, both detectors, several band shifts. Level 10
  // over a whole centre box sums to exactly the one-row threshold of 3500.
  std::mt19937 random(23);
  for (int trial = 0; trial < 12; ++trial) {
    const int32_t height = 60 + static_cast<int32_t>(random() % 80), width = 100 + static_cast<int32_t>(random() % 300);
    std::vector<uint8_t> map(size_t(height) * width, 0);
    for (int block = 0; block < 30; ++block) {
      const int32_t r = random() % height, c = random() % width, h = 1 + random() % 30, w = 1 + random() % 80;
      static const uint8_t kLevels[] = {10, 11, 13, 14, 15, 255};
      const uint8_t level = random() % 2 ? kLevels[random() % 6] : static_cast<uint8_t>(random() % 60);
      for (int32_t y = r; y < std::min(height, r + h); ++y)
        for (int32_t x = c; x < std::min(width, c + w); ++x) map[size_t(y) * width + x] = level;
    }
    for (int32_t shift : {0, 3, -4, 20}) {
      segment::GroupIntegral integral;
      integral.Build(map.data(), height, width, std::max(44, std::abs(shift) + 26), 16);
      for (segment::Detector d : {segment::kOneRow, segment::kTwoRow}) {
        std::vector<uint8_t> fast(size_t(height) * integral.groups()), plain(fast.size());
        segment::DetectorMap(integral, d, shift, fast.data());
        segment::DetectorMapPlain(integral, d, shift, plain.data());
        ASSERT_EQ(fast, plain) << trial << " " << shift << " " << d;
        EXPECT_NE(std::count(plain.begin(), plain.end(), 0), static_cast<long>(plain.size())) << trial;
      }
    }
  }
}

TEST(SegmentDetect, FastBlobFillMatchesThePlainOne) {
  // Random blocks of strokes (flat blocks make plateaus of equal responses, where the fill's
  // order picks the best pixel), runs of hits added to the detector maps (tall blobs whose
  // mean falls off the text), and a level image partly flat for the faint-stroke test.
  std::mt19937 random(41);
  int64_t blobs_seen = 0, moved = 0, accepted = 0;
  for (int trial = 0; trial < 16; ++trial) {
    const int32_t height = 60 + static_cast<int32_t>(random() % 120), width = 90 + static_cast<int32_t>(random() % 330);
    std::vector<uint8_t> map(size_t(height) * width, 0);
    for (int block = 0; block < 40; ++block) {
      const int32_t r = random() % height, c = random() % width, h = 1 + random() % 25, w = 1 + random() % 120;
      const uint8_t level = random() % 3 ? static_cast<uint8_t>(8 + random() % 248) : 255;
      for (int32_t y = r; y < std::min(height, r + h); ++y)
        for (int32_t x = c; x < std::min(width, c + w); ++x) map[size_t(y) * width + x] = random() % 4 ? level : 0;
    }
    // A line of text clear of the blocks, with a tail of hits below it added further down.
    const int32_t text_row = 30 + static_cast<int32_t>(random() % (height - 59)), text_column = width / 2 - 50;
    for (int32_t y = text_row - 20; y < text_row + 30; ++y) std::memset(&map[size_t(y) * width], 0, width);
    for (int32_t y = text_row; y < text_row + 10; ++y) std::memset(&map[size_t(y) * width + text_column], 13, 100);
    ImageArray image = ImCreateArray(height, width, 1);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        image.grey8[y][x] = static_cast<uint8_t>(x < width / 2 ? 120 + random() % 20 : random() % 256);
    for (int32_t shift : {0, 4, -3}) {
      segment::GroupIntegral integral;
      integral.Build(map.data(), height, width, std::max(44, std::abs(shift) + 26), 16);
      for (segment::Detector d : {segment::kOneRow, segment::kTwoRow}) {
        std::vector<uint8_t> detector(size_t(height) * integral.groups());
        segment::DetectorMapPlain(integral, d, shift, detector.data());
        const int32_t middle = (text_column + 50) / 5;
        int32_t last = -1;
        for (int32_t r = 0; r < height; ++r)
          if (detector[size_t(r) * integral.groups() + middle] == 255) last = r;
        for (int32_t r = last + 1; last >= 0 && r <= last + 2 + trial % 8 && r < height; ++r)
          detector[size_t(r) * integral.groups() + middle] = 255;
        for (int run = 0; run < 6; ++run) {
          const int32_t g = random() % integral.groups(), r = random() % height, n = 1 + random() % 30;
          for (int32_t y = r; y < std::min(height, r + n); ++y) detector[size_t(y) * integral.groups() + g] = 255;
        }
        for (int32_t offset : {0, -60, 40}) {
          for (const ImageArray* level : {static_cast<const ImageArray*>(nullptr), static_cast<const ImageArray*>(&image)}) {
            std::vector<uint8_t> fast_map = detector, plain_map = detector;
            const std::vector<segment::Blob> fast =
                segment::ScoreBlobs(integral, map.data(), width, fast_map.data(), d, shift, offset, 2, level);
            const std::vector<segment::Blob> plain =
                segment::ScoreBlobsPlain(integral, map.data(), width, plain_map.data(), d, shift, offset, 2, level);
            ASSERT_EQ(fast_map, plain_map);
            ASSERT_EQ(fast.size(), plain.size()) << trial;
            for (size_t i = 0; i < fast.size(); ++i) {
              const segment::Blob &a = fast[i], &b = plain[i];
              const std::string where = std::to_string(trial) + " " + std::to_string(i);
              EXPECT_EQ(a.score, b.score) << where;
              EXPECT_EQ(a.rejected, b.rejected) << where;
              EXPECT_EQ(a.polarity, b.polarity) << where;
              EXPECT_EQ(a.centre_row, b.centre_row) << where;
              EXPECT_EQ(a.centre_group, b.centre_group) << where;
              EXPECT_EQ(a.pixels, b.pixels) << where;
              EXPECT_EQ(a.rows, b.rows) << where;
              EXPECT_EQ(a.groups, b.groups) << where;
              EXPECT_EQ(a.moved, b.moved) << where;
              for (auto [p, q] : {std::pair{a.box, b.box}, std::pair{a.peak, b.peak}}) {
                EXPECT_EQ(p.left, q.left) << where;
                EXPECT_EQ(p.top, q.top) << where;
                EXPECT_EQ(p.right, q.right) << where;
                EXPECT_EQ(p.bottom, q.bottom) << where;
                EXPECT_EQ(p.width, q.width) << where;
                EXPECT_EQ(p.height, q.height) << where;
              }
              blobs_seen += 1;
              moved += a.moved;
              accepted += !a.rejected;
            }
          }
        }
      }
    }
    ImFreeArray(&image);
  }
  // The fixtures reach the paths that matter: blobs at all, accepted ones, moved ones.
  EXPECT_GT(blobs_seen, 100);
  EXPECT_GT(accepted, 10);
  EXPECT_GT(moved, 0);
}

TEST(SegmentDetect, StretchesBetweenFullValuesAreFilled) {
  struct Case {
    std::vector<uint8_t> row, filled;
  } cases[] = {
      {{255, 128, 128, 255}, {255, 255, 255, 255}},
      {{255, 128, 0, 128, 255}, {255, 128, 0, 128, 255}},  // a 0 ends the stretch
      {{128, 255, 128}, {128, 255, 128}},                  // open at both ends
      {{255, 128, 255, 128, 128, 255, 0}, {255, 255, 255, 255, 255, 255, 0}},
      {{255, 255, 128}, {255, 255, 128}},
  };
  for (Case& c : cases) {
    segment::FillStretches(c.row.data(), static_cast<int32_t>(c.row.size()));
    EXPECT_EQ(c.row, c.filled);
  }
}

TEST(SegmentDetect, StretchesOfRandomRowsAreFilled) {
  // Each run of 128 values with a 255 value right before and right after it becomes 255;
  // every other value stays.
  std::mt19937 random(17);
  static const uint8_t kValues[] = {0, 128, 255};
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<uint8_t> row(1 + random() % 90);
    for (uint8_t& v : row) v = kValues[random() % 3];
    std::vector<uint8_t> want = row;
    for (size_t s = 0; s < row.size();) {
      size_t e = s;
      while (e < row.size() && row[e] == 128) ++e;
      if (e > s && s > 0 && row[s - 1] == 255 && e < row.size() && row[e] == 255)
        std::fill(want.begin() + s, want.begin() + e, 255);
      s = e > s ? e : s + 1;
    }
    segment::FillStretches(row.data(), static_cast<int32_t>(row.size()));
    ASSERT_EQ(row, want) << trial;
  }
}

TEST(SegmentDetect, OneRowBlobScoreBoxAndAcceptance) {
  // A band of 13 over rows 45..54: detector rows 41..58 reach some of it, the blob centre
  // row is 50 (rows 41..59 fire symmetrically around 50). E at row 50 = 750 x 13 with D and F
  // empty: 0.6 x 9750 = 5850, score 5850 x 100 / 2250 = 260.
  const int32_t height = 100, width = 400;
  std::vector<uint8_t> map = Band(height, width, 45, 54, 13);
  segment::GroupIntegral integral;
  integral.Build(map.data(), height, width, 44, 16);
  for (int32_t offset : {90, 91}) {
    std::vector<uint8_t> detector(size_t(height) * integral.groups());
    segment::DetectorMap(integral, segment::kOneRow, 0, detector.data());
    std::vector<segment::Blob> blobs =
        segment::ScoreBlobs(integral, map.data(), width, detector.data(), segment::kOneRow, 0, offset, 1);
    ASSERT_EQ(blobs.size(), 1u);
    const segment::Blob& b = blobs[0];
    EXPECT_EQ(b.score, 260);
    EXPECT_EQ(b.centre_row, 50);
    EXPECT_EQ(b.centre_group, (integral.groups() - 1) / 2);
    EXPECT_EQ(b.box.top, 45);
    EXPECT_EQ(b.box.bottom, 54);
    EXPECT_EQ(b.box.width, 71);
    EXPECT_EQ(b.box.left, 2 + (b.centre_group - 7) * 5);
    EXPECT_EQ(b.polarity, 1);
    EXPECT_EQ(b.rejected, offset == 91) << offset;  // accepted from offset + 170 on
  }
}

TEST(SegmentDetect, TallBlobWhoseMeanMissesTheTextMovesToItsBestPixel) {
  // Text strokes over rows 45..54, columns 150..249; a run of detector hits hangs below the
  // band (a car's edge touching the plate) and pulls the blob's mean row down. With the mean
  // at row 59 the box there holds one text row, too few strokes: moved to the best pixel (row
  // 50) it is the text's box. A blob whose score fails stays at its mean, and so does one
  // whose mean lies a box height or more off its best pixel (a blob that size is clutter or
  // a plate's coarse texture rather than a line of text).
  const int32_t height = 200, width = 400;
  std::vector<uint8_t> map(size_t(height) * width, 0);
  for (int32_t r = 45; r <= 54; ++r) std::memset(&map[size_t(r) * width + 150], 13, 100);
  segment::GroupIntegral integral;
  integral.Build(map.data(), height, width, 44, 16);
  auto score = [&](int32_t tail_rows, int32_t offset) {
    std::vector<uint8_t> detector(size_t(height) * integral.groups());
    segment::DetectorMap(integral, segment::kOneRow, 0, detector.data());
    int32_t last = -1;  // the last row of the band's hits in its middle group
    for (int32_t r = 0; r < height; ++r)
      if (detector[size_t(r) * integral.groups() + 40] == 255) last = r;
    for (int32_t r = last + 1; r <= last + tail_rows && r < height; ++r)
      detector[size_t(r) * integral.groups() + 40] = 255;
    std::vector<segment::Blob> blobs =
        segment::ScoreBlobs(integral, map.data(), width, detector.data(), segment::kOneRow, 0, offset, 1);
    EXPECT_EQ(blobs.size(), 1u) << tail_rows;
    return blobs.empty() ? segment::Blob{} : blobs[0];
  };
  // The tails that put the mean nine and eleven rows below the best pixel, found with a score
  // that fails (such a blob never moves, so its centre is the mean).
  int32_t near_tail = -1, far_tail = -1;
  for (int32_t tail = 1; tail < 150 && far_tail < 0; ++tail) {
    const int32_t mean = score(tail, 91).centre_row;
    if (mean == 59 && near_tail < 0) near_tail = tail;
    if (mean == 61) far_tail = tail;
  }
  ASSERT_GT(near_tail, 0);
  ASSERT_GT(far_tail, 0);
  struct Case {
    int32_t tail_rows, offset;
    bool rejected;
    int32_t top;  // of the box
  } cases[] = {
      {0, 90, false, 45},           // no tail: the mean is the text's middle
      {near_tail, 90, false, 45},   // moved onto the text
      {near_tail, 91, true, 54},    // the score fails: left at the mean
      {far_tail, 90, true, 56},     // too far off: left at the mean, too few strokes
  };
  for (const Case& c : cases) {
    const segment::Blob b = score(c.tail_rows, c.offset);
    EXPECT_EQ(b.score, 260);
    EXPECT_EQ(b.rejected, c.rejected) << c.tail_rows << " " << c.offset;
    EXPECT_EQ(b.box.top, c.top) << c.tail_rows << " " << c.offset;
    EXPECT_EQ(b.box.bottom, c.top + 9);
    EXPECT_EQ(b.moved, c.tail_rows > 0 && !c.rejected);
  }
}

TEST(SegmentDetect, OneRowBlobNeedsMoreThan99Strokes) {
  // One row of full strokes: 71 of the box's pixels; two rows: 142.
  const int32_t height = 100, width = 400;
  for (int rows : {1, 2}) {
    std::vector<uint8_t> map = Band(height, width, 50, 49 + rows, 255);
    segment::GroupIntegral integral;
    integral.Build(map.data(), height, width, 44, 16);
    std::vector<uint8_t> detector(size_t(height) * integral.groups());
    segment::DetectorMap(integral, segment::kOneRow, 0, detector.data());
    std::vector<segment::Blob> blobs =
        segment::ScoreBlobs(integral, map.data(), width, detector.data(), segment::kOneRow, 0, 30, 2);
    ASSERT_EQ(blobs.size(), 1u);
    EXPECT_GE(blobs[0].score, 500);
    EXPECT_EQ(blobs[0].rejected, rows == 1) << rows;
  }
}

TEST(SegmentDetect, TwoRowBlobScore) {
  // 40 over the P box only: P = 1080 x 40, value 0.8 P = 34560 at the centre, score
  // round(2.6 x 34560 / 108) = 832; the box is 21 rows by 51 columns.
  const int32_t height = 160, width = 400, y = 80, g = 40;
  std::vector<uint8_t> map(size_t(height) * width, 0);
  for (int32_t r = y - 13; r <= y + 13; ++r)
    for (int32_t c = (g - 4) * 5; c < (g + 4) * 5; ++c) map[size_t(r) * width + c] = 40;
  segment::GroupIntegral integral;
  integral.Build(map.data(), height, width, 44, 16);
  std::vector<uint8_t> detector(size_t(height) * integral.groups());
  segment::DetectorMap(integral, segment::kTwoRow, 0, detector.data());
  std::vector<segment::Blob> blobs =
      segment::ScoreBlobs(integral, map.data(), width, detector.data(), segment::kTwoRow, 0, 30, 1);
  ASSERT_EQ(blobs.size(), 1u);
  EXPECT_EQ(blobs[0].score, 832);
  EXPECT_EQ(blobs[0].box.height, 21);
  EXPECT_EQ(blobs[0].box.width, 51);
  EXPECT_EQ(blobs[0].rejected, 0);
}

SegmentCandidate Scored(int32_t score, int32_t rows) {
  SegmentCandidate c{};
  c.score = score;
  c.rows = rows;
  return c;
}

TEST(SegmentMerge, RowsListsByTwiceTheScore) {
  // A two-row 500 comes after a one-row 300 (500 < 600) and before a one-row 240 (500 >= 480).
  std::vector<SegmentCandidate> merged =
      segment::MergeByRows({Scored(300, 1), Scored(240, 1), Scored(100, 1)}, {Scored(500, 2), Scored(150, 2)});
  const int32_t order[] = {300, 500, 240, 100, 150};
  ASSERT_EQ(merged.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(merged[i].score, order[i]) << i;
  EXPECT_EQ(segment::MergeByRows({}, {Scored(1, 2)}).size(), 1u);
  // Exactly twice the score takes the two-row head.
  EXPECT_EQ(segment::MergeByRows({Scored(200, 1)}, {Scored(400, 2)})[0].rows, 2);
}

TEST(SegmentMerge, PolarityListsOnHigherScore) {
  auto score = [](int v) { return v; };
  EXPECT_EQ(segment::MergeByPolarity<int>({9, 5, 1}, {7, 5, 2}, score), (std::vector<int>{9, 7, 5, 5, 2, 1}));
  // On equal scores the polarity-2 head goes first.
  std::vector<std::pair<int, int>> one = {{5, 1}}, two = {{5, 2}};
  auto merged = segment::MergeByPolarity(one, two, [](const std::pair<int, int>& p) { return p.first; });
  EXPECT_EQ(merged[0].second, 2);
}

TEST(SegmentOverlap, HalfOfEitherBox) {
  auto box = [](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    auto size = [](int32_t a, int32_t b) { return static_cast<int32_t>(std::min<int64_t>(int64_t{b} - a + 1, INT32_MAX)); };
    return ImBox{0, size(left, right), size(top, bottom), left, top, right, bottom};
  };
  struct Case {
    ImBox a, b;
    int expected;
  } cases[] = {
      {box(0, 0, 9, 9), box(5, 0, 14, 9), 1},       // 50 of 100: exactly half
      {box(0, 0, 9, 9), box(6, 0, 15, 9), 0},       // 40 of 100
      {box(0, 0, 99, 99), box(10, 10, 19, 19), 1},  // the small box lies inside the big one
      {box(0, 0, 9, 9), box(10, 0, 19, 9), 0},      // touching edges share no pixel
      {box(0, 0, 9, 9), box(5, 5, 4, 4), 0},        // an empty box overlaps nothing
      // Areas far beyond 32 bits: 60000 x 60000, half of it covered.
      {box(0, 0, 59999, 59999), box(30000, 0, 89999, 59999), 1},
      {box(0, 0, 59999, 59999), box(30001, 0, 89999, 59999), 0},
      // The whole 32-bit plane, as margins from the environment can make it: areas of 2^64.
      {box(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), box(0, INT32_MIN, INT32_MAX, INT32_MAX), 1},
      {box(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), box(0, 0, 9, 9), 1},
      {box(INT32_MIN, INT32_MIN, -1, INT32_MAX), box(INT32_MIN / 2, INT32_MIN, INT32_MAX, INT32_MAX), 1},
      {box(INT32_MIN, INT32_MIN, -1, INT32_MAX), box(INT32_MIN / 2 + 1, INT32_MIN, INT32_MAX, INT32_MAX), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SegmentBoxesOverlap(c.a, c.b), c.expected) << c.a.left << "," << c.b.left;
    EXPECT_EQ(SegmentBoxesOverlap(c.b, c.a), c.expected);
  }
}

}  // namespace
