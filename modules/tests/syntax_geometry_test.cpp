// Geometry checks that the BG rows do not ask for, over syntax rows of the test's own:
// tall end characters, the vertical window, centred lines, line ends and alignment.
#include <gtest/gtest.h>

#include "module_fixture.h"
#include "syntax_check.h"

namespace {

using cm_test::Item;
using cm_test::Reading;

// Characters 10 mm wide and 20 mm high, '1' 4 mm wide; a line gap of 10 mm.
const CmGeometryRow kGeometry[] = {{'1', 100, 400, 100, 2000}, {'/', 0, 0, 0, 1000}, {0, 100, 1000, 100, 2000}};

const CmSyntaxRow kRows[] = {
    {"tall", "xxxx", 0, kGeometry, 10000, kGeoTallEnds},
    {"window", "lll", 1, kGeometry, 10000, kGeoVerticalWindow},
    {"centred", "xx/xx", 2, kGeometry, 10000, kGeoCentredLines},
    {"ends", "xxx/xx", 3, kGeometry, 10000, kGeoLineEnds},
    {"aligned", "ll/lll", 4, kGeometry, 10000, kGeoSpacing},
    {nullptr, nullptr, 0, nullptr, 0, 0},
};

CmModuleDesc Desc() {
  CmModuleDesc d{};
  d.syntax.rows = kRows;
  d.syntax.max_lines = 2;
  d.syntax.check = CmCheckSyntaxRows;
  return d;
}

// Characters side by side at 100 box units per mm, each its model width apart.
std::vector<Item> Line(const std::string& symbols, int top, int left = 10000, int confidence = 800) {
  std::vector<Item> items;
  int x = left;
  for (char c : symbols) {
    const int w = c == '1' ? 400 : 1000;
    x += 100;
    items.push_back({c, true, x, x + w, top, top + 2000, confidence});
    x += w + 100;
  }
  return items;
}

std::vector<Item> TwoLines(const std::string& upper, const std::string& lower, int lower_left) {
  std::vector<Item> items = Line(upper, 1000);
  items.push_back({'/', false, 0, 0, 0, 0, 0});
  const std::vector<Item> second = Line(lower, 4000, lower_left);
  items.insert(items.end(), second.begin(), second.end());
  return items;
}

int Check(std::vector<Item> items) {
  Reading r(items);
  return Desc().syntax.check(Desc(), &r.candidate);
}

TEST(SyntaxGeometry, TallEndCharactersAreMarkedFromBothEnds) {
  std::vector<Item> items = Line("1AB1", 1000);
  items[0].bottom += 600;  // 30 % taller than its model
  items[3].top -= 600;
  items[3].confidence = 600;  // below 650: marked whatever its symbol
  items[1].confidence = 700;
  Reading r(items);
  const CmModuleDesc desc = Desc();
  ASSERT_EQ(desc.syntax.check(desc, &r.candidate), 1);
  EXPECT_EQ(r.Symbols(), "!AB!");
  EXPECT_EQ(r.At(0).confidence, 500);
  EXPECT_EQ(r.At(3).confidence, 500);
  EXPECT_EQ(r.At(1).confidence, 700);
}

TEST(SyntaxGeometry, TheScanStopsAtTheFirstCharacterThatIsNotMarked) {
  std::vector<Item> items = Line("A1B1", 1000);
  items[1].bottom += 600;  // tall, but behind an ordinary first character
  Reading r(items);
  const CmModuleDesc desc = Desc();
  ASSERT_EQ(desc.syntax.check(desc, &r.candidate), 1);
  EXPECT_EQ(r.Symbols(), "A1B1");
  EXPECT_EQ(r.At(1).confidence, 800);
}

TEST(SyntaxGeometry, ACharacterOutsideTheLinesWindowFailsTheRow) {
  std::vector<Item> items = Line("ABC", 1000);
  EXPECT_EQ(Check(items), 1);
  items[1].top += 1800;  // its middle below the median bottom
  items[1].bottom += 1800;
  EXPECT_EQ(Check(items), 0);
}

TEST(SyntaxGeometry, CentredLinesMayBeOffByTheTolerance) {
  // The lower line moved right by d: its centre is d off the upper one's.
  EXPECT_EQ(Check(TwoLines("23", "45", 10000 + 700)), 1);
  EXPECT_EQ(Check(TwoLines("23", "45", 10000 + 701)), 0);
  EXPECT_EQ(Check(TwoLines("23", "45", 10000 - 700)), 1);
}

TEST(SyntaxGeometry, LineEndsAgreeOrOneLineEnclosesTheOther) {
  // Lower line "xx" under "xxx": left ends agree when it starts within a third of
  // the width of '8' (1000 / 3 = 333) of the upper one.
  EXPECT_EQ(Check(TwoLines("ABC", "DE", 10000 + 332)), 1);
  // Its left end 550 to the right and its right end 550 to the left: enclosed.
  EXPECT_EQ(Check(TwoLines("ABC", "DE", 10000 + 550)), 1);
  // Shifted right by 2500: neither end agrees and the lower line sticks out.
  EXPECT_EQ(Check(TwoLines("ABC", "DE", 10000 + 2500)), 0);
}

TEST(SyntaxGeometry, LinesMustStandWhereTheModelPutsThem) {
  // The model puts the second line 30 mm below the first (20 mm high, 10 mm gap).
  EXPECT_EQ(Check(TwoLines("AB", "CDE", 10000)), 1);
  std::vector<Item> low = TwoLines("AB", "CDE", 10000);
  for (size_t i = 3; i < low.size(); ++i) low[i].top += 1000, low[i].bottom += 1000;  // 10 mm lower
  EXPECT_EQ(Check(low), 0);
}

}  // namespace
