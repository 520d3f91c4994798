// Whole runs over drawn plate regions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../../image/im_components.h"
#include "fc_run.h"
#include "plate_fixture.h"

namespace {

using fctest::Box;
using fctest::DrawPlate;
using fctest::FcRun;
using fctest::Plate;
using fctest::PlateLayout;

// Region column of a rectified column at the middle row of a line band.
int RegionColumn(const FcState* s, int column, int line) {
  // The mapping back to the region works in place on both coordinates, so a row must go in with
  // the column. On a sheared plate the region column depends on that row; the middle of the band
  // keeps the error at a glyph's top and foot about equal.
  int32_t x = column, y = (s->line_rows[line].top + s->line_rows[line].bottom) / 2;
  // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and do not compile
  // in a function that returns an int.
  EXPECT_EQ(FcRectifiedToRegion(s, &x, &y), 0);
  return x;
}

// Error of the lattice node of the line that fits the glyph best (the larger of start and end error).
int BestNodeError(const FcState* s, int line, const Box& glyph) {
  const FcLattice* lattice = s->lattice;
  // A line without nodes gives back this start value, far above the limit of 2 that the callers
  // allow, so a missing line fails the comparison.
  int best = 1 << 20;
  for (int i = 0; i < lattice->node_count; ++i) {
    const FcNode* node = lattice->nodes[i];
    // The node array is shared by the lines. In a two-row plate a node of the other line may cover
    // the same columns and would otherwise pass for a match.
    if (node->row->line != line) continue;
    int a = RegionColumn(s, node->start, line), b = RegionColumn(s, node->end, line);
    // Both edges must fit in the same node. A node at 50 to 70 against a glyph at 51 to 68 has
    // errors 1 and 2 and counts as 2; a node with one perfect edge and one far off scores badly.
    best = std::min(best, std::max(std::abs(a - glyph.left), std::abs(b - glyph.right)));
  }
  return best;
}

// One drawn plate with what a run over it must report. The rows go into the request and are also
// the number of lines and lattice rows expected.
struct PlateCase {
  const char* name;
  PlateLayout layout;
  int rows;
  bool invert;          // light on dark: the candidate stage hands the region over inverted
  int expected_slant;   // hundredths of a column per row
};

std::vector<PlateCase> PlateCases() {
  // The layouts go into the cases by value, so a layout may serve as the start of the next one
  // after it was added.
  std::vector<PlateCase> cases;
  cases.push_back({"dark on light", PlateLayout{}, 1, false, 0});
  PlateLayout light;
  light.plate_grey = 40, light.ink_grey = 215, light.frame_grey = 215, light.surround_grey = 120;
  cases.push_back({"light on dark", light, 1, true, 0});
  PlateLayout right;
  // The slant has the opposite sign of the drawn shear and is counted in hundredths: 0.07 here is
  // expected as -7, and -0.06 in the next case as 6.
  right.shear = 0.07;
  cases.push_back({"leaning right", right, 1, false, -7});
  PlateLayout left;
  left.shear = -0.06, left.text = "3HX58TW", left.seed = 11;
  cases.push_back({"leaning left", left, 1, false, 6});
  PlateLayout din;
  din.font = "OSP-DIN", din.text = "PB4071K", din.seed = 5, din.noise = 4;
  cases.push_back({"second font, noisier", din, 1, false, 0});
  PlateLayout two;
  two.height = 110, two.text = "AB123", two.second_row = "CD456";
  cases.push_back({"two rows", two, 2, false, 0});
  // Square plates with two characters on each line: no line holds three.
  PlateLayout pairs;
  pairs.height = 110, pairs.width = 140, pairs.text = "AB", pairs.second_row = "12";
  cases.push_back({"two rows of two", pairs, 2, false, 0});
  // Starts from the dark pair of rows, so size and row layout stay equal and the case differs in
  // greys, text and seed. A change to the pairs above changes this case too.
  PlateLayout pairs_light = pairs;
  pairs_light.plate_grey = 40, pairs_light.ink_grey = 215, pairs_light.frame_grey = 215, pairs_light.surround_grey = 120;
  pairs_light.text = "DE", pairs_light.second_row = "58", pairs_light.seed = 3;
  cases.push_back({"two rows of two, light on dark", pairs_light, 2, true, 0});
  // A district of one letter over the rest of the registration: a line of a single character.
  PlateLayout single;
  single.height = 110, single.width = 160, single.text = "M", single.second_row = "C8";
  cases.push_back({"one character over two", single, 2, false, 0});
  PlateLayout single_long = single;
  single_long.width = 220, single_long.text = "B", single_long.second_row = "HE42", single_long.seed = 9;
  cases.push_back({"one character over four", single_long, 2, false, 0});
  return cases;
}

// Draws plates whose glyph boxes are known, runs the whole search on each and holds the state
// against the layout: first the counts and measures of the run, then the lattice, glyph by glyph,
// then the text height estimate.
TEST(FcPlates, DrawnPlatesGiveOneNodePerGlyph) {
  for (const PlateCase& c : PlateCases()) {
    SCOPED_TRACE(c.name);
    Plate plate = DrawPlate(c.layout);
    // Must come before Find, which gets the region with dark ink as the candidate stage would give
    // it. The glyph boxes stay valid, as inversion moves no pixel.
    if (c.invert) ImInvertArray(plate.image);
    FcRun run;
    run.request->min_char_height = 20;
    run.request->max_char_height = 40;
    run.request->rows = c.rows;
    ASSERT_EQ(run.Find(plate.image), 0);
    const FcState* s = run.state;
    EXPECT_EQ(s->progress, 3000);
    EXPECT_EQ(s->line_row_count, c.rows);
    EXPECT_EQ(s->line_count, c.rows);
    // Taken without sign because the layout holds the greys from before the inversion: ink 215 on
    // a plate of 40 is a contrast of 175, as it is after the greys are turned round.
    int drawn = std::abs(c.layout.plate_grey - c.layout.ink_grey);
    EXPECT_NEAR(s->contrast, drawn, 30);
    EXPECT_TRUE(s->top_found);
    EXPECT_TRUE(s->bottom_found);
    // The tolerance is narrow enough to tell a leaning plate from an upright one: for -7 it takes
    // -10 to -4, so a slant of 0 fails.
    EXPECT_NEAR(s->slant, c.expected_slant, 3);
    ASSERT_NE(s->lattice, nullptr);
    // The lattice holds its own address in this field, so a lattice copied elsewhere byte by byte
    // would no longer match.
    EXPECT_EQ(s->lattice->check, s->lattice);
    EXPECT_EQ(s->lattice->row_count, c.rows);
    const size_t first_row = c.layout.text.size();
    ASSERT_EQ(plate.glyphs.size(), first_row + c.layout.second_row.size());
    for (size_t g = 0; g < plate.glyphs.size(); ++g) {
      int line = g < first_row ? 0 : 1;
      EXPECT_LE(BestNodeError(s, line, plate.glyphs[g]), 2) << "glyph " << g;
    }
    // The line height in hundredths of a region pixel is about the glyph height.
    EXPECT_NEAR(s->line_height_hundredths, c.layout.glyph_height * 100, 700);
    int32_t height = 0;
    ASSERT_EQ(FcEstimateTextHeight(s, &height), 0);
    // For two rows the estimate spans both lines and the gap between them, taken as a third of a
    // glyph: a glyph height of 30 gives 60 + 10 = 70, and anything from 64 to 76 passes.
    EXPECT_NEAR(height, (c.rows == 1 ? c.layout.glyph_height : 2 * c.layout.glyph_height + c.layout.glyph_height / 3), 6);
  }
}

// Checks the lattice's inner links on a one-row plate: the chain of start columns in both
// directions, the nodes hung on each cell, and the blobs and their images inside each node.
TEST(FcPlates, LatticeLinksAndBlobsAreConsistent) {
  Plate plate = DrawPlate(PlateLayout{});
  FcRun run;
  run.request->min_char_height = 20;
  run.request->max_char_height = 40;
  ASSERT_EQ(run.Find(plate.image), 0);
  const FcLattice* lattice = run.state->lattice;
  const FcLatticeRow& row = lattice->rows[0];
  int32_t w = lattice->column_count;
  EXPECT_EQ(w, run.state->segmentation.width);
  // Walking the start chain from before column 0 visits every node exactly once.
  std::set<const FcNode*> seen;
  int32_t previous = -1;
  // The cells at column -1 and column w lie outside the frame and hold the two ends of the chain:
  // the first leads to the first start column, and reaching w ends the walk.
  for (int32_t c = FcLatticeCell(&row, -1)->next_start; c < w; c = FcLatticeCell(&row, c)->next_start) {
    // Columns must rise strictly. This also ends the test if the chain ever turned back on itself,
    // where the loop would otherwise run for ever.
    ASSERT_GT(c, previous);
    const FcCell* cell = FcLatticeCell(&row, c);
    ASSERT_GT(cell->start_count, 0);
    EXPECT_EQ(cell->previous_start, previous);
    // Nodes that begin at the same column but end at different ones share a cell, so one step of
    // the chain can give several nodes.
    for (int i = 0; i < cell->start_count; ++i) {
      EXPECT_EQ(cell->starts[i]->start, c);
      seen.insert(cell->starts[i]);
    }
    previous = c;
  }
  // The node count is that of the whole lattice, while the walk covers row 0; the two agree
  // because this plate has one row.
  EXPECT_EQ(static_cast<int>(seen.size()), lattice->node_count);
  EXPECT_EQ(FcLatticeCell(&row, w)->previous_start, previous);
  for (int i = 0; i < lattice->node_count; ++i) {
    const FcNode* n = lattice->nodes[i];
    // Both ends belong to the node: start 10 and end 29 make a width of 20. The same holds for top
    // and bottom.
    EXPECT_EQ(n->width, n->end - n->start + 1);
    EXPECT_EQ(n->height, n->bottom - n->top + 1);
    ASSERT_GT(n->blob_count, 0);
    ASSERT_NE(n->blob_images, nullptr);
    for (int b = 0; b < n->blob_count; ++b) {
      const FcBlob& blob = n->blobs[b];
      // Tops and fills are kept a second time in arrays that run parallel to the blobs. Code that
      // changes a blob has to change its entry there as well.
      EXPECT_EQ(n->blob_tops[b], blob.top);
      EXPECT_EQ(n->blob_fills[b], blob.fill);
      EXPECT_GE(blob.left, 0);
      // A blob's left and top count from the corner of its node, not from the frame, which is why
      // they are held against the node's width and height.
      EXPECT_LE(blob.left + blob.image.width, n->width);
      EXPECT_LE(blob.top + blob.image.height, n->height);
      // Ink spans at least 80 % of the hypothesis width.
      EXPECT_GE(blob.image.width * 100, n->width * 80);
      EXPECT_GT(blob.contrast, 50);
      EXPECT_EQ(n->blob_images[b].width, blob.image.width);
      // The node's image of a blob has the same width but lies in a memory block of its own, so
      // the two are separate allocations.
      EXPECT_NE(n->blob_images[b].block, blob.image.block);
    }
  }
  // The caller takes the transform over.
  ImTransform* t = FcTakeTransform(run.state);
  ASSERT_NE(t, nullptr);
  // Taking the transform clears the pointer in the state, so the state no longer refers to it and
  // the caller has to destroy it.
  EXPECT_EQ(run.state->transform, nullptr);
  ImDestroyTransform(t);
}

// Regions that must end with one particular code and without a lattice, each drawn to fail for a
// different reason.
TEST(FcPlates, NegativeRegionsGiveTheirCodes) {
  struct Case {
    const char* name;
    PlateLayout layout;
    int min, max;
    int code;
  };
  std::vector<Case> cases;
  PlateLayout two;
  two.text = "K7";
  // Two characters are too few here, where the request is not set to two rows. The two-row plates
  // above are accepted with two characters on a line.
  cases.push_back({"two glyphs", two, 20, 40, 10});
  PlateLayout many;
  many.width = 440, many.height = 80, many.glyph_height = 22, many.gap = 5, many.text = "K7B4M29K7B4M29K7B";
  cases.push_back({"seventeen glyphs", many, 14, 30, 9});
  PlateLayout edge;
  edge.left_offset = 3, edge.frame = 0;
  cases.push_back({"glyphs at the left edge", edge, 20, 40, 27});
  PlateLayout tiny;
  tiny.height = 112, tiny.glyph_height = 17, tiny.gap = 5, tiny.margin_y = 40, tiny.margin_x = 40, tiny.stroke = 0.08;
  // Six times the glyph height of 17 is 102, less than the 112 rows of the region; the height
  // tests use the same sixth as the limit for text too small for one row.
  cases.push_back({"tiny glyphs in a tall region", tiny, 12, 24, 22});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plate plate = DrawPlate(c.layout);
    FcRun run;
    run.request->min_char_height = c.min;
    run.request->max_char_height = c.max;
    EXPECT_EQ(run.Find(plate.image), c.code);
    EXPECT_EQ(run.state->lattice, nullptr);
    if (c.code == 27) {
      // Before rectification the text height comes from the dominant height of the stack frame.
      EXPECT_EQ(run.state->first_line_top, -1);
      // A failed run still leaves enough in the state for a text height, which callers can use
      // although there is no lattice.
      int32_t height = 0;
      ASSERT_EQ(FcEstimateTextHeight(run.state, &height), 0);
      EXPECT_NEAR(height, c.layout.glyph_height, 3);
    }
  }
}

