// A region 40 rows by 120 columns of light paper (200) with text (dark 30) in rows 10..29:
// four whole characters in the middle, and at the sides whatever each case draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image_array.h"
#include "readimage/na_side_ink.h"
#include "readimage/result_records.h"

namespace {

struct Rect {
  int32_t top, bottom, left, right;
  uint8_t grey = 30;
};

class Region {
 public:
  explicit Region(int32_t paper = 200, int32_t height = 40, int32_t width = 120)
      : a_(ImCreateArray(height, width, 1)) {
    for (int32_t y = 0; y < a_.height; ++y)
      for (int32_t x = 0; x < a_.width; ++x) a_.grey8[y][x] = static_cast<uint8_t>(paper);
  }
  ~Region() { ImFreeArray(&a_); }
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  void Fill(const Rect& r) {
    for (int32_t y = r.top; y <= r.bottom; ++y)
      for (int32_t x = r.left; x <= r.right; ++x) a_.grey8[y][x] = r.grey;
  }
  void MiddleText(uint8_t grey = 30) {
    for (int32_t left : {20, 42, 64, 86}) Fill({10, 29, left, left + 12, grey});
  }
  const ImageArray& array() const { return a_; }

 private:
  ImageArray a_;
};

// A cut 'E' at the left: its stem lies beyond the side, only its three arms reach into the region.
std::vector<Rect> CutArms(int32_t left, int32_t right) {
  return {{10, 14, left, right}, {18, 21, left, right}, {25, 29, left, right}};
}

TEST(NaInkAtSides, CharactersCutBySidesAgainstFramesAndBodies) {
  struct Case {
    const char* what;
    std::vector<Rect> sides;
    int expected;
  };
  const std::vector<Case> cases = {
      {"nothing at the sides", {}, 0},
      {"a stem cut at the left", {{10, 29, 0, 5}}, kNaInkAtLeft},
      {"a stem cut at the right", {{10, 29, 114, 119}}, kNaInkAtRight},
      {"both ends cut", {{10, 29, 0, 5}, {10, 29, 116, 119}}, kNaInkAtLeft | kNaInkAtRight},
      {"a character's arms cut at the left", CutArms(0, 6), kNaInkAtLeft},
      {"a character standing clear of the side", {{10, 29, 6, 14}}, 0},
      {"a frame running through all rows", {{0, 39, 0, 3}}, 0},
      {"a dark body beside the plate at the right", {{0, 39, 110, 119}}, 0},
      {"a frame above the text only", {{0, 29, 0, 3}}, 0},
      {"a shadow below the text only", {{10, 39, 116, 119}}, 0},
      {"a screw head short of the band's height", {{17, 22, 0, 3}}, 0},
      {"a character a little taller than the band", {{8, 31, 0, 4}}, kNaInkAtLeft},
      // A city's name printed dark above the text, clear of it: the stem is still a character's.
      {"a stem cut below a dark name band", {{0, 5, 0, 119}, {10, 29, 0, 5}}, kNaInkAtLeft},
      {"a frame beside a dark name band", {{0, 5, 0, 119}, {0, 39, 0, 3}}, 0},
      {"a stem cut above the plate's dark rim", {{34, 39, 0, 119}, {10, 29, 0, 5}}, kNaInkAtLeft},
      {"a stem running into the rim", {{30, 39, 0, 119}, {10, 29, 0, 5}}, 0},
  };
  for (const Case& c : cases) {
    Region region;
    region.MiddleText();
    for (const Rect& r : c.sides) region.Fill(r);
    EXPECT_EQ(NaInkAtSides(region.array(), 10, 29), c.expected) << c.what;
  }
}

TEST(NaInkAtSides, UnsureRegionsGiveNoSide) {
  {
    // Paper 120 and ink 100: too little contrast to tell ink from paper.
    Region region(120);
    region.MiddleText(100);
    region.Fill({10, 29, 0, 5, 100});
    EXPECT_EQ(NaInkAtSides(region.array(), 10, 29), 0);
  }
  {
    // The band fills the region: nothing above or below tells a character from a frame.
    Region region(200, 20);
    for (int32_t left : {20, 42, 64, 86}) region.Fill({0, 19, left, left + 12});
    region.Fill({0, 19, 0, 5});
    EXPECT_EQ(NaInkAtSides(region.array(), 0, 19), 0);
    // A band given beyond the region is clipped to it, and so gives the same.
    EXPECT_EQ(NaInkAtSides(region.array(), -5, 30), 0);
  }
  {
    // A band of fewer than 8 rows is too small to judge.
    Region region;
    region.Fill({10, 15, 0, 5});
    region.Fill({10, 15, 30, 60});
    EXPECT_EQ(NaInkAtSides(region.array(), 10, 15), 0);
  }
  // No image at all.
  EXPECT_EQ(NaInkAtSides(kImInvalidArray, 10, 29), 0);
}

// Widening toward the cut character only, by the columns asked, at most 30 % of the width,
// within an image 640 columns wide; the rows are the caller's and stay.
TEST(NaWidenTowardInk, WidensOnlyTheSidesAskedWithinTheImage) {
  struct Case {
    const char* what;
    int32_t left, right;
    int sides;
    int32_t columns;
    int expected;
    int32_t out_left, out_right;
  };
  const Case cases[] = {
      {"right, as asked", 300, 399, kNaInkAtRight, 20, 1, 300, 419},
      {"left, capped at 30 % of 100", 300, 399, kNaInkAtLeft, 50, 1, 270, 399},
      {"both sides", 300, 399, kNaInkAtLeft | kNaInkAtRight, 20, 1, 280, 419},
      {"left at the image edge", 0, 99, kNaInkAtLeft, 20, 0, 0, 99},
      {"right at the image edge", 540, 639, kNaInkAtRight, 20, 0, 540, 639},
      {"right clipped to the image", 530, 629, kNaInkAtRight, 20, 1, 530, 639},
      {"no side", 300, 399, 0, 20, 0, 300, 399},
      {"no columns", 300, 399, kNaInkAtRight, 0, 0, 300, 399},
  };
  for (const Case& c : cases) {
    RecognitionCandidate candidate{};
    candidate.top = 50, candidate.bottom = 89, candidate.left = c.left, candidate.right = c.right;
    int32_t left = -9, right = -9;
    EXPECT_EQ(NaWidenTowardInk(&candidate, 640, c.sides, c.columns, &left, &right), c.expected) << c.what;
    EXPECT_EQ(left, c.out_left) << c.what;
    EXPECT_EQ(right, c.out_right) << c.what;
  }
}

}  // namespace
