// Washed-out plates: a grey table stretched over a region whose darkest grey is far from black
// puts its image of the bright level below faint ink, which the levels then take as light; a
// region whose levels gave no text line must be looked at again on the levels' own scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "fc_internal.h"
#include "fc_run.h"
#include "plate_fixture.h"

namespace {

using fctest::DrawPlate;
using fctest::FcRun;
using fctest::Plate;
using fctest::PlateLayout;

// 0 .. 255 stretched from darkest .. 255, as contrast estimation makes for such a region.
void StretchFrom(FcState* s, int darkest) {
  for (int k = 0; k < 256; ++k)
    s->grey_table[k] = static_cast<uint8_t>(k <= darkest ? 0 : (k - darkest) * 255 / (255 - darkest));
  s->grey_table_valid = 1;
}

TEST(FcWashedOut, BrightLevelOfTheLevels) {
  FcState* s = nullptr;
  ASSERT_EQ(FcCreateState(&s), 0);
  struct Case {
    const char* why;
    int darkest;
    uint8_t valid;
    int32_t bright, own_scale, level;
    bool hides;
  } cases[] = {
      // (240 - 100) x 255 / 155 = 230
      {"the table's image of the level", 100, 1, 240, 0, 230, true},
      {"the level on the grey region's own scale", 100, 1, 240, 1, 240, true},
      {"no grey table: nothing is light by its grey", 100, 0, 240, 0, 255, false},
      {"no bright level", 100, 1, -1, 0, 255, false},
      // (240 - 34) x 255 / 221 = 237, three levels apart; (240 - 60) x 255 / 195 = 235, five
      {"a few levels apart", 34, 1, 240, 0, 237, false},
      {"still under eight apart", 60, 1, 240, 0, 235, false},
      // (240 - 80) x 255 / 175 = 233, seven apart; (240 - 85) x 255 / 170 = 232, eight
      {"seven apart", 80, 1, 240, 0, 233, false},
      {"eight apart", 85, 1, 240, 0, 232, true},
      {"an identity table hides nothing", 0, 1, 200, 0, 200, false},
  };
  for (const Case& c : cases) {
    StretchFrom(s, c.darkest);
    s->grey_table_valid = c.valid;
    s->bright_level = c.bright;
    s->own_scale_bright = c.own_scale;
    EXPECT_EQ(FcLevelBrightLevel(s), c.level) << c.why;
    EXPECT_EQ(FcTableHidesInk(s), c.hides) << c.why;
  }
  FcDestroyState(s);
}

struct Wash {
  const char* name;
  int plate_grey, ink_grey, surround_grey;
  int darkest;  // the stretch the region's table is given; -1 its own
  bool second_look;
};

TEST(FcWashedOut, FaintInkIsFoundOnASecondLook) {
  const Wash cases[] = {
      // Ink at 232 lies below the level (240) but above the table's image of it (214).
      {"faint ink under a stretched table", 255, 232, 160, 160, true},
      {"fainter ink", 255, 236, 170, 170, true},
      // The table of the region itself: day plates never take a second look.
      {"day", 205, 35, 90, -1, false},
      {"dim", 90, 30, 50, -1, false},
  };
  for (const Wash& c : cases) {
    SCOPED_TRACE(c.name);
    PlateLayout layout;
    layout.plate_grey = c.plate_grey, layout.ink_grey = c.ink_grey, layout.frame_grey = c.ink_grey;
    layout.surround_grey = c.surround_grey, layout.noise = 1.0;
    Plate plate = DrawPlate(layout);
    FcRun run;
    run.request->min_char_height = 10;
    run.request->max_char_height = 140;
    run.request->expected_char_height = layout.glyph_height;
    FcState* s = run.state;
    int32_t width = plate.image.width;
    run.region = plate.image;
    run.full_width = width;
    s->region = &run.region;
    s->full_image_width = &run.full_width;
    // The first stages as the entry runs them, then the table the case asks for.
    s->first_call = 0;
    s->left_margin = s->right_margin = width / 4;
    s->top_margin = s->bottom_margin = plate.image.height / 3;
    ASSERT_EQ(FcEstimateContrast(run.config, run.request, s), 0);
    if (c.darkest >= 0) StretchFrom(s, c.darkest);
    ASSERT_EQ(FcBuildLevels(run.config, run.request, s), 0);
    ASSERT_EQ(FcCreateAccumulators(run.config, run.request, s), 0);
    ASSERT_EQ(FcTableHidesInk(s), c.second_look);
    const int r = FcFindCharacters(run.config, run.request, s);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(s->own_scale_bright != 0, c.second_look);
    ASSERT_NE(s->lattice, nullptr);
    EXPECT_GE(s->lattice->node_count, static_cast<int32_t>(plate.glyphs.size()));
  }
}

}  // namespace
