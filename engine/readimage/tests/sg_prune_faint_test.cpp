// A mark much fainter than the characters of its line (a shadow's edge, a smudge) becomes a
// gap the paths step over; marks, bars and lines without evidence of characters keep theirs.
#include <gtest/gtest.h>

#include "readimage/sg_prune_faint.h"
#include "readimage/sg_paths.h"
#include "readimage/tests/sg_fixture.h"

namespace {

using namespace sg_test;

// A hypothesis at start..end whose pieces have the contrasts given.
SgHypothesis* Piece(SgLine* line, int32_t start, int32_t end, std::initializer_list<int32_t> contrasts) {
  SgHypothesis* h = nullptr;
  EXPECT_EQ(SgAddHypothesis(line, start, end, line->top, line->bottom, 0, -1, &h), 0);
  for (int32_t c : contrasts)
    EXPECT_EQ(SgAddPiece(h, Ink(line->bottom - line->top + 1, end - start + 1), line->top, start, 90, c), 0);
  return h;
}

// Four characters read well at contrast 80 over columns 10..130, with gaps between them and a
// suspect of the contrast and reading given standing in the gap after the second.
struct Line {
  TestRun r{300};
  SgLine* line = r.Line();
  SgHypothesis* characters[4] = {};
  SgHypothesis* suspect = nullptr;
  Line(int32_t contrast, char symbol, int32_t score, char reading = 'A', int32_t count = 4) {
    for (int32_t i = 0; i < count; ++i) {
      characters[i] = Piece(line, 10 + 40 * i, 30 + 40 * i, {70, 80});
      Read(characters[i], 0, reading, 900);
    }
    suspect = Piece(line, 34, 40, {contrast});
    Read(suspect, 0, symbol, score);
  }
};

TEST(SgFaintHypotheses, ContrastIsTheStrongestPiece) {
  TestRun r(100);
  SgLine* line = r.Line();
  EXPECT_EQ(SgHypothesisContrast(Piece(line, 10, 20, {30, 75, 40})), 75);
  EXPECT_EQ(SgHypothesisContrast(Piece(line, 30, 40, {})), -1);
  EXPECT_EQ(SgHypothesisContrast(Gap(line, 50, 60)), -1);
}

TEST(SgFaintHypotheses, OnlyCharactersUnderAQuarterOfTheLineBecomeGaps) {
  struct Case {
    const char* what;
    int32_t contrast;
    char symbol;
    int32_t score;
    bool gap;
  } cases[] = {
      {"a faint bar read well", 5, '1', 500, true},
      {"just under a quarter of the median 80", 19, 'I', 300, true},
      {"a quarter exactly", 20, '1', 500, false},
      {"a faint letter", 12, 'E', 700, true},
      {"a dash however faint", 5, '-', 1000, false},
      {"a rejected option", 5, '*', 200, false},
      {"a dirty but printed character", 45, '7', 400, false},
      {"a contrast not known", -1, '1', 500, false},
  };
  for (const Case& c : cases) {
    Line l(c.contrast, c.symbol, c.score);
    ASSERT_EQ(SgGapFaintHypotheses(l.r.run), 0) << c.what;
    EXPECT_EQ(l.suspect->empty == 1, c.gap) << c.what;
    for (SgHypothesis* h : l.characters) EXPECT_EQ(h->empty, 0) << c.what;
  }
}

TEST(SgFaintHypotheses, MostCutsOfTheInkDecide) {
  // The characters' cuts at 70 and 80 give the line 80. A blob's cuts are faint but for one
  // that took in the dark beside it; a character's cuts are dark but for one cut too thin.
  struct Case {
    const char* what;
    std::initializer_list<int32_t> contrasts;
    bool gap;
  } cases[] = {
      {"a faint blob with one dark cut", {5, 6, 5, 5, 42}, true},
      {"a faint blob with two dark cuts of five", {5, 6, 5, 40, 42}, true},
      {"a character with one faint cut", {10, 70, 75}, false},
      {"a character whose cuts are half faint", {10, 12, 70, 75}, false},
      {"one faint cut alone", {6}, true},
  };
  for (const Case& c : cases) {
    TestRun r(300);
    SgLine* line = r.Line();
    for (int32_t i = 0; i < 4; ++i) Read(Piece(line, 10 + 40 * i, 30 + 40 * i, {70, 80}), 0, 'A', 900);
    SgHypothesis* suspect = Piece(line, 34, 40, c.contrasts);
    Read(suspect, 0, '1', 500);
    ASSERT_EQ(SgGapFaintHypotheses(r.run), 0) << c.what;
    EXPECT_EQ(suspect->empty == 1, c.gap) << c.what;
  }
  TestRun r(100);
  SgLine* line = r.Line();
  EXPECT_EQ(SgTypicalContrast(Piece(line, 10, 20, {30, 75, 40})), 40);
  EXPECT_EQ(SgTypicalContrast(Piece(line, 30, 40, {30, 75})), 75);
  EXPECT_EQ(SgTypicalContrast(Piece(line, 50, 60, {})), -1);
}

TEST(SgFaintHypotheses, LinesWithoutThreeWellReadCharactersAreLeftAlone) {
  struct Case {
    const char* what;
    int32_t count;
    char reading;
    bool gap;
  } cases[] = {
      {"three characters", 3, 'A', true},
      {"two characters", 2, 'A', false},
      {"four bars: a frame edge or a grille", 4, '1', false},
      {"four marks", 4, '#', false},
  };
  for (const Case& c : cases) {
    Line l(5, '1', 500, c.reading, c.count);
    ASSERT_EQ(SgGapFaintHypotheses(l.r.run), 0) << c.what;
    EXPECT_EQ(l.suspect->empty == 1, c.gap) << c.what;
  }
}

TEST(SgFaintHypotheses, EachLineIsMeasuredByItsOwnCharacters) {
  TestRun r(300);
  SgLine* strong = r.Line(0, 29);
  SgLine* pale = r.Line(40, 69);
  for (int32_t i = 0; i < 3; ++i) {
    Read(Piece(strong, 10 + 40 * i, 30 + 40 * i, {90}), 0, 'B', 900);
    Read(Piece(pale, 10 + 40 * i, 30 + 40 * i, {16}), 0, 'C', 900);
  }
  // Faint beside the strong line's characters, as strong as the pale line's own.
  SgHypothesis* on_strong = Piece(strong, 134, 140, {15});
  SgHypothesis* on_pale = Piece(pale, 134, 140, {15});
  Read(on_strong, 0, '1', 500);
  Read(on_pale, 0, '1', 500);
  ASSERT_EQ(SgGapFaintHypotheses(r.run), 0);
  EXPECT_EQ(on_strong->empty, 1);
  EXPECT_EQ(on_pale->empty, 0);
}

TEST(SgFaintHypotheses, ThePathStepsOverTheGap) {
  TestRun r(200);
  SgLine* line = r.Line();
  // A B <faint> C over one line, with gaps between them.
  SgHypothesis* a = Piece(line, 10, 30, {80});
  Gap(line, 30, 40);
  SgHypothesis* b = Piece(line, 40, 60, {85});
  Gap(line, 60, 64);
  SgHypothesis* faint = Piece(line, 64, 68, {6});
  Gap(line, 68, 72);
  SgHypothesis* c = Piece(line, 72, 92, {75});
  Read(a, 0, 'A', 900);
  Read(b, 0, 'B', 900);
  Read(faint, 0, '1', 600);
  Read(c, 0, 'C', 900);
  ASSERT_EQ(SgGapFaintHypotheses(r.run), 0);
  ASSERT_EQ(SgEnumeratePaths(r.run), 0);
  ASSERT_EQ(SgPathCount(r.run->path_sets[0]), 1);
  const SgPath* path = SgGetPath(r.run->path_sets[0], 0);
  std::string read;
  for (int32_t i = 0; i < path->hypotheses->count; ++i) {
    const auto* h = reinterpret_cast<const SgHypothesis*>(DuArrayItems(path->hypotheses)[i]);
    if (!h->empty) read += Symbol(h, 0);
  }
  EXPECT_EQ(read, "ABC");
}

}  // namespace
