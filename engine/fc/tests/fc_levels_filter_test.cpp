// The levels' component filter against a pixel loop over the same rule, the weak vertical
// runs of tall levels against their column loop, and the votes of every valid count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "../../image/im_components.h"
#include "fc_levels.h"
#include "plate_fixture.h"

namespace {

using fctest::MakeImage;
using fctest::Same;

// The filter's rule on each pixel labelling's component, written out from the box.
void FilterPlain(const ImageArray& t, const ImageArray& canvas, FcInkLimits limits) {
  const int32_t w = t.width, h = t.height;
  std::vector<int32_t> labels(static_cast<size_t>(w) * h);
  ImComponentList list = FcComponentBoxes(t, 0, labels.data());
  ASSERT_GE(list.count, 0);
  std::vector<int> reason(static_cast<size_t>(list.count), 255);
  const int32_t upper = limits.two_rows ? h - h / 4 : 2 * h / 3, lower = limits.two_rows ? h / 4 : h / 3;
  for (int32_t k = 0; k < list.count; ++k) {
    const ImageComponent& c = list.components[k];
    const int32_t rows = c.bottom - c.top + 1, columns = c.right - c.left + 1;
    const bool crosses = c.top < upper && c.bottom > lower;
    const bool above = c.top < upper;
    if (rows <= limits.min_height) reason[k] = 3;
    else if (columns <= 3) reason[k] = 4;
    else if (rows >= 2 * limits.max_height + 1 && columns <= 13) reason[k] = 5;
    else if (crosses) reason[k] = 255;
    else reason[k] = above ? (limits.two_rows ? 9 : 7) : (limits.two_rows ? 8 : 6);
  }
  FreeImageComponents(list.count, list.components);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t l = labels[static_cast<size_t>(y) * w + x];
      if (l < 0 || reason[l] == 255) continue;
      t.grey8[y][x] = 255;
      canvas.grey8[y][x] = static_cast<uint8_t>(reason[l]);
    }
}

// Binary images with strokes: each sample copies its left or upper neighbour with the given
// chance, so components of every size and shape occur.
template <typename F>
void ForRandomInk(unsigned seed, F f) {
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 40}, {40, 1}, {6, 9}, {19, 33}, {64, 280}, {90, 131}};
  std::mt19937 random(seed);
  for (auto [h, w] : sizes)
    for (int copy : {0, 60, 85, 95}) {
      ImageArray a = ImCreateArray(h, w, 1);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int r = static_cast<int>(random() % 100);
          int v = r % 2 ? 0 : 255;
          if (r < copy && (x > 0 || y > 0)) v = (y == 0 || (x > 0 && random() % 2)) ? a.grey8[y][x - 1] : a.grey8[y - 1][x];
          a.grey8[y][x] = static_cast<uint8_t>(v);
        }
      SCOPED_TRACE(::testing::Message() << h << " x " << w << " copy " << copy);
      f(a, random);
      ImFreeArray(&a);
    }
}

// Limits that give every reason on these images: low and high minimum heights, a maximum
// that makes tall narrow components go, one and two rows.
const FcInkLimits kLimits[] = {{1, 3, 0}, {2, 8, 1}, {4, 2, 0}, {0, 30, 1}, {6, 4, 1}};

TEST(FcLevelFilter, ComponentFilterFollowsTheBoxRule) {
  std::vector<int> seen(10, 0);
  int kept_some = 0;
  ForRandomInk(71, [&](const ImageArray& a, std::mt19937&) {
    for (const FcInkLimits& limits : kLimits) {
      ImageArray t1 = ImCopyArray(a), t2 = ImCopyArray(a);
      ImageArray c1 = MakeImage(a.height, a.width, [](int, int) { return 255; }), c2 = ImCopyArray(c1);
      FcRunLabels labels;
      EXPECT_EQ(FcComponentFilter(t1, c1, limits, &labels), 0);
      FilterPlain(t2, c2, limits);
      EXPECT_TRUE(Same(t1, t2));
      EXPECT_TRUE(Same(c1, c2));
      int left = 0;
      for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
          left += t1.grey8[y][x] == 0;
          if (c1.grey8[y][x] < 10) ++seen[c1.grey8[y][x]];
        }
      if (left > 0) ++kept_some;
      ImFreeArray(&t1), ImFreeArray(&t2), ImFreeArray(&c1), ImFreeArray(&c2);
    }
  });
  // Every reason occurs in the sweep, and components that stay.
  for (int code = 3; code <= 9; ++code) EXPECT_GT(seen[code], 0) << "reason " << code << " never given";
  EXPECT_GT(kept_some, 0);
}

