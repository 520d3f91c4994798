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

// A table without a '/' row gives no line distance: the lines are not aligned against the
// default character height, which would ask for a gap as high as a character.
const CmGeometryRow kNoLineDistance[] = {{'1', 100, 400, 100, 2000}, {0, 100, 1000, 100, 2000}};
const CmSyntaxRow kNoLineDistanceRows[] = {
    {"aligned", "ll/lll", 0, kNoLineDistance, 10000, kGeoSpacing},
    {nullptr, nullptr, 0, nullptr, 0, 0},
};

TEST(SyntaxGeometry, WithoutALineDistanceTheLinesAreNotAligned) {
  CmModuleDesc d = Desc();
  d.syntax.rows = kNoLineDistanceRows;
  for (const int drop : {0, 1000, -1000}) {  // the lower line 10 mm lower or higher
    std::vector<Item> items = TwoLines("AB", "CDE", 10000);
    for (size_t i = 3; i < items.size(); ++i) items[i].top += drop, items[i].bottom += drop;
    Reading r(items);
    EXPECT_EQ(d.syntax.check(d, &r.candidate), 1) << drop;
  }
  // The spacing within the lines is still checked: a letter 10 mm off its place costs it and
  // its neighbours confidence, while the same line in place keeps every character's.
  for (const int shift : {0, 1000}) {
    std::vector<Item> items = TwoLines("AB", "CDE", 10000);
    items[4].left += shift, items[4].right += shift;
    Reading r(items);
    ASSERT_EQ(d.syntax.check(d, &r.candidate), 1) << shift;
    if (shift == 0) {
      EXPECT_EQ(r.At(4).confidence, 800);
    } else {
      EXPECT_LT(r.At(4).confidence, 800);
      EXPECT_LT(r.At(5).confidence, 800);
    }
    EXPECT_EQ(r.At(0).confidence, 800) << shift;
  }
}

// ---- Variants: three text lines, the line-end tolerance, capping instead of rejecting ----

const CmGeometryRow kWideA[] = {{'A', 100, 2200, 100, 2000}, {'1', 100, 400, 100, 2000}, {'/', 0, 0, 0, 1000},
                                {0, 100, 1000, 100, 2000}};

const CmSyntaxRow kThreeLineRows[] = {
    {"ends3", "xx/xx/xx", 0, kGeometry, 10000, kGeoLineEnds},
    {"centred3", "xxx/xxx/xxx", 1, kGeometry, 10000, kGeoCentredLines},
    {"ends2", "xx/xx", 2, kWideA, 10000, kGeoLineEnds},
    {"wide", "xxxxx", 3, kGeometry, 10000, kGeoWideMark},
    {nullptr, nullptr, 0, nullptr, 0, 0},
};

const CmGeometryVariant kCapping = {
    .centre_tolerance = 700,
    .alignment_tolerance = 900,
    .spacing_tolerance = 900,
    .line_end_symbol = 'A',
    .scale_skip = "1IMW",
    .scale_fallback = "MW",
    .narrow_symbols = "1I",
    .tall_symbols = "1I",
    .rigid_symbols = "1I",
    .wide_rule = CmWideRule::kCap,
    .capped_wide_symbols = "MW",
    .alignment_flag = kGeoSpacing,
    .pair_rule = CmPairRule::kPenalise,
    .strict_rows = 0,
    .skipped_symbols = "",
    .no_alignment = 0,
    .no_tall_mark = 0,
    .one_line = 0,
    .blank_breaks = 0,
    .pair_scale = 0,
    .line_end_whole = 0,
};

CmModuleDesc VariantDesc(int32_t max_lines, const CmGeometryVariant* variant) {
  CmModuleDesc d{};
  d.syntax.rows = kThreeLineRows;
  d.syntax.max_lines = max_lines;
  d.syntax.check = CmCheckSyntaxRows;
  d.syntax.geometry_variant = variant;
  return d;
}

