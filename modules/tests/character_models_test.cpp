// Character-model spacing: widths, close gaps and gaps across unboxed items against the
// models at the reading's own unit width, and readings that cannot be measured.
#include <gtest/gtest.h>

#include <string>

#include "module_fixture.h"
#include "syntax_check.h"

namespace {

using cm_test::Item;
using cm_test::Reading;

// Standard characters 100 wide with spaces of 15; '1' 40 wide, spaces of 30.
const CmSpacingEntry kModels[] = {{'-', 0, 75, 0}, {'1', 30, 40, 30}, {'I', 40, 20, 40}, {0, 15, 100, 15}};
const CmCharacterModels kCharacterModels = {kModels, 100, 50, 50, 100};

// A row of boxed characters at W = 1000 box units: letters 1000 wide, gaps as the models
// say (300 between letters, 450 beside a '1'), '_' inserted without a box.
std::vector<Item> Row(const std::string& text, int one_width = 400, int letter_gap = 300) {
  std::vector<Item> items;
  int x = 10000;
  char previous = 0;
  bool spaced = false;
  for (char c : text) {
    if (c == '_') {
      items.push_back({'_', false, 0, 0, 0, 0, 0});
      spaced = true;
      continue;
    }
    if (previous) {
      const int after = previous == '1' ? 300 : 150, before = c == '1' ? 300 : 150;
      x += spaced ? after + 150 + 1000 + 150 + before : (previous != '1' && c != '1' ? letter_gap : after + before);
    }
    const int w = c == '1' ? one_width : 1000;
    items.push_back({c, true, x, x + w, 100, 1500, 800});
    x += w;
    previous = c;
    spaced = false;
  }
  return items;
}

int Check(const std::vector<Item>& items) {
  Reading r(items);
  return CmCheckReadingSpacing(kCharacterModels, r.candidate);
}

TEST(CharacterModels, ExactReadingsPassWithAndWithoutMarks) {
  EXPECT_EQ(Check(Row("WA12345")), 1);
  EXPECT_EQ(Check(Row("WA_12345")), 1);
  EXPECT_EQ(Check(Row("K")), 1);  // one boxed character: only its width is tested
}

TEST(CharacterModels, AOneAtHalfAStandardWidthOverItsModelIsTheLimit) {
  // The '1' widened and five letters narrowed by as much, so W stays 1000.
  for (auto [one, kept] : {std::pair{400, 1}, std::pair{900, 1}, std::pair{910, 0}}) {
    std::vector<Item> items = Row("ABCDE1FGH", one);
    const int spread = (one - 400) / 5;
    for (int i = 0; i < 5; ++i) items[i].right -= spread;
    EXPECT_EQ(Check(items), kept) << one;
  }
}

TEST(CharacterModels, CloseAndSpacedGaps) {
  EXPECT_EQ(Check(Row("ABCD", 400, 300)), 1);  // 0.3 W: deviation 0
  EXPECT_EQ(Check(Row("ABCD", 400, 800)), 1);  // deviation 50
  EXPECT_EQ(Check(Row("ABCD", 400, 810)), 0);  // deviation 51
  // Across the unboxed mark the nominal gap is 160 % of W; moved 10 mm more, the
  // deviation is the tolerance of 100, 10.2 mm more is beyond it.
  std::vector<Item> items = Row("AB_CD");
  for (size_t i = 3; i < items.size(); ++i) items[i].left += 1000, items[i].right += 1000;
  EXPECT_EQ(Check(items), 1);
  for (size_t i = 3; i < items.size(); ++i) items[i].left += 20, items[i].right += 20;
  EXPECT_EQ(Check(items), 0);
}

// The second line of a two-line plate: the lower line's boxes moved `down` box units and
// `left` units back, after the upper line's; `mark` ('/' or '_', 0 none) between them.
std::vector<Item> TwoLines(const std::string& upper, const std::string& lower, int down, int left, char mark) {
  std::vector<Item> items = Row(upper);
  if (mark) items.push_back({mark, false, 0, 0, 0, 0, 0});
  for (Item i : Row(lower)) {
    i.left -= left, i.right -= left, i.top += down, i.bottom += down;
    items.push_back(i);
  }
  return items;
}

TEST(CharacterModels, NoGapIsMeasuredAcrossTheLineBreakOfATwoLinePlate) {
  // The lower line starts back at the left: a gap of minus two characters, were it one.
  const struct {
    const char* upper;
    const char* lower;
    int down;
    char mark;
    int kept;
  } cases[] = {
      {"WA", "12345", 1500, 0, 1},   {"WA", "12345", 1500, '/', 1}, {"KRA", "1234", 1401, '_', 1},
      {"WA", "12345", 1400, 0, 0},   // the lower line's top on the upper line's bottom: one line
      {"WA", "12345", 600, '/', 0},  // lines that overlap are one line
  };
  for (const auto& c : cases)
    EXPECT_EQ(Check(TwoLines(c.upper, c.lower, c.down, 2600, c.mark)), c.kept)
        << c.upper << "/" << c.lower << " down " << c.down;
  // The lower line's own gaps and widths are still measured.
  std::vector<Item> items = TwoLines("WA", "12345", 1500, 2600, '/');
  for (size_t i = 5; i < items.size(); ++i) items[i].left += 520, items[i].right += 520;
  EXPECT_EQ(Check(items), 0);
  items = TwoLines("WA", "12345", 1500, 2600, '/');
  items.back().right += 700;
  EXPECT_EQ(Check(items), 0);
}

TEST(CharacterModels, NothingToMeasureIsDropped) {
  EXPECT_EQ(Check({{'A', false, 0, 0, 0, 0, 0}, {'B', false, 0, 0, 0, 0, 0}}), 0);
  EXPECT_EQ(Check({{'A', true, 500, 500, 0, 10, 800}, {'B', true, 600, 600, 0, 10, 800}}), 0);  // W of 0
}

}  // namespace

