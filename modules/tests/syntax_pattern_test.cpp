// The pattern language of the syntax rows and the row-break insertion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "syntax_check.h"

namespace {

// has_box: '1' for a position with a box, '0' for one without.
int Match(const char* text, const char* boxes, const char* pattern) {
  int32_t flags[CM_SYNTAX_MAX_LIST];
  for (size_t i = 0; i < std::strlen(boxes); ++i) flags[i] = boxes[i] == '1';
  return CmMatchSyntaxPattern(text, flags, pattern, static_cast<int32_t>(std::strlen(pattern)));
}

TEST(SyntaxPattern, ClassesLiteralsAndPositionsWithoutBoxes) {
  struct Case {
    const char* text;
    const char* boxes;
    const char* pattern;
    int expected;
  } cases[] = {
      {"CA_1234_AB", "1101111011", "ll_dddd_ll", 1},
      {"CA_1234_AB", "1111111111", "ll_dddd_ll", 1},  // boxed '_' matches the literal
      {"C-1234_AB", "101111011", "l-dddd_ll", 1},
      {"-", "1", "l", 1},        // a boxed '-' is a non-digit
      {"-", "0", "l", 0},        // an unboxed one matches only a literal
      {"-", "0", "-", 1},
      {"5", "1", "$5", 1},       // a literal digit
      {"5", "1", "d", 1},
      {"5", "0", "d", 0},        // a class never matches a position without a box
      {"5", "0", "$5", 1},
      {"l", "0", "l", 0},
      {"s", "1", "$s", 1},
      {"%", "1", "$%", 1},
      {"A", "1", "x", 1},
      {"\xC4", "1", "l", 1},     // above 127: a non-digit
      {"\xC4", "1", "d", 0},
      {"AB", "11", "l", 0},      // the text is longer
      {"A", "1", "ll", 0},       // the text is shorter
      {"A", "1", "$", 0},        // '$' without its character
      {"", "", "", 1},
      {"", "", "l", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Match(c.text, c.boxes, c.pattern), c.expected) << c.text << " ~ " << c.pattern;
}

struct Candidate {
  CmSyntaxCandidate c{};
  CmPlateArea area{};
  const CmPlateArea* area_pointer = &area;
  Candidate(int positions, int list) {
    c.reading = &area_pointer;
    c.position_count = positions;
    c.list_count = list;
    for (int i = 0; i < list; ++i) c.list[i] = i;
    for (int i = 0; i < CM_SYNTAX_MAX_POSITIONS; ++i) c.positions[i].engine[10] = 1234 + i;
  }
};

TEST(InsertRowBreak, AddsASlashPositionBeforeTheListItem) {
  Candidate t(6, 6);
  ASSERT_EQ(CmInsertRowBreak(&t.c, 2), 1);
  EXPECT_EQ(t.c.list_count, 7);
  EXPECT_EQ(t.c.position_count, 7);
  const int32_t expected[] = {0, 1, 6, 2, 3, 4, 5};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t.c.list[i], expected[i]) << i;
  const CmSyntaxPosition& p = t.c.positions[6];
  EXPECT_EQ(p.symbol, '/');
  EXPECT_EQ(p.confidence, -1);
  EXPECT_EQ(p.input_index, -1);
  EXPECT_EQ(p.alternative_index, -1);
  EXPECT_EQ(p.box_index, -1);
  EXPECT_EQ(p.engine[0], 0);
  for (int w = 1; w <= 6; ++w) EXPECT_EQ(p.engine[w], -1);
  EXPECT_EQ(p.engine[7], 0);
  EXPECT_EQ(p.engine[8], -1);
  EXPECT_EQ(p.engine[9], 0);
  EXPECT_EQ(p.engine[10], 1234 + 6);  // the model value stays
  EXPECT_EQ(p.engine[13], 0);
}

TEST(InsertRowBreak, AFullCandidateIsRefused) {
  Candidate full_list(25, 20);
  EXPECT_EQ(CmInsertRowBreak(&full_list.c, 3), 0);
  EXPECT_EQ(full_list.c.list_count, 20);
  Candidate full_positions(50, 8);
  EXPECT_EQ(CmInsertRowBreak(&full_positions.c, 3), 0);
  EXPECT_EQ(full_positions.c.position_count, 50);
}

}  // namespace
