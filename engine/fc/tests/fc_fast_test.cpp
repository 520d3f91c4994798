// Fast paths of the scale levels against their plain forms on random images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "../../image/im_components.h"
#include "../../image/im_resample.h"
#include "../../image/im_transform.h"
#include "fc_internal.h"
#include "plate_fixture.h"

namespace {

using fctest::MakeImage;
using fctest::Same;

// Ternary-valued random images (0, 127, 255) of these sizes, ink at these densities.
const std::pair<int, int> kSizes[] = {{1, 1}, {1, 40}, {40, 1}, {3, 17}, {5, 16}, {19, 33}, {64, 280}, {90, 131}};

template <typename F>
void ForRandomTernary(unsigned seed, F f) {
  std::mt19937 random(seed);
  for (auto [h, w] : kSizes)
    for (int density : {5, 40, 75, 97}) {
      ImageArray a = MakeImage(h, w, [&](int, int) {
        int r = static_cast<int>(random() % 100);
        return r < density ? 0 : r % 2 ? 127 : 255;
      });
      SCOPED_TRACE(::testing::Message() << h << " x " << w << " density " << density);
      f(a);
      ImFreeArray(&a);
    }
}

// Ternary images with regions: each sample copies its left or upper neighbour with the given
// chance, so flat and ink regions of every size and vertical runs of every length occur.
template <typename F>
void ForRandomRegions(unsigned seed, F f) {
  std::mt19937 random(seed);
  for (auto [h, w] : kSizes)
    for (int copy : {0, 50, 80, 95}) {
      ImageArray a = ImCreateArray(h, w, 1);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          int r = static_cast<int>(random() % 100);
          int v = r % 3 == 0 ? 0 : r % 3 == 1 ? 127 : 255;
          if (r < copy && (x > 0 || y > 0)) v = (y == 0 || (x > 0 && random() % 2)) ? a.grey8[y][x - 1] : a.grey8[y - 1][x];
          a.grey8[y][x] = static_cast<uint8_t>(v);
        }
      SCOPED_TRACE(::testing::Message() << h << " x " << w << " copy " << copy);
      f(a, random);
      ImFreeArray(&a);
    }
}

TEST(FcFast, FlatResolutionMatchesThePixelLoop) {
  int changed = 0;
  ForRandomRegions(43, [&](const ImageArray& a, std::mt19937&) {
    ImageArray t1 = ImCopyArray(a), t2 = ImCopyArray(a);
    EXPECT_EQ(FcResolveFlat(t1), 0);
    EXPECT_EQ(FcResolveFlatPlain(t2), 0);
    EXPECT_TRUE(Same(t1, t2));
    for (int y = 0; y < a.height; ++y) changed += std::memcmp(a.grey8[y], t1.grey8[y], static_cast<size_t>(a.width)) != 0;
    ImFreeArray(&t1), ImFreeArray(&t2);
  });
  EXPECT_GT(changed, 0);
}

TEST(FcFast, WeakVerticalRunsMatchTheColumnLoop) {
  int erased = 0;
  ForRandomRegions(47, [&](const ImageArray& a, std::mt19937& random) {
    // A level whose columns rise and fall, so some short runs are darker than their ends.
    ImageArray level = MakeImage(a.height, a.width, [&](int x, int y) {
      return static_cast<int>((x * 13 + (y % 5) * 40 + random() % 60) % 256);
    });
    ImageArray t1 = ImCopyArray(a), t2 = ImCopyArray(a);
    ImageArray c1 = MakeImage(a.height, a.width, [](int, int) { return 255; });
    ImageArray c2 = ImCopyArray(c1);
    bool any_erased = false;
    EXPECT_EQ(FcWeakVerticalRuns(t1, c1, level, &any_erased), 0);
    EXPECT_EQ(FcWeakVerticalRunsPlain(t2, c2, level), 0);
    EXPECT_EQ(any_erased, !Same(t1, a));
    EXPECT_TRUE(Same(t1, t2));
    EXPECT_TRUE(Same(c1, c2));
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) erased += c1.grey8[y][x] == 11;
    ImFreeArray(&t1), ImFreeArray(&t2), ImFreeArray(&c1), ImFreeArray(&c2), ImFreeArray(&level);
  });
  EXPECT_GT(erased, 0);
}

