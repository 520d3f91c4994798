// The digit-group layout check: formats, widths, close gaps and boundaries in per cent
// of the reading's mean width, and readings that cannot be measured.
#include <gtest/gtest.h>

#include <string>

#include "module_fixture.h"
#include "syntax_check.h"

namespace {

using cm_test::Item;
using cm_test::Reading;

// Builds artificial readings digit by digit and compares the verdict of the layout check, 1 for
// kept and 0 for dropped. Plate sets the boxes along x from the widths and gaps given here, and
// Check wraps them in a Reading and calls the check. Digits are 100 wide by default, so a gap in
// units is also its per cent of the mean width. The last test uses the same Reading for the
// pattern matcher instead.
struct Layout {
  int width = 100, close = 10, first_boundary = 150, second_boundary = 150;
  int one_width = 100;
};

// Digits with boxes, '-' inserted without one; "12345-123-16".
std::vector<Item> Plate(const std::string& text, const Layout& l = {}) {
  std::vector<Item> items;
  int x = 1000, boundaries = 0;
  bool after_dash = false;
  for (char c : text) {
    if (c == '-') {
      // The dash leaves x alone; it only makes the next digit take a boundary gap instead of a
      // close one.
      items.push_back({'-', false, 0, 0, 0, 0, 0});
      after_dash = true;
      continue;
    }
    // The first digit gets no gap and starts at 1000. For "1-23-45" with the defaults the boxes
    // start at 1000, 1250, 1360, 1610 and 1720.
    if (!items.empty()) x += after_dash ? (boundaries++ == 0 ? l.first_boundary : l.second_boundary) : l.close;
    const int w = c == '1' ? l.one_width : l.width;
    items.push_back({c, true, x, x + w, 100, 300, 800});
    x += w;
    after_dash = false;
  }
  return items;
}

int Check(const std::vector<Item>& items) {
  // The check writes into the reading, which ends here with the function; a test that looks at
  // plate_box has to build its own.
  Reading r(items);
  return CmCheckSyntaxDigitGroups(CmModuleDesc{}, &r.candidate);
}

TEST(DigitGroups, TheTenFormatsAndNoOther) {
  // All texts here use the default spacing, so the group lengths alone decide.
  for (const char* text : {"12345-123-16", "1-23-45", "2-234-56", "98765-43-21", "22-33-44"})
    EXPECT_EQ(Check(Plate(text)), 1) << text;
  for (const char* text : {"123456-12-12", "12-1234-12", "12-3-45", "12-345-678", "12345", "2-23-456"})
    EXPECT_EQ(Check(Plate(text)), 0) << text;
}

TEST(DigitGroups, WidthsAgainstTheMeans) {
  // A lone '1' is its own mean: at 60 % of the other digits' width it passes.
  Layout narrow_one;
  narrow_one.one_width = 60;
  EXPECT_EQ(Check(Plate("2345-123-26", narrow_one)), 1);
  // A digit 31 % narrower than the mean of the others fails, 29 % passes.
  for (auto [width, kept] : {std::pair{71, 1}, std::pair{60, 0}}) {
    std::vector<Item> items = Plate("2345-234-26");
    // Only the right edge moves, so the gap to the next digit grows from 10 to 39 or 50. Both are
    // still allowed as close gaps, which leaves the width as the reason for the verdict.
    items[2].right = items[2].left + width;
    EXPECT_EQ(Check(items), kept) << width;
  }
}

TEST(DigitGroups, CloseGapsAndBoundaries) {
  // Most rows come in pairs around a limit: close gaps pass from -20 (overlapping boxes) to 75,
  // and a boundary passes at 250 but not at 251. The text has no '1', so the mean is exactly 100.
  struct Case {
    int close, first, second, kept;
  } cases[] = {
      {-20, 150, 150, 1}, {-21, 150, 150, 0}, {75, 150, 150, 1}, {76, 150, 150, 0},
      {10, 150, 200, 1},  {10, 10, 200, 0},   // boundaries 190 apart with e = 100
      {10, 250, 250, 1},  {10, 251, 250, 0},  {10, -1, 0, 0},
  };
  for (const Case& c : cases) {
    Layout l;
    l.close = c.close;
    l.first_boundary = c.first;
    l.second_boundary = c.second;
    EXPECT_EQ(Check(Plate("2345-234-26", l)), c.kept) << c.close << " " << c.first << " " << c.second;
  }
}

TEST(DigitGroups, OnlyOnesLeaveNoMeanAndEveryGapMustBeZero) {
  Layout ones;
  ones.close = ones.first_boundary = ones.second_boundary = 0;
  EXPECT_EQ(Check(Plate("111-111-11", ones)), 1);
  // One unit is enough to drop the reading, though a close gap of 1 lies well inside the range
  // that other digits are allowed.
  ones.close = 1;
  EXPECT_EQ(Check(Plate("111-111-11", ones)), 0);
}

TEST(DigitGroups, ADigitWithoutABoxIsNotMeasuredAndTheBoxIsWritten) {
  std::vector<Item> items = Plate("12345-123-16");
  Reading kept(items);
  ASSERT_EQ(CmCheckSyntaxDigitGroups(CmModuleDesc{}, &kept.candidate), 1);
  EXPECT_EQ(kept.candidate.plate_box[0], 1000);
  EXPECT_EQ(kept.candidate.plate_box[1], items.back().right);
  EXPECT_EQ(kept.candidate.plate_box[2], 100);
  EXPECT_EQ(kept.candidate.plate_box[3], 300);
  // A fresh Reading, because the first one already has its plate box written.
  Reading missing(items);
  missing.candidate.positions[2].box_index = 40;  // no such box
  EXPECT_EQ(CmCheckSyntaxDigitGroups(CmModuleDesc{}, &missing.candidate), 0);
  EXPECT_EQ(missing.candidate.plate_box[1], 0);  // a dropped reading keeps its box unwritten
}

TEST(MarkedPattern, ClassesAndLiterals) {
  struct Case {
    // The literal "\xC4" "B12" must stay split, as 'B' is a hex digit and would be read as part of
    // the escape.
    const char* symbols;
    // In these rows 'l' takes capitals and 0xC4 but not 'a', 'x' takes letters and digits but not
    // '_', '!' takes '_', and both '*' and '?' take a '*'. The pattern must be as long as the
    // reading.
    const char* pattern;
    int fits;
  } cases[] = {
      {"AB12", "lldd", 1}, {"AB12", "xxxx", 1}, {"A_12", "l!dd", 1}, {"A_12", "lxdd", 0}, {"a123", "lddd", 0},
      {"A*12", "l*dd", 1}, {"A*12", "l?dd", 1}, {"AB12", "lld", 0},  {"\xC4" "B12", "lldd", 1},
  };
  for (const Case& c : cases) {
    std::vector<Item> items;
    for (const char* s = c.symbols; *s; ++s) items.push_back({*s, true, 0, 10, 0, 10, 1});
    Reading r(items);
    EXPECT_EQ(CmMatchMarkedPattern(r.candidate, c.pattern), c.fits) << c.symbols << " " << c.pattern;
  }
}

}  // namespace
