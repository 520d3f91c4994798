// Pieces at the end of a text line that stand apart and are unsure or not of the line's
// size are deleted from a reading; the plate's own characters stay whatever their gaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "syntax_check.h"

namespace {

using cm_test::Item;
using cm_test::Reading;

// A line of characters 1000 wide and 2000 high, 200 apart, from x on, at the given top.
std::vector<Item> Line(const std::string& text, int x, int top = 0, int confidence = 700) {
  std::vector<Item> items;
  for (char ch : text) {
    items.push_back({ch, true, x, x + 1000, top, top + 2000, confidence});
    x += 1200;
  }
  return items;
}

std::vector<Item> Join(std::vector<Item> a, const std::vector<Item>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A piece `gap` before (or after) a line "OM609HJ" starting at 10000: its height, confidence, width.
struct Piece {
  int height, confidence, width;
};

std::vector<Item> WithPiece(const Piece& p, int gap, bool after, char symbol = 'E') {
  std::vector<Item> line = Line("OM609HJ", 10000);
  const int top = 1000 - p.height / 2;
  if (after) {
    const int x = line.back().right + gap;
    line.push_back({symbol, true, x, x + p.width, top, top + p.height, p.confidence});
    return line;
  }
  const int x = 10000 - gap - p.width;
  return Join({{symbol, true, x, x + p.width, top, top + p.height, p.confidence}}, line);
}

TEST(StrayEnds, PiecesApartThatAreUnsureOrOffSizeGo) {
  struct Case {
    Piece piece;
    int gap;
    bool after;
    const char* expected;
  } cases[] = {
      // The edge of a band: narrow and taller than the characters, or unsure.
      {{2800, 700, 350}, 2400, false, "OM609HJ"},
      {{2000, 300, 1000}, 2000, false, "OM609HJ"},
      {{1000, 700, 600}, 1700, true, "OM609HJ"},  // a screw after the text
      // Close to the text it may be a character of the plate.
      {{2800, 700, 350}, 1000, false, "EOM609HJ"},
      {{2000, 300, 1000}, 1500, false, "EOM609HJ"},
      // A sure character of the line's size stays however far apart.
      {{2000, 700, 1000}, 4000, false, "EOM609HJ"},
      {{2000, 700, 1000}, 4000, true, "OM609HJE"},
      // Within the line's size and read surely enough.
      {{2300, 600, 1000}, 2000, false, "EOM609HJ"},
  };
  for (const Case& c : cases) {
    Reading r(WithPiece(c.piece, c.gap, c.after));
    const std::string before = r.Symbols();
    const int32_t dropped = CmDropStrayEnds(&r.candidate, 3);
    EXPECT_EQ(r.Symbols(), c.expected) << c.piece.height << " " << c.piece.confidence << " gap " << c.gap;
    EXPECT_EQ(dropped, static_cast<int32_t>(before.size() - r.Symbols().size()));
  }
}

TEST(StrayEnds, ADroppedPieceIsDeletedAndItsDoubtKept) {
  Reading r(WithPiece({2000, 300, 1000}, 2000, false));
  const int32_t piece = r.candidate.list[0];
  ASSERT_EQ(CmDropStrayEnds(&r.candidate, 3), 1);
  EXPECT_EQ(r.candidate.list_count, 7);
  EXPECT_EQ(r.candidate.positions[piece].box_index, -2);
  int32_t lowest = 1000;
  for (int i = 0; i < r.candidate.list_count; ++i) {
    EXPECT_GE(r.At(i).box_index, 0);
    lowest = std::min(lowest, r.At(i).confidence);
  }
  // The reading is no surer for the cut than it was with the piece.
  EXPECT_EQ(lowest, 300);
}

TEST(StrayEnds, RunsAreShortAndShorterThanTheRestOfTheirLine) {
  // Two unsure letters apart from two sure ones: neither side is the line.
  Reading pair(Join(Line("AB", 0, 0, 300), Line("CD", 4400)));
  EXPECT_EQ(CmDropStrayEnds(&pair.candidate, 3), 0);
  EXPECT_EQ(pair.Symbols(), "ABCD");
  // Four pieces are more than a band or a frame leaves.
  Reading four(Join(Line("WXYZ", 0, 0, 300), Line("ABCDEFG", 7000)));
  EXPECT_EQ(CmDropStrayEnds(&four.candidate, 3), 0);
  Reading three(Join(Line("XYZ", 0, 0, 300), Line("ABCDEFG", 5800)));
  EXPECT_EQ(CmDropStrayEnds(&three.candidate, 3), 3);
  EXPECT_EQ(three.Symbols(), "ABCDEFG");
  // A plate's groups far apart, all sure: nothing goes.
  Reading groups(Join(Line("ABC", 0), Line("1234", 6000)));
  EXPECT_EQ(CmDropStrayEnds(&groups.candidate, 3), 0);
  EXPECT_EQ(groups.Symbols(), "ABC1234");
}

TEST(StrayEnds, EachLineOfATwoLinePlateIsJudgedOnItsOwn) {
  // The lower line begins with an unsure piece of the band, far left of its digits; the upper
  // line's two letters are no run of the lower one.
  std::vector<Item> items = Join(Line("LJ", 4000), {{'B', true, 0, 1000, 2600, 4600, 300}});
  items = Join(items, Line("2368", 3000, 2600));
  Reading r(items);
  EXPECT_EQ(CmDropStrayEnds(&r.candidate, 3), 1);
  EXPECT_EQ(r.Symbols(), "LJ2368");
  // Read in one line order, a line that goes on left of the one before is a new line.
  std::vector<Item> overlapping = Join(Line("MO", 4000, 0), {{'H', true, 0, 1000, 1900, 4900, 700}});
  overlapping = Join(overlapping, Line("1962", 3000, 2000));
  Reading o(overlapping);
  EXPECT_EQ(CmDropStrayEnds(&o.candidate, 3), 1);
  EXPECT_EQ(o.Symbols(), "MO1962");
}

TEST(StrayEnds, AMarkBetweenGroupsReadAsACharacterGoes) {
  // "PJG" and "0783" with a piece read '1' just before the digits, after a gap of 900.
  struct Case {
    int top, bottom, confidence;
    int gap;  // before the piece
    const char* expected;
  } cases[] = {
      {200, 1840, 300, 900, "PJG0783"},   // a dot or a dash, lower than the characters
      {-300, 2400, 300, 900, "PJG0783"},  // a sticker's edge, taller
      {0, 2000, 300, 900, "PJG10783"},    // a worn '1' as tall as the others
      {150, 1850, 300, 900, "PJG10783"},  // within 15 % of their height
      {200, 1840, 700, 900, "PJG10783"},  // read surely
      {200, 1840, 300, 200, "PJG10783"},  // no gap parts groups beside it
  };
  for (const Case& c : cases) {
    std::vector<Item> items = Line("PJG", 0);
    const int x = items.back().right + c.gap;
    items.push_back({'1', true, x, x + 400, c.top, c.bottom, c.confidence});
    items = Join(items, Line("0783", x + 600));
    Reading r(items);
    CmDropStrayEnds(&r.candidate, 5);
    EXPECT_EQ(r.Symbols(), c.expected) << c.top << " " << c.bottom << " " << c.confidence << " gap " << c.gap;
  }
}

TEST(StrayEnds, AReadingIsNotCutBelowTheShortestTheModuleReads) {
  // Two unsure pieces before five characters: cut when five may stay, not when six must.
  for (int min_kept : {4, 5, 6}) {
    Reading r(Join(Line("XY", 0, 0, 300), Line("ABCDE", 5000)));
    EXPECT_EQ(CmDropStrayEnds(&r.candidate, min_kept), min_kept <= 5 ? 2 : 0) << min_kept;
    EXPECT_EQ(r.Symbols(), min_kept <= 5 ? "ABCDE" : "XYABCDE") << min_kept;
  }
}

TEST(StrayEnds, ReadingsWithoutBoxesOrOfFewItemsAreLeftAlone) {
  Reading none(std::vector<Item>{});
  EXPECT_EQ(CmDropStrayEnds(&none.candidate, 3), 0);
  Reading marks(std::vector<Item>{{'-', false, 0, 0, 0, 0, 0}, {'A', true, 0, 1000, 0, 2000, 700}});
  EXPECT_EQ(CmDropStrayEnds(&marks.candidate, 3), 0);
  EXPECT_EQ(marks.Symbols(), "-A");
  Reading negative(WithPiece({2800, 700, 350}, 2400, false));
  negative.candidate.list_count = -2;
  EXPECT_EQ(CmDropStrayEnds(&negative.candidate, 3), 0);
  EXPECT_EQ(negative.candidate.list_count, -2);
}

}  // namespace