// Three lines of the same symbols, 30 mm apart; `shift` moves line `moved` right.
std::vector<Item> ThreeLines(const std::string& symbols, int moved, int shift) {
  std::vector<Item> items;
  for (int l = 0; l < 3; ++l) {
    if (l) items.push_back({'/', false, 0, 0, 0, 0, 0});
    const std::vector<Item> line = Line(symbols, 1000 + 3000 * l, 10000 + (l == moved ? shift : 0));
    items.insert(items.end(), line.begin(), line.end());
  }
  return items;
}

int CheckWith(const CmModuleDesc& desc, const std::vector<Item>& items) {
  Reading r(items);
  return desc.syntax.check(desc, &r.candidate);
}

TEST(SyntaxGeometryVariants, ThreeLinesAreCheckedPairByPair) {
  const CmModuleDesc three = VariantDesc(3, &kCapping);
  EXPECT_EQ(CheckWith(three, ThreeLines("23", 2, 0)), 1);
  // The third line's ends both off by more than the tolerance: only the last pair fails.
  EXPECT_EQ(CheckWith(three, ThreeLines("23", 2, 800)), 0);
  EXPECT_EQ(CheckWith(three, ThreeLines("23", 2, 300)), 1);  // within a third of 'A' (1000 / 3)
  // Centres of the third line against the second.
  EXPECT_EQ(CheckWith(three, ThreeLines("234", 2, 700)), 1);
  EXPECT_EQ(CheckWith(three, ThreeLines("234", 2, 701)), 0);
  EXPECT_EQ(CheckWith(three, ThreeLines("234", 1, -701)), 0);
}

TEST(SyntaxGeometryVariants, ARowWithMoreLinesThanTheBuffersIsRefused) {
  // Buffers of two lines: the three-line rows cannot be laid out, the reading is dropped.
  EXPECT_EQ(CheckWith(VariantDesc(2, &kCapping), ThreeLines("23", 2, 0)), 0);
  EXPECT_EQ(CheckWith(VariantDesc(2, nullptr), ThreeLines("234", 2, 0)), 0);
  // One line is always possible.
  EXPECT_EQ(CheckWith(VariantDesc(1, nullptr), Line("23456", 1000)), 1);
}

TEST(SyntaxGeometryVariants, TheLineEndToleranceComesFromTheVariantsSymbol) {
  // Lower line 500 to the right: a third of '8' (333) is exceeded, a third of 'A' (733) not.
  const std::vector<Item> items = TwoLines("23", "45", 10000 + 500);
  EXPECT_EQ(CheckWith(VariantDesc(2, nullptr), items), 0);
  EXPECT_EQ(CheckWith(VariantDesc(2, &kCapping), items), 1);
}

TEST(SyntaxGeometryVariants, WideCharactersAreCappedOrRejected) {
  struct Case {
    const char* text;
    int item, width;
    int reference_kept;
    char symbol;
    int capped;  // confidence under the capping variant
  } cases[] = {
      {"23456", 2, 1600, 0, '4', 500},  // 60 % too wide
      {"23456", 2, 600, 0, '4', 500},   // 40 % too narrow
      {"23456", 2, 1400, 1, '4', 800},
      {"23M56", 2, 1800, 0, 'M', 650},  // 'M' has a window of three quarters
      {"23M56", 2, 1600, 0, 'M', 800},
      {"23I56", 2, 1500, 1, 'I', 800},  // 'I' stays untested below four times its width...
      {"23I56", 2, 4100, 1, '#', 0},    // ...beyond it, it is marked
      {"23456", 2, 2100, 1, '#', 0},
  };
  for (const Case& c : cases) {
    std::vector<Item> items = Line(c.text, 1000);
    const int centre = (items[c.item].left + items[c.item].right) / 2;
    items[c.item].left = centre - c.width / 2;
    items[c.item].right = items[c.item].left + c.width;
    EXPECT_EQ(CheckWith(VariantDesc(1, nullptr), items), c.reference_kept) << c.text << " " << c.width;
    Reading r(items);
    const CmModuleDesc capping = VariantDesc(1, &kCapping);
    ASSERT_EQ(capping.syntax.check(capping, &r.candidate), 1) << c.text << " " << c.width;
    EXPECT_EQ(r.At(c.item).symbol, c.symbol) << c.text << " " << c.width;
    EXPECT_EQ(r.At(c.item).confidence, c.capped) << c.text << " " << c.width;
  }
}

