// Smeared lines: pairs cut at the grey profile's bright columns, faint blobs made into gaps,
// and dark-core pieces of poorly read hypotheses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "font/rc.h"
#include "readimage/sg_expert_cores.h"
#include "readimage/sg_prune_bright_cut.h"
#include "readimage/sg_prune_faint.h"
#include "readimage/tests/sg_fixture.h"

namespace {

using namespace sg_test;

// A grey image of rows 0..29 and 300 columns: background 220 with the given runs of columns
// painted in one grey each.
struct Run {
  int32_t first, last;
  uint8_t grey;
};
ImageArray Grey(std::initializer_list<Run> runs, int32_t height = 30, int32_t width = 300) {
  ImageArray a = Ink(height, width, 220);
  for (const Run& r : runs)
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = r.first; x <= r.last; ++x) a.grey8[y][x] = r.grey;
  return a;
}

TEST(SgSmear, ColumnProfileIsTheMeanOfTheRowsAndEmptyOutsideTheImage) {
  ImageArray g = Grey({{10, 12, 40}}, 4, 20);
  g.grey8[0][11] = 200;  // one brighter pixel of four rows: (200 + 3 * 40) / 4 = 80
  const std::vector<int32_t> p = SgColumnProfile(g, 9, 13, 0, 3);
  EXPECT_EQ(p, (std::vector<int32_t>{220, 40, 80, 40, 220}));
  // Rows are clipped to the image, columns are not.
  EXPECT_EQ(SgColumnProfile(g, 11, 11, -5, 1), (std::vector<int32_t>{120}));
  EXPECT_TRUE(SgColumnProfile(g, 15, 20, 0, 3).empty());
  EXPECT_TRUE(SgColumnProfile(g, -1, 3, 0, 3).empty());
  EXPECT_TRUE(SgColumnProfile(g, 3, 2, 0, 3).empty());
  EXPECT_TRUE(SgColumnProfile(g, 3, 5, 4, 9).empty());
  EXPECT_TRUE(SgColumnProfile(kImInvalidArray, 0, 3, 0, 3).empty());
  ImFreeArray(&g);
}

