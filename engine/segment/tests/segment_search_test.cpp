// SegmentFindCandidates as its callers see it: region geometry and margins, the search box
// and the crop rule, search areas of every kind, polarity and inversion, hostile inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "image/im_draw.h"
#include "image/im_transform.h"
#include "image/image_array.h"
#include "scene_render.h"
#include "segment/segment.h"

namespace {

struct Params {
  SegmentParameters* p = nullptr;
  Params() {
    SegmentCreateParameters(&p);
    p->min_score_offset = 30;  // as the recognition context sets it
  }
  ~Params() { SegmentDestroyParameters(p); }
  SegmentParameters* operator->() const { return p; }
  void Levels(std::initializer_list<int32_t> levels) {
    ASSERT_EQ(SegmentSetScaleList(p, levels.begin(), static_cast<int32_t>(levels.size())), kSegmentOk);
  }
};

struct Owned {
  ImageArray a;
  explicit Owned(ImageArray array) : a(array) {}
  ~Owned() { ImFreeArray(&a); }
};

// Every candidate is a well-formed region of the image.
void ExpectWellFormed(const std::vector<SegmentCandidate>& list, const ImageArray& image) {
  static const int32_t heights[] = {13, 17, 19, 26, 32, 39, 52, 65, 104, 208};
  for (const SegmentCandidate& c : list) {
    EXPECT_GE(c.left, 0);
    EXPECT_GE(c.top, 0);
    EXPECT_LT(c.right, image.width);
    EXPECT_LT(c.bottom, image.height);
    EXPECT_EQ(c.width, c.right - c.left + 1);
    EXPECT_EQ(c.height, c.bottom - c.top + 1);
    EXPECT_GT(c.width, 0);
    EXPECT_GT(c.height, 0);
    EXPECT_GE(c.score, 0);
    EXPECT_LE(c.score, 1000);
    EXPECT_NE(std::find(std::begin(heights), std::end(heights), c.char_height), std::end(heights));
    EXPECT_EQ(c.reserved1, 0);
    EXPECT_EQ(c.reserved2, 0);
    EXPECT_TRUE(c.polarity == 1 || c.polarity == 2);
    EXPECT_TRUE(c.rows == 1 || c.rows == 2);
  }
}

std::vector<SegmentCandidate> Find(const ImageArray& image, const SegmentParameters* p, int* code = nullptr) {
  SegmentCandidateList list{-7, nullptr};
  const int rc = SegmentFindCandidates(image, &list, p);
  if (code) {
    *code = rc;
  } else {
    EXPECT_EQ(rc, kSegmentOk);
  }
  std::vector<SegmentCandidate> out(list.candidates, list.candidates + list.count);
  if (list.count == 0) {
    EXPECT_EQ(list.candidates, nullptr);
  }
  SegmentFreeCandidates(&list);
  EXPECT_EQ(list.count, 0);
  ExpectWellFormed(out, image);
  return out;
}

bool Same(const SegmentCandidate& a, const SegmentCandidate& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool Contains(const SegmentCandidate& c, int32_t row, int32_t column) {
  return row >= c.top && row <= c.bottom && column >= c.left && column <= c.right;
}

TEST(SegmentSearch, RegionIsTheLevelBoxWidenedByTheMargins) {
  // One line of 13-pixel characters: the one-row box at level 0 is 10 rows by 71 columns.
  Owned picture(scene::RenderTextPicture(120, 400, 13, 1, 7));
  Params p;
  p.Levels({0});
  p->margin_factor_w = 0;
  p->margin_factor_h = 0;
  std::vector<SegmentCandidate> bare = Find(picture.a, p.p);
  ASSERT_FALSE(bare.empty());
  EXPECT_EQ(bare[0].width, 71);
  EXPECT_EQ(bare[0].height, 10);
  EXPECT_EQ(bare[0].char_height, 13);
  EXPECT_EQ(bare[0].rows, 1);
  EXPECT_EQ(bare[0].polarity, 1);
  EXPECT_TRUE(Contains(bare[0], 60, 200));
  // 50 % of 71 = 35 columns at each side, 150 % of 10 = 15 rows at top and bottom.
  p->margin_factor_w = 50;
  p->margin_factor_h = 150;
  std::vector<SegmentCandidate> wide = Find(picture.a, p.p);
  ASSERT_FALSE(wide.empty());
  EXPECT_EQ(wide[0].left, bare[0].left - 35);
  EXPECT_EQ(wide[0].right, bare[0].right + 35);
  EXPECT_EQ(wide[0].top, bare[0].top - 15);
  EXPECT_EQ(wide[0].bottom, bare[0].bottom + 15);
  EXPECT_EQ(wide[0].score, bare[0].score);
}

TEST(SegmentSearch, LevelBoxesAreScaledEdgeByEdge) {
  // 26-pixel characters at level 3 (half size): edges double, so 10 rows become 19 and 71 columns 141.
  Owned picture(scene::RenderTextPicture(240, 640, 26, 1, 8));
  Params p;
  p.Levels({3});
  p->margin_factor_w = 0;
  p->margin_factor_h = 0;
  std::vector<SegmentCandidate> found = Find(picture.a, p.p);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].char_height, 26);
  EXPECT_EQ(found[0].height, 19);
  EXPECT_EQ(found[0].width, 141);
  EXPECT_TRUE(Contains(found[0], 120, 320));
}

