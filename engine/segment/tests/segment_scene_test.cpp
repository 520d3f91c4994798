// The plate among the first five candidates of rendered street scenes: a plate of 80 to
// 400 pixels in a 640 x 480 or 1280 x 720 grey picture with signs, labels, a grille and edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "scene_render.h"
#include "segment/segment.h"

namespace {

struct Config {
  const char* name;
  int32_t width, height;
  int32_t scenes;
  int light;  // 0 dark characters, 1 light characters, 2 alternating
  int32_t plate_colour;
  uint32_t first_seed;
};

// The candidate holds the plate: the centre of its characters lies inside, at least half of
// their box is covered, and the expected character height is within a factor of 2.5.
bool Holds(const SegmentCandidate& c, const scene::Scene& s) {
  const int32_t row = (s.text.top + s.text.bottom) / 2, column = (s.text.left + s.text.right) / 2;
  if (row < c.top || row > c.bottom || column < c.left || column > c.right) return false;
  const int64_t w = std::min(c.right, s.text.right) - std::max(c.left, s.text.left) + 1;
  const int64_t h = std::min(c.bottom, s.text.bottom) - std::max(c.top, s.text.top) + 1;
  if (w <= 0 || h <= 0 || 2 * w * h < int64_t{s.text.width} * s.text.height) return false;
  return c.char_height * 10 >= s.char_height * 4 && c.char_height * 10 <= s.char_height * 25;
}

class SegmentScenes : public testing::TestWithParam<Config> {};

TEST_P(SegmentScenes, PlateAmongTheFirstFive) {
  const Config& k = GetParam();
  SegmentParameters* p = nullptr;
  ASSERT_EQ(SegmentCreateParameters(&p), kSegmentOk);
  p->min_score_offset = 30;
  p->plate_colour = k.plate_colour;
  int32_t hits = 0;
  std::string misses;
  for (int32_t i = 0; i < k.scenes; ++i) {
    scene::Options o;
    o.width = k.width;
    o.height = k.height;
    o.seed = k.first_seed + static_cast<uint32_t>(i);
    o.plate_width = 80 + 320 * i / (k.scenes - 1);
    o.light_on_dark = k.light == 1 || (k.light == 2 && i % 2 == 1);
    scene::Scene s = scene::Render(o);
    SegmentCandidateList list{};
    ASSERT_EQ(SegmentFindCandidates(s.image, &list, p), kSegmentOk);
    bool found = false;
    for (int32_t j = 0; j < std::min(list.count, 5); ++j) found = found || Holds(list.candidates[j], s);
    if (found) {
      ++hits;
    } else {
      misses += " seed " + std::to_string(o.seed) + " width " + std::to_string(o.plate_width);
    }
    SegmentFreeCandidates(&list);
    ImFreeArray(&s.image);
  }
  SegmentDestroyParameters(p);
  RecordProperty("plates_found", hits);
  EXPECT_GE(hits * 100, k.scenes * 95) << hits << " of " << k.scenes << "; missed:" << misses;
}

INSTANTIATE_TEST_SUITE_P(Rendered, SegmentScenes,
                         testing::Values(Config{"Small_DarkOnLight", 640, 480, 80, 0, 1, 1000},
                                         Config{"Small_LightOnDark", 640, 480, 80, 1, 2, 2000},
                                         Config{"Small_BothColoursSearched", 640, 480, 40, 2, 3, 3000},
                                         Config{"Large_DarkOnLight", 1280, 720, 50, 0, 1, 4000},
                                         Config{"Large_LightOnDark", 1280, 720, 50, 1, 2, 5000}),
                         [](const testing::TestParamInfo<Config>& info) { return std::string(info.param.name); });

}  // namespace
