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
  // The lines are centred over each other: a district line longer than the number below
  // ("STD" over "B 9") stands, as does one shifted by less than half the lower line.
  EXPECT_EQ(Check(TwoLine("ABC", "D1", -300), 1), 1);
  EXPECT_EQ(Check(TwoLine("AB", "CD123", -400), 1), 1);
  EXPECT_EQ(Check(TwoLine("AB", "CD123", 1700), 1), 1);
  // An upper line whose centre lies outside the lower line, and the lower's outside it, fails.
  EXPECT_EQ(Check(TwoLine("AB", "CD123", -1000), 1), 0);
  EXPECT_EQ(Check(TwoLine("AB", "CD123", 2000), 1), 0);
  EXPECT_EQ(Check(TwoLine("ABC", "D1", 1200), 1), 0);
  // Digits alone below the district (the authorities' square plates) stand; two digits are
  // too few for the digit family.
  EXPECT_EQ(Check(TwoLine("AB", "1234"), 1), 1);
  EXPECT_EQ(Check(TwoLine("AB", "12"), 1), 0);
  // The square "04" plates: the point after the district, "04" and the number below.
  std::vector<Item> zero_four = TwoLine("AB", "04123");
  zero_four[2].symbol = '.';
  EXPECT_EQ(Check(zero_four, 1), 1);
  zero_four[3].symbol = '5';  // "05..." is no such plate
  EXPECT_EQ(Check(zero_four, 1), 0);
  // On a one-line area the same two-line reading fits no line check.
  EXPECT_EQ(Check(TwoLine("AB", "CD123"), 2), 0);
}

// Narrows the box of every 'I' and '1' to a stroke of `ink` (1/10 mm) about its middle.
std::vector<Item> Strokes(std::vector<Item> items, int ink) {
  for (Item& i : items)
    if (i.boxed && (i.symbol == 'I' || i.symbol == '1')) {
      const int middle = (i.left + i.right) / 2;
      i.left = middle - ink / 2;
      i.right = i.left + ink;
    }
  return items;
}

// The FE 'I' and '1' are strokes in whole cells: the ink of one is far narrower than its
// cell and the gaps beside it far wider than between letters. Such a stroke is measured by
// its cell; an 'I' or '1' as wide as a letter is measured as it stands.
TEST(GermanSyntax, FeStrokesAreMeasuredByTheirCells) {
  struct Case {
    std::string text;
    int close, separator, boundary, ink;
    int two_lines;
    int kept;
  } cases[] = {
      {"K:AI12", 10, 130, 50, 90, 2, 1},     // both strokes narrow, gaps of their cells
      {"KI:1234", 10, 130, 0, 90, 2, 1},     // the digits family
      {"B:IB123", 10, 130, 50, 70, 2, 1},
      {"K:AI12", 10, 130, 50, 475, 2, 1},    // strokes as wide as letters
      {"K:AI12", 60, 130, 50, 90, 2, 0},     // close gaps too wide even from the cells
      {"K:AI12", 10, 180, 50, 90, 2, 0},     // separator beyond 172 %
      {"K:AI12", 10, 130, 10, 90, 2, 0},     // boundary below 15 %
      {"K:AB12", 10, 130, 50, 90, 2, 1},     // a narrow '1' among digits
  };
  for (const Case& c : cases)
    EXPECT_EQ(Check(Strokes(FeLine(c.text, c.close, c.separator, c.boundary), c.ink), c.two_lines), c.kept)
        << c.text << " close " << c.close << " ink " << c.ink;
  // A narrow letter that is no stroke still fails its width test.
  std::vector<Item> narrow_b = FeLine("K:AB12", 10, 130, 50);
  const int middle = (narrow_b[3].left + narrow_b[3].right) / 2;
  narrow_b[3].left = middle - 45, narrow_b[3].right = middle + 45;
  EXPECT_EQ(Check(narrow_b), 0);
  // On two lines: "G" over "AI7" with a narrow 'I' in its cell.
  EXPECT_EQ(Check(Strokes(TwoLine("G", "AI7"), 90), 1), 1);
  EXPECT_EQ(Check(Strokes(TwoLine("G", "AB7"), 90), 1), 1);
}