// ---- Variants of the pair and alignment checks ----

const CmSyntaxRow kPairRows[] = {
    {"spaced", "xxxx", 0, kGeometry, 10000, kGeoSpacing},
    {"aligned", "ll/lll", 1, kGeometry, 10000, kGeoLineAlign},
    {nullptr, nullptr, 0, nullptr, 0, 0},
};

CmModuleDesc PairDesc(const CmGeometryVariant* variant) {
  CmModuleDesc d{};
  d.syntax.rows = kPairRows;
  d.syntax.max_lines = 2;
  d.syntax.check = CmCheckSyntaxRows;
  d.syntax.geometry_variant = variant;
  return d;
}

CmGeometryVariant Variant(int32_t tolerance, CmPairRule rule, int32_t strict_rows, int32_t alignment_flag) {
  CmGeometryVariant v = kCmReferenceGeometry;
  v.spacing_tolerance = v.alignment_tolerance = tolerance;
  v.pair_rule = rule;
  v.strict_rows = strict_rows;
  v.alignment_flag = alignment_flag;
  return v;
}

TEST(SyntaxGeometryVariants, MisplacedPairsCostConfidenceOrRejectTheRow) {
  // The third of four characters 10 mm to the right of its model place: both of its
  // pairs are 1000 off.
  std::vector<Item> items = Line("ABCD", 1000);
  items[2].left += 1000;
  items[2].right += 1000;
  struct Case {
    CmGeometryVariant variant;
    int kept, confidence;  // of the moved character
  } cases[] = {
      {Variant(900, CmPairRule::kPenalise, 0, kGeoSpacing), 1, 800 - 2 * 250},  // 1000 / 4 items per pair
      {Variant(950, CmPairRule::kRejectAny, 0, kGeoLineAlign), 0, 0},
      {Variant(1000, CmPairRule::kRejectAny, 0, kGeoLineAlign), 1, 800},      // within the tolerance
      {Variant(600, CmPairRule::kPenalise, 1, kGeoSpacing), 0, 0},            // beyond 1.5 x 600 in a strict row
      {Variant(700, CmPairRule::kPenalise, 1, kGeoSpacing), 1, 300},          // within 1.5 x 700 = 1050
  };
  for (const Case& c : cases) {
    Reading r(items);
    const CmModuleDesc desc = PairDesc(&c.variant);
    ASSERT_EQ(desc.syntax.check(desc, &r.candidate), c.kept) << c.variant.spacing_tolerance;
    if (c.kept) {
      EXPECT_EQ(r.At(2).confidence, c.confidence) << c.variant.spacing_tolerance;
    }
  }
}

TEST(SyntaxGeometryVariants, TheAlignmentRunsUnderTheVariantsFlag) {
  std::vector<Item> low = TwoLines("AB", "CDE", 10000);
  for (size_t i = 3; i < low.size(); ++i) low[i].top += 1000, low[i].bottom += 1000;  // 10 mm lower
  const CmGeometryVariant own_flag = Variant(950, CmPairRule::kRejectAny, 0, kGeoLineAlign);
  const CmGeometryVariant reference = Variant(900, CmPairRule::kPenalise, 0, kGeoSpacing);
  // The row sets only 0x8: its own flag runs the alignment, the reference runs nothing.
  EXPECT_EQ(CheckWith(PairDesc(&own_flag), low), 0);
  EXPECT_EQ(CheckWith(PairDesc(&reference), low), 1);
  EXPECT_EQ(CheckWith(PairDesc(&own_flag), TwoLines("AB", "CDE", 10000)), 1);
}

