// Interval layout rows: W from the box widths over the model widths, and every centre
// distance within the interval its characters give at that W.
#include <gtest/gtest.h>

#include <cmath>

#include "module_fixture.h"
#include "syntax_check.h"

namespace {

using cm_test::Item;
using cm_test::Reading;

// Characters of 44 mm with 5.5 mm either side, each allowing 1 mm of a pair's error; the
// blank 33 mm wide.
const CmIntervalEntry kModels[] = {{'_', 0, 3300, 0, -3300, 3300}, {0, 550, 4400, 550, -100, 100}};
const CmIntervalRow kRows[] = {{"one line", "ddd_ddd", 0, kModels}, {nullptr, nullptr, 0, nullptr}};

CmModuleDesc Desc() {
  CmModuleDesc d{};
  d.syntax.interval_rows = kRows;
  d.syntax.check = CmCheckSyntaxIntervalRows;
  return d;
}

// "123_456" placed exactly per the models at `scale` box units per model unit; the
// last character moved by `shift` model units.
std::vector<Item> Plate(double scale, int shift = 0) {
  std::vector<Item> items;
  double x = 1000;
  const char* text = "123_456";
  for (int i = 0; text[i]; ++i) {
    const bool mark = text[i] == '_';
    const double before = mark ? 0 : 550, width = mark ? 3300 : 4400, after = before;
    const double left = x + before + (i == 6 ? shift : 0);
    if (mark)
      items.push_back({'_', false, 0, 0, 0, 0, 0});
    else
      items.push_back({text[i], true, static_cast<int>(std::lround(left * scale)),
                       static_cast<int>(std::lround((left + width) * scale)), 100, 6000, 800});
    x += before + width + after;
  }
  return items;
}

TEST(IntervalRows, TheUnitWidthIsNotRoundedToAWholeNumber) {
  const CmModuleDesc desc = Desc();
  // At 0.349 box units per model unit W is 34.9; a whole-number 34 would move every
  // interval 2.6 % down, 50 box units on a close pair where the interval is 35 either way.
  for (double scale : {1.0, 0.349, 0.455, 0.618, 0.0799}) {
    Reading exact(Plate(scale), 2);
    EXPECT_EQ(desc.syntax.check(desc, &exact.candidate), 1) << scale;
    // Still measured: the last character 1.5 mm off its place fails at every scale.
    Reading moved(Plate(scale, 150), 2);
    EXPECT_EQ(desc.syntax.check(desc, &moved.candidate), 0) << scale;
    Reading back(Plate(scale, -150), 2);
    EXPECT_EQ(desc.syntax.check(desc, &back.candidate), 0) << scale;
  }
}

TEST(IntervalRows, TheIntervalBoundsAreIncluded) {
  const CmModuleDesc desc = Desc();
  // Scale 1: the last pair may be off by its two characters' halves of 100 each way.
  for (auto [shift, kept] : {std::pair{100, 1}, std::pair{-100, 1}, std::pair{101, 0}, std::pair{-101, 0}}) {
    Reading r(Plate(1.0, shift), 2);
    EXPECT_EQ(desc.syntax.check(desc, &r.candidate), kept) << shift;
  }
}

}  // namespace