// The FE plates of electric and historic vehicles: the district, '.', up to two letters, one
// to four digits and the 'E' or 'H' right after them, measured as the FE letters and digits.
TEST(GermanSyntax, TheElectricAndHistoricMarks) {
  struct Case {
    std::string text;
    int close, separator, boundary;
    int kept;
  } cases[] = {
      {"B.AB123E", 10, 130, 50, 1}, {"KLE.12H", 10, 150, 0, 1},  {"M.X1E", 10, 130, 50, 1},
      {"B.AB123X", 10, 130, 50, 0},  // no mark
      {"B:AB123E", 10, 130, 50, 0},  // the mark follows the point only
      {"B.AB123E", 10, 180, 50, 0},  // separator beyond 172 %
      {"B.AB123E", 70, 130, 50, 0},  // close gaps beyond 65 %
      {"B.ABC12E", 10, 130, 50, 0},  // three letters after the point
      {"KLE.12345H", 10, 150, 0, 0},  // five digits
  };
  for (const Case& c : cases)
    EXPECT_EQ(Check(FeLine(c.text, c.close, c.separator, c.boundary)), c.kept) << c.text << " " << c.separator;
  // On two lines: "AB" over "CD12E".
  std::vector<Item> square = TwoLine("AB", "CD12E");
  square[2].symbol = '.';
  EXPECT_EQ(Check(square, 1), 1);
}

// The plates of the authorities, the federal government and its heads and the missions, in
// FE widths: neighbours 0.1 unit widths apart, `separator` at each mark.
TEST(GermanSyntax, TheOfficialPlates) {
  auto line = [](const std::string& text, int separator) {
    std::vector<Item> items;
    int x = 1000;
    bool after_mark = false;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == ':' || c == '.' || c == '-' || c == '=') {
        items.push_back({c, false, 0, 0, 0, 0, 0});
        after_mark = true;
        continue;
      }
      if (i > 0) x += (after_mark ? separator : 10) * 475 / 100;
      after_mark = false;
      const int width = c >= '0' && c <= '9' ? 445 : 475;
      items.push_back({c, true, x, x + width, 100, 850, 800});
      x += width;
    }
    return items;
  };
  struct Case {
    std::string text;
    int separator;
    int kept;
  } cases[] = {
      {"B1:23", 130, 1},     {"NRW4:123", 130, 1}, {"BD12:3", 130, 1},  {"BG.12-345", 130, 1},
      {"BW.1-2", 100, 1},    {"0-1", 130, 1},      {"1=1", 130, 1},     {"0:12-34", 130, 1},
      {"0:123-4", 200, 1},
      {"B1:23", 300, 0},      // beyond 250 % of W
      {"B1:23", 50, 0},       // below 77 %
      {"NRW4:1234", 130, 0},  // four digits after the prefix
      {"BX.12-345", 130, 0},  // no federal prefix
      {"2-1", 130, 0},        {"0:1-34", 130, 0}, {"BG.123-4", 130, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(line(c.text, c.separator)), c.kept) << c.text << " " << c.separator;
  // A piece in the place of a dash as tall as a character is a character the reading
  // skipped (the lower line "008" of a square plate read as "0-8"); a dash's stroke, or a
  // tall piece beside the place, leaves the reading standing.
  struct Piece {
    const char* text;
    int left, right, top, bottom, kept;
  } pieces[] = {
      {"0-8", 1460, 1900, 150, 800, 0},  // a digit in the dash's place
      {"0=8", 1460, 1900, 300, 800, 0},  // two thirds of the height
      {"0-8", 1460, 1900, 420, 520, 1},  // the dash itself
      {"0-8", 1400, 1900, 150, 800, 1},  // reaching into the '0': one of its own cuts
      {"BG.12-345", 3600, 4100, 150, 800, 0},
      {"B1:23", 2000, 2500, 150, 800, 1},  // the sticker place of ':' holds the seals
  };
  for (const Piece& p : pieces) {
    Reading r(line(p.text, 130));
    r.boxes.push_back({'0', 9, 0, 800, p.left, p.right, p.top, p.bottom, {-1, -1}});
    r.area.boxes = r.boxes.data();
    r.area.box_count = static_cast<int32_t>(r.boxes.size());
    CmModuleDesc desc{};
    EXPECT_EQ(CmCheckSyntaxGerman(desc, &r.candidate), p.kept) << p.text << " " << p.left << " " << p.top;
  }
  // A character too wide still fails.
  std::vector<Item> wide = line("0:12-34", 130);
  wide[2].right += 300;
  for (size_t i = 3; i < wide.size(); ++i) wide[i].left += 300, wide[i].right += 300;
  EXPECT_EQ(Check(wide), 0);
}