TEST(FcFast, RunListsMatchTheLabelImage) {
  ForRandomTernary(31, [](const ImageArray& a) {
    for (int value : {0, 127, 255}) {
      std::vector<int32_t> labels(static_cast<size_t>(a.height) * a.width, 5);
      ImComponentList boxes = FcComponentBoxes(a, value, labels.data());
      FcRunLabels runs;
      ImComponentList listed = FcComponentRuns(a, value, &runs);
      ASSERT_EQ(listed.count, boxes.count);
      // The boxes made without records, into buffers that held another value's components.
      FcRunLabels reused;
      ASSERT_GE(FcComponentRunBoxes(a, 255 - value, &reused), 0);
      ASSERT_EQ(FcComponentRunBoxes(a, value, &reused), boxes.count);
      ASSERT_EQ(reused.boxes.size(), static_cast<size_t>(boxes.count));
      EXPECT_EQ(reused.number, runs.number);
      // Only the counts, or only the extents, the other fields 0, into buffers that held boxes.
      FcRunLabels counts = reused, extents = reused;
      ASSERT_EQ(FcComponentRunCounts(a, value, &counts), boxes.count);
      ASSERT_EQ(FcComponentRunExtents(a, value, &extents), boxes.count);
      ASSERT_EQ(counts.boxes.size(), static_cast<size_t>(boxes.count));
      ASSERT_EQ(extents.boxes.size(), static_cast<size_t>(boxes.count));
      EXPECT_EQ(counts.number, runs.number);
      EXPECT_EQ(extents.number, runs.number);
      for (int32_t k = 0; k < boxes.count; ++k) {
        const ImageComponent& r = boxes.components[k];
        const FcRunLabels::Box &c = counts.boxes[static_cast<size_t>(k)], &e = extents.boxes[static_cast<size_t>(k)];
        EXPECT_EQ(std::vector<int32_t>({c.count, c.left, c.top, c.right, c.bottom}),
                  std::vector<int32_t>({r.count, 0, 0, 0, 0}));
        EXPECT_EQ(std::vector<int32_t>({e.count, e.left, e.top, e.right, e.bottom}),
                  std::vector<int32_t>({0, r.left, r.top, r.right, r.bottom}));
      }
      for (int32_t k = 0; k < listed.count; ++k) {
        const ImageComponent &f = listed.components[k], &r = boxes.components[k];
        const FcRunLabels::Box& b = reused.boxes[static_cast<size_t>(k)];
        EXPECT_EQ(f.count, r.count);
        EXPECT_EQ(f.left, r.left);
        EXPECT_EQ(f.right, r.right);
        EXPECT_EQ(f.top, r.top);
        EXPECT_EQ(f.bottom, r.bottom);
        EXPECT_EQ(b.count, r.count);
        EXPECT_EQ(b.left, r.left);
        EXPECT_EQ(b.right, r.right);
        EXPECT_EQ(b.top, r.top);
        EXPECT_EQ(b.bottom, r.bottom);
      }
      // Painting the runs gives the label image back, runs in raster order without overlap.
      std::vector<int32_t> painted(labels.size(), -1);
      int64_t previous = -1;
      for (size_t i = 0; i < runs.runs.size(); ++i) {
        const FcPixelRun& r = runs.runs[i];
        ASSERT_LE(r.first, r.last);
        int64_t start = int64_t{r.row} * a.width + r.first;
        ASSERT_GT(start, previous);
        previous = int64_t{r.row} * a.width + r.last;
        for (int32_t x = r.first; x <= r.last; ++x) {
          ASSERT_EQ(a.grey8[r.row][x], value);
          painted[static_cast<size_t>(r.row) * a.width + x] = runs.number[i];
        }
      }
      EXPECT_EQ(painted, labels);
      if (listed.components) FreeImageComponents(listed.count, listed.components);
      if (boxes.components) FreeImageComponents(boxes.count, boxes.components);
    }
  });
}

// Drawn shapes whose parts meet only further down, so that components join late, with the root
// of the larger part given up in either direction; '#' is ink, '.' light.
struct Shape {
  const char* name;
  std::vector<const char*> rows;
};
const Shape kJoinShapes[] = {
    {"u", {"#...#", "#...#", "#...#", "#####"}},
    {"comb of three prongs", {"#.#.#.#", "#.#.#.#", "#######"}},
    {"later prong holds more", {"#......######", "#......######", "#.....#######", "#######......"}},
    {"join from the right", {"....#", "#...#", "#...#", "#.###", "###.."}},
    {"diagonal steps stay apart", {"#...", ".#..", "..#.", "...#"}},
    {"spiral", {"#######", "#.....#", "#.###.#", "#.#.#.#", "#.#...#", "#.#####"}},
    {"two joins in one row", {"#.#.#", "#.#.#", "##.##", ".###."}},
    {"wide run over many", {"#.#.#.#.#", "#########", "#.......#", "####.####"}},
};

