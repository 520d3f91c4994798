// A bar as narrow as the reader's dash width is read again with blank columns beside it, on
// lines that show characters; its ink and its place in the line stay where they were.
#include <gtest/gtest.h>

#include <string>
#include <utility>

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

// Characters 21 columns wide read at the score given (box widths 20); a suspect at columns
// 120..120+width-1 read first as `symbol` and then as the readings given.
struct NarrowLine {
  TestRun r{200, 1};
  SgLine* line = r.Line(0, 29);
  SgHypothesis* suspect = nullptr;
  NarrowLine(int32_t width, char symbol, int32_t score, std::initializer_list<std::pair<char, int32_t>> others,
             int32_t characters = 4, int32_t character_score = 650) {
    for (int32_t i = 0; i < characters; ++i) Read(Hyp(line, 10 + 25 * i, 30 + 25 * i), 0, 'A', character_score);
    suspect = Hyp(line, 120, 120 + width - 1);
    Read(suspect, 0, symbol, score);
    for (const auto& [s, v] : others) Read(suspect, 0, s, v);
  }
  std::string Readings() const {
    std::string out;
    const SgModelResult* result = SgResultOf(suspect, 0);
    for (int32_t j = 0; j < SgCandidateCount(result); ++j) {
      const SgCandidate* c = SgGetCandidate(result, j);
      out += c->symbol + std::to_string(c->score) + " ";
    }
    return out;
  }
};

TEST(SgBarPiece, ANarrowLetterReadAlsoAsABarIsTheBar) {
  struct Case {
    const char* what;
    int32_t width;
    char symbol;
    int32_t score;
    std::initializer_list<std::pair<char, int32_t>> others;
    int32_t characters, character_score;
    const char* readings;
  } cases[] = {
      {"a 'T' of a bar's width", 8, 'T', 633, {{'I', 375}}, 4, 650, "I633 T375 "},
      {"a '3' with a weak '1' behind", 8, '3', 480, {{'1', 0}}, 4, 650, "1480 30 "},
      {"the bar behind another letter", 8, '7', 500, {{'Z', 450}, {'1', 300}, {'L', 100}}, 4, 650,
       "1500 Z450 7300 L100 "},
      {"equal scores", 8, 'T', 400, {{'I', 400}}, 4, 650, "I400 T399 "},
      {"half as wide as the characters: a letter may be", 11, 'T', 633, {{'I', 375}}, 4, 650, "T633 I375 "},
      {"no bar among the readings", 8, 'T', 633, {{'Y', 375}}, 4, 650, "T633 Y375 "},
      {"already a bar", 8, '1', 633, {{'T', 375}}, 4, 650, "1633 T375 "},
      {"a mark", 8, '-', 633, {{'I', 375}}, 4, 650, "-633 I375 "},
      {"one character beside it: no measure of the line", 8, 'T', 633, {{'I', 375}}, 1, 650, "T633 I375 "},
      {"characters read too poorly to measure", 8, 'T', 633, {{'I', 375}}, 4, 250, "T633 I375 "},
  };
  for (const Case& c : cases) {
    NarrowLine l(c.width, c.symbol, c.score, c.others, c.characters, c.character_score);
    ASSERT_EQ(SgPreferNarrowBars(l.r.run), 0) << c.what;
    EXPECT_EQ(l.Readings(), c.readings) << c.what;
  }
}

// Each expert measures the line by its own readings.
TEST(SgBarPiece, EachExpertByItsOwnCharacters) {
  TestRun r(200, 2);
  SgLine* line = r.Line(0, 29);
  for (int32_t i = 0; i < 3; ++i) {
    SgHypothesis* h = Hyp(line, 10 + 25 * i, 30 + 25 * i);
    Read(h, 0, 'A', 900);
    Read(h, 1, '1', 900);
  }
  SgHypothesis* suspect = Hyp(line, 120, 127);
  for (int32_t k = 0; k < 2; ++k) {
    Read(suspect, k, 'T', 600);
    Read(suspect, k, 'I', 300);
  }
  ASSERT_EQ(SgPreferNarrowBars(r.run), 0);
  EXPECT_EQ(Symbol(suspect, 0), 'I');
  EXPECT_EQ(Symbol(suspect, 1), 'T');
  EXPECT_EQ(SgPreferNarrowBars(nullptr), 0);
}

}  // namespace
