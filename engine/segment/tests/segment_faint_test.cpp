// Plates whose strokes are only a few grey levels deep: overexposed (everything pressed
// towards white) and dim (everything pressed towards black) versions of rendered scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "scene_render.h"
#include "segment/segment.h"
#include "segment/segment_internal.h"

namespace {

TEST(SegmentFaintStrokes, ScoreAgainstStrokeStrength) {
  struct Case {
    int64_t score, strength, strokes, expected;
    const char* why;
  } cases[] = {
      {150, 255 * 120, 120, 150, "saturated strokes keep their score"},
      {150, 200 * 120, 120, 191, "strokes at 200: 150 x 255 / 200"},
      {150, 170 * 120, 120, 225, "strokes at 170: 150 x 255 / 170"},
      {150, 128 * 120, 120, 298, "the floor itself: 150 x 255 / 128"},
      {100, 85 * 200, 200, 199, "below the floor the mean counts as the floor"},
      {100, 20 * 200, 200, 199, "far below the floor likewise"},
      {0, 100 * 120, 120, 0, "nothing to raise"},
      {-40, 100 * 120, 120, -40, "a negative score stays as it is"},
      {150, 0, 0, 150, "no stroke pixels"},
  };
  for (const Case& c : cases) EXPECT_EQ(segment::FaintStrokeScore(c.score, c.strength, c.strokes), c.expected) << c.why;
  // The gain never exceeds what the floor allows, and weaker strokes never score lower.
  int64_t previous = INT64_MAX;
  for (int64_t mean = 1; mean <= 255; ++mean) {
    const int64_t raised = segment::FaintStrokeScore(100, mean * 150, 150);
    EXPECT_LE(raised, 100 * 255 / segment::kFaintStrokeFloor) << mean;
    EXPECT_LE(raised, previous) << mean;
    previous = raised;
  }
}

// A band of strokes of one value over rows first..last, in every `step`-th column.
std::vector<uint8_t> Strokes(int32_t height, int32_t width, int32_t first, int32_t last, int32_t step, uint8_t value) {
  std::vector<uint8_t> map(size_t(height) * width, 0);
  for (int32_t r = first; r <= last; ++r)
    for (int32_t c = 0; c < width; c += step) map[size_t(r) * width + c] = value;
  return map;
}

struct Scored {
  int64_t score;
  bool rejected;
};

// The level image behind the map: flat (grey levels pressed together) or with a dark and a
// light stripe inside the band's box (full contrast).
enum class Level { kNone, kFlat, kContrast };

Scored ScoreOne(const std::vector<uint8_t>& map, int32_t height, int32_t width, int32_t offset, Level level) {
  ImageArray image = ImCreateArray(height, width, 1);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) image.grey8[y][x] = level == Level::kContrast && y == 50 ? (x % 2 ? 20 : 230) : 200;
  segment::GroupIntegral integral;
  integral.Build(map.data(), height, width, 44, 16);
  std::vector<uint8_t> detector(size_t(height) * integral.groups());
  segment::DetectorMap(integral, segment::kOneRow, 0, detector.data());
  std::vector<segment::Blob> blobs =
      segment::ScoreBlobs(integral, map.data(), width, detector.data(), segment::kOneRow, 0, offset, 1,
                          level == Level::kNone ? nullptr : &image);
  ImFreeArray(&image);
  EXPECT_EQ(blobs.size(), 1u);
  return blobs.empty() ? Scored{0, true} : Scored{blobs[0].score, blobs[0].rejected != 0};
}