TEST(FcPlates, TextureStopsTheLevels) {
  // Black and white cells of 2 x 2 pixels: a level full of long ink runs.
  std::mt19937 random(3);
  std::vector<int> cells(64 * 280);
  for (int& v : cells) v = random() % 2 ? 30 : 220;
  // Halving both coordinates makes the 2 x 2 cells: pixels (4, 6) and (5, 7) both read entry 3 *
  // 280 + 2 = 842.
  ImageArray texture = fctest::MakeImage(64, 280, [&](int x, int y) { return cells[(y / 2) * 280 + x / 2]; });
  FcRun run;
  EXPECT_EQ(run.Find(texture), 38);
  EXPECT_EQ(run.state->progress, 2);
  ImFreeArray(&texture);
}

// Regions with no text in them, or far too small or too wide for it. Each must come back with a
// code other than 0 and no lattice, with contrast estimation on and off.
TEST(FcPlates, HostileRegionsGiveACode) {
  std::mt19937 random(9);
  struct Case {
    const char* name;
    int h, w;
    int kind;  // 0 black, 1 white, 2 noise
  };
  const Case cases[] = {{"all black", 64, 280, 0},  {"all white", 64, 280, 1}, {"one row", 1, 280, 2},
                        {"one column", 64, 1, 2},   {"very wide", 40, 30000, 2}, {"noise", 64, 280, 2},
                        {"large noise", 300, 900, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drawn once for each case, so both runs below see the same pixels. The generator runs on from
    // case to case: a noise case put in front changes the noise of those after it.
    ImageArray a = fctest::MakeImage(c.h, c.w, [&](int, int) {
      return c.kind == 0 ? 0 : c.kind == 1 ? 255 : static_cast<int>(random() % 256);
    });
    for (int disabled : {0, 1}) {
      FcRun run;
      run.config->disable_contrast_estimation = disabled;
      int code = run.Find(a);
      EXPECT_NE(code, 0);
      EXPECT_EQ(run.state->lattice, nullptr);
      // Holds for the single row and the single column, which are below these sizes; the larger
      // regions may end with any code but 0.
      if (!disabled && (c.h < 9 || c.w < 20)) {
        EXPECT_EQ(code, 38);
      }
      // Without a normalised region the run cannot make its stack images.
      if (disabled) {
        EXPECT_TRUE(code == 1 || code == 38 || code == 4) << code;
      }
    }
    ImFreeArray(&a);
  }
}

TEST(FcPlates, RepeatedRunRefillsTheState) {
  Plate plate = DrawPlate(PlateLayout{});
  FcRun run;
  run.request->min_char_height = 20;
  run.request->max_char_height = 40;
  run.config->max_time = 0;  // the first call stops after two levels
  ASSERT_EQ(run.Find(plate.image), 0);
  EXPECT_EQ(run.state->next_level, 2);
  // Kept as a number, because the next call refills the state and a lattice pointer held from here
  // could not be relied on afterwards.
  int first_nodes = run.state->lattice->node_count;
  run.config->max_time = -1;
  // Called directly on the state that Find has set up. The level counter must start again from the
  // beginning to reach the last level, not go on with the results of the short run.
  ASSERT_EQ(FcFindCharacters(run.config, run.request, run.state), 0);
  EXPECT_EQ(run.state->next_level, run.state->level_count);
  ASSERT_NE(run.state->lattice, nullptr);
  EXPECT_GT(run.state->lattice->node_count, 0);
  EXPECT_GT(first_nodes, 0);
  // Once more after a complete run, since the second call began from a state that had been stopped
  // early.
  ASSERT_EQ(FcFindCharacters(run.config, run.request, run.state), 0);
}

TEST(FcPlates, ExhaustedBudgetStillRunsTwoLevels) {
  Plate plate = DrawPlate(PlateLayout{});
  FcRun run;
  run.request->min_char_height = 20;
  run.request->max_char_height = 40;
  run.config->max_time = 0;
  run.Find(plate.image);
  // Guards the look at the third level below, and makes sure that there was a level left to skip.
  ASSERT_GE(run.state->level_count, 3);
  EXPECT_EQ(run.state->next_level, 2);
  EXPECT_EQ(run.state->levels[0].done, 1);
  EXPECT_EQ(run.state->levels[1].done, 1);
  EXPECT_EQ(run.state->levels[2].done, 0);
  EXPECT_EQ(run.config->stack_increment, 1);
}

TEST(FcPlates, WidthPercentageShapesTheRectifiedFrame) {
  Plate plate = DrawPlate(PlateLayout{});
  // Each call has a run of its own that ends with the lambda, so the sizes are handed out through
  // the pointers before the state goes away.
  auto rectified = [&](int percentage, int32_t* w, int32_t* h) {
    FcRun run;
    run.request->min_char_height = 20;
    run.request->max_char_height = 40;
    run.request->width_percentage = percentage;
    int code = run.Find(plate.image);
    *w = run.state->segmentation.width;
    *h = run.state->segmentation.height;
    return code;
  };
  int32_t w100, h100, w0, h0, w71, h71;
  ASSERT_EQ(rectified(100, &w100, &h100), 0);
  // 0 has no meaning as a percentage and keeps the quadrangle's size.
  ASSERT_EQ(rectified(0, &w0, &h0), 0);
  EXPECT_EQ(w0, w100);
  EXPECT_EQ(h0, h100);
  EXPECT_EQ(rectified(71, &w71, &h71), 0);
  EXPECT_EQ(w71, w100);
  // The width stays and the height is stretched by the inverse of the percentage: a height of 60
  // at 71 percent becomes 6000 / 71 = 84. The tolerance covers rounding.
  EXPECT_NEAR(h71, h100 * 100 / 71, 2);
}

TEST(FcPlates, DesiredLineHeightMakesTheLineSixtyHigh) {
  Plate plate = DrawPlate(PlateLayout{});
  FcRun run;
  run.request->min_char_height = 20;
  run.request->max_char_height = 40;
  // A switch and not a height in pixels: 1 turns the scaling on, and the line then comes out about
  // 60 high.
  run.config->desired_line_height = 1;
  ASSERT_EQ(run.Find(plate.image), 0);
  EXPECT_NEAR(run.state->mean_line_height, 60, 3);
}

TEST(FcPlates, MissingFullImageWidthIsNoFault) {
  Plate plate = DrawPlate(PlateLayout{});
  FcRun run;
  run.request->min_char_height = 20;
  run.request->max_char_height = 40;
  // The state is filled by hand instead of through Find, so that the full image width can be null
  // when the search starts.
  run.region = plate.image;
  run.state->region = &run.region;
  run.state->full_image_width = nullptr;
  EXPECT_EQ(FcFindCharacters(run.config, run.request, run.state), 0);
}

TEST(FcPlates, TextCloseToTheRegionEdgeOnlyCountsInsideTheImage) {
  PlateLayout layout;
  // The same layout as the left-edge case among the negative regions, here with further arguments
  // to Find; the code must stay 27.
  layout.left_offset = 3, layout.frame = 0;
  Plate plate = DrawPlate(layout);
  FcRun inside;
  inside.request->min_char_height = 20, inside.request->max_char_height = 40;
  EXPECT_EQ(inside.Find(plate.image, 0, 200, 2000), 27);
}

}  // namespace

