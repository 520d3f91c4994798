// Cutting a hypothesis hands each new side the part of every piece lying on it.
#include <gtest/gtest.h>

#include "readimage/sg_prune.h"
#include "readimage/tests/sg_fixture.h"

namespace {

using namespace sg_test;

// Each row's hypothesis of 40 columns is cut in two, and a piece is shared out by the columns it
// covers. A piece at 27..49 leaves 27..29 on the left, 3 columns, and 30..49 on the right, 20
// columns. A share of two columns is dropped, so 28..49 gives the left side nothing.
TEST(SgCut, EachNewSideGetsThePartOfAPieceLyingOnIt) {
  struct Case {
    const char* what;
    int32_t piece_left, piece_right;  // hypothesis 10..49, cut at column 30
    int32_t left_width, right_width, right_left;  // 0: the side gets no piece
  } cases[] = {
      {"a piece over both sides", 10, 49, 20, 20, 30},
      {"three columns on the left", 27, 49, 3, 20, 30},
      {"two columns on the left are a sliver", 28, 49, 0, 20, 30},
      {"wholly on the right, clear of the cut", 33, 49, 0, 17, 33},
      {"wholly on the left", 12, 26, 15, 0, 0},
      {"a sliver on the right", 12, 31, 18, 0, 0},
  };
  for (const Case& c : cases) {
    TestRun r(200, 1);
    SgLine* line = r.Line();
    SgHypothesis* h = nullptr;
    // Added directly and not through Hyp, which would add a piece of its own over all the columns
    // and spoil the piece counts.
    ASSERT_EQ(SgAddHypothesis(line, 10, 49, line->top, line->bottom, 0, -1, &h), 0);
    ASSERT_EQ(SgAddPiece(h, Ink(30, c.piece_right - c.piece_left + 1), 0, c.piece_left, 80, 55), 0);
    SgHypothesis *left = nullptr, *right = nullptr;
    int32_t left_new = 0, right_new = 0;
    // The cut is an offset from the hypothesis's start: 10 + 20 = column 30, the first column of
    // the right side.
    ASSERT_EQ(SgCutHypothesis(h, 20, 0, &left, &left_new, &right, &right_new), 0) << c.what;
    // Both sides are created even when one of them receives no piece.
    ASSERT_TRUE(left && right && left_new && right_new) << c.what;
    ASSERT_EQ(SgPieceCount(left), c.left_width ? 1 : 0) << c.what;
    ASSERT_EQ(SgPieceCount(right), c.right_width ? 1 : 0) << c.what;
    if (c.left_width) {
      EXPECT_EQ(SgGetPiece(left, 0)->image.width, c.left_width) << c.what;
      EXPECT_EQ(SgGetPiece(left, 0)->left, c.piece_left) << c.what;
      EXPECT_EQ(SgGetPiece(left, 0)->contrast, 55) << c.what;
    }
    if (c.right_width) {
      EXPECT_EQ(SgGetPiece(right, 0)->image.width, c.right_width) << c.what;
      EXPECT_EQ(SgGetPiece(right, 0)->left, c.right_left) << c.what;
      // The offset counts from the side's own start, so a piece beginning at column 33 has offset
      // 3.
      EXPECT_EQ(SgGetPiece(right, 0)->column_offset, c.right_left - 30) << c.what;
    }
  }
}

// A side that existed already keeps what it had.
TEST(SgCut, ASideThatExistedKeepsItsPieces) {
  TestRun r(200, 1);
  SgLine* line = r.Line();
  SgHypothesis* h = Hyp(line, 10, 49);
  // These are exactly the columns the right side will have, so the cut finds this hypothesis and
  // reports it as not new. Its piece count stays at 1, although the piece being cut also reaches
  // over 30..49.
  SgHypothesis* known = Hyp(line, 30, 49);
  SgHypothesis *left = nullptr, *right = nullptr;
  int32_t left_new = 0, right_new = 0;
  ASSERT_EQ(SgCutHypothesis(h, 20, 0, &left, &left_new, &right, &right_new), 0);
  EXPECT_EQ(right, known);
  EXPECT_FALSE(right_new);
  EXPECT_TRUE(left_new);
  EXPECT_EQ(SgPieceCount(known), 1);
  EXPECT_EQ(SgGetPiece(known, 0)->image.width, 20);
  EXPECT_EQ(SgPieceCount(left), 1);
}

}  // namespace