TEST(SegmentFaintStrokes, WhichBlobsAreRaised) {
  const int32_t height = 100, width = 400;
  // Full rows of 13 over rows 45..54 score 260 with 710 stroke pixels (the fixed rule's own
  // fixture); raised, 260 x 255 / 128 = 517.
  const std::vector<uint8_t> faint = Strokes(height, width, 45, 54, 1, 13);
  // The same rows at the top of the picture: the band above lies outside it.
  const std::vector<uint8_t> edge = Strokes(height, width, 5, 14, 1, 13);
  // Saturated strokes: 5100, nothing to raise.
  const std::vector<uint8_t> full = Strokes(height, width, 45, 54, 1, 255);
  // Every eighth column at 120: 90 stroke pixels (fails the count), raised 179.
  const std::vector<uint8_t> sparse = Strokes(height, width, 45, 54, 8, 120);
  const Scored sparse_alone = ScoreOne(sparse, height, width, 0, Level::kNone);
  // Its score passes at offset 0 (170), its count does not.
  ASSERT_TRUE(sparse_alone.rejected);
  ASSERT_GE(sparse_alone.score, 170);
  struct Case {
    const char* why;
    const std::vector<uint8_t>* map;
    int32_t offset;
    Level level;
    Scored expected;
  } cases[] = {
      {"the fixed rule accepts as it is", &faint, 90, Level::kFlat, {260, false}},
      {"the fixed rule alone rejects", &faint, 91, Level::kNone, {260, true}},
      {"raised, accepted at the acceptance score", &faint, 91, Level::kFlat, {261, false}},
      {"raised to exactly the acceptance score", &faint, 347, Level::kFlat, {517, false}},
      {"raised, still below", &faint, 348, Level::kFlat, {260, true}},
      {"full contrast: the score is not raised", &faint, 91, Level::kContrast, {260, true}},
      {"ground above beyond the image", &edge, 91, Level::kFlat, {260, true}},
      {"saturated strokes are not raised", &full, 4931, Level::kFlat, {5100, true}},
      {"count raised while the score passes", &sparse, 0, Level::kFlat, {170, false}},
      {"count raised at full contrast too", &sparse, 0, Level::kContrast, {170, false}},
      {"both tests failed: not raised", &sparse, sparse_alone.score - 169, Level::kFlat, {sparse_alone.score, true}},
  };
  for (const Case& c : cases) {
    const Scored got = ScoreOne(*c.map, height, width, c.offset, c.level);
    EXPECT_EQ(got.score, c.expected.score) << c.why;
    EXPECT_EQ(got.rejected, c.expected.rejected) << c.why;
  }
}

Scored ScoreOn(const std::vector<uint8_t>& map, int32_t height, int32_t width, int32_t offset, const ImageArray& image) {
  segment::GroupIntegral integral;
  integral.Build(map.data(), height, width, 44, 16);
  std::vector<uint8_t> detector(size_t(height) * integral.groups());
  segment::DetectorMap(integral, segment::kOneRow, 0, detector.data());
  std::vector<segment::Blob> blobs =
      segment::ScoreBlobs(integral, map.data(), width, detector.data(), segment::kOneRow, 0, offset, 1, &image);
  EXPECT_EQ(blobs.size(), 1u);
  return blobs.empty() ? Scored{0, true} : Scored{blobs[0].score, blobs[0].rejected != 0};
}

