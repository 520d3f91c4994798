// The tail offset over drawn letters: round rings, upright and slanted, with and without a
// tail leaving the bowl, and the images it cannot measure.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../q_tail.h"
#include "drawn_letters.h"

namespace {

using usa_shape_test::Image;
using usa_shape_test::Letter;

TEST(UsaQTail, RoundLettersHaveNoTailAndTailedOnesDo) {
  struct Case {
    double slant;
    bool tail;
    int32_t verdict;
  } cases[] = {{0, false, 0}, {0.15, false, 0}, {-0.15, false, 0}, {0, true, 1}, {0.15, true, 1}, {-0.15, true, 1}};
  for (const Case& c : cases) {
    Image im = Letter(c.slant, c.tail);
    const int32_t offset = UsaQTailOffset(&im.array);
    EXPECT_EQ(UsaQTailVerdict(&im.array), c.verdict) << c.slant << " " << c.tail << " offset " << offset;
    if (c.tail)
      EXPECT_GE(offset, 13) << c.slant;
    else
      EXPECT_LE(std::abs(offset), 6) << c.slant;
  }
}

TEST(UsaQTail, AStrayMarkLeftOfTheBowlIsNoTail) {
  // Ink below the bowl on the left pulls the offset the other way: still no 'Q'.
  Image im = Letter(0, false);
  for (int y = 32; y <= 34; ++y)
    for (int x = 3; x <= 6; ++x) im.pixels[y][x] = 0;
  EXPECT_LT(UsaQTailOffset(&im.array), 0);
  EXPECT_EQ(UsaQTailVerdict(&im.array), 0);
}

TEST(UsaQTail, ImagesItCannotMeasureAreUndecided) {
  Image blank(20, 30);
  Image small(20, 30);  // ink 11 rows high
  for (int y = 5; y <= 15; ++y)
    for (int x = 4; x <= 12; ++x) small.pixels[y][x] = 0;
  Image narrow(20, 30);  // a bar 3 columns wide
  for (int y = 2; y <= 27; ++y)
    for (int x = 8; x <= 10; ++x) narrow.pixels[y][x] = 0;
  CmImageArray invalid{};
  invalid.width = -1;
  const std::vector<const CmImageArray*> images = {&blank.array, &small.array, &narrow.array, &invalid, nullptr};
  for (const CmImageArray* a : images) {
    EXPECT_EQ(UsaQTailOffset(a), kQTailNoMeasure);
    EXPECT_EQ(UsaQTailVerdict(a), -1);
  }
}

}  // namespace