TEST(SgSmear, BrightestRiseBetweenTwoDarkerSides) {
  struct Case {
    const char* what;
    std::vector<int32_t> profile;
    int32_t from, to, reach, min_rise;
    int32_t column;
  } cases[] = {
      {"a smeared gap between two strokes", {60, 60, 90, 150, 90, 60, 60}, 1, 5, 3, 30, 3},
      {"the larger of two rises wins", {60, 140, 60, 60, 170, 60, 60}, 0, 6, 2, 30, 4},
      {"equal rises: the leftmost", {60, 140, 60, 60, 140, 60, 60}, 0, 6, 2, 30, 1},
      // The rise counts from the brighter of the two darkest sides.
      {"one side barely darker", {60, 150, 140, 160, 150, 60, 60}, 1, 4, 1, 30, -1},
      {"too small a rise", {60, 60, 80, 60, 60}, 1, 3, 2, 30, -1},
      {"a rise just large enough", {60, 60, 90, 60, 60}, 1, 3, 2, 30, 2},
      // A slope up to the background is no gap: nothing darker on its right within reach.
      {"no darker right side", {60, 90, 120, 150, 180, 210}, 1, 4, 5, 30, -1},
      {"the rise lies outside the columns searched", {60, 60, 150, 60, 60, 60, 60}, 3, 5, 2, 30, -1},
      {"the darker side lies beyond reach", {60, 200, 200, 210, 200, 200, 60}, 3, 3, 2, 30, -1},
      {"no reach", {60, 150, 60}, 1, 1, 0, 30, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SgBrightestRise(c.profile.data(), static_cast<int32_t>(c.profile.size()), c.from, c.to, c.reach,
                              c.min_rise),
              c.column)
        << c.what;
}

TEST(SgSmear, BrightCutStandsOnlyWhenBothSidesReadBetter) {
  struct Case {
    int32_t whole, left, right;
    bool stands;
  } cases[] = {
      {500, 620, 610, true}, {500, 990, 501, true}, {500, 500, 990, false}, {500, 990, -1, false},
      {300, 480, 599, false}, {0, 600, 1, true},    {687, 700, 650, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SgBrightCutStands(c.whole, c.left, c.right), c.stands) << c.whole << " " << c.left << " " << c.right;
}

// Three well-read characters 20 columns wide at 200.., and one hypothesis 100..139 read as
// given, over a grey line whose two strokes 100..117 and 122..139 are joined by a smear of
// the given grey; the test reader reads no piece as a character.
struct SmearedPair {
  Context c;
  TestRun r{300, 1};
  SgLine* line = r.Line(0, 29);
  SgHypothesis* wide = nullptr;
  SmearedPair(uint8_t smear, int32_t end = 139, int32_t score = 300, int32_t smear_first = 118) {
    r.run->grey = Grey({{100, end, 60}, {smear_first, smear_first + 3, smear}, {200, 220, 60}, {230, 250, 60},
                        {260, 280, 60}});
    for (int32_t i = 0; i < 3; ++i) Read(Hyp(line, 200 + 30 * i, 220 + 30 * i), 0, 'A', 900);
    wide = Hyp(line, 100, end);
    Read(wide, 0, 'M', score);
  }
  const SgHypothesis* Edge(int32_t start, int32_t end) const {
    for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
      const SgHypothesis* e = SgEdgeAt(line, i);
      if (e->start == start && e->end == end) return e;
    }
    return nullptr;
  }
};

TEST(SgSmear, SmearedPairIsCutAtItsBrightColumnAndUnreadSidesAreClosed) {
  SmearedPair p(150);
  const int32_t before = SgEdgeCount(p.line);
  ASSERT_EQ(SgCutAtBrightColumns(&p.c.c, p.r.run), 0);
  ASSERT_EQ(SgEdgeCount(p.line), before + 3);  // both sides and the gap between
  const SgHypothesis* left = p.Edge(100, 117);
  const SgHypothesis* right = p.Edge(118, 139);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  ASSERT_NE(p.Edge(117, 118), nullptr);
  EXPECT_TRUE(p.Edge(117, 118)->empty);
  for (const SgHypothesis* side : {left, right}) {
    EXPECT_EQ(side->source, 0);
    EXPECT_EQ(SgPieceCount(side), 1);
    // Neither side read as a character: closed, so no reading passes through half a pair.
    EXPECT_EQ(Symbol(side, 0), '*');
    EXPECT_EQ(SgReadingOf(side, 0)->score, 0);
  }
  EXPECT_EQ(Symbol(p.wide, 0), 'M');  // the whole stays
}

TEST(SgSmear, WhatIsNoSmearedPairStaysWhole) {
  struct Case {
    const char* what;
    uint8_t smear;
    int32_t end, score, smear_first;
  } cases[] = {
      {"the smear is as dark as the strokes", 70, 139, 300, 118},
      {"read as well as a character can be", 150, 139, 985, 118},
      {"narrower than one and a half characters", 150, 127, 300, 114},
      {"wider than 2.6 characters", 150, 155, 300, 126},
      {"the bright column lies near an end", 150, 139, 300, 102},
  };
  for (const Case& c : cases) {
    SmearedPair p(c.smear, c.end, c.score, c.smear_first);
    const int32_t before = SgEdgeCount(p.line);
    ASSERT_EQ(SgCutAtBrightColumns(&p.c.c, p.r.run), 0) << c.what;
    EXPECT_EQ(SgEdgeCount(p.line), before) << c.what;
  }
}

// Three characters read well with pieces of contrast 50 and one blob between them of the
// given contrast and score.
struct BlobLine {
  TestRun r{300, 1};
  SgLine* line = r.Line(0, 29);
  SgHypothesis* blob = nullptr;
  BlobLine(int32_t contrast, int32_t score, int32_t well_read = 3) {
    for (int32_t i = 0; i < well_read; ++i) Read(Hyp(line, 100 + 30 * i, 120 + 30 * i), 0, 'A', 900);
    blob = Hyp(line, 200, 215);
    SgGetPiece(blob, 0)->contrast = contrast;
    Read(blob, 0, 'J', score);
  }
};

TEST(SgSmear, FaintBlobBecomesAGap) {
  struct Case {
    const char* what;
    int32_t contrast, score, well_read;
    bool gap;
  } cases[] = {
      {"a shadow", 3, 451, 3, true},
      {"just below 30 % of the characters' contrast", 14, 759, 3, true},
      {"at 30 %", 15, 759, 3, false},
      {"as strong as the characters", 50, 451, 3, false},
      {"a faint blob read well", 3, 800, 3, false},
      {"too few characters to compare with", 3, 451, 2, false},
  };
  for (const Case& c : cases) {
    BlobLine l(c.contrast, c.score, c.well_read);
    ASSERT_EQ(SgPassFaintBlobs(l.r.run), 0) << c.what;
    EXPECT_EQ(l.blob->empty, c.gap ? 1 : 0) << c.what;
    EXPECT_EQ(SgPieceCount(l.blob), c.gap ? 0 : 1) << c.what;
  }
}

TEST(SgSmear, HypothesisContrastIsItsStrongestPiece) {
  TestRun r(100);
  SgLine* line = r.Line(0, 9);
  SgHypothesis* h = Hyp(line, 10, 20);
  ASSERT_EQ(SgAddPiece(h, Ink(10, 11), 0, 10, 80, 70), 0);
  ASSERT_EQ(SgAddPiece(h, Ink(10, 11), 0, 10, 80, 20), 0);
  EXPECT_EQ(SgHypothesisContrast(h), 70);
  EXPECT_EQ(SgHypothesisContrast(Gap(line, 20, 25)), -1);
  EXPECT_FALSE(SgFaintBeside(-1, 50));
  EXPECT_FALSE(SgFaintBeside(3, 0));
  EXPECT_TRUE(SgFaintBeside(0, 50));
}

// A blurred stroke: core columns 8..11 at 40, flanks 6..7 and 12..13 at 110, outer flanks
// 4..5 and 14..15 at 160, background 200, rows 0..19 of a 20 x 20 box.
ImageArray BlurredStroke() {
  ImageArray a = Ink(20, 20, 200);
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x : {4, 5, 14, 15}) a.grey8[y][x] = 160;
    for (int32_t x : {6, 7, 12, 13}) a.grey8[y][x] = 110;
    for (int32_t x = 8; x <= 11; ++x) a.grey8[y][x] = 40;
  }
  return a;
}