TEST(SegmentSearch, TwoRowRegion) {
  // Two lines close together, as on a two-row plate: the two-row box is 21 by 51 at level 0.
  Owned picture(scene::RenderTextPicture(40, 300, 10, 2, 9));
  Params p;
  p.Levels({0});
  p->rows_mode = 2;
  p->margin_factor_w = 0;
  p->margin_factor_h = 0;
  std::vector<SegmentCandidate> found = Find(picture.a, p.p);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].rows, 2);
  EXPECT_EQ(found[0].width, 51);
  EXPECT_EQ(found[0].height, 21);
  EXPECT_TRUE(Contains(found[0], 20, 150));
}

TEST(SegmentSearch, LastLevelRegionsWithoutAPredecessorAreKept) {
  // Levels 9 then 3 on 150 rows: level 9 has 9 rows (an empty stroke map), so the line of
  // 26-pixel characters is seen only at the last level, by a blob no earlier blob links to.
  Owned picture(scene::RenderTextPicture(150, 640, 26, 1, 8));
  Params p;
  p.Levels({9, 3});
  const std::vector<SegmentCandidate> found = Find(picture.a, p.p);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].char_height, 26);
  EXPECT_TRUE(Contains(found[0], 75, 320));
}

TEST(SegmentSearch, SearchBoxBelowElevenRowsOrFiftyOneColumnsFindsNothing) {
  scene::Options o;
  o.plate_width = 200;
  o.seed = 21;
  scene::Scene s = scene::Render(o);
  Owned image(s.image);
  Params p;
  ASSERT_FALSE(Find(image.a, p.p).empty());
  const int32_t row = (s.plate.top + s.plate.bottom) / 2, column = (s.plate.left + s.plate.right) / 2;
  struct Case {
    int32_t top, left, bottom, right;
  } cases[] = {
      {row - 5, 0, row + 4, -1},                 // 10 rows
      {0, column - 25, -1, column + 24},         // 50 columns
      {s.image.height - 10, 0, -1, -1},          // 10 rows up to the edge
      {500, 0, 900, -1},                         // below the image: nothing left after clipping
  };
  for (const Case& c : cases) {
    SegmentSetSearchArea(p.p, SegmentCreateSearchArea(c.top, c.left, c.bottom, c.right, 1, 1, nullptr));
    ASSERT_NE(p->search_area, nullptr);
    EXPECT_TRUE(Find(image.a, p.p).empty()) << c.top << " " << c.left;
  }
  // An image of 10 rows or 50 columns is a search box of that size too.
  SegmentSetSearchArea(p.p, nullptr);
  Owned flat(ImCropArray(s.image, 0, 0, 10, s.image.width));
  Owned narrow(ImCropArray(s.image, 0, 0, s.image.height, 50));
  EXPECT_TRUE(Find(flat.a, p.p).empty());
  EXPECT_TRUE(Find(narrow.a, p.p).empty());
}

