// A bar as narrow as the reader's dash width is read again with blank columns beside it, on
// lines that show characters; its ink and its place in the line stay where they were.
#include <gtest/gtest.h>

#include "readimage/sg_bar_piece.h"
#include "readimage/tests/sg_fixture.h"

namespace {

using namespace sg_test;

// A hypothesis at columns start..start+width-1 whose one piece holds ink in rows first..last
// of the line frame (the line runs over rows 0..29).
SgHypothesis* Stroke(SgLine* line, int32_t start, int32_t width, int32_t first, int32_t last) {
  SgHypothesis* h = nullptr;
  EXPECT_EQ(SgAddHypothesis(line, start, start + width - 1, first, last, 0, -1, &h), 0);
  EXPECT_EQ(SgAddPiece(h, Ink(last - first + 1, width), first, start, 90, 50), 0);
  return h;
}

TEST(SgBarPiece, OnlyTallNarrowStrokesWithinTheLineAreWidened) {
  struct Case {
    const char* what;
    int32_t width, first, last, small;
    int32_t widened;  // image width after
  } cases[] = {
      {"a bar three columns wide", 3, 0, 29, 4, 5},
      {"a bar four columns wide", 4, 1, 28, 4, 6},
      {"a bar two columns wide", 2, 0, 29, 4, 6},
      {"wider than the dash width", 5, 0, 29, 4, 5},
      {"a short stroke: a dash or a dot", 3, 10, 20, 4, 3},
      {"just under nine tenths of the line", 3, 0, 25, 4, 3},
      {"reaching past the line: a border", 3, 0, 34, 4, 3},
      {"a larger dash width", 5, 0, 29, 6, 7},
  };
  for (const Case& c : cases) {
    TestRun r(100);
    SgLine* line = r.Line(0, 29);
    SgHypothesis* h = Stroke(line, 40, c.width, c.first, c.last);
    SgPiece* p = SgGetPiece(h, 0);
    ASSERT_EQ(SgWidenBarPiece(p, line->top, line->bottom, c.small), 0) << c.what;
    EXPECT_EQ(p->image.width, c.widened) << c.what;
    const int32_t pad = (c.widened - c.width) / 2;
    EXPECT_EQ(p->left, 40 - pad) << c.what;
    EXPECT_EQ(p->right, 40 + c.width - 1 + pad) << c.what;
    EXPECT_EQ(p->column_offset, -pad) << c.what;
    // The ink stays in the same columns of the line.
    for (int32_t x = 0; x < p->image.width; ++x)
      EXPECT_EQ(p->image.grey8[0][x], x >= pad && x < pad + c.width ? 0 : 255) << c.what << " " << x;
  }
}

struct Line {
  Context c;
  TestRun r{200, 1};
  SgLine* line = r.Line(0, 29);
  SgHypothesis* bar = nullptr;
  explicit Line(int32_t characters) {
    for (int32_t i = 0; i < characters; ++i) Read(Hyp(line, 10 + 25 * i, 30 + 25 * i), 0, 'A', 900);
    bar = Stroke(line, 120, 3, 0, 29);
    Read(bar, 0, '-', 1000);
  }
};

TEST(SgBarPiece, DashesOfALineWithCharactersAreReadAgain) {
  Line l(3);
  ASSERT_EQ(SgRereadBars(&l.c.c, l.r.run), 0);
  const SgPiece* p = SgGetPiece(l.bar, 0);
  EXPECT_EQ(p->image.width, 5);
  // The test reader reads no character: the widened bar is no longer taken for a dash.
  ASSERT_NE(SgReadingOf(l.bar, 0), nullptr);
  EXPECT_NE(Symbol(l.bar, 0), '-');
}

TEST(SgBarPiece, LineWithoutThreeWellReadCharactersKeepsItsDashes) {
  Line l(2);
  ASSERT_EQ(SgRereadBars(&l.c.c, l.r.run), 0);
  EXPECT_EQ(SgGetPiece(l.bar, 0)->image.width, 3);
  EXPECT_EQ(Symbol(l.bar, 0), '-');
  // Bars and marks are no evidence of characters either.
  Line bars(0);
  for (int32_t i = 0; i < 3; ++i) Read(Hyp(bars.line, 10 + 25 * i, 30 + 25 * i), 0, i ? 'I' : '1', 900);
  ASSERT_EQ(SgRereadBars(&bars.c.c, bars.r.run), 0);
  EXPECT_EQ(Symbol(bars.bar, 0), '-');
}

// Each expert by its own evidence: the one whose line shows characters reads the widened bar,
// the other keeps its dash.
TEST(SgBarPiece, OnlyExpertsWithEvidenceReadAgain) {
  Context c;
  TestRun r(200, 2);
  SgLine* line = r.Line(0, 29);
  for (int32_t i = 0; i < 3; ++i) {
    SgHypothesis* h = Hyp(line, 10 + 25 * i, 30 + 25 * i);
    Read(h, 0, 'A', 900);
    Read(h, 1, 'A', 400);
  }
  SgHypothesis* bar = Stroke(line, 120, 3, 0, 29);
  Read(bar, 0, '-', 1000);
  Read(bar, 1, '-', 1000);
  ASSERT_EQ(SgRereadBars(&c.c, r.run), 0);
  EXPECT_EQ(SgGetPiece(bar, 0)->image.width, 5);
  EXPECT_NE(Symbol(bar, 0), '-');
  EXPECT_EQ(Symbol(bar, 1), '-');
}

}  // namespace
