// The box error: a width, gap or centre distance may be off by one pixel of the picture the
// boxes were measured on, so the checks judge each measure up to that pixel. On a small
// plate the pixel is a large part of a tolerance, on a large one a small part.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "char_models.h"
#include "gap_rows.h"
#include "module_fixture.h"
#include "syntax_check.h"

namespace {

using cm_test::Item;

// A reading whose boxes are measured to a pixel, as the engine hands them over.
struct Reading : cm_test::Reading {
  explicit Reading(const std::vector<Item>& items) : cm_test::Reading(items) { area.context0 = 100; }
};

TEST(BoxError, SomeValueWithinTheErrorMustFitTheRange) {
  auto same = [](int64_t x) { return x; };
  auto falling = [](int64_t x) { return -x; };
  const struct {
    int64_t measured, low, high;
    bool rising_fits, falling_fits;
  } cases[] = {
      {500, 0, 1000, true, false},     // inside
      {1100, 0, 1000, true, false},    // a pixel beyond the top
      {1101, 0, 1000, false, false},   // more than a pixel beyond
      {-100, 0, 1000, true, true},     // a pixel below the bottom; falling: -(-100 - 100) = 200
      {-101, 0, 1000, false, true},
      {-1100, -1000, 0, true, false},  // falling: 1000 .. 1200 never reaches 0
      {500, 1000, 0, false, false},    // an empty range holds nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CmWithinBoxError(c.measured, 100, c.low, c.high, same), c.rising_fits) << c.measured;
    EXPECT_EQ(CmWithinBoxError(c.measured, 100, c.low, c.high, falling), c.falling_fits) << c.measured;
  }
}

// Six characters of `px` pixels with the models' close gaps, the gap after the third
// widened by `extra` box units (1/100 pixel).
std::vector<Item> Row(const std::string& text, int px, int extra) {
  std::vector<Item> items;
  const int w = 100 * px, gap = 30 * px;  // a gap of 30 % of a character
  int x = 1000;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i > 0) x += gap + (i == 3 ? extra : 0);
    items.push_back({text[i], true, x, x + w, 100, 100 + 2 * w, 800});
    x += w;
  }
  return items;
}

// Standard characters 100 wide with spaces of 15: close gaps 30 % of W, all within 30 %.
const CmSpacingEntry kModels[] = {{0, 15, 100, 15}};
const CmCharacterModels kCharacterModels = {kModels, 100, 30, 30, 30};

TEST(BoxError, CharacterModelsAllowAPixelOnSmallPlatesOnly) {
  const struct {
    int px;     // character width in pixels
    int extra;  // the gap's excess over nominal, box units
    int kept;
  } cases[] = {
      // 10 px characters: the limit is 3 px over nominal; one pixel more still passes.
      {10, 300, 1},
      {10, 400, 1},
      {10, 500, 0},   // two pixels beyond the limit
      {10, 1500, 0},  // a character misplaced by half its width
      {10, -300, 1},  // the gap closed to nothing
      {10, -400, 1},  // overlapping by a pixel
      {10, -500, 0},
      // 100 px characters: the same relative excess (a tenth of W beyond the limit) fails.
      {100, 3000, 1},
      {100, 3100, 1},
      {100, 3200, 0},
      {100, 4000, 0},
      {100, -4000, 0},
  };
  for (const auto& c : cases) {
    Reading r(Row("ABCDEF", c.px, c.extra));
    EXPECT_EQ(CmCheckReadingSpacing(kCharacterModels, r.candidate), c.kept) << c.px << " px, " << c.extra;
  }
}