namespace {

// Unit 125: spaces of 1 are 0 per cent each but their sum, 2, is 1 per cent.
const CmSpacingEntry kFine[] = {{0, 1, 125, 1}};

int CheckFine(int32_t sum_first, int gap) {
  const CmCharacterModels models = {kFine, 125, 0, 0, 0, sum_first, nullptr};
  Reading r({{'A', true, 0, 1000, 0, 900, 800}, {'B', true, 1000 + gap, 2000 + gap, 0, 900, 800}});
  return CmCheckReadingSpacing(models, r.candidate);
}

TEST(CharacterModels, ANominalGapIsConvertedOnceWhenSummedFirst) {
  // W = 1000: the summed gap's nominal value is 10 box units, the per-value one 0.
  EXPECT_EQ(CheckFine(1, 15), 1);
  EXPECT_EQ(CheckFine(0, 15), 0);
  EXPECT_EQ(CheckFine(0, 5), 1);
  EXPECT_EQ(CheckFine(1, 25), 0);
}

// A letter, a mark and a digit; the pair across the mark within 10 % of W.
const CmSpacingEntry kFixedModels[] = {{'.', 10, 10, 10}, {0, 10, 100, 10}};
const CmFixedLayout kLetterDotDigit = {"l.d", {}, 0, {{0, 1, 2}}, 1, 10};
const CmCharacterModels kFixed = {kFixedModels, 100, 0, 0, 0, 0, &kLetterDotDigit};

TEST(CharacterModels, AFixedFormatIsMeasuredByItsOwnPairs) {
  // W = 1000; across the dot 10 + 30 + 10 = 50 per cent, 500 box units.
  auto check = [](int gap, bool digit_boxed) {
    Reading r({{'A', true, 0, 1000, 0, 900, 800},
               {'.', false, 0, 0, 0, 0, 0},
               {'7', digit_boxed, 1000 + gap, 2000 + gap, 0, 900, 800}});
    return CmCheckFixedLayout(kFixed, r.candidate);
  };
  EXPECT_EQ(check(500, true), 1);
  EXPECT_EQ(check(590, true), 1);
  EXPECT_EQ(check(620, true), 0);
  EXPECT_EQ(check(500, false), 0);  // a character of the pair without a box
  Reading other({{'A', true, 0, 1000, 0, 900, 800}, {'7', true, 1500, 2500, 0, 900, 800}});
  EXPECT_EQ(CmCheckFixedLayout(kFixed, other.candidate), 0);  // not the format
}

}  // namespace