namespace {

// Many drawn regions of random make (fixed seed): every run ends with a code, and a found
// lattice keeps its nodes and views inside the rectified frame.
TEST(FcPlates, RandomRegionsKeepTheLatticeInsideTheFrame) {
  // Every value below comes from this one sequence. An added, removed or moved draw changes all
  // later regions, and with them the number of plates found.
  std::mt19937 random(2024);
  // Both ends are included: uniform(0, 5) reaches all six texts, and uniform(-4, 30) takes a
  // remainder of 35 and shifts it down by 4.
  auto uniform = [&](int lo, int hi) { return lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo + 1)); };
  const char* texts[] = {"K7B4M29", "AB123", "X9", "PB4071K", "M0NT4N4S", "HH88"};
  int found = 0;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    PlateLayout layout;
    layout.glyph_height = uniform(12, 40);
    layout.text = texts[uniform(0, 5)];
    layout.gap = uniform(2, 12);
    layout.margin_x = uniform(-4, 30);
    layout.margin_y = uniform(-4, 20);
    layout.height = layout.glyph_height + uniform(0, 60);
    layout.width = static_cast<int>(layout.text.size()) * (layout.glyph_height * 2 / 3 + layout.gap) + uniform(-20, 120);
    layout.shear = (uniform(0, 200) - 100) / 1000.0;
    layout.frame = uniform(0, 3);
    layout.noise = uniform(0, 12);
    // The plate is at least 120 and the ink at most 110, so the ink is always darker, by 10 or
    // more, and no region needs inverting.
    layout.plate_grey = uniform(120, 250);
    layout.ink_grey = uniform(0, 110);
    layout.surround_grey = uniform(0, 255);
    layout.seed = static_cast<unsigned>(i);
    layout.font = uniform(0, 1) ? "OSP-DIN" : "DejaVuSansCondensed-Bold";
    // The comma keeps both assignments under the condition: the region grows by a glyph height
    // just when there is a second row.
    if (uniform(0, 4) == 0) layout.second_row = "12AB", layout.height += layout.glyph_height;
    // Short texts can come out with no width at all: "X9" at height 12 and gap 2 needs 2 * (8 + 2)
    // = 20, and the random part may take off 20.
    if (layout.width < 8) layout.width = 8;
    Plate plate = DrawPlate(layout);
    FcRun run;
    // The limits lie on either side of the drawn height or touch it. The floor matters for low
    // glyphs: 12 less 10 would ask for 2.
    run.request->min_char_height = std::max(4, layout.glyph_height - uniform(0, 10));
    run.request->max_char_height = layout.glyph_height + uniform(0, 20);
    run.request->expected_char_height = uniform(0, 2) ? -1 : layout.glyph_height + uniform(-5, 5);
    run.request->rows = layout.second_row.empty() ? 1 : 2;
    // One region in four draws a percentage from 0 to 150, which includes the 0 that stands for no
    // change of shape.
    run.request->width_percentage = uniform(0, 3) ? 100 : uniform(0, 150);
    run.config->desired_line_height = uniform(0, 4) == 0;
    run.config->enable_gle_cleaning = uniform(0, 2) == 0;
    run.config->remove_small_components = uniform(0, 3) == 0;
    run.config->cfa_mask_used = uniform(0, 5) == 0 ? uniform(1, 4) : -1;
    int code = run.Find(plate.image, uniform(0, 3), uniform(0, 3));
    EXPECT_GE(code, 0);
    EXPECT_LE(code, 42);
    const FcState* s = run.state;
    if (code != 0) {
      EXPECT_EQ(s->lattice, nullptr);
      continue;
    }
    ++found;
    const FcLattice* lattice = s->lattice;
    ASSERT_NE(lattice, nullptr);
    for (int n = 0; n < lattice->node_count; ++n) {
      const FcNode* node = lattice->nodes[n];
      // Together the three checks put the node's columns in order inside the frame: 0 <= start <=
      // end < column count.
      ASSERT_GE(node->start, 0);
      ASSERT_LE(node->start, node->end);
      ASSERT_LT(node->end, lattice->column_count);
      ASSERT_GE(node->top, 0);
      ASSERT_LT(node->bottom, s->segmentation.height);
      for (int b = 0; b < node->blob_count; ++b) {
        const FcBlob& blob = node->blobs[b];
        EXPECT_LE(blob.top + blob.image.height, node->height);
        EXPECT_LE(blob.left + blob.image.width, node->width);
      }
    }
  }
  // The generator makes enough readable plates for the checks above to mean something.
  EXPECT_GE(found, 8);
}

}  // namespace