// Candidates of a cluttered scene, with and without an area of interest.
struct Cluttered {
  scene::Scene s;
  Owned image;
  Cluttered() : s(Render()), image(s.image) {}
  static scene::Scene Render() {
    scene::Options o;
    o.plate_width = 150;
    o.seed = 33;
    o.clutter_texts = 6;
    return scene::Render(o);
  }
};

TEST(SegmentSearch, AreaOfNinetyPercentSearchesTheWholeImage) {
  Cluttered k;
  Params p;
  const std::vector<SegmentCandidate> all = Find(k.image.a, p.p);
  ASSERT_GE(all.size(), 3u);
  // Rows 0..431 of 480: 10 % outside, so the whole image is searched and the centre test
  // removes what lies below.
  SegmentSetSearchArea(p.p, SegmentCreateSearchArea(0, 0, 431, -1, 1, 1, nullptr));
  std::vector<SegmentCandidate> expected;
  for (const SegmentCandidate& c : all)
    if ((c.top + c.bottom) / 2 <= 431) expected.push_back(c);
  const std::vector<SegmentCandidate> found = Find(k.image.a, p.p);
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < found.size(); ++i) EXPECT_TRUE(Same(found[i], expected[i])) << i;
}

TEST(SegmentSearch, AreaOfHalfTheImageSearchesTheCropOnly) {
  Cluttered k;
  Params p;
  // Columns 160..479 of 640: 50 % outside, so only the crop is searched.
  SegmentSetSearchArea(p.p, SegmentCreateSearchArea(0, 160, -1, 479, 1, 1, nullptr));
  const std::vector<SegmentCandidate> found = Find(k.image.a, p.p);
  Owned crop(ImCropArray(k.image.a, 0, 160, 480, 320));
  Params plain;
  std::vector<SegmentCandidate> expected = Find(crop.a, plain.p);
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < found.size(); ++i) {
    SegmentCandidate e = expected[i];
    e.left += 160;
    e.right += 160;
    EXPECT_TRUE(Same(found[i], e)) << i;
    EXPECT_GE(found[i].left, 160);
    EXPECT_LE(found[i].right, 479);
  }
}

TEST(SegmentSearch, HalfHeightFieldsDoubleTheAreaRows) {
  SegmentSearchArea* a = SegmentCreateSearchArea(100, 0, 200, -1, 1, 3, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, kSegmentAreaRectangle);
  EXPECT_EQ(a->first.row, 200);
  EXPECT_EQ(a->first.column, 0);
  EXPECT_EQ(a->second.row, 400);
  EXPECT_EQ(a->second.row_flag, 1);
  EXPECT_EQ(a->second.column_flag, 0);  // -1: the last column of whatever image is searched
  EXPECT_EQ(a->top, -1);                // the stored area keeps no clipped rectangle
  // Found regions have their centres in rows 200..400 of the working image.
  Cluttered k;
  Params p;
  SegmentSetSearchArea(p.p, a);
  for (const SegmentCandidate& c : Find(k.image.a, p.p)) {
    EXPECT_GE((c.top + c.bottom) / 2, 200);
    EXPECT_LE((c.top + c.bottom) / 2, 400);
  }
}