// On an even level every ink run of two to seven rows within the inner rows is weak, so
// which of them go depends only on the runs beside them: tall images put runs across rows 63
// and 64, 127 and 128, where the marks of a column pass from one word of rows to the next.
TEST(FcLevelFilter, WeakRunsBesideEachOtherInTallLevels) {
  std::mt19937 random(79);
  int kept = 0, gone = 0;
  for (auto [h, w] : {std::pair<int, int>{70, 9}, {130, 40}, {200, 17}, {64, 5}, {65, 5}})
    for (int copy : {60, 80, 90}) {
      ImageArray a = ImCreateArray(h, w, 1);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          int v = random() % 2 ? 0 : 255;
          if (y > 0 && static_cast<int>(random() % 100) < copy) v = a.grey8[y - 1][x];
          a.grey8[y][x] = static_cast<uint8_t>(v);
        }
      ImageArray level = MakeImage(h, w, [](int, int) { return 90; });
      ImageArray t1 = ImCopyArray(a), t2 = ImCopyArray(a);
      ImageArray c1 = MakeImage(h, w, [](int, int) { return 255; }), c2 = ImCopyArray(c1);
      EXPECT_EQ(FcWeakVerticalRuns(t1, c1, level), 0);
      EXPECT_EQ(FcWeakVerticalRunsPlain(t2, c2, level), 0);
      EXPECT_TRUE(Same(t1, t2)) << h << " x " << w << " copy " << copy;
      EXPECT_TRUE(Same(c1, c2)) << h << " x " << w << " copy " << copy;
      // Runs of five rows or more crossing a word's last row: kept and erased ones both occur.
      for (int x = 0; x < w; ++x)
        for (int y = 1; y + 1 < h; ++y) {
          if (a.grey8[y][x] != 0 || a.grey8[y - 1][x] == 0) continue;
          int e = y;
          while (e + 1 < h - 1 && a.grey8[e + 1][x] == 0) ++e;
          const bool crosses = (y <= 63 && e >= 64) || (y <= 127 && e >= 128);
          if (crosses && e - y >= 4 && e - y <= 6 && (e + 1 >= h || a.grey8[e + 1][x] != 0)) {
            if (t1.grey8[y][x] == 0) ++kept;
            else ++gone;
          }
          y = e;
        }
      ImFreeArray(&a), ImFreeArray(&level), ImFreeArray(&t1), ImFreeArray(&t2), ImFreeArray(&c1), ImFreeArray(&c2);
    }
  EXPECT_GT(kept, 0);
  EXPECT_GT(gone, 0);
}

// Valid counts at and beside the sixteen-entry blocks of the vote table, none, and past the
// most levels; counts of every value, the most near the valid count, and row ends in blocks.
TEST(FcLevelFilter, VotesOfEveryCountMatchThePlainLoop) {
  std::mt19937 random(83);
  for (int valid : {0, 1, 2, 15, 16, 17, 31, 32, 33, 100, 239, 240, 241, 255, 300})
    for (int w : {1, 15, 16, 17, 47, 300}) {
      const int h = 5;
      ImageArray counts = MakeImage(h, w, [&](int, int) {
        const int r = static_cast<int>(random() % 4);
        if (r == 0) return static_cast<int>(random() % 256);
        return std::clamp(valid - 3 + static_cast<int>(random() % 7), 0, 255);
      });
      ImageArray v1 = MakeImage(h, w, [](int, int) { return 3; }), v2 = ImCopyArray(v1);
      FcVotesToImage(valid, counts, v1);
      FcVotesToImagePlain(valid, counts, v2);
      EXPECT_TRUE(Same(v1, v2)) << "valid " << valid << " width " << w;
      ImFreeArray(&counts), ImFreeArray(&v1), ImFreeArray(&v2);
    }
}

}  // namespace