TEST(FcFast, RunBoxesOfJoiningShapesMatchTheFloodFill) {
  // Buffers that held more components (a dense random image), so stale boxes would show.
  std::mt19937 random(53);
  ImageArray busy = MakeImage(30, 70, [&](int, int) { return random() % 3 ? 255 : 0; });
  FcRunLabels all, counts, extents;
  ASSERT_GT(FcComponentRunBoxes(busy, 0, &all), 20);
  counts = all, extents = all;
  for (const Shape& shape : kJoinShapes) {
    SCOPED_TRACE(shape.name);
    const int h = static_cast<int>(shape.rows.size()), w = static_cast<int>(std::strlen(shape.rows[0]));
    // The shape twice side by side and once turned upside down below, a light border round it all.
    ImageArray a = MakeImage(2 * h + 3, 2 * w + 3, [&](int x, int y) {
      if (y >= 1 && y <= h && x >= 1 && x <= w) return shape.rows[y - 1][x - 1] == '#' ? 0 : 255;
      if (y >= 1 && y <= h && x >= w + 2 && x <= 2 * w + 1) return shape.rows[y - 1][x - w - 2] == '#' ? 0 : 255;
      if (y >= h + 2 && y <= 2 * h + 1 && x >= 1 && x <= w) return shape.rows[2 * h + 1 - y][x - 1] == '#' ? 0 : 255;
      return 255;
    });
    ImComponentList reference = GetImageComponentsFloodFill(a, 0, 1);
    ASSERT_GT(reference.count, 0);
    std::vector<int32_t> label(static_cast<size_t>(a.height) * a.width, -1);
    for (int32_t k = 0; k < reference.count; ++k)
      for (int32_t i = 0; i < reference.components[k].count; ++i) {
        const int32_t* xy = reference.components[k].pixels + 2 * i;
        label[static_cast<size_t>(xy[1]) * a.width + xy[0]] = k;
      }
    ASSERT_EQ(FcComponentRunBoxes(a, 0, &all), reference.count);
    ASSERT_EQ(FcComponentRunCounts(a, 0, &counts), reference.count);
    ASSERT_EQ(FcComponentRunExtents(a, 0, &extents), reference.count);
    ASSERT_EQ(all.boxes.size(), static_cast<size_t>(reference.count));
    ASSERT_EQ(counts.boxes.size(), static_cast<size_t>(reference.count));
    ASSERT_EQ(extents.boxes.size(), static_cast<size_t>(reference.count));
    for (int32_t k = 0; k < reference.count; ++k) {
      const ImageComponent& r = reference.components[k];
      const FcRunLabels::Box &b = all.boxes[k], &c = counts.boxes[k], &e = extents.boxes[k];
      EXPECT_EQ(std::vector<int32_t>({b.count, b.left, b.top, b.right, b.bottom}),
                std::vector<int32_t>({r.count, r.left, r.top, r.right, r.bottom}))
          << "component " << k;
      EXPECT_EQ(std::vector<int32_t>({c.count, c.left, c.top, c.right, c.bottom}),
                std::vector<int32_t>({r.count, 0, 0, 0, 0}));
      EXPECT_EQ(std::vector<int32_t>({e.count, e.left, e.top, e.right, e.bottom}),
                std::vector<int32_t>({0, r.left, r.top, r.right, r.bottom}));
    }
    // Every run carries the number of the component that holds its pixels, and the runs cover
    // all ink.
    std::vector<int32_t> painted(label.size(), -1);
    for (size_t i = 0; i < all.runs.size(); ++i) {
      const FcPixelRun& run = all.runs[i];
      for (int32_t x = run.first; x <= run.last; ++x) painted[static_cast<size_t>(run.row) * a.width + x] = all.number[i];
    }
    EXPECT_EQ(painted, label);
    EXPECT_EQ(counts.number, all.number);
    EXPECT_EQ(extents.number, all.number);
    FreeImageComponents(reference.count, reference.components);
    ImFreeArray(&a);
  }
  ImFreeArray(&busy);
}

// Every width from just under one 64-sample word to past three, so that each length of the
// last part word occurs, with ink touching the row end.
TEST(FcFast, RunBoxesAtEveryRowWidthMatchTheFloodFill) {
  std::mt19937 random(59);
  FcRunLabels labels;
  for (int w = 60; w <= 200; ++w) {
    ImageArray a = MakeImage(4, w, [&](int x, int) { return x >= w - 3 || random() % 3 == 0 ? 0 : 255; });
    ImComponentList reference = GetImageComponentsFloodFill(a, 0, 0);
    ASSERT_EQ(FcComponentRunBoxes(a, 0, &labels), reference.count) << w;
    for (int32_t k = 0; k < reference.count; ++k) {
      const ImageComponent& r = reference.components[k];
      const FcRunLabels::Box& b = labels.boxes[k];
      EXPECT_EQ(std::vector<int32_t>({b.count, b.left, b.top, b.right, b.bottom}),
                std::vector<int32_t>({r.count, r.left, r.top, r.right, r.bottom}))
          << w << " wide, component " << k;
    }
    int32_t long_runs = 0, short_runs = 0, long_plain = 0, short_plain = 0;
    FcCountInkRuns(a, &long_runs, &short_runs);
    FcCountInkRunsPlain(a, &long_plain, &short_plain);
    EXPECT_EQ(long_runs, long_plain) << w;
    EXPECT_EQ(short_runs, short_plain) << w;
    FreeImageComponents(reference.count, reference.components);
    ImFreeArray(&a);
  }
}