TEST(SegmentSearch, TurnedAreaOfInterest) {
  // Orientation 3 (half turn): rows and columns count from the far edges.
  SegmentSearchArea* a = SegmentCreateSearchArea(10, 20, 150, -1, 3, 1, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->first.row_flag, 0);
  EXPECT_EQ(a->first.column_flag, 0);
  EXPECT_EQ(a->second.column_flag, 1);
  // In a 480 x 640 image that is rows 329..469, columns 0..619.
  Cluttered k;
  Params p;
  SegmentSetSearchArea(p.p, a);
  const std::vector<SegmentCandidate> found = Find(k.image.a, p.p);
  for (const SegmentCandidate& c : found) {
    EXPECT_GE((c.top + c.bottom) / 2, 329);
    EXPECT_LE((c.left + c.right) / 2, 619);
  }
  Owned crop(ImCropArray(k.image.a, 329, 0, 141, 620));
  Params plain;
  EXPECT_EQ(found.size(), Find(crop.a, plain.p).size());
}

std::vector<uint8_t> MaskOf(int32_t rows, int32_t columns, int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
  std::vector<uint8_t> m(size_t(rows) * columns, 0);
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c) m[size_t(r) * columns + c] = 7;  // any non-zero byte is inside
  return m;
}

TEST(SegmentSearch, MaskAreas) {
  Cluttered k;
  Params p;
  const std::vector<SegmentCandidate> all = Find(k.image.a, p.p);
  // An empty mask finds nothing; inverted it is the whole image.
  std::vector<uint8_t> none(48 * 64, 0);
  SegmentSearchArea* a = SegmentCreateSearchAreaFromMask(none.data(), 48, 64, 0, 1, 1, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->min_row, -1);
  EXPECT_EQ(a->max_column, -1);
  SegmentSetSearchArea(p.p, a);
  EXPECT_TRUE(Find(k.image.a, p.p).empty());
  SegmentSetSearchArea(p.p, SegmentCreateSearchAreaFromMask(none.data(), 48, 64, 1, 1, 1, nullptr));
  EXPECT_EQ(p->search_area->min_row, 0);
  EXPECT_EQ(p->search_area->max_row, 47);
  const std::vector<SegmentCandidate> whole = Find(k.image.a, p.p);
  ASSERT_EQ(whole.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_TRUE(Same(whole[i], all[i]));
  // Mask rows 20..40 of 48 (image rows 200..409): every centre lies on an inside cell.
  std::vector<uint8_t> band = MaskOf(48, 64, 20, 40, 0, 63);
  band[30 * 64 + 5] = 0;  // a hole: no centre may map onto it
  SegmentSetSearchArea(p.p, SegmentCreateSearchAreaFromMask(band.data(), 48, 64, 0, 1, 1, nullptr));
  EXPECT_EQ(p->search_area->min_row, 20);
  EXPECT_EQ(p->search_area->max_row, 40);
  for (const SegmentCandidate& c : Find(k.image.a, p.p)) {
    const int32_t r = (c.top + c.bottom) / 2 * 48 / 480, col = (c.left + c.right) / 2 * 64 / 640;
    EXPECT_EQ(band[size_t(r) * 64 + col] != 0, true) << r << "," << col;
    EXPECT_GE(c.top, 200);
    EXPECT_LE(c.bottom, 409);
  }
  EXPECT_EQ(SegmentCreateSearchAreaFromMask(nullptr, 48, 64, 0, 1, 1, nullptr), nullptr);
  EXPECT_EQ(SegmentCreateSearchAreaFromMask(band.data(), 0, 64, 0, 1, 1, nullptr), nullptr);
  EXPECT_EQ(SegmentCreateSearchAreaFromMask(band.data(), 48, -1, 0, 1, 1, nullptr), nullptr);
}

TEST(SegmentSearch, RandomAreasKeepOnlyCentresInside) {
  // Rectangles with corners in any order, beyond the image or at its edges, and masks of any
  // size against the image: every region found has its centre inside the area.
  Cluttered k;
  const int32_t H = k.image.a.height, W = k.image.a.width;
  std::mt19937 random(41);
  auto pick = [&](int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(random() % uint32_t(hi - lo + 1)); };
  size_t checked = 0;
  for (int trial = 0; trial < 24; ++trial) {
    Params p;
    if (trial % 2 == 0) {
      const int32_t top = pick(-50, H + 50), left = pick(-50, W + 50);
      const int32_t bottom = random() % 5 == 0 ? -1 : pick(-50, H + 50);
      const int32_t right = random() % 5 == 0 ? -1 : pick(-50, W + 50);
      SegmentSetSearchArea(p.p, SegmentCreateSearchArea(top, left, bottom, right, 1, 1, nullptr));
      const int32_t r0 = std::clamp(std::min(top, bottom == -1 ? H - 1 : bottom), 0, H - 1);
      const int32_t r1 = std::clamp(std::max(top, bottom == -1 ? H - 1 : bottom), 0, H - 1);
      const int32_t c0 = std::clamp(std::min(left, right == -1 ? W - 1 : right), 0, W - 1);
      const int32_t c1 = std::clamp(std::max(left, right == -1 ? W - 1 : right), 0, W - 1);
      for (const SegmentCandidate& c : Find(k.image.a, p.p)) {
        const int32_t row = (c.top + c.bottom) / 2, column = (c.left + c.right) / 2;
        EXPECT_TRUE(row >= r0 && row <= r1 && column >= c0 && column <= c1) << trial;
        ++checked;
      }
    } else {
      const int32_t rows = pick(1, 900), columns = pick(1, 1300);
      std::vector<uint8_t> mask(size_t(rows) * columns, 0);
      const int32_t blocks = pick(0, 4);
      for (int b = 0; b < blocks; ++b) {
        const int32_t r = pick(0, rows - 1), c = pick(0, columns - 1);
        const int32_t h = pick(1, rows), w = pick(1, columns);
        for (int32_t y = r; y < std::min(rows, r + h); ++y)
          for (int32_t x = c; x < std::min(columns, c + w); ++x) mask[size_t(y) * columns + x] = 1;
      }
      SegmentSetSearchArea(p.p, SegmentCreateSearchAreaFromMask(mask.data(), rows, columns, 0, 1, 1, nullptr));
      ASSERT_NE(p->search_area, nullptr);
      const std::vector<SegmentCandidate> found = Find(k.image.a, p.p);
      if (blocks == 0) {
        EXPECT_TRUE(found.empty());
      }
      for (const SegmentCandidate& c : found) {
        const int64_t r = int64_t{(c.top + c.bottom) / 2} * rows / H, col = int64_t{(c.left + c.right) / 2} * columns / W;
        EXPECT_EQ(mask[size_t(r) * columns + col], 1) << trial;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 10u);  // the areas do let regions through
}

TEST(SegmentSearch, TurnedMask) {
  // One inside cell of a 4 x 6 mask; a quarter turn gives a 6 x 4 mask with one inside cell.
  std::vector<uint8_t> one = MaskOf(4, 6, 1, 1, 4, 4);
  for (int orientation : {2, 4, 6, 8}) {
    SegmentSearchArea* a = SegmentCreateSearchAreaFromMask(one.data(), 4, 6, 0, orientation, 1, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mask_rows, 6);
    EXPECT_EQ(a->mask_columns, 4);
    int inside = 0;
    for (int i = 0; i < 24; ++i) inside += a->mask[i];
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(a->min_row, a->max_row);
    EXPECT_EQ(a->min_column, a->max_column);
    SegmentDestroySearchArea(a);
  }
  SegmentSearchArea* same = SegmentCreateSearchAreaFromMask(one.data(), 4, 6, 0, 1, 1, nullptr);
  EXPECT_EQ(same->min_row, 1);
  EXPECT_EQ(same->min_column, 4);
  SegmentDestroySearchArea(same);
  SegmentDestroySearchArea(nullptr);
}

// A transform whose quadrangle is the whole source: the canvas is the source itself.
ImTransform* Identity(int32_t height, int32_t width) {
  const double x[4] = {0, double(width - 1), double(width - 1), 0};
  const double y[4] = {0, 0, double(height - 1), double(height - 1)};
  return ImCreateTransform(x, y, width, height, width, height, 0, 0, 0, 0, kImWarpBilinear, 1);
}

TEST(SegmentSearch, AreasThroughAReferenceFrame) {
  ImTransform* t = Identity(120, 160);
  ASSERT_NE(t, nullptr);
  // The rectangle rows 30..59, columns 40..-1 (to the edge) becomes a mask of the canvas.
  SegmentSearchArea* a = SegmentCreateSearchArea(30, 40, 59, -1, 1, 3, t);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, kSegmentAreaMask);
  EXPECT_EQ(a->mask_rows, 120);
  EXPECT_EQ(a->mask_columns, 160);
  EXPECT_NEAR(a->min_row, 30, 1);
  EXPECT_NEAR(a->max_row, 59, 1);
  EXPECT_NEAR(a->min_column, 40, 1);
  EXPECT_NEAR(a->max_column, 159, 1);
  SegmentDestroySearchArea(a);
  // A caller mask of 12 x 16 is stretched to the source first (cells of 10 x 10 pixels).
  std::vector<uint8_t> m = MaskOf(12, 16, 2, 3, 5, 9);
  a = SegmentCreateSearchAreaFromMask(m.data(), 12, 16, 0, 1, 1, t);
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(a->min_row, 20, 1);
  EXPECT_NEAR(a->max_row, 39, 1);
  EXPECT_NEAR(a->min_column, 50, 1);
  EXPECT_NEAR(a->max_column, 99, 1);
  SegmentDestroySearchArea(a);
  // Inverted: everything but that block.
  a = SegmentCreateSearchAreaFromMask(m.data(), 12, 16, 1, 1, 1, t);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->mask[0], 1);
  EXPECT_EQ(a->mask[30 * 160 + 70], 0);
  SegmentDestroySearchArea(a);
  ImDestroyTransform(t);
}

TEST(SegmentSearch, PlateColourAndInversion) {
  Owned light(scene::RenderTextPicture(160, 400, 14, 2, 12, true));
  Params p;
  p->plate_colour = 2;
  const std::vector<SegmentCandidate> second = Find(light.a, p.p);
  ASSERT_FALSE(second.empty());
  for (const SegmentCandidate& c : second) EXPECT_EQ(c.polarity, 2);
  // Mode 1 under inversion searches the same light-stroke map, and calls it polarity 1.
  p->plate_colour = 1;
  p->colour_inversion = 1;
  const std::vector<SegmentCandidate> first = Find(light.a, p.p);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    SegmentCandidate c = second[i];
    c.polarity = 1;
    EXPECT_TRUE(Same(first[i], c)) << i;
  }
  // Both maps: the light-stroke regions are still there, beside those of the dark map.
  p->plate_colour = 3;
  p->colour_inversion = 0;
  const std::vector<SegmentCandidate> both = Find(light.a, p.p);
  for (const SegmentCandidate& c : second) {
    const bool kept = std::any_of(both.begin(), both.end(), [&](const SegmentCandidate& b) { return Same(b, c); });
    EXPECT_TRUE(kept) << c.top << "," << c.left;
  }
  EXPECT_GT(both.size(), second.size());
  EXPECT_TRUE(std::any_of(both.begin(), both.end(), [](const SegmentCandidate& c) { return c.polarity == 1; }));
}