namespace {

TEST(FcPlates, AllLevelsInvalidLeaveWhiteVotes) {
  // Glyphs of 12 pixels in a region 120 high: every level has too few long ink runs.
  PlateLayout layout;
  layout.height = 120, layout.glyph_height = 12, layout.gap = 4, layout.margin_y = 50, layout.margin_x = 40;
  Plate plate = DrawPlate(layout);
  FcRun run;
  run.request->min_char_height = 8, run.request->max_char_height = 16;
  EXPECT_EQ(run.Find(plate.image), 10);
  // With no valid level there is nothing to vote, so each vote keeps 255, the value for ground. No
  // components follow, and the run ends with the code for too few characters.
  EXPECT_EQ(run.state->valid_level_count, 0);
  const ImageArray& votes = run.state->dark_votes;
  for (int y = 0; y < votes.height; ++y)
    for (int x = 0; x < votes.width; ++x) ASSERT_EQ(votes.grey8[y][x], 255) << x << "," << y;
  EXPECT_EQ(run.state->component_count, 0);
}

TEST(FcPlates, LowContrastPlateIsRead) {
  // No frame and a plate no lighter than its surroundings, at a contrast of about 35.
  PlateLayout layout;
  layout.frame = 0, layout.plate_grey = 150, layout.surround_grey = 150, layout.ink_grey = 115, layout.noise = 1;
  Plate plate = DrawPlate(layout);
  FcRun run;
  run.request->min_char_height = 20, run.request->max_char_height = 40;
  EXPECT_EQ(run.Find(plate.image), 0);
  // Takes 27 to 43, which covers the step between 35 and 36 where the ink vote threshold changes
  // from 63 to 0; the plate has to be read on either side of it.
  EXPECT_NEAR(run.state->contrast, 35, 8);
  ASSERT_NE(run.state->lattice, nullptr);
  for (size_t g = 0; g < plate.glyphs.size(); ++g) EXPECT_LE(BestNodeError(run.state, 0, plate.glyphs[g]), 2) << g;
}

}  // namespace