TEST(FcFast, IsolatedPixelsMatchThePlainLoop) {
  ForRandomTernary(37, [](const ImageArray& a) {
    // Sparse ink between light samples as well as the random fill.
    for (int sparse : {0, 1}) {
      ImageArray t1 = ImCopyArray(a), t2 = ImCopyArray(a);
      if (sparse)
        for (int y = 0; y < a.height; ++y)
          for (int x = 0; x < a.width; ++x) t1.grey8[y][x] = t2.grey8[y][x] = a.grey8[y][x] == 0 ? 0 : 255;
      ImageArray c1 = MakeImage(a.height, a.width, [](int x, int y) { return (x * 7 + y) % 256; });
      ImageArray c2 = ImCopyArray(c1);
      ImageArray before = ImCopyArray(t1);
      const bool changed = FcIsolatedPixels(t1, c1);
      EXPECT_EQ(changed, !Same(t1, before));
      ImFreeArray(&before);
      FcIsolatedPixelsPlain(t2, c2);
      EXPECT_TRUE(Same(t1, t2));
      EXPECT_TRUE(Same(c1, c2));
      ImFreeArray(&t1), ImFreeArray(&t2), ImFreeArray(&c1), ImFreeArray(&c2);
    }
  });
  // A lone ink sample between light ones goes, one beside another ink sample stays.
  ImageArray t = MakeImage(5, 40, [](int x, int) { return x == 20 || x == 30 || x == 31 ? 0 : 255; });
  ImageArray c = MakeImage(5, 40, [](int, int) { return 255; });
  FcIsolatedPixels(t, c);
  EXPECT_EQ(t.grey8[1][20], 255);
  EXPECT_EQ(c.grey8[1][20], 12);
  EXPECT_EQ(t.grey8[2][30], 0);
  EXPECT_EQ(t.grey8[3][20], 0);  // row h - 2 is left alone
  ImFreeArray(&t), ImFreeArray(&c);
}

TEST(FcFast, InkRunCountsMatchThePlainLoop) {
  int64_t total = 0;
  ForRandomRegions(53, [&](const ImageArray& a, std::mt19937&) {
    int32_t l1 = -1, s1 = -1, l2 = -2, s2 = -2;
    FcCountInkRuns(a, &l1, &s1);
    FcCountInkRunsPlain(a, &l2, &s2);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(s1, s2);
    total += l1 + s1;
  });
  EXPECT_GT(total, 0);
}

TEST(FcFast, VotesMatchThePlainLoop) {
  std::mt19937 random(59);
  for (auto [h, w] : kSizes)
    for (int valid : {0, 1, 7, 10, 255}) {
      // Stretches of one count broken by single other counts.
      int current = 0;
      ImageArray counts = MakeImage(h, w, [&](int, int) {
        if (random() % 23 == 0) current = static_cast<int>(random() % 12);
        return random() % 31 == 0 ? static_cast<int>(random() % 256) : current;
      });
      ImageArray v1 = MakeImage(h, w, [](int, int) { return 3; });
      ImageArray v2 = ImCopyArray(v1);
      FcVotesToImage(valid, counts, v1);
      FcVotesToImagePlain(valid, counts, v2);
      EXPECT_TRUE(Same(v1, v2)) << h << " x " << w << " valid " << valid;
      ImFreeArray(&counts), ImFreeArray(&v1), ImFreeArray(&v2);
    }
}

TEST(FcFast, SharedWarpMatchesTheImageLibrary) {
  std::mt19937 random(61);
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (random() % 100001) / 100000.0; };
  int compared = 0;
  for (int i = 0; i < 60; ++i) {
    int sh = 2 + static_cast<int>(random() % 120), sw = 2 + static_cast<int>(random() % 400);
    // Quadrangles inside, across and beyond the source, some of them far out.
    double spread = i % 10 == 0 ? 5000 : 40;
    double x[4] = {uniform(-spread, sw * 0.4), uniform(sw * 0.6, sw + spread), uniform(sw * 0.6, sw + spread),
                   uniform(-spread, sw * 0.4)};
    double y[4] = {uniform(-spread, sh * 0.4), uniform(-spread, sh * 0.4), uniform(sh * 0.6, sh + spread),
                   uniform(sh * 0.6, sh + spread)};
    int iw = 1 + static_cast<int>(random() % 300), ih = 1 + static_cast<int>(random() % 90);
    int top = static_cast<int>(random() % 4), left = static_cast<int>(random() % 4);
    int bottom = static_cast<int>(random() % 4), right = static_cast<int>(random() % 4);
    if (i % 10 == 5) {
      // A trapezoid narrowing almost to a point, with margins: the extended rows run towards
      // its vanishing line and far out.
      double tx[4] = {0, sw * 1.0, sw * 0.5 + 0.01, sw * 0.5 - 0.01}, ty[4] = {0, 0, sh * 0.3, sh * 0.3};
      std::copy(tx, tx + 4, x), std::copy(ty, ty + 4, y);
      ih = 2 + i % 3, bottom = 40, top = 3;
    }
    int method = i % 3 == 0 ? kImWarpBilinear : kImWarpBilinearNoTables;
    ImTransform* t = ImCreateTransform(x, y, sw, sh, iw, ih, top, left, bottom, right, method, 0);
    if (!t) continue;
    // Two sources of the transform's size and one of another size, warped together.
    ImageArray a = MakeImage(sh, sw, [&](int, int) { return static_cast<int>(random() % 256); });
    ImageArray b = MakeImage(sh, sw, [&](int x, int y) { return (x * 5 + y * 3) % 256; });
    ImageArray c = MakeImage(sh + 3, sw / 2 + 1, [&](int, int) { return static_cast<int>(random() % 256); });
    ImageArray fa = kImInvalidArray, fb = kImInvalidArray, fc = kImInvalidArray;
    const ImageArray* in[] = {&a, &b, &c};
    ImageArray* out[] = {&fa, &fb, &fc};
    ASSERT_EQ(FcWarpSeveral(t, in, out, 3), 0);
    ImageArray ra = ImWarpArray(t, a, nullptr), rb = ImWarpArray(t, b, nullptr), rc = ImWarpArray(t, c, nullptr);
    EXPECT_TRUE(Same(fa, ra)) << i;
    EXPECT_TRUE(Same(fb, rb)) << i;
    EXPECT_TRUE(Same(fc, rc)) << i;
    ++compared;
    ImageArray* all[] = {&a, &b, &c, &fa, &fb, &fc, &ra, &rb, &rc};
    for (ImageArray* p : all) ImFreeArray(p);
    ImDestroyTransform(t);
  }
  EXPECT_GT(compared, 40);
}