TEST(SegmentSearch, OverlapDeletionDropsTheWeakerOfTwoCloseLines) {
  // Two lines 20 rows apart: their boxes widened by 150 % of 10 rows share half their area.
  Owned picture(scene::RenderTextPicture(40, 300, 10, 2, 9));
  Params p;
  p.Levels({0});
  p->delete_overlaps = 0;
  const std::vector<SegmentCandidate> all = Find(picture.a, p.p);
  ASSERT_EQ(all.size(), 2u);
  p->delete_overlaps = 1;
  const std::vector<SegmentCandidate> kept = Find(picture.a, p.p);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(Same(kept[0], all[0]));
  EXPECT_GT(all[0].score, all[1].score);
  // Without the height margin the boxes do not overlap: both stay.
  p->margin_factor_h = 0;
  EXPECT_EQ(Find(picture.a, p.p).size(), 2u);
}

TEST(SegmentSearch, StackedLinesOfTwoSizesGiveACandidateAtEachSize) {
  // A line of small characters right over one of characters three or four times as tall
  // (a city line over a registration): at the fine levels the two fire as one band, whose
  // best level is the fine one. The big line must still come out at its own size, and the
  // fine candidate stays as well.
  struct Case {
    int32_t small, big, gap;
  } cases[] = {{10, 30, 6}, {12, 36, 8}, {10, 40, 4}};
  for (const Case& k : cases) {
    const int32_t small_row = 60, big_row = small_row + k.small / 2 + k.gap + k.big / 2;
    const scene::Line lines[] = {{k.small, small_row}, {k.big, big_row}};
    Owned picture(scene::RenderLines(big_row + k.big + 40, 420, lines, 2, 3));
    Params p;
    const std::vector<SegmentCandidate> kept = Find(picture.a, p.p);
    auto holds = [&](int32_t row, int32_t height) {
      return std::any_of(kept.begin(), kept.end(), [&](const SegmentCandidate& c) {
        return Contains(c, row, 210) && c.char_height * 10 >= height * 6 && c.char_height * 10 <= height * 16;
      });
    };
    EXPECT_TRUE(holds(big_row, k.big)) << k.small << " over " << k.big;
    EXPECT_TRUE(holds((small_row + big_row) / 2, k.small)) << k.small << " over " << k.big;
  }
}

