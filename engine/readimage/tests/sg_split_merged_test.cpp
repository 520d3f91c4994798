// A poorly read hypothesis about two characters wide is cut at its thinnest ink column, and
// the cut stands only when both sides read better as characters.
#include <gtest/gtest.h>

#include <cstring>

#include "readimage/sg_split_merged.h"
#include "readimage/tests/sg_fixture.h"

namespace {

using namespace sg_test;

// Ink (0) in every pixel of rows 0..29, columns 0..199, but for the columns given.
ImageArray Segmentation(std::initializer_list<int32_t> clear_columns, int32_t thin_ink = 0) {
  ImageArray a = Ink(30, 200, 0);
  for (int32_t c : clear_columns)
    for (int32_t y = thin_ink; y < 30; ++y) a.grey8[y][c] = 255;
  return a;
}

TEST(SgSplitMerged, ThinnestColumnNearTheMiddle) {
  struct Case {
    const char* what;
    ImageArray image;
    int32_t start, end, top, bottom;
    int32_t offset;
  } cases[] = {
      // Span 100..139: the middle runs from column 112 to 128.
      {"a clear column left of the middle", Segmentation({115}), 100, 139, 0, 29, 15},
      {"fewer ink pixels win over nearness", Segmentation({126, 116}, 0), 100, 139, 0, 29, 16},
      {"of equal columns the one nearest the middle", Segmentation({113, 121}), 100, 139, 0, 29, 21},
      {"a clear column outside the middle is not taken", Segmentation({105, 134}), 100, 139, 0, 29, 20},
      {"a partly clear column", Segmentation({124}, 20), 100, 139, 0, 29, 24},
      {"too narrow a span", Segmentation({103}), 100, 106, 0, 29, -1},
      {"rows below the image", Segmentation({115}), 100, 139, 0, 30, -1},
      {"columns beyond the image", Segmentation({195}), 180, 230, 0, 29, -1},
      {"no image", kImInvalidArray, 100, 139, 0, 29, -1},
  };
  for (Case& c : cases) {
    EXPECT_EQ(SgThinnestMiddleColumn(c.image, c.start, c.end, c.top, c.bottom), c.offset) << c.what;
    ImFreeArray(&c.image);
  }
}

TEST(SgSplitMerged, CutStandsOnlyWhenBothSidesReadBetter) {
  struct Case {
    int32_t whole, left, right;
    bool stands;
  } cases[] = {
      {335, 348, 673, true},  {335, 673, 348, true},  {335, 620, 610, true}, {335, 330, 673, false},
      {335, 673, -1, false},  {335, 480, 599, false}, {335, 600, 336, true},  {600, 650, 700, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SgMergedCutStands(c.whole, c.left, c.right), c.stands) << c.whole << " " << c.left << " " << c.right;
}

// Three well-read characters 20 columns wide (median width 20), and one hypothesis of the
// given width and reading; the test reader reads no piece as a character.
struct Line {
  Context c;
  TestRun r{300, 1};
  SgLine* line = r.Line(0, 29);
  SgHypothesis* wide = nullptr;
  Line(int32_t width, char symbol, int32_t score, int32_t well_read = 3) {
    r.run->segmentation = Segmentation({120});
    for (int32_t i = 0; i < well_read; ++i) Read(Hyp(line, 200 + 30 * i, 220 + 30 * i), 0, 'A', 900);
    wide = Hyp(line, 100, 100 + width - 1);
    Read(wide, 0, symbol, score);
  }
};

TEST(SgSplitMerged, PoorlyReadPairIsCutAndItsUnreadableSidesAreClosed) {
  Line l(41, 'M', 300);
  const int32_t before = SgEdgeCount(l.line);
  ASSERT_EQ(SgSplitMergedPairs(&l.c.c, l.r.run), 0);
  ASSERT_EQ(SgEdgeCount(l.line), before + 3);  // a left side, a right side and the gap between
  int32_t sides = 0;
  for (int32_t i = 0; i < SgEdgeCount(l.line); ++i) {
    const SgHypothesis* e = SgEdgeAt(l.line, i);
    if (!((e->start == 100 && e->end == 119) || (e->start == 120 && e->end == 140))) continue;
    ++sides;
    EXPECT_EQ(e->source, 0);
    EXPECT_EQ(SgPieceCount(e), 1);
    // Closed: rejected and worth nothing to the rules after this one.
    EXPECT_EQ(Symbol(e, 0), '*');
    EXPECT_EQ(SgReadingOf(e, 0)->score, 0);
  }
  EXPECT_EQ(sides, 2);
  EXPECT_EQ(Symbol(l.wide, 0), 'M');  // the whole stays
  // The whole is no longer unsplit, so a second pass cuts nothing more.
  ASSERT_EQ(SgSplitMergedPairs(&l.c.c, l.r.run), 0);
  EXPECT_EQ(SgEdgeCount(l.line), before + 3);
}

TEST(SgSplitMerged, WhatIsNotAPoorlyReadPairStaysWhole) {
  struct Case {
    const char* what;
    int32_t width;
    char symbol;
    int32_t score, well_read;
  } cases[] = {
      {"read well enough", 41, 'M', 500, 3},
      {"narrower than 1.7 characters", 33, 'M', 300, 3},
      {"wider than 2.6 characters", 53, 'M', 300, 3},
      {"not read as a character", 41, '#', 1000, 3},
      {"no width to measure the line by", 41, 'M', 300, 2},
  };
  for (const Case& c : cases) {
    Line l(c.width, c.symbol, c.score, c.well_read);
    const int32_t before = SgEdgeCount(l.line);
    ASSERT_EQ(SgSplitMergedPairs(&l.c.c, l.r.run), 0) << c.what;
    EXPECT_EQ(SgEdgeCount(l.line), before) << c.what;
  }
}

}  // namespace