// Warps that keep neighbouring pixels on one source row pair and close together (a plate set
// upright at about its own size), over sources narrow and wide, so that runs of pixels reach
// the last source columns and rows.
TEST(FcFast, SharedWarpOfNearlyUprightRegionsMatchesTheImageLibrary) {
  struct Case {
    int sw, sh, iw, ih;
    double turn;  // radians
  };
  const Case cases[] = {{16, 12, 16, 12, 0.0},   {17, 9, 17, 9, 0.01},    {31, 20, 40, 20, -0.02},
                        {64, 30, 60, 28, 0.05},  {200, 60, 210, 64, 0.0}, {200, 60, 100, 30, 0.03},
                        {90, 40, 150, 50, -0.1}, {15, 10, 15, 10, 0.0}};
  std::mt19937 random(89);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sw << " x " << c.sh << " to " << c.iw << " x " << c.ih << " turn " << c.turn);
    // The whole source turned about its centre: corners run up to the last column and row.
    const double cx = (c.sw - 1) / 2.0, cy = (c.sh - 1) / 2.0, co = std::cos(c.turn), si = std::sin(c.turn);
    const double px[4] = {0, c.sw - 1.0, c.sw - 1.0, 0}, py[4] = {0, 0, c.sh - 1.0, c.sh - 1.0};
    double x[4], y[4];
    for (int k = 0; k < 4; ++k)
      x[k] = cx + (px[k] - cx) * co - (py[k] - cy) * si, y[k] = cy + (px[k] - cx) * si + (py[k] - cy) * co;
    for (int method : {kImWarpBilinear, kImWarpBilinearNoTables}) {
      ImTransform* t = ImCreateTransform(x, y, c.sw, c.sh, c.iw, c.ih, 1, 2, 1, 2, method, 0);
      ASSERT_NE(t, nullptr);
      ImageArray a = MakeImage(c.sh, c.sw, [&](int, int) { return static_cast<int>(random() % 256); });
      ImageArray b = MakeImage(c.sh, c.sw, [&](int x, int y) { return (x * 9 + y * 4) % 256; });
      ImageArray fa = kImInvalidArray, fb = kImInvalidArray;
      const ImageArray* in[] = {&a, &b};
      ImageArray* out[] = {&fa, &fb};
      ASSERT_EQ(FcWarpSeveral(t, in, out, 2), 0);
      ImageArray ra = ImWarpArray(t, a, nullptr), rb = ImWarpArray(t, b, nullptr);
      EXPECT_TRUE(Same(fa, ra));
      EXPECT_TRUE(Same(fb, rb));
      ImageArray* all[] = {&a, &b, &fa, &fb, &ra, &rb};
      for (ImageArray* p : all) ImFreeArray(p);
      ImDestroyTransform(t);
    }
  }
}