namespace {

// Small plates whose glyphs are as high as the smallest height asked for: the levels must
// keep them, whatever the enlargement of the level.
TEST(FcPlates, GlyphsOfTheRequestedMinimumHeightAreKept) {
  struct Case {
    int glyph_height, plate_height, gap;
    const char* text;
  };
  const Case cases[] = {{8, 22, 3, "K7B4M29"}, {9, 24, 3, "PB4071K"}, {10, 26, 4, "3HX58TW"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.glyph_height);
    PlateLayout layout;
    // Room for eight glyphs although the texts have seven: at height 8 and gap 3 the width is 64 +
    // 21 + 20 = 105.
    layout.height = c.plate_height, layout.width = 8 * c.glyph_height + 7 * c.gap + 20;
    layout.glyph_height = c.glyph_height, layout.gap = c.gap, layout.text = c.text;
    layout.margin_x = 5, layout.margin_y = 3, layout.frame = 1, layout.noise = 1;
    Plate plate = DrawPlate(layout);
    // A camera's blur: the binarised glyphs come out shorter than drawn.
    for (int pass = 0; pass < 2; ++pass) {
      ImageArray blurred = ImMeanFilter3x3(plate.image, nullptr);
      ASSERT_TRUE(ImArrayValid(blurred));
      // The old image may go only after the blurred one proved valid, and before the plate's field
      // is overwritten, or its pixels would be lost. The second pass then blurs the result of the
      // first.
      ImFreeArray(&plate.image);
      plate.image = blurred;
    }
    int drawn = 0;
    // Measured on the boxes as drawn, which the blur does not change. As the minimum height is set
    // to the tallest box, the blurred ink has no margin above the limit.
    for (const Box& g : plate.glyphs) drawn = std::max(drawn, g.bottom - g.top + 1);
    FcRun run;
    run.request->min_char_height = drawn, run.request->max_char_height = 2 * drawn;
    run.request->expected_char_height = drawn + 2;
    ASSERT_EQ(run.Find(plate.image), 0) << "stage " << run.state->progress;
    // Every glyph is ink in at least half of the levels: none was erased as lower than the
    // minimum.
    const FcState* s = run.state;
    // Without this the test of half the levels below would pass for nothing: with no valid level,
    // even a count of 0 is enough.
    ASSERT_GT(s->valid_level_count, 0);
    for (size_t g = 0; g < plate.glyphs.size(); ++g) {
      const Box& b = plate.glyphs[g];
      // Brings the glyph's middle row from the region into the larger or smaller frame of the
      // counts. Row 10 of 22 in a frame of 66 rows is 10 * 66 / 22 = 30; dividing first would give
      // 0.
      const int y = ((b.top + b.bottom) / 2) * s->dark_count.height / plate.image.height;
      // The middle row crosses strokes and the ground between them, so the best column within the
      // glyph counts, not the mean.
      int most = 0;
      for (int x = b.left * s->dark_count.width / plate.image.width;
           x <= b.right * s->dark_count.width / plate.image.width; ++x)
        most = std::max<int>(most, s->dark_count.grey8[y][x]);
      // With five valid levels the glyph must be ink in three: 3 * 2 reaches 5, 2 * 2 does not.
      EXPECT_GE(most * 2, s->valid_level_count) << "glyph " << g;
      EXPECT_LE(BestNodeError(s, 0, b), 2) << "glyph " << g;
    }
  }
}

}  // namespace