TEST(BoxError, WithoutAnErrorTheBoxesAreJudgedExactly) {
  // The engine's word left at 0: the tolerance alone, a pixel beyond it fails.
  for (const auto& [extra, kept] : {std::pair{300, 1}, std::pair{301, 1}, std::pair{400, 0}, std::pair{-400, 0}}) {
    cm_test::Reading r(Row("ABCDEF", 10, extra));
    EXPECT_EQ(CmBoxError(r.candidate), 0);
    EXPECT_EQ(CmCheckReadingSpacing(kCharacterModels, r.candidate), kept) << extra;
  }
  cm_test::Reading negative(Row("ABCDEF", 10, 400));
  negative.area.context0 = -100;  // no error below zero
  EXPECT_EQ(CmBoxError(negative.candidate), 0);
  EXPECT_EQ(CmCheckReadingSpacing(kCharacterModels, negative.candidate), 0);
}

TEST(BoxError, AWidthIsJudgedUpToAPixelToo) {
  // One box of six made wider: W grows by a sixth of it, the box's excess by five sixths.
  for (const auto& [px, widen, kept] : {std::tuple{10, 360, 1}, std::tuple{10, 480, 1}, std::tuple{10, 600, 0},
                                        std::tuple{100, 3600, 1}, std::tuple{100, 4800, 0}}) {
    std::vector<Item> items = Row("ABCDEF", px, 0);
    items[2].right += widen;
    for (size_t i = 3; i < items.size(); ++i) {
      items[i].left += widen;
      items[i].right += widen;
    }
    Reading r(items);
    EXPECT_EQ(CmCheckReadingSpacing(kCharacterModels, r.candidate), kept) << px << " px, " << widen;
  }
}

// Layout rows: characters of 30 mm with 5 mm either side, centre distances of 40 mm.
const CmSpacingEntry kRowModels[] = {{0, 500, 3000, 500}};
const CmLayoutRow kRows[] = {{"six", "lllddd", 0, kRowModels, 0}, {nullptr, nullptr, 0, nullptr, 0}};

CmModuleDesc RowDesc(int32_t tolerance) {
  CmModuleDesc d{};
  d.syntax.layout_rows = kRows;
  d.syntax.rows_by_pattern = 1;
  d.syntax.pair_tolerance = tolerance;
  d.syntax.check = CmCheckSyntaxLayoutRows;
  return d;
}

// "ABC234" at `scale` box units per 100 model units, the fourth character moved by `shift`
// box units: one pair longer by it and the next shorter, the span unchanged.
std::vector<Item> RowPlate(int scale, int shift) {
  std::vector<Item> items;
  const std::string text = "ABC234";
  for (size_t i = 0; i < text.size(); ++i) {
    const int left = 10000 + static_cast<int>(i) * 40 * scale + (i == 3 ? shift : 0);
    items.push_back({text[i], true, left, left + 30 * scale, 100, 100 + 60 * scale, 800});
  }
  return items;
}

TEST(BoxError, LayoutRowsAllowAPixelInModelUnits) {
  const CmModuleDesc desc = RowDesc(300);
  const struct {
    int scale;  // box units per 100 model units
    int shift;  // box units
    int kept;
  } cases[] = {
      // 12 px characters: a pixel is 250 model units, so the limit is 300 + 250.
      {40, 100, 1},   // 250, within the tolerance itself
      {40, 200, 1},   // 500: beyond the tolerance, within it and a pixel
      {40, 220, 1},   // 550
      {40, 240, 0},   // 600
      {40, 600, 0},   // a character misplaced by a fifth of its width
      {40, -200, 1},
      {40, -240, 0},
      // 120 px characters: a pixel is 25 model units; the same 500 fails.
      {400, 1200, 1},  // 300
      {400, 1300, 1},  // 325
      {400, 2000, 0},  // 500
      {400, -2000, 0},
  };
  for (const auto& c : cases) {
    Reading r(RowPlate(c.scale, c.shift));
    ASSERT_EQ(CmFindLayoutRow(desc, r.candidate), 0);
    EXPECT_EQ(desc.syntax.check(desc, &r.candidate), c.kept) << c.scale << " scale, " << c.shift;
  }
  // The measure says what a pixel is worth, for the modules' own rules.
  Reading small(RowPlate(40, 0));
  CmRowSpacing spacing;
  ASSERT_EQ(CmMeasureRowSpacing(desc, small.candidate, 0, &spacing), 1);
  EXPECT_EQ(spacing.box_error, 250);
  EXPECT_TRUE(CmPairWithin(spacing, 0, -300, 300));
  spacing.deviation[0] = 551;
  EXPECT_FALSE(CmPairWithin(spacing, 0, -300, 300));
  spacing.deviation[0] = -550;
  EXPECT_TRUE(CmPairWithin(spacing, 0, -300, 300));
}

