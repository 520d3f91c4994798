// The levels' component filter against a pixel loop over the same rule.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "../../image/im_components.h"
#include "fc_levels.h"
#include "plate_fixture.h"

namespace {

using fctest::MakeImage;

bool Same(const ImageArray& a, const ImageArray& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = 0; y < a.height; ++y)
    if (std::memcmp(a.grey8[y], b.grey8[y], static_cast<size_t>(a.width)) != 0) return false;
  return true;
}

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

}  // namespace