TEST(SegmentSearch, OverlapDeletionOnlyRemoves) {
  Cluttered k;
  Params p;
  const std::vector<SegmentCandidate> kept = Find(k.image.a, p.p);
  p->delete_overlaps = 0;
  const std::vector<SegmentCandidate> all = Find(k.image.a, p.p);
  EXPECT_GE(all.size(), kept.size());
  for (const SegmentCandidate& c : kept)
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const SegmentCandidate& a) { return Same(a, c); }));
}

TEST(SegmentSearch, RowsModeThreeHoldsBothLists) {
  Cluttered k;
  Params p;
  const std::vector<SegmentCandidate> one = Find(k.image.a, p.p);
  p->rows_mode = 2;
  const std::vector<SegmentCandidate> two = Find(k.image.a, p.p);
  p->rows_mode = 3;
  const std::vector<SegmentCandidate> both = Find(k.image.a, p.p);
  ASSERT_EQ(both.size(), one.size() + two.size());
  // Each list keeps its own order inside the merged one.
  size_t i = 0, j = 0;
  for (const SegmentCandidate& c : both) {
    if (c.rows == 1) {
      EXPECT_TRUE(Same(c, one[i++]));
    } else {
      EXPECT_TRUE(Same(c, two[j++]));
    }
  }
}

