// The German layout checks over readings laid out in box units of 1/10 mm.
#include "german_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

using cm_test::Item;
using cm_test::Reading;

// A one-line reading of FE_M widths: letters 475, digits 445 (W about 474); gaps in per
// cent of 475: close between neighbours, `separator` across the separator, `boundary`
// between letters and digits. The separator has no box.
std::vector<Item> FeLine(const std::string& text, int close, int separator, int boundary) {
  std::vector<Item> items;
  int x = 1000;
  char previous = 0;
  for (char c : text) {
    if (c == ':' || c == '=' || c == '.') {
      items.push_back({c, false, 0, 0, 0, 0, 0});
      previous = c;
      continue;
    }
    const bool digit = c >= '0' && c <= '9';
    if (previous) {
      const bool after_separator = previous == ':' || previous == '=' || previous == '.';
      const bool letter_to_digit = !after_separator && digit && !(previous >= '0' && previous <= '9');
      x += (after_separator ? separator : letter_to_digit ? boundary : close) * 475 / 100;
    }
    const int width = digit ? 445 : 475;
    items.push_back({c, true, x, x + width, 100, 850, 800});
    x += width;
    previous = c;
  }
  return items;
}

int Check(const std::vector<Item>& items, int two_lines = 2) {
  Reading r(items, two_lines);
  CmModuleDesc desc{};
  return CmCheckSyntaxGerman(desc, &r.candidate);
}

TEST(GermanSyntax, TheTablesOfTheTypefaces) {
  EXPECT_EQ(CmGermanTypefaceWidth('7', kDeFeM), 445);
  EXPECT_EQ(CmGermanTypefaceWidth('1', kDeDinM), 220);
  EXPECT_EQ(CmGermanTypefaceWidth('\xD6', kDeDinE), 550);
  EXPECT_EQ(CmGermanTypefaceWidth(':', kDeDinE), 330);
  EXPECT_EQ(CmGermanTypefaceWidth('K', 5), -1);
  EXPECT_EQ(CmGermanTypefaceWidthRatio('W', kDeDinE), 139);
  EXPECT_EQ(CmGermanTypefaceWidthRatio('W', 7), 100);  // other classes read the FE_M column
  EXPECT_EQ(CmGermanTypefaceWidthRatio('\xC4', kDeDinM), 139);
  int32_t odd[] = {5, -3, 9}, even[] = {4, 1, -7, 8};
  EXPECT_EQ(CmMedianOfInts(odd, 3), 5);
  EXPECT_EQ(CmMedianOfInts(even, 4), 2);  // (1 + 4) / 2
  EXPECT_EQ(even[0], -7);                 // sorted in place
}

TEST(GermanSyntax, TheFeLettersLineBySeparatorAndBoundary) {
  // B : A B 1 2 3 with close gaps of 0.1, separator 1.3 and boundary 0.5 unit widths.
  Reading r(FeLine("B:AB123", 10, 130, 50));
  CmModuleDesc desc{};
  ASSERT_EQ(CmCheckSyntaxGerman(desc, &r.candidate), 1);
  EXPECT_EQ(r.candidate.plate_box[0], 1000);
  EXPECT_EQ(r.candidate.plate_box[2], 100);
  EXPECT_EQ(r.candidate.plate_box[3], 850);
  EXPECT_EQ(Check(FeLine("B:AB123", 10, 180, 50)), 0);  // beyond 172 %
  EXPECT_EQ(Check(FeLine("B:AB123", 10, 100, 50)), 0);  // below 103 %
  EXPECT_EQ(Check(FeLine("B:AB123", 10, 130, 10)), 0);  // boundary below 15 %
  EXPECT_EQ(Check(FeLine("B:AB123", 60, 130, 50)), 0);  // close gaps beyond 51 %
  // A letter 40 % too wide.
  std::vector<Item> wide = FeLine("B:AB123", 10, 130, 50);
  wide[2].right += 190;
  for (size_t i = 3; i < wide.size(); ++i) {
    wide[i].left += 190;
    wide[i].right += 190;
  }
  EXPECT_EQ(Check(wide), 0);
}

TEST(GermanSyntax, ReadingsOfNoFamilyAreDropped) {
  EXPECT_EQ(Check(FeLine("ABCDEFGHIJ", 10, 130, 50)), 0);  // ten items, no pattern
  EXPECT_EQ(Check(FeLine("AB:CDE12", 10, 130, 50)), 0);    // three letters after the separator
  EXPECT_EQ(Check(FeLine("LLL:LLDDDD", 10, 130, 50)), 0);  // nine characters
  std::vector<Item> unboxed = FeLine("B:AB123", 10, 130, 50);
  unboxed[3].boxed = false;  // a letter without a box is not measured
  EXPECT_EQ(Check(unboxed), 0);
}

TEST(GermanSyntax, DigitFamiliesAndTheirExceptions) {
  // K I : 1 2 3 4 passes whatever its separator; K L : 1 2 3 4 needs 103 % .. 250 %.
  EXPECT_EQ(Check(FeLine("KI:1234", 10, 400, 0)), 1);
  EXPECT_EQ(Check(FeLine("KL:1234", 10, 260, 0)), 0);
  EXPECT_EQ(Check(FeLine("KL:1234", 10, 200, 0)), 1);
  // Three letters and four digits: the separator boundary from the third letter.
  EXPECT_EQ(Check(FeLine("ABC:1234", 10, 200, 0)), 1);
  EXPECT_EQ(Check(FeLine("ABC:1234", 10, 90, 0)), 0);
  // The "04" family after a point.
  EXPECT_EQ(Check(FeLine("AB.0412", 10, 150, 0)), 1);
  EXPECT_EQ(Check(FeLine("AB.0512", 10, 150, 0)), 0);
  // B B = 1 2 3 4 passes the DIN digits check whatever its separator.
  EXPECT_EQ(Check(FeLine("BB=1234", 10, 400, 0)), 1);
  EXPECT_EQ(Check(FeLine("BD=1234", 10, 400, 0)), 0);
}

// A two-line reading: the first group above, the second group and the digits below.
std::vector<Item> TwoLine(const std::string& upper, const std::string& lower, int upper_shift = 0) {
  std::vector<Item> items;
  int x = 1300 + upper_shift;
  for (char c : upper) {
    items.push_back({c, true, x, x + 475, 100, 800, 800});
    x += 475 + 50;
  }
  items.push_back({':', false, 0, 0, 0, 0, 0});
  x = 1000;
  char previous = 0;
  for (char c : lower) {
    const bool digit = c >= '0' && c <= '9';
    if (previous) x += digit && !(previous >= '0' && previous <= '9') ? 250 : 50;
    const int width = digit ? 445 : 475;
    items.push_back({c, true, x, x + width, 1000, 1700, 800});
    x += width;
    previous = c;
  }
  return items;
}

TEST(GermanSyntax, TwoLinePlatesByTypefaceHypothesisAndAlignment) {
  EXPECT_EQ(Check(TwoLine("AB", "CD123"), 1), 1);
  // The upper line reaching further right than the last digit fails the alignment.
  EXPECT_EQ(Check(TwoLine("ABC", "D1", 0), 1), 0);
  // The upper line starting left of the lower one fails too.
  EXPECT_EQ(Check(TwoLine("AB", "CD123", -400), 1), 0);
  // A digit family reading on two lines is dropped.
  std::vector<Item> digits = TwoLine("AB", "1234");
  EXPECT_EQ(Check(digits, 1), 0);
  // On a one-line area the same two-line reading fits no line check.
  EXPECT_EQ(Check(TwoLine("AB", "CD123"), 2), 0);
}

}  // namespace