TEST(FcFast, SharedWarpBeyondTheVanishingLine) {
  // A trapezoid narrowing downwards: the mapping sends the line a frame height above it to
  // infinity, and the rows of the top margin reach that line and pass it.
  const double x[4] = {0, 8, 6, 2}, y[4] = {0, 0, 4, 4};
  ImTransform* t = ImCreateTransform(x, y, 20, 20, 9, 3, 3, 2, 2, 2, kImWarpBilinearNoTables, 0);
  ASSERT_NE(t, nullptr);
  double px[1] = {4}, py[1] = {1};  // canvas row 1 is two rows above the inner frame, on the line
  ImTransformPointsInverse(t, px, py, 1);
  EXPECT_FALSE(std::fabs(px[0]) < (1 << 30) && std::fabs(py[0]) < (1 << 30));
  ImageArray a = MakeImage(20, 20, [](int x, int y) { return (x * 11 + y * 7 + 5) % 256; });
  ImageArray fast = kImInvalidArray;
  const ImageArray* in[] = {&a};
  ImageArray* out[] = {&fast};
  ASSERT_EQ(FcWarpSeveral(t, in, out, 1), 0);
  ImageArray reference = ImWarpArray(t, a, nullptr);
  EXPECT_TRUE(Same(fast, reference));
  ImFreeArray(&a), ImFreeArray(&fast), ImFreeArray(&reference);
  ImDestroyTransform(t);
}

TEST(FcFast, NearestResamplingMatchesTheImageLibrary) {
  std::mt19937 random(67);
  const std::pair<int, int> sources[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {64, 280}, {150, 700}, {37, 41}};
  const std::pair<int, int> targets[] = {{1, 1}, {1, 20}, {2, 2}, {112, 490}, {64, 280}, {30, 50}, {224, 980}};
  for (auto [sh, sw] : sources)
    for (auto [th, tw] : targets) {
      ImageArray a = MakeImage(sh, sw, [&](int, int) { return static_cast<int>(random() % 256); });
      ImageArray b = MakeImage(sh, sw, [&](int, int) { return static_cast<int>(random() % 256); });
      ImageArray fa = kImInvalidArray, fb = kImInvalidArray;
      const ImageArray* in[] = {&a, &b};
      ImageArray* out[] = {&fa, &fb};
      ASSERT_EQ(FcResampleNearest(in, out, 2, th, tw), 0);
      ImageArray ra = ImResampleArray(a, th, tw, kImNearestInt), rb = ImResampleArray(b, th, tw, kImNearestInt);
      EXPECT_TRUE(Same(fa, ra)) << sh << " x " << sw << " to " << th << " x " << tw;
      EXPECT_TRUE(Same(fb, rb)) << sh << " x " << sw << " to " << th << " x " << tw;
      ImFreeArray(&a), ImFreeArray(&b), ImFreeArray(&fa), ImFreeArray(&fb), ImFreeArray(&ra), ImFreeArray(&rb);
    }
  // Sources of different sizes are refused without targets.
  ImageArray a = MakeImage(4, 5, [](int, int) { return 1; }), b = MakeImage(5, 4, [](int, int) { return 1; });
  ImageArray fa = kImInvalidArray, fb = kImInvalidArray;
  const ImageArray* in[] = {&a, &b};
  ImageArray* out[] = {&fa, &fb};
  EXPECT_EQ(FcResampleNearest(in, out, 2, 8, 8), 1);
  EXPECT_FALSE(ImArrayValid(fa));
  EXPECT_FALSE(ImArrayValid(fb));
  ImFreeArray(&a), ImFreeArray(&b);
}

// Sources about 2.1 times as wide as the target: sixteen neighbouring targets span 31 or 32
// source columns, so blocks that fit a window alternate with blocks that do not, in odd and
// even numbers of blocks.
TEST(FcFast, NearestResamplingWithSomeBlocksPastTheWindowMatchesTheImageLibrary) {
  std::mt19937 random(73);
  const std::pair<int, int> widths[] = {{1029, 490}, {1050, 500}, {693, 330}, {70, 33}, {2100, 1000}, {986, 490}};
  for (auto [sw, tw] : widths) {
    ImageArray a = MakeImage(5, sw, [&](int, int) { return static_cast<int>(random() % 256); });
    ImageArray b = MakeImage(5, sw, [&](int x, int y) { return (x * 3 + y) % 256; });
    ImageArray fa = kImInvalidArray, fb = kImInvalidArray;
    const ImageArray* in[] = {&a, &b};
    ImageArray* out[] = {&fa, &fb};
    ASSERT_EQ(FcResampleNearest(in, out, 2, 9, tw), 0);
    ImageArray ra = ImResampleArray(a, 9, tw, kImNearestInt), rb = ImResampleArray(b, 9, tw, kImNearestInt);
    EXPECT_TRUE(Same(fa, ra)) << sw << " to " << tw;
    EXPECT_TRUE(Same(fb, rb)) << sw << " to " << tw;
    ImFreeArray(&a), ImFreeArray(&b), ImFreeArray(&fa), ImFreeArray(&fb), ImFreeArray(&ra), ImFreeArray(&rb);
  }
}