TEST(SegmentSearch, HostileImagesGiveACodeAndNoCrash) {
  Params p;
  std::mt19937 random(99);
  struct Case {
    const char* name;
    int32_t height, width;
    int kind;
    int fill;  // -1 random
  } cases[] = {
      {"black", 480, 640, 1, 0},       {"white", 480, 640, 1, 255},   {"one row", 1, 640, 1, -1},
      {"one column", 480, 1, 1, -1},   {"very wide", 40, 30000, 1, -1}, {"noise", 480, 640, 1, -1},
      {"noise 12-bit", 240, 320, 3, -1}, {"noise 16-bit", 240, 320, 5, -1}, {"colour", 120, 160, 2, -1},
      {"tall", 30000, 12, 1, -1},       {"tiny", 11, 51, 1, -1},
  };
  for (const Case& c : cases) {
    Owned image(ImCreateArray(c.height, c.width, c.kind));
    ASSERT_TRUE(ImArrayValid(image.a)) << c.name;
    const int limit = c.kind == 3 ? 4096 : c.kind == 5 ? 65536 : 256;
    for (int32_t r = 0; r < c.height; ++r)
      for (int32_t x = 0; x < c.width; ++x) {
        const int v = c.fill >= 0 ? c.fill : static_cast<int>(random() % limit);
        if (c.kind <= 2) image.a.grey8[r][x] = static_cast<uint8_t>(v);
        else image.a.grey16[r][x] = static_cast<uint16_t>(v);
      }
    if (c.kind == 2)
      for (int32_t r = 0; r < c.height; ++r) std::memset(image.a.red8[r], 9, c.width);
    int code = -1;
    const std::vector<SegmentCandidate> found = Find(image.a, p.p, &code);
    EXPECT_EQ(code, kSegmentOk) << c.name;
    if (c.fill >= 0 || c.kind == 2 || c.height < 11 || c.width < 51) {
      EXPECT_TRUE(found.empty()) << c.name;
    }
  }
  SegmentCandidateList list{};
  EXPECT_EQ(SegmentFindCandidates(kImInvalidArray, &list, p.p), kSegmentBadArgument);
  EXPECT_EQ(list.count, 0);
  Owned some(ImCreateClearedArray(100, 100, 1));
  EXPECT_EQ(SegmentFindCandidates(some.a, nullptr, p.p), kSegmentBadArgument);
  EXPECT_EQ(SegmentFindCandidates(some.a, &list, nullptr), kSegmentBadArgument);
  SegmentFreeCandidates(nullptr);
}