// A faint band narrower than the scoring box (a small washed-out plate): its box reaches the
// ground beside it, which may be dark or textured without making the strokes any deeper.
TEST(SegmentFaintStrokes, GroundBesideTheBandDoesNotCount) {
  const int32_t height = 100, width = 400, first = 175, last = 224;
  std::vector<uint8_t> band(size_t(height) * width, 0);
  for (int32_t r = 45; r <= 54; ++r)
    for (int32_t c = first; c <= last; ++c) band[size_t(r) * width + c] = 13;
  // Light plate ground over the strokes and the sides they are measured against.
  auto inside = [&](int32_t x) { return x >= first - 3 && x <= last + 4; };
  enum class Ground { kLight, kDark, kTexture };
  enum class Band { kFlat, kContrast };
  auto make = [&](Ground ground, Band within) {
    ImageArray image = ImCreateArray(height, width, 1);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        uint8_t v = 235;
        if (inside(x)) v = within == Band::kContrast && y == 50 ? (x % 2 ? 20 : 230) : 235;
        else if (ground == Ground::kDark) v = 60;
        else if (ground == Ground::kTexture) v = (x + y) % 3 ? 230 : 10;
        image.grey8[y][x] = v;
      }
    return image;
  };
  ImageArray light = make(Ground::kLight, Band::kFlat);
  // Acceptance one above the band's own score: only a raised score passes.
  const Scored alone = ScoreOn(band, height, width, 1000, light);
  ASSERT_TRUE(alone.rejected);
  ImFreeArray(&light);
  const int32_t offset = static_cast<int32_t>(alone.score) - 169;
  struct Case {
    const char* why;
    Ground ground;
    Band within;
    bool raised;
  } cases[] = {
      {"light ground all round", Ground::kLight, Band::kFlat, true},
      {"dark ground beside the plate", Ground::kDark, Band::kFlat, true},
      {"texture of full contrast beside the plate", Ground::kTexture, Band::kFlat, true},
      {"full contrast among the strokes", Ground::kLight, Band::kContrast, false},
      {"full contrast among the strokes, dark beside", Ground::kDark, Band::kContrast, false},
  };
  for (const Case& c : cases) {
    ImageArray image = make(c.ground, c.within);
    const Scored got = ScoreOn(band, height, width, offset, image);
    ImFreeArray(&image);
    EXPECT_EQ(!got.rejected, c.raised) << c.why;
    EXPECT_EQ(got.score, c.raised ? alone.score + 1 : alone.score) << c.why;
  }
}

// The plate's characters inside a candidate whose level fits them (as the scene search test).
bool Holds(const SegmentCandidate& c, const scene::Scene& s) {
  const int32_t row = (s.text.top + s.text.bottom) / 2, column = (s.text.left + s.text.right) / 2;
  if (row < c.top || row > c.bottom || column < c.left || column > c.right) return false;
  return c.char_height * 10 >= s.char_height * 4 && c.char_height * 10 <= s.char_height * 25;
}

struct Exposure {
  const char* name;
  int32_t keep;   // tenths of the tone range kept
  bool white;     // pressed towards white (else towards black)
};

class SegmentFaintScenes : public testing::TestWithParam<Exposure> {};

// Every grey level pressed into a small part of the range, as a camera does with a plate in
// glare or in the dark: the stroke responses fall well below saturation.
void Press(const ImageArray& a, const Exposure& e) {
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x) {
      uint8_t& v = a.grey8[y][x];
      v = static_cast<uint8_t>(e.white ? 255 - (255 - v) * e.keep / 100 : v * e.keep / 100);
    }
}

TEST_P(SegmentFaintScenes, PlateFound) {
  const Exposure& e = GetParam();
  SegmentParameters* p = nullptr;
  ASSERT_EQ(SegmentCreateParameters(&p), kSegmentOk);
  p->min_score_offset = 30;
  int32_t hits = 0;
  std::string misses;
  constexpr int32_t kScenes = 12;
  for (int32_t i = 0; i < kScenes; ++i) {
    scene::Options o;
    o.seed = 7100 + static_cast<uint32_t>(i);
    o.plate_width = 100 + 20 * i;
    o.noise = 1.0;
    scene::Scene s = scene::Render(o);
    Press(s.image, e);
    SegmentCandidateList list{};
    ASSERT_EQ(SegmentFindCandidates(s.image, &list, p), kSegmentOk);
    bool found = false;
    for (int32_t j = 0; j < list.count; ++j) found = found || Holds(list.candidates[j], s);
    if (found) ++hits;
    else misses += " " + std::to_string(o.seed);
    SegmentFreeCandidates(&list);
    ImFreeArray(&s.image);
  }
  SegmentDestroyParameters(p);
  EXPECT_GE(hits * 6, kScenes * 5) << hits << " of " << kScenes << "; missed seeds:" << misses;
}

INSTANTIATE_TEST_SUITE_P(Pressed, SegmentFaintScenes,
                         testing::Values(Exposure{"Overexposed", 8, true}, Exposure{"Dim", 8, false}),
                         [](const testing::TestParamInfo<Exposure>& info) { return std::string(info.param.name); });