TEST(FcFast, NearestResamplingOfLevelSizesMatchesTheImageLibrary) {
  // Widths of levels against the stack (both ways, up to twice as wide), source rows that end
  // just past a window of 32, and sizes alternating from call to call on one thread.
  std::mt19937 random(69);
  const std::pair<int, int> sources[] = {{78, 295}, {161, 568}, {40, 32}, {40, 33}, {12, 47}, {30, 63}, {9, 800}};
  const std::pair<int, int> targets[] = {{112, 421}, {112, 394}, {20, 16}, {7, 31}, {50, 33}, {5, 64}, {3, 1601}};
  for (int round = 0; round < 2; ++round)
    for (auto [sh, sw] : sources)
      for (auto [th, tw] : targets) {
        ImageArray a = MakeImage(sh, sw, [&](int, int) { return static_cast<int>(random() % 256); });
        ImageArray fa = kImInvalidArray;
        const ImageArray* in[] = {&a};
        ImageArray* out[] = {&fa};
        ASSERT_EQ(FcResampleNearest(in, out, 1, th, tw), 0);
        ImageArray ra = ImResampleArray(a, th, tw, kImNearestInt);
        EXPECT_TRUE(Same(fa, ra)) << sh << " x " << sw << " to " << th << " x " << tw;
        ImFreeArray(&a), ImFreeArray(&fa), ImFreeArray(&ra);
      }
}

TEST(FcFast, MeanFilterMatchesThePlainLoopAtEveryWidth) {
  // Widths around the sixteen- and eight-sample steps and their tails (a single row or column
  // is copied, as the image library does); random greys, and only 0 and 255 for the largest sums.
  std::mt19937 random(71);
  for (int w = 2; w <= 70; ++w)
    for (int h : {2, 3, 4, 7})
      for (bool extremes : {false, true}) {
        ImageArray a = MakeImage(h, w, [&](int, int) {
          return extremes ? (random() % 4 ? 255 : 0) : static_cast<int>(random() % 256);
        });
        ImageArray fast = FcMeanFilter3x3(a);
        ImageArray plain = ImCreateArray(h, w, 1);
        FcMeanFilterPlain(a, plain);
        EXPECT_TRUE(Same(fast, plain)) << h << " x " << w << (extremes ? " extremes" : "");
        ImFreeArray(&a), ImFreeArray(&fast), ImFreeArray(&plain);
      }
}

TEST(FcFast, GradientMatchesThePlainLoopAtEveryWidth) {
  std::mt19937 random(73);
  for (int w = 1; w <= 70; ++w)
    for (int h : {1, 2, 3, 4, 7}) {
      // Random samples and hard edges, so the sums reach the clamp at 255.
      ImageArray a = MakeImage(h, w, [&](int x, int) { return random() % 3 ? static_cast<int>(random() % 256) : (x % 2) * 255; });
      ImageArray fast = FcGradientMagnitude(a);
      ASSERT_TRUE(ImArrayValid(fast));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          int expected = 0;
          if (y > 0 && y + 1 < h && x > 0 && x + 1 < w) {
            auto at = [&](int dx, int dy) { return static_cast<int>(a.grey8[y + dy][x + dx]); };
            int gx = at(-1, -1) + 2 * at(-1, 0) + at(-1, 1) - at(1, -1) - 2 * at(1, 0) - at(1, 1);
            int gy = at(-1, 1) + 2 * at(0, 1) + at(1, 1) - at(-1, -1) - 2 * at(0, -1) - at(1, -1);
            expected = std::min(255, std::abs(gx) + std::abs(gy));
          }
          ASSERT_EQ(fast.grey8[y][x], expected) << h << " x " << w << " at " << x << "," << y;
        }
      ImFreeArray(&a), ImFreeArray(&fast);
    }
}

TEST(FcFast, TernaryMatchesThePlainLoopAtEveryWidth) {
  std::mt19937 random(79);
  for (int w = 5; w <= 70; ++w)
    for (int h : {5, 6, 9}) {
      ImageArray level = MakeImage(h, w, [&](int, int) { return static_cast<int>(random() % 256); });
      ImageArray smooth = MakeImage(h, w, [&](int, int) { return static_cast<int>(random() % 256); });
      ImageArray grad = MakeImage(h, w, [&](int, int) { return static_cast<int>(random() % 12); });
      for (int bright : {0, 128, 256}) {
        ImageArray fast = FcTernaryImage(level, smooth, grad, bright, 5);
        ImageArray plain = FcTernaryImagePlain(level, smooth, grad, bright, 5);
        EXPECT_TRUE(Same(fast, plain)) << h << " x " << w << " bright " << bright;
        ImFreeArray(&fast), ImFreeArray(&plain);
      }
      ImFreeArray(&level), ImFreeArray(&smooth), ImFreeArray(&grad);
    }
}