TEST(SegmentSearch, HostileParametersGiveACodeAndNoCrash) {
  Cluttered k;
  struct Case {
    int32_t band_offset, margin_w, margin_h, score_offset, colour, rows, overlaps;
  } cases[] = {
      {INT32_MAX, 50, 150, 30, 1, 1, 1},   {INT32_MIN, 50, 150, 30, 1, 1, 1}, {0, INT32_MAX, INT32_MAX, 30, 3, 3, 1},
      {0, -100, -100, 30, 1, 1, 1},        {0, INT32_MIN, 150, INT32_MIN, 1, 3, 1}, {0, 50, 150, INT32_MAX, 1, 1, 1},
      {0, 50, 150, 30, 0, 0, 7},           {0, 50, 150, 30, 99, -4, 0},
  };
  for (const Case& c : cases) {
    Params p;
    p->band_offset = c.band_offset;
    p->margin_factor_w = c.margin_w;
    p->margin_factor_h = c.margin_h;
    p->min_score_offset = c.score_offset;
    p->plate_colour = c.colour;
    p->rows_mode = c.rows;
    p->delete_overlaps = c.overlaps;
    int code = -1;
    Find(k.image.a, p.p, &code);
    EXPECT_EQ(code, kSegmentOk);
  }
  // No scale list: nothing is searched.
  Params p;
  SegmentDestroyScaleList(p->scale_list);
  p->scale_list = nullptr;
  EXPECT_TRUE(Find(k.image.a, p.p).empty());
}

TEST(SegmentSearch, DeepPassImages) {
  // The same scene at 12 and 16 bits: valid regions, no reads outside the maps.
  Cluttered k;
  Params p;
  for (int kind : {3, 5}) {
    Owned deep(ImConvertArray(k.image.a, kind));
    ASSERT_TRUE(ImArrayValid(deep.a));
    int code = -1;
    Find(deep.a, p.p, &code);
    EXPECT_EQ(code, kSegmentOk);
  }
}

}  // namespace