TEST(SgSmear, DarkCoreKeepsTheStrokesDarkestColumns) {
  ImageArray g = BlurredStroke();
  int32_t left = -1, contrast = 0;
  // Levels 40 and 200: at 40 % the threshold is 104, so the flanks at 110 are background.
  ImageArray core = SgDarkCorePiece(g, 2, 17, 0, 19, 40, 24, &left, &contrast);
  ASSERT_TRUE(ImArrayValid(core));
  EXPECT_EQ(left, 8);
  EXPECT_EQ(contrast, 160);
  EXPECT_EQ(core.width, 4);
  EXPECT_EQ(core.height, 20);
  for (int32_t y = 0; y < core.height; ++y)
    for (int32_t x = 0; x < core.width; ++x) ASSERT_EQ(core.grey8[y][x], 0);
  ImFreeArray(&core);
  // At 50 % (threshold 120) the flanks join the ink.
  core = SgDarkCorePiece(g, 2, 17, 0, 19, 50, 24, &left, &contrast);
  ASSERT_TRUE(ImArrayValid(core));
  EXPECT_EQ(left, 6);
  EXPECT_EQ(core.width, 8);
  ImFreeArray(&core);
  ImFreeArray(&g);
}

TEST(SgSmear, NoDarkCoreOfABoxItCannotUse) {
  ImageArray g = BlurredStroke();
  ImageArray flat = Ink(20, 20, 120);
  ImageArray speck = Ink(20, 20, 200);
  for (int32_t y = 0; y < 20; ++y) speck.grey8[y][9] = 30;
  struct Case {
    const char* what;
    const ImageArray* grey;
    int32_t start, end, top, bottom;
  } cases[] = {
      {"columns beyond the image", &g, 2, 20, 0, 19},  {"rows below the image", &g, 2, 17, 0, 20},
      {"a negative first column", &g, -1, 17, 0, 19}, {"no contrast", &flat, 0, 19, 0, 19},
      {"ink in one column only", &speck, 0, 19, 0, 19},
  };
  for (const Case& c : cases) {
    int32_t left = 7, contrast = 7;
    ImageArray core = SgDarkCorePiece(*c.grey, c.start, c.end, c.top, c.bottom, 40, 24, &left, &contrast);
    EXPECT_FALSE(ImArrayValid(core)) << c.what;
    EXPECT_EQ(left, -1) << c.what;
    ImFreeArray(&core);
  }
  ImFreeArray(&g);
  ImFreeArray(&flat);
  ImFreeArray(&speck);
}