// Characters 10 mm wide with 45 mm on either side: a pitch of 100 mm, whose error at a
// scale 10 % wrong passes the tolerance of 9.5 mm.
const CmGeometryRow kWidePitch[] = {{0, 4500, 1000, 4500, 2000}};
const CmSyntaxRow kPitchRows[] = {
    {"spaced", "xxxx", 0, kWidePitch, 50000, kGeoSpacing},
    {nullptr, nullptr, 0, nullptr, 0, 0},
};

TEST(SyntaxGeometryVariants, ThinnedStrokesAreSpacedAtTheScaleOfTheCentres) {
  // Four characters at 100 box units per mm, every box `width` wide about its model centre;
  // `moved` shifts the third one right.
  auto line = [](int width, int moved) {
    std::vector<Item> items;
    for (int k = 0; k < 4; ++k) {
      const int centre = 10000 + 5000 + 10000 * k + (k == 2 ? moved : 0);
      items.push_back({static_cast<char>('A' + k), true, centre - width / 2, centre + width / 2, 1000, 3000, 800});
    }
    return items;
  };
  CmGeometryVariant widths = Variant(950, CmPairRule::kRejectAny, 0, kGeoLineAlign);
  CmGeometryVariant pitch = widths;
  pitch.pitch_scale = 1;
  auto desc = [](const CmGeometryVariant& v) {
    CmModuleDesc d{};
    d.syntax.rows = kPitchRows;
    d.syntax.max_lines = 1;
    d.syntax.check = CmCheckSyntaxRows;
    d.syntax.geometry_variant = &v;
    return d;
  };
  struct Case {
    const char* what;
    int width, moved;
    int by_widths, by_pitch;
  } cases[] = {
      {"model widths", 1000, 0, 1, 1},
      {"5 % thinner: 526 off a pair", 950, 0, 1, 1},
      {"12 % thinner: 1364 off a pair", 880, 0, 0, 1},
      {"12 % thicker: 1071 off a pair", 1120, 0, 0, 1},
      {"20 % thinner: the scales part by more than 15 %", 800, 0, 0, 0},
      {"a character 10 mm out of place", 1000, 1000, 0, 0},
      {"thinner and a character out of place", 880, 1000, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckWith(desc(widths), line(c.width, c.moved)), c.by_widths) << c.what;
    EXPECT_EQ(CheckWith(desc(pitch), line(c.width, c.moved)), c.by_pitch) << c.what;
  }
}

}  // namespace

namespace {

// A width is judged up to the box error the engine hands over, in box units (here 100 to
// the millimetre, so the error is also in 1/100 mm of the model).
TEST(SyntaxGeometryBoxError, WidthsAreJudgedUpToTheBoxError) {
  const struct {
    int width;  // of the middle '4', model 1000: kept from -333 to +500
    int error;
    int kept;
  } cases[] = {
      {1500, 0, 1},   {1501, 0, 0},   {1600, 99, 0},  {1600, 100, 1},
      {667, 0, 1},    {666, 0, 0},    {600, 66, 0},   {600, 67, 1},
      {2000, 1000, 1},  // within two widths: the error decides alone
  };
  const CmModuleDesc desc = VariantDesc(1, nullptr);
  for (const auto& c : cases) {
    std::vector<Item> items = Line("23456", 1000);
    const int centre = (items[2].left + items[2].right) / 2;
    items[2].left = centre - c.width / 2;
    items[2].right = items[2].left + c.width;
    Reading r(items);
    r.area.context0 = c.error;
    EXPECT_EQ(desc.syntax.check(desc, &r.candidate), c.kept) << c.width << " " << c.error;
  }
}

}  // namespace
