// A character broken into two narrow strokes gains a hypothesis spanning both.
#include <gtest/gtest.h>

#include <vector>

#include "readimage/sg_join_strokes.h"
#include "readimage/tests/sg_fixture.h"

namespace {

using namespace sg_test;

TEST(SgJoinStrokes, WhichNeighboursMayBeOneCharacter) {
  struct Case {
    const char* what;
    // Sides and gap are widths in columns, the gap counting only the columns strictly between the
    // sides; a score of -1 means that the side was not read.
    int32_t left, right, gap, height, left_score, right_score;
    bool join;
  } cases[] = {
      {"an H whose crossbar faded", 7, 8, 3, 31, 483, 246, true},
      {"one side read well, the other poorly", 7, 8, 3, 31, 950, 300, true},
      {"both sides read well", 7, 8, 3, 31, 800, 990, false},
      {"no reading on either side", 7, 8, 3, 31, -1, -1, true},
      {"touching strokes", 10, 10, 0, 30, 400, 400, true},
      {"a side at 40 % of the height", 8, 5, 2, 20, 400, 400, true},
      {"a side over 40 % of the height: a character of its own", 9, 5, 2, 20, 400, 400, false},
      {"two narrow characters", 5, 9, 2, 20, 400, 400, false},
      {"a gap of 40 % of the height", 5, 5, 8, 20, 400, 400, true},
      {"a gap over 40 % of the height", 5, 5, 9, 20, 400, 400, false},
      // 12 + 12 columns and the 7 between them: 31 columns on a line 30 high.
      {"together wider than the height", 12, 12, 8, 30, 400, 400, false},
      {"together as wide as the height", 12, 12, 7, 30, 400, 400, true},
      {"no height", 5, 5, 2, 0, 400, 400, false},
      {"overlapping sides", 5, 5, -1, 20, 400, 400, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SgStrokesMayJoin(c.left, c.right, c.gap, c.height, c.left_score, c.right_score), c.join) << c.what;
}

// The joined score must be strictly higher than both sides and at least 500. So 610 against a side
// of 610 fails, and 499 fails even where neither side was read. The symbols 1, I, # and - are
// refused even at 900 against 400.
TEST(SgJoinStrokes, JoinedReadingMustBeatBothSides) {
  struct Case {
    char symbol;
    int32_t score, left, right;
    bool stands;
  } cases[] = {
      {'H', 610, 483, 246, true}, {'H', 610, 610, 246, false}, {'H', 600, 483, 700, false},
      {'N', 500, -1, -1, true},   {'N', 499, -1, -1, false},   {'1', 900, 400, 400, false},
      {'I', 900, 400, 400, false}, {'#', 900, 400, 400, false}, {'-', 900, 400, 400, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SgJoinedReadingStands(c.symbol, c.score, c.left, c.right), c.stands)
        << c.symbol << " " << c.score << " " << c.left << " " << c.right;
}

// Fields other than the place and the image start at zero. The caller frees the image through the
// piece.
SgPiece PieceAt(int32_t top, int32_t left, ImageArray image) {
  SgPiece p{};
  p.top = top;
  p.left = left;
  p.image = image;
  return p;
}

TEST(SgJoinStrokes, JoinedPieceHoldsBothInkAndPaperBetween) {
  // Left stroke 3 wide at rows 2..9, right stroke 2 wide at rows 0..7, three columns apart.
  SgPiece a = PieceAt(2, 10, Ink(8, 3));
  SgPiece b = PieceAt(0, 16, Ink(8, 2));
  b.image.grey8[3][1] = 255;  // a hole of the right piece stays a hole
  int32_t top = -1, left = -1;
  ImageArray j = SgJoinedPiece(a, b, &top, &left);
  ASSERT_TRUE(ImArrayValid(j));
  // The joined piece is the bounding box of both: rows 0..7 and 2..9 give ten rows from 0, columns
  // 10..12 and 16..17 give eight columns from 10.
  EXPECT_EQ(top, 0);
  EXPECT_EQ(left, 10);
  ASSERT_EQ(j.height, 10);
  ASSERT_EQ(j.width, 8);
  for (int32_t y = 0; y < j.height; ++y)
    for (int32_t x = 0; x < j.width; ++x) {
      // Positions are relative to the joined piece: the left stroke moves down by 2 rows, the
      // right one starts at column 16 - 10 = 6, and its hole at row 3, column 1 lands at column 7.
      const bool in_a = x < 3 && y >= 2;
      const bool in_b = x >= 6 && y <= 7 && !(y == 3 && x == 7);
      EXPECT_EQ(j.grey8[y][x], in_a || in_b ? 0 : 255) << y << "," << x;
    }
  ImFreeArray(&j);
  // A right piece that does not lie right of the left one's start gives nothing.
  SgPiece c = PieceAt(0, 10, Ink(8, 2));
  // Both pieces start at column 10 here, so an equal start already counts as not lying to the
  // right.
  EXPECT_FALSE(ImArrayValid(SgJoinedPiece(a, c, &top, &left)));
  // The successful call above left 0 in top, so -1 shows that a refused join overwrites it.
  EXPECT_EQ(top, -1);
  SgPiece none = PieceAt(0, 20, kImInvalidArray);
  EXPECT_FALSE(ImArrayValid(SgJoinedPiece(a, none, &top, &left)));
  ImFreeArray(&a.image);
  ImFreeArray(&b.image);
  ImFreeArray(&c.image);
}

// A line 0..29 with two strokes 100..106 and 110..116 (a gap edge between) read as given, and
// a grey image with the strokes dark and a faint bar between them.
struct BrokenH {
  Context c;
  // Members are initialised in the order of declaration, and line is made from r, so r must stay
  // above it.
  TestRun r{300, 1};
  SgLine* line = r.Line(0, 29);
  SgHypothesis* left = nullptr;
  SgHypothesis* right = nullptr;
  BrokenH(int32_t left_score, int32_t right_score, int32_t stroke_rows = 30) {
    ImageArray g = Ink(30, 300, 220);
    // Strokes are 40, paper is 220 and the bar in rows 14..16 is 120. Half way between stroke and
    // paper is 130, so a cut there turns the bar into ink.
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 100; x <= 116; ++x)
        if (x <= 106 || x >= 110) g.grey8[y][x] = 40;
        else if (y >= 14 && y <= 16) g.grey8[y][x] = 120;
    r.run->grey = g;
    left = Stroke(100, 106, stroke_rows);
    right = Stroke(110, 116, stroke_rows);
    // The gap starts on the left stroke's end column and ends on the right one's start, which
    // links the two into one path.
    Gap(line, 106, 110);
    Read(left, 0, 'I', left_score);
    Read(right, 0, 'I', right_score);
  }
  // The ink is counted up from the last row, while the hypothesis keeps rows 0..29 and the image
  // stays 30 high. With 20 rows, only the pixels show that the stroke is short: rows 10..29 are
  // ink.
  SgHypothesis* Stroke(int32_t start, int32_t end, int32_t rows) {
    SgHypothesis* h = nullptr;
    // EXPECT is needed because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    EXPECT_EQ(SgAddHypothesis(line, start, end, 0, 29, 0, -1, &h), 0);
    ImageArray ink = Ink(30, end - start + 1, 255);
    for (int32_t y = 30 - rows; y < 30; ++y)
      for (int32_t x = 0; x < ink.width; ++x) ink.grey8[y][x] = 0;
    EXPECT_EQ(SgAddPiece(h, ink, 0, start, 90, 50), 0);
    return h;
  }
  // Compares the span alone, so a gap edge over the same columns would match too; null means that
  // no edge has the span.
  const SgHypothesis* Edge(int32_t start, int32_t end) const {
    for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
      const SgHypothesis* e = SgEdgeAt(line, i);
      if (e->start == start && e->end == end) return e;
    }
    return nullptr;
  }
};

TEST(SgJoinStrokes, BrokenCharacterGainsTheSpanningHypothesis) {
  BrokenH b(483, 246);
  ASSERT_EQ(SgJoinBrokenStrokes(&b.c.c, b.r.run, 0), 0);
  const SgHypothesis* joined = b.Edge(100, 116);
  ASSERT_NE(joined, nullptr);
  EXPECT_FALSE(joined->empty);
  EXPECT_EQ(joined->source, -1);  // every expert takes it
  EXPECT_EQ(joined->top, 0);
  EXPECT_EQ(joined->bottom, 29);
  // The two first pieces joined, then the grey box cut half way, which keeps the faint bar.
  ASSERT_EQ(SgPieceCount(joined), 2);
  // Column 8 of the piece is column 108 of the line, between the strokes. It stays paper even in
  // the bar's row 15, as neither stroke's piece has ink there.
  const SgPiece* both = SgGetPiece(joined, 0);
  EXPECT_EQ(both->left, 100);
  EXPECT_EQ(both->image.width, 17);
  EXPECT_EQ(both->image.grey8[15][8], 255);
  EXPECT_EQ(both->image.grey8[15][0], 0);
  EXPECT_EQ(both->image.grey8[15][16], 0);
  // The same pixel is ink in this piece, since the bar's 120 is darker than the half way level;
  // row 5 has only paper between the strokes.
  const SgPiece* mid = SgGetPiece(joined, 1);
  EXPECT_EQ(mid->left, 100);
  EXPECT_EQ(mid->image.width, 17);
  EXPECT_EQ(mid->image.grey8[15][8], 0);
  EXPECT_EQ(mid->image.grey8[5][8], 255);
  // Read by the expert; the strokes keep their own readings.
  ASSERT_NE(SgGetPiece(joined, 0)->results, nullptr);
  EXPECT_EQ(Symbol(b.left, 0), 'I');
  EXPECT_EQ(Symbol(b.right, 0), 'I');
  // A second run adds nothing: the span is held.
  const int32_t edges = SgEdgeCount(b.line);
  ASSERT_EQ(SgJoinBrokenStrokes(&b.c.c, b.r.run, 0), 0);
  EXPECT_EQ(SgEdgeCount(b.line), edges);
}

// Each case breaks one condition of the pair that joins above: the first by its scores, the second
// by 20 ink rows of 30, about 67 %.
TEST(SgJoinStrokes, WhatIsNoBrokenCharacterStaysApart) {
  struct Case {
    const char* what;
    int32_t left_score, right_score, rows;
  } cases[] = {
      {"both strokes read well", 900, 850, 30},
      {"strokes shorter than 70 % of the line", 483, 246, 20},
  };
  for (const Case& c : cases) {
    BrokenH b(c.left_score, c.right_score, c.rows);
    const int32_t edges = SgEdgeCount(b.line);
    ASSERT_EQ(SgJoinBrokenStrokes(&b.c.c, b.r.run, 0), 0) << c.what;
    // The count also catches an edge added over some other span, which the lookup of 100..116
    // would miss.
    EXPECT_EQ(SgEdgeCount(b.line), edges) << c.what;
    EXPECT_EQ(b.Edge(100, 116), nullptr) << c.what;
  }
}

// A source of -1 leaves a side open to every expert, so the joined hypothesis takes the source of
// the other side. Two different experts have no path holding both sides, so nothing is joined.
TEST(SgJoinStrokes, SidesOfAnExpertsCutJoinForThatExpertOnly) {
  struct Case {
    const char* what;
    int32_t left_source, right_source;
    bool joined;
    int32_t source;
  } cases[] = {
      {"one side of expert 1's cut", 1, -1, true, 1},
      {"both sides of expert 1's cuts", 1, 1, true, 1},
      {"sides of two experts' cuts", 0, 1, false, -1},
  };
  for (const Case& c : cases) {
    BrokenH b(483, 246);
    b.left->source = c.left_source;
    b.right->source = c.right_source;
    ASSERT_EQ(SgJoinBrokenStrokes(&b.c.c, b.r.run, 0), 0) << c.what;
    const SgHypothesis* joined = b.Edge(100, 116);
    // Presence is settled first, so the source is read only where a joined hypothesis exists.
    ASSERT_EQ(joined != nullptr, c.joined) << c.what;
    if (joined) EXPECT_EQ(joined->source, c.source) << c.what;
  }
}

// The H already on the span scores 300, less than the left stroke's 483, yet it still blocks the
// join: its piece count and its reading must not change.
TEST(SgJoinStrokes, SpanHeldAlreadyIsLeftToItsHypothesis) {
  BrokenH b(483, 246);
  SgHypothesis* whole = Hyp(b.line, 100, 116);
  Read(whole, 0, 'H', 300);
  ASSERT_EQ(SgJoinBrokenStrokes(&b.c.c, b.r.run, 0), 0);
  EXPECT_EQ(SgPieceCount(whole), 1);
  EXPECT_EQ(Symbol(whole, 0), 'H');
}

}  // namespace