TEST(SgSmear, OnlyPoorlyReadCharacterWideHypothesesGainACore) {
  struct Case {
    const char* what;
    int32_t end, score;
    bool gains;
  } cases[] = {
      {"poorly read", 115, 500, true},
      {"read well", 115, 800, false},
      {"wider than 1.3 line heights", 130, 500, false},
  };
  for (const Case& c : cases) {
    Context context;
    TestRun r(300);
    SgLine* line = r.Line(0, 19);
    ImageArray g = Ink(20, 300, 200);
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 106; x <= 109; ++x) g.grey8[y][x] = 40;
    r.run->grey = g;
    SgHypothesis* h = Hyp(line, 100, c.end);
    Read(h, 0, 'B', c.score);
    ASSERT_EQ(SgReadDarkCores(&context.c, r.run, 0), 0) << c.what;
    ASSERT_EQ(SgPieceCount(h), c.gains ? 2 : 1) << c.what;
    if (!c.gains) continue;
    const SgPiece* core = SgGetPiece(h, 1);
    EXPECT_EQ(core->left, 106) << c.what;
    EXPECT_EQ(core->image.width, 4) << c.what;
    EXPECT_EQ(core->top, 0) << c.what;
    // Read again: the core has the expert's reading and the options are rebuilt from the
    // pieces, in which the test reader finds no 'B'.
    ASSERT_NE(core->results, nullptr) << c.what;
    EXPECT_NE(DuArrayItems(core->results)[0], DuValue{0}) << c.what;
    EXPECT_NE(Symbol(h, 0), 'B') << c.what;
  }
}

TEST(SgSmear, BarsReadFromAWideCoreCountForNothing) {
  struct Case {
    const char* what;
    int32_t width;
    char symbol;
    bool discounted;
  } cases[] = {
      {"a bar from a blob's core", 10, 'I', true},
      {"a one from a blob's core", 10, '1', true},
      {"a bar as narrow as a stroke", 6, 'I', false},
      {"another character", 10, 'B', false},
  };
  for (const Case& c : cases) {
    TestRun r(100);
    SgLine* line = r.Line(0, 19);
    SgHypothesis* h = Hyp(line, 10, 30);
    ASSERT_EQ(SgAddPiece(h, Ink(20, c.width), 0, 12, 80, 60), 0);
    SgPiece* core = SgGetPiece(h, 1);
    ASSERT_EQ(DuArrayCreateSized(1, &core->results), 0);
    auto* result = static_cast<RcReadResult*>(std::calloc(1, sizeof(RcReadResult)));
    auto* outputs = static_cast<RcCharacterOutput*>(std::calloc(2, sizeof(RcCharacterOutput)));
    ASSERT_TRUE(result && outputs);
    outputs[0].symbol = c.symbol;
    outputs[0].score = 700;
    outputs[1].symbol = 'B';
    outputs[1].score = 400;
    for (int32_t j = 0; j < 2; ++j) outputs[j].template_image = kImInvalidArray;
    result->outputs = outputs;
    result->output_count = 2;
    DuArrayItems(core->results)[0] = reinterpret_cast<DuValue>(result);
    EXPECT_EQ(SgDiscountCoreBars(core, 0), c.discounted) << c.what;
    EXPECT_EQ(outputs[0].score, c.discounted ? 0 : 700) << c.what;
    EXPECT_EQ(outputs[1].score, 400) << c.what;
    EXPECT_FALSE(SgDiscountCoreBars(core, 1)) << c.what;  // no such expert
  }
}

}  // namespace
