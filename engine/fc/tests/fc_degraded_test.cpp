// Whole runs over drawn plates that a moving or interlacing camera has spoilt: the scale
// levels must still bring every glyph out as one lattice node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fc_run.h"
#include "plate_fixture.h"

namespace {

using fctest::Box;
using fctest::DrawPlate;
using fctest::FcRun;
using fctest::Plate;
using fctest::PlateLayout;

// Horizontal motion: each pixel becomes the mean of the run of `length` pixels around it.
void SmearRows(const ImageArray& a, int length) {
  if (length <= 1) return;
  std::vector<uint8_t> row(static_cast<size_t>(a.width));
  for (int y = 0; y < a.height; ++y) {
    std::copy(a.grey8[y], a.grey8[y] + a.width, row.begin());
    for (int x = 0; x < a.width; ++x) {
      int sum = 0;
      for (int k = 0; k < length; ++k) sum += row[std::clamp(x - length / 2 + k, 0, a.width - 1)];
      a.grey8[y][x] = static_cast<uint8_t>(sum / length);
    }
  }
}

// Interlace combing: the second field (odd rows) taken `shift` columns later than the first.
void CombOddRows(const ImageArray& a, int shift) {
  std::vector<uint8_t> row(static_cast<size_t>(a.width));
  for (int y = 1; y < a.height; y += 2) {
    std::copy(a.grey8[y], a.grey8[y] + a.width, row.begin());
    for (int x = 0; x < a.width; ++x) a.grey8[y][x] = row[std::clamp(x - shift, 0, a.width - 1)];
  }
}

int RegionColumn(const FcState* s, int column) {
  int32_t x = column, y = (s->line_rows[0].top + s->line_rows[0].bottom) / 2;
  EXPECT_EQ(FcRectifiedToRegion(s, &x, &y), 0);
  return x;
}

// The node of the only line that fits the glyph best: the larger of its start and end error.
int BestNodeError(const FcState* s, const Box& glyph) {
  int best = 1 << 20;
  for (int i = 0; i < s->lattice->node_count; ++i) {
    const FcNode* node = s->lattice->nodes[i];
    int a = RegionColumn(s, node->start), b = RegionColumn(s, node->end);
    best = std::min(best, std::max(std::abs(a - glyph.left), std::abs(b - glyph.right)));
  }
  return best;
}

struct Spoilt {
  int glyph_height;
  int smear;  // motion, pixels
  int comb;   // field shift, pixels
};

TEST(FcDegraded, SmearedAndCombedPlatesKeepOneNodePerGlyph) {
  // Combing a tenth of the glyph height or less, motion up to a quarter of it.
  const Spoilt cases[] = {{30, 0, 2}, {30, 5, 0}, {30, 3, 2}, {45, 0, 4}, {45, 7, 0},
                          {45, 5, 3}, {60, 0, 4}, {60, 7, 4}};
  for (const Spoilt& c : cases) {
    SCOPED_TRACE(testing::Message() << "glyph " << c.glyph_height << " smear " << c.smear << " comb " << c.comb);
    PlateLayout layout;
    layout.glyph_height = c.glyph_height;
    layout.height = 2 * c.glyph_height + 4;
    layout.width = 9 * c.glyph_height;
    layout.gap = c.glyph_height / 4;
    layout.margin_x = c.glyph_height / 2;
    layout.margin_y = c.glyph_height / 4;
    Plate plate = DrawPlate(layout);
    SmearRows(plate.image, c.smear);
    CombOddRows(plate.image, c.comb);
    FcRun run;
    run.request->min_char_height = 10;
    run.request->max_char_height = 140;
    run.request->expected_char_height = c.glyph_height;
    ASSERT_EQ(run.Find(plate.image), 0);
    const FcState* s = run.state;
    ASSERT_NE(s->lattice, nullptr);
    ASSERT_EQ(s->lattice->row_count, 1);
    // A smeared glyph's ends move out by up to half the smear, a combed glyph's right end by
    // the shift.
    for (size_t g = 0; g < plate.glyphs.size(); ++g)
      EXPECT_LE(BestNodeError(s, plate.glyphs[g]), 2 + c.smear / 2 + c.comb) << "glyph " << g;
  }
}

}  // namespace