// Gap rows judge a gap in per cent of its nominal value: with gaps of 3 px a pixel is a
// third of it, with gaps of 30 px a thirtieth.
const CmSpacingEntry kGapModels[] = {{0, 15, 100, 15}};
const CmGapRow kGapRows[] = {{"six", "lllddd", 3, -30, 30, -30, 30, -30, 30, 0, 0, kGapModels},
                             {nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr}};

TEST(BoxError, GapRowsAllowAPixelOfTheGap) {
  const struct {
    int px, extra, kept;
  } cases[] = {
      {10, 90, 1},      // 3 px gap, 30 % over
      {10, 190, 1},     // a pixel more
      {10, 200, 0},
      {10, -190, 1},
      {10, -200, 0},
      {100, 900, 1},
      {100, 1000, 1},   // 900 and the pixel
      {100, 1040, 0},   // rounded down, 31 %
      {100, 1900, 0},   // the small plate's relative excess
  };
  for (const auto& c : cases) {
    Reading r(Row("ABC234", c.px, c.extra));
    EXPECT_EQ(CmCheckGapRows(kGapRows, r.candidate, 0), c.kept) << c.px << " px, " << c.extra;
  }
}

// Interval rows: centre distances of 130 % of W, each pair within 14 % either way.
const CmIntervalEntry kIntervalModels[] = {{0, 15, 100, 15, -15, 15}};
const CmIntervalRow kIntervalRows[] = {{"six", "dddddd", 0, kIntervalModels}, {nullptr, nullptr, 0, nullptr}};

TEST(BoxError, IntervalRowsAllowAPixelOfTheCentreDistance) {
  CmModuleDesc desc{};
  desc.syntax.interval_rows = kIntervalRows;
  const struct {
    int px, extra, kept;
  } cases[] = {
      {10, 140, 1},  {10, 240, 1},  {10, 241, 0},  {10, 340, 0},  {10, -240, 1}, {10, -241, 0},
      {100, 1400, 1}, {100, 1500, 1}, {100, 1501, 0}, {100, 2400, 0}, {100, -2400, 0},
  };
  for (const auto& c : cases) {
    Reading r(Row("234567", c.px, c.extra));
    EXPECT_EQ(CmCheckSyntaxIntervalRows(desc, &r.candidate), c.kept) << c.px << " px, " << c.extra;
  }
}

// Models by symbol rows: every symbol 100 % wide with 15 % either side, close gaps
// -30 % .. 35 % of W.
TEST(BoxError, ModelRowsAllowAPixelOfACloseGap) {
  CmCharModelSpacing spacing{};
  spacing.missing = {100, 15, 15};
  spacing.width_low = -35;
  spacing.width_high = 35;
  spacing.close_low = -30;
  spacing.close_high = 35;
  spacing.spaced_low = -30;
  spacing.spaced_high = 60;
  const struct {
    int px, extra, kept;
  } cases[] = {
      {10, -300, 1}, {10, -400, 1}, {10, -500, 0}, {10, 450, 1}, {10, 550, 0},
      {100, -3000, 1}, {100, -3100, 1}, {100, -4000, 0}, {100, 4500, 0},
  };
  for (const auto& c : cases) {
    Reading r(Row("FJG921", c.px, c.extra));
    EXPECT_EQ(CmCheckSpacingByModels(spacing, r.candidate), c.kept) << c.px << " px, " << c.extra;
  }
}

}  // namespace
