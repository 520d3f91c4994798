// Layout rows chosen by the pattern language, judged by one pair tolerance: the row
// choice, W over the span, the deviations and the readings that cannot be measured.
#include <gtest/gtest.h>

#include <cstdlib>

#include "module_fixture.h"
#include "syntax_check.h"

namespace {

using cm_test::Item;
using cm_test::Reading;

// Characters of 30 mm with 5 mm either side; '1' narrower; the blank a 40 mm gap.
const CmSpacingEntry kModels[] = {{'1', 800, 1400, 800}, {'_', 0, 4000, 0}, {0, 500, 3000, 500}};
const CmLayoutRow kRows[] = {
    {"letters first", "lll_ddd", 0, kModels, 0},
    {"digits first", "ddd=lll|dddd", 1, kModels, 0},
    {nullptr, nullptr, 0, nullptr, 0},
};

CmModuleDesc Desc(int32_t tolerance) {
  CmModuleDesc d{};
  d.syntax.layout_rows = kRows;
  d.syntax.rows_by_pattern = 1;
  d.syntax.pair_tolerance = tolerance;
  d.syntax.check = CmCheckSyntaxLayoutRows;
  return d;
}

// "ABC_123" at W = 100 (box units per 100 model units): every centre where the models put it.
std::vector<Item> Plate(int shift_of_last = 0) {
  return {{'A', true, 10000, 13000, 100, 5000, 800},  {'B', true, 14000, 17000, 100, 5000, 800},
          {'C', true, 18000, 21000, 100, 5000, 800},  {'_', false, 0, 0, 0, 0, 0},
          {'1', true, 26300, 27700, 100, 5000, 800},  {'2', true, 29000, 32000, 100, 5000, 800},
          {'3', true, 33000 + shift_of_last, 36000 + shift_of_last, 100, 5000, 800}};
}

TEST(LayoutRowsByPattern, TheSymbolsPickTheRowAndThePairsMustFit) {
  const CmModuleDesc desc = Desc(500);
  struct Case {
    int shift;
    int kept;
  } cases[] = {
      // The last character moved: W follows the span (26000 nominal), so a move of 6 mm
      // is 496 of the stretched W = 102.3 and passes, 7 mm is 577 of W = 102.7 and fails;
      // moved back 6 mm it is 519 of the shrunk W = 97.7 and fails.
      {0, 1}, {500, 1}, {-500, 1}, {600, 1}, {700, 0}, {-600, 0}, {800, 0}, {-800, 0}};
  for (const Case& c : cases) {
    Reading r(Plate(c.shift));
    EXPECT_EQ(desc.syntax.check(desc, &r.candidate), c.kept) << c.shift;
    if (c.kept) {
      EXPECT_EQ(r.candidate.plate_box[0], 10000);
      EXPECT_EQ(r.candidate.plate_box[1], 36000 + c.shift);
    }
  }
  // One tolerance for every pair: a wider one lets the 7 mm pass.
  Reading wide(Plate(700));
  const CmModuleDesc lenient = Desc(800);
  EXPECT_EQ(lenient.syntax.check(lenient, &wide.candidate), 1);
}

// The plate of Plate() drawn at another scale: every coordinate times scale / 100.
std::vector<Item> ScaledPlate(double scale, int shift_of_last = 0) {
  std::vector<Item> items = Plate(shift_of_last);
  for (Item& i : items)
    if (i.boxed) {
      i.left = static_cast<int>(i.left * scale / 100 + 0.5);
      i.right = static_cast<int>(i.right * scale / 100 + 0.5);
    }
  return items;
}

TEST(LayoutRowsByPattern, TheUnitWidthIsNotRoundedToAWholeNumber) {
  // At W = 38.9 a whole-number W of 38 puts every nominal distance 2.3 % short: 94 on a
  // close pair and 177 across the blank, in units of W. The exact W leaves only the
  // rounding of the box coordinates.
  const CmModuleDesc desc = Desc(100);
  const struct {
    double scale;
    int32_t whole_w;
  } cases[] = {{100.0, 100}, {38.9, 38}, {45.5, 45}, {61.7, 61}, {7.95, 7}};
  for (const auto& c : cases) {
    Reading r(ScaledPlate(c.scale));
    CmRowSpacing spacing;
    ASSERT_EQ(CmMeasureRowSpacing(desc, r.candidate, 0, &spacing), 1) << c.scale;
    EXPECT_EQ(spacing.unit_width, c.whole_w) << c.scale;
    ASSERT_EQ(spacing.pair_count, 5) << c.scale;
    for (int k = 0; k < spacing.pair_count; ++k) EXPECT_LE(std::abs(spacing.deviation[k]), 15) << c.scale << " pair " << k;
    EXPECT_EQ(desc.syntax.check(desc, &r.candidate), 1) << c.scale;
    // Still measured, not waved through: the last character 3 mm off fails at every scale.
    Reading moved(ScaledPlate(c.scale, 300));
    EXPECT_EQ(desc.syntax.check(desc, &moved.candidate), 0) << c.scale;
  }
}

TEST(LayoutRowsByPattern, ClassesFitBoxedItemsOnlyAndMarksTheirOwnSymbol) {
  const CmModuleDesc desc = Desc(500);
  EXPECT_EQ(CmFindLayoutRow(desc, Reading(Plate()).candidate), 0);
  // The blank boxed: 'l' would take it, but the pattern's '_' wants the symbol itself,
  // and an unboxed '_' where a class stands fits nothing.
  std::vector<Item> items = Plate();
  items[3] = {'_', true, 22000, 25000, 100, 5000, 800};
  EXPECT_EQ(CmFindLayoutRow(desc, Reading(items).candidate), 0);
  items = Plate();
  items[0].boxed = false;
  EXPECT_EQ(CmFindLayoutRow(desc, Reading(items).candidate), -1);
  // The second alternative of the second row.
  EXPECT_EQ(CmFindLayoutRow(desc, Reading({{'1', true, 0, 100, 0, 100, 1}, {'2', true, 200, 300, 0, 100, 1},
                                           {'3', true, 400, 500, 0, 100, 1}, {'4', true, 600, 700, 0, 100, 1}})
                                      .candidate),
            1);
  Reading none({{'A', true, 0, 100, 0, 100, 1}, {'1', true, 200, 300, 0, 100, 1}});
  EXPECT_EQ(desc.syntax.check(desc, &none.candidate), 0);
}

// "ABC" over "123" at W = 100, the blank standing at the line break.
std::vector<Item> TwoLinePlate(int shift_of_last = 0) {
  return {{'A', true, 10000, 13000, 100, 5000, 800},  {'B', true, 14000, 17000, 100, 5000, 800},
          {'C', true, 18000, 21000, 100, 5000, 800},  {'_', false, 0, 0, 0, 0, 0},
          {'1', true, 10800, 12200, 6000, 10900, 800}, {'2', true, 13500, 16500, 6000, 10900, 800},
          {'3', true, 17500 + shift_of_last, 20500 + shift_of_last, 6000, 10900, 800}};
}

TEST(LayoutRowsByPattern, APlateOfTwoLinesIsMeasuredLineByLine) {
  const CmModuleDesc desc = Desc(500);
  // W over the two lines' spans (11000 and 9700 nominal); no pair across the break.
  CmRowSpacing spacing;
  Reading flat(TwoLinePlate());
  ASSERT_EQ(CmMeasureRowSpacing(desc, flat.candidate, 0, &spacing), 1);
  EXPECT_EQ(spacing.unit_width, 100);
  ASSERT_EQ(spacing.pair_count, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(spacing.deviation[k], 0) << k;
  const struct {
    int shift;
    int kept;
  } cases[] = {{0, 1}, {400, 1}, {-400, 1}, {700, 0}, {-700, 0}};
  for (const auto& c : cases) {
    Reading r(TwoLinePlate(c.shift), 1);
    EXPECT_EQ(desc.syntax.check(desc, &r.candidate), c.kept) << c.shift;
  }
  // The same line tilted, the last character 20 rows lower: still one line.
  std::vector<Item> tilted = Plate();
  for (size_t i = 0; i < tilted.size(); ++i) tilted[i].top += int(i) * 350, tilted[i].bottom += int(i) * 350;
  Reading one(tilted);
  ASSERT_EQ(CmMeasureRowSpacing(desc, one.candidate, 0, &spacing), 1);
  EXPECT_EQ(spacing.pair_count, 5);
  EXPECT_EQ(desc.syntax.check(desc, &one.candidate), 1);
}

TEST(LayoutRowsByPattern, AReadingWithoutBoxesAtItsEndsIsNotMeasured) {
  const CmModuleDesc desc = Desc(500);
  Reading r(Plate());
  r.candidate.positions[0].box_index = 77;  // no such box: "ABC" no longer fits "lll"
  EXPECT_EQ(desc.syntax.check(desc, &r.candidate), 0);
  // A zero span gives no unit width: the reading is dropped, nothing divides by zero.
  std::vector<Item> flat = Plate();
  for (Item& i : flat) i.left = i.right = 10000;
  Reading zero(flat);
  EXPECT_EQ(desc.syntax.check(desc, &zero.candidate), 0);
}

}  // namespace