// The official plates in two lines: the prefix over the number, set in FE widths with
// close gaps of 10 % and 130 % across a dash; `shift` moves the upper line right, `top`
// and `height` place it.
std::vector<Item> OfficialSquare(const std::string& prefix, char separator, const std::string& number, int shift = 0,
                                 int top = 100, int height = 750) {
  auto set = [](const std::string& text, int y, int h) {
    std::vector<Item> line;
    int x = 0;
    bool after_mark = false;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '-') {
        line.push_back({c, false, 0, 0, 0, 0, 0});
        after_mark = true;
        continue;
      }
      if (i > 0) x += (after_mark ? 130 : 10) * 475 / 100;
      after_mark = false;
      const int width = c >= '0' && c <= '9' ? 445 : 475;
      line.push_back({c, true, x, x + width, y, y + h, 800});
      x += width;
    }
    return std::pair{line, x};
  };
  auto [upper, upper_width] = set(prefix, top, height);
  auto [lower, lower_width] = set(number, 1100, 750);
  // Both lines centred about x = 5000, the upper one moved by `shift`.
  for (Item& i : upper)
    if (i.boxed) i.left += 5000 - upper_width / 2 + shift, i.right += 5000 - upper_width / 2 + shift;
  for (Item& i : lower)
    if (i.boxed) i.left += 5000 - lower_width / 2, i.right += 5000 - lower_width / 2;
  std::vector<Item> items = upper;
  items.push_back({separator, false, 0, 0, 0, 0, 0});
  items.insert(items.end(), lower.begin(), lower.end());
  return items;
}

TEST(GermanSyntax, TheOfficialPlatesOnTwoLines) {
  struct Case {
    const char* what;
    std::vector<Item> items;
    int kept;
  } cases[] = {
      {"a mission's number", OfficialSquare("0", ':', "684-98"), 1},
      {"the federal government", OfficialSquare("BG", '.', "87-39"), 1},
      {"an authority", OfficialSquare("B6", ':', "78"), 1},
      {"a state's ministry", OfficialSquare("NRW4", ':', "123"), 1},
      {"upper line off the number's centre", OfficialSquare("0", ':', "684-98", 2500), 0},
      {"upper line into the number's rows", OfficialSquare("0", ':', "684-98", 0, 500), 0},
      {"upper line of half the height", OfficialSquare("BG", '.', "87-39", 0, 100, 375), 0},
      {"no official prefix", OfficialSquare("BX", '.', "87-39"), 0},
      {"a mission's number without its dash", OfficialSquare("0", ':', "68498"), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Check(c.items, 1), c.kept) << c.what;
    Reading r(c.items, 1);
    EXPECT_EQ(CmCheckOfficialTwoLines(r.candidate), c.kept) << c.what;
  }
  // On one line the number's dash is judged as before; the two-line check asks for two lines.
  EXPECT_EQ(Check(OfficialSquare("0", ':', "684-98"), 2), 0);
}

// The NATO (X) and Bundeswehr (Y) numbers in DIN widths: the letter, '-' and one to six
// digits; a dash after two letters, or seven digits, is of no family.
TEST(GermanSyntax, TheDashedMilitaryNumbers) {
  auto din = [](const std::string& text, int boundary) {
    std::vector<Item> items;
    int x = 1000;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '-') {
        items.push_back({c, false, 0, 0, 0, 0, 0});
        x += boundary - 100;
        continue;
      }
      const int w = CmGermanTypefaceWidth(c, kDeDinM);
      items.push_back({c, true, x, x + w, 100, 850, 800});
      x += w + 100;
    }
    return items;
  };
  EXPECT_EQ(Check(din("X-2847", 700)), 1);
  EXPECT_EQ(Check(din("Y-284726", 700)), 1);
  EXPECT_EQ(Check(din("X-2", 700)), 1);
  EXPECT_EQ(Check(din("X-2847", 1400)), 0);   // the dash gap beyond 250 % of W
  EXPECT_EQ(Check(din("XY-2847", 700)), 0);
  EXPECT_EQ(Check(din("X-2847263", 700)), 0);
}

}  // namespace