namespace {

// A two-row region whose lines are not found is looked at once more for taller lines; the
// caller's request comes back as it went in, whatever the second look finds.
TEST(FcPlates, TwoRowRetryLeavesTheRequestAsItCame) {
  PlateLayout heavy;
  heavy.glyph_height = 55, heavy.stroke = 0.1, heavy.text = "HG", heavy.second_row = "84958";
  heavy.height = 3 * 55 + 40, heavy.width = 5 * 55 + 40, heavy.gap = 9, heavy.margin_x = 18, heavy.margin_y = 13;
  Plate plate = DrawPlate(heavy);
  FcRun run;
  run.request->min_char_height = 10;
  run.request->max_char_height = 120;
  // Well below the drawn height of 55, so a second look for taller lines has to work with another
  // height than this one; a value left behind in the request would show in the checks at the end.
  run.request->expected_char_height = 30;
  run.request->rows = 2;
  const int rc = run.Find(plate.image);
  // The heavy strokes stay hollow at both heights: the text-line stage fails.
  EXPECT_EQ(rc, 10);
  EXPECT_EQ(run.state->progress, 1015);
  EXPECT_EQ(run.request->expected_char_height, 30);
  EXPECT_EQ(run.request->min_char_height, 10);
  EXPECT_EQ(run.request->max_char_height, 120);
  EXPECT_EQ(run.request->rows, 2);
}

}  // namespace