// Both thresholds at their limits and between, gradients and levels of the whole byte range,
// at widths the 32-sample loop and its last overlapping block take.
TEST(FcFast, TernaryMatchesThePlainLoopAtTheThresholdLimits) {
  std::mt19937 random(83);
  for (int w : {5, 35, 36, 37, 67, 100})
    for (int bright : {0, 1, 127, 255, 256})
      for (int min_gradient : {0, 1, 5, 128, 255, 256}) {
        const int h = 7;
        ImageArray level = MakeImage(h, w, [&](int, int) { return static_cast<int>(random() % 256); });
        ImageArray smooth = MakeImage(h, w, [&](int, int) { return static_cast<int>(random() % 256); });
        // Values next to the thresholds more often than chance gives them.
        ImageArray grad = MakeImage(h, w, [&](int, int) {
          const int r = static_cast<int>(random() % 4);
          return r == 0 ? std::clamp(min_gradient - 1, 0, 255) : r == 1 ? std::min(min_gradient, 255) : static_cast<int>(random() % 256);
        });
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            if (random() % 3 == 0) level.grey8[y][x] = static_cast<uint8_t>(std::clamp(bright - static_cast<int>(random() % 2), 0, 255));
        ImageArray fast = FcTernaryImage(level, smooth, grad, bright, min_gradient);
        ImageArray plain = FcTernaryImagePlain(level, smooth, grad, bright, min_gradient);
        EXPECT_TRUE(Same(fast, plain)) << w << " wide, bright " << bright << ", min gradient " << min_gradient;
        ImFreeArray(&level), ImFreeArray(&smooth), ImFreeArray(&grad), ImFreeArray(&fast), ImFreeArray(&plain);
      }
}

// Counts of ink (red), flat (green) and light (blue) over g levels, flat-dominant stretches
// of every length down the columns and whole flat rows among them.
TEST(FcFast, FlatMaskMatchesThePlainLoop) {
  std::mt19937 random(71);
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 17}, {7, 16}, {112, 33}, {224, 90}, {60, 301}, {256, 20}};
  int columns = 0, rows = 0;
  for (auto [h, w] : sizes)
    for (int g : {1, 4, 30}) {
      ImageArray tc = ImCreateArray(h, w, 2);
      const int favoured = static_cast<int>(random() % 3);
      for (int y = 0; y < h; ++y) {
        const bool flat_row = random() % 9 == 0;
        for (int x = 0; x < w; ++x) {
          int ink = static_cast<int>(random() % (g + 1)), flat = static_cast<int>(random() % (g + 1));
          if (flat_row || (x % 3 == favoured && random() % 5 != 0)) flat = g;
          tc.red8[y][x] = static_cast<uint8_t>(ink), tc.green8[y][x] = static_cast<uint8_t>(flat);
          tc.blue8[y][x] = static_cast<uint8_t>(std::max(0, g - ink - flat));
        }
      }
      ImageArray fast = ImCreateClearedArray(h, w, 1), plain = ImCreateClearedArray(h, w, 1);
      int32_t fast_always = -1, plain_always = -2;
      FcFlatMaskOf(tc, g, fast, &fast_always);
      FcFlatMaskPlain(tc, g, plain, &plain_always);
      EXPECT_TRUE(Same(fast, plain)) << h << " x " << w << " g " << g;
      EXPECT_EQ(fast_always, plain_always) << h << " x " << w << " g " << g;
      for (int x = 0; x < w; ++x) {
        bool all = true;
        for (int y = 0; y < h; ++y) all = all && plain.grey8[y][x] == 255;
        columns += all;
      }
      for (int y = 0; y < h; ++y) rows += std::count(plain.grey8[y], plain.grey8[y] + w, 255) == w;
      ImFreeArray(&tc), ImFreeArray(&fast), ImFreeArray(&plain);
    }
  EXPECT_GT(columns, 0);
  EXPECT_GT(rows, 0);
}

TEST(FcFast, LongRunsBecomeFlat) {
  ForRandomTernary(41, [](const ImageArray& a) {
    // Fixed limits (also those a run must cover a whole bit word to pass) and the level's
    // own, 40 % of the width.
    for (int32_t long_run : {0, 1, 3, 17, 126, 127, 128, 150, (40 * a.width + 50) / 100}) {
      ImageArray t1 = ImCopyArray(a), t2 = ImCopyArray(a);
      ImageArray c1 = MakeImage(a.height, a.width, [](int, int) { return 255; });
      ImageArray c2 = ImCopyArray(c1);
      FcFlattenLongRuns(t1, c1, long_run);
      for (int32_t y = 0; y < a.height; ++y) {
        uint8_t* row = t2.grey8[y];
        for (int32_t x = 0; x < a.width;) {
          if (row[x] != 0) {
            ++x;
            continue;
          }
          int32_t e = x;
          while (e < a.width && row[e] == 0) ++e;
          if (e - x > long_run)
            for (int32_t i = x; i < e; ++i) row[i] = 127, c2.grey8[y][i] = 1;
          x = e;
        }
      }
      EXPECT_TRUE(Same(t1, t2)) << long_run;
      EXPECT_TRUE(Same(c1, c2)) << long_run;
      ImFreeArray(&t1), ImFreeArray(&t2), ImFreeArray(&c1), ImFreeArray(&c2);
    }
  });
}

}  // namespace