// Raised scores must not turn noise into plates: flat ground with noise of any strength and
// brightness yields no accepted region.
TEST(SegmentFaintStrokes, GreyRangeOfTheStrokesOfABox) {
  // A small case worked by hand: strokes at columns 10 and 30 of row 2 take the grey levels
  // of columns 7..14 and 27..34; a darker sample at column 15 and a brighter one at 26 lie
  // just outside and do not count.
  ImageArray a = ImCreateArray(5, 60, 1);
  ASSERT_TRUE(ImArrayValid(a));
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 60; ++x) a.grey8[y][x] = 100;
  a.grey8[2][7] = 90, a.grey8[2][34] = 130, a.grey8[2][15] = 10, a.grey8[2][26] = 250;
  std::vector<uint8_t> strokes(5 * 60, 0);
  strokes[2 * 60 + 10] = strokes[2 * 60 + 30] = 40;
  EXPECT_EQ(segment::StrokeGreyRange(a, strokes.data(), 0, 4, 0, 59), 40);
  EXPECT_EQ(segment::StrokeGreyRangePlain(a, strokes.data(), 0, 4, 0, 59), 40);
  EXPECT_EQ(segment::StrokeGreyRange(a, strokes.data(), 0, 4, 11, 59), 30);  // column 10 left out
  EXPECT_EQ(segment::StrokeGreyRange(a, strokes.data(), 3, 4, 0, 59), 0);    // no stroke in the rows
  ImFreeArray(&a);

  // Random boxes, many at the image's edges, against the stroke-at-a-time loop.
  std::mt19937 random(61);
  for (int trial = 0; trial < 400; ++trial) {
    const int32_t height = 4 + random() % 20, width = 8 + random() % 250;
    ImageArray b = ImCreateArray(height, width, 1);
    ASSERT_TRUE(ImArrayValid(b));
    std::vector<uint8_t> map(size_t(height) * width);
    const int sparse = 1 + random() % 12;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        b.grey8[y][x] = static_cast<uint8_t>(random());
        map[size_t(y) * width + x] = random() % sparse == 0 ? static_cast<uint8_t>(1 + random() % 255) : 0;
      }
    const int32_t top = random() % height, bottom = top + random() % (height - top);
    const int32_t left = random() % 3 == 0 ? 0 : random() % width;
    const int32_t right = random() % 3 == 0 ? width - 1 : left + random() % std::min<int32_t>(width - left, 80);
    EXPECT_EQ(segment::StrokeGreyRange(b, map.data(), top, bottom, left, right),
              segment::StrokeGreyRangePlain(b, map.data(), top, bottom, left, right))
        << trial << ": " << width << " wide, rows " << top << ".." << bottom << " columns " << left << ".." << right;
    ImFreeArray(&b);
  }
}

TEST(SegmentFaintStrokes, NoiseAloneFindsNothing) {
  SegmentParameters* p = nullptr;
  ASSERT_EQ(SegmentCreateParameters(&p), kSegmentOk);
  p->min_score_offset = 30;
  std::mt19937 random(99);
  for (int ground : {20, 128, 240})
    for (double sigma : {2.0, 6.0, 12.0}) {
      ImageArray a = ImCreateArray(240, 320, 1);
      ASSERT_TRUE(ImArrayValid(a));
      std::normal_distribution<double> noise(0.0, sigma);
      for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x)
          a.grey8[y][x] = static_cast<uint8_t>(std::clamp(ground + noise(random), 0.0, 255.0));
      SegmentCandidateList list{};
      ASSERT_EQ(SegmentFindCandidates(a, &list, p), kSegmentOk);
      std::string found;
      for (int32_t j = 0; j < list.count; ++j) {
        const SegmentCandidate& c = list.candidates[j];
        found += " score " + std::to_string(c.score) + " height " + std::to_string(c.char_height) + " at " +
                 std::to_string(c.left) + "," + std::to_string(c.top) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height);
      }
      EXPECT_EQ(list.count, 0) << "ground " << ground << " noise " << sigma << ":" << found;
      SegmentFreeCandidates(&list);
      ImFreeArray(&a);
    }
  SegmentDestroyParameters(p);
}

}  // namespace
