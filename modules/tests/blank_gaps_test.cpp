// Group blanks inserted by a syntax, judged by the gaps of the reading.
#include "blank_gaps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

using cm_test::Item;
using cm_test::Reading;

// A line of characters 400 wide and 1000 high; `gaps` holds the gap before each character
// after the first ('_' in the text is an inserted blank without a box, taking no gap).
std::vector<Item> Line(const std::string& text, const std::vector<int>& gaps, int top = 0) {
  std::vector<Item> items;
  int x = 1000;
  size_t g = 0;
  bool first = true;
  for (char c : text) {
    if (c == '_') {
      items.push_back({c, false, 0, 0, 0, 0, 0});
      continue;
    }
    if (!first) x += gaps.at(g++);
    first = false;
    items.push_back({c, true, x, x + 400, top, top + 1000, 800});
    x += 400;
  }
  return items;
}

TEST(GroupBlanks, ABlankAtACloseGapIsRefusedWhereTheLineIsPartedElsewhere) {
  // Close gaps 60, group gaps 400: 20 % of the height is 200 beyond the usual gap.
  struct Case {
    const char* text;
    std::vector<int> gaps;
    int kept;
  } cases[] = {
      {"VO_226", {60, 400, 60, 60}, 1},       // the blank at the group gap
      {"V_O226", {60, 400, 60, 60}, 0},       // at a close gap, the groups parted after 'O'
      {"V_0226", {60, 60, 60, 60}, 1},        // no gap anywhere: nothing to say
      {"V_0226", {250, 60, 60, 60}, 1},       // a gap of 190 beyond the usual: not parted elsewhere
      {"V_0226", {60, 250, 60, 60}, 1},       // nor by 190 after the '0'
      {"V_0226", {60, 270, 60, 60}, 0},       // 210 beyond: a group gap
      {"B_12_ABC", {400, 60, 400, 60, 60}, 1},
      {"B_12_ABC", {400, 400, 60, 60, 60}, 0},  // the second blank between the digits
      {"B12ABC", {60, 400, 60, 60, 60}, 1},     // no blank inserted
      {"_B12", {60, 400}, 1},                   // a blank at the end has no gap
  };
  for (const Case& c : cases) {
    Reading r(Line(c.text, c.gaps));
    EXPECT_EQ(CmBlanksAtGroupGaps(r.candidate), c.kept) << c.text;
  }
}

TEST(GroupBlanks, OnlyTheBlanksLineCountsAndOtherMarksAreNotBlanks) {
  // Two lines: the blank at a close gap of the upper line; the lower line's wide gap is
  // another line's.
  std::vector<Item> two = Line("A_B", {60});
  for (const Item& i : Line("12C", {60, 400}, 1500)) two.push_back(i);
  Reading lines(two);
  EXPECT_EQ(CmBlanksAtGroupGaps(lines.candidate), 1);
  // A boxless dash is no blank: "V-O226" keeps its dash wherever the gaps are.
  std::vector<Item> dash = Line("VO226", {60, 400, 60, 60});
  dash.insert(dash.begin() + 1, {'-', false, 0, 0, 0, 0, 0});
  Reading marked(dash);
  EXPECT_EQ(CmBlanksAtGroupGaps(marked.candidate), 1);
  // The check keeps a passing reading with its plate box and refuses the other.
  Reading kept(Line("VO_226", {60, 400, 60, 60}));
  CmModuleDesc desc{};
  ASSERT_EQ(CmCheckSyntaxKeepAllGroupBlanks(desc, &kept.candidate), 1);
  EXPECT_EQ(kept.candidate.plate_box[0], 1000);
  EXPECT_EQ(kept.candidate.plate_box[1], 1000 + 5 * 400 + 3 * 60 + 400);
  EXPECT_EQ(kept.candidate.plate_box[3], 1000);
  Reading refused(Line("V_O226", {60, 400, 60, 60}));
  EXPECT_EQ(CmCheckSyntaxKeepAllGroupBlanks(desc, &refused.candidate), 0);
}

}  // namespace
