// Pruning rules, the dangerous-goods layout, the non-character measures and rules, parts of
// the syntax stage, and the multi-expert run's request.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "fc/fc_records.h"
#include "readimage/model_table.h"
#include "readimage/na_multi_exp.h"
#include "readimage/result_records.h"
#include "readimage/sg_dg.h"
#include "readimage/sg_dg_codes.h"
#include "readimage/sg_nonchar.h"
#include "readimage/sg_paths.h"
#include "readimage/sg_prune.h"
#include "readimage/sg_syntax.h"
#include "sg_fixture.h"

namespace {

using namespace sg_test;

TEST(SgPrune, SureReadingRejectsWeakerOverlappingOnesButASureOneDoesNot) {
  TestRun r(200, 1);
  SgLine* line = r.Line();
  SgHypothesis* b = Hyp(line, 10, 30);
  SgHypothesis* overlap = Hyp(line, 25, 45);
  SgHypothesis* apart = Hyp(line, 50, 70);
  SgHypothesis* one = Hyp(line, 80, 90);
  SgHypothesis* near_one = Hyp(line, 85, 100);
  Read(b, 0, 'B', 990, 950);
  Read(overlap, 0, 'C', 900, 950);
  Read(apart, 0, 'D', 900, 950);
  Read(one, 0, '1', 990, 950);
  Read(near_one, 0, 'E', 900, 950);
  ASSERT_EQ(SgRejectOverlapped(r.run), 0);
  EXPECT_EQ(Symbol(b, 0), 'B');
  EXPECT_EQ(Symbol(overlap, 0), '*');
  EXPECT_EQ(Symbol(apart, 0), 'D');
  EXPECT_EQ(Symbol(near_one, 0), 'E');  // a '1' marks nothing
}

TEST(SgPrune, WideWeakReadingCoveredByNarrowerOnesIsRejected) {
  TestRun r(200, 1);
  SgLine* line = r.Line();
  SgHypothesis* wide = Hyp(line, 10, 50);
  SgHypothesis* left = Hyp(line, 10, 28);
  Gap(line, 28, 32);
  SgHypothesis* right = Hyp(line, 32, 50);
  Read(wide, 0, 'M', 450);
  Read(left, 0, 'N', 700);
  Read(right, 0, 'I', 700);
  ASSERT_EQ(SgRejectCoveredWide(r.run), 0);
  EXPECT_EQ(Symbol(wide, 0), '*');  // 18 + 18 columns of 40: 90 %
  EXPECT_EQ(Symbol(left, 0), 'N');
  // Halves read at 500 or below do not cover it.
  TestRun r2(200, 1);
  SgLine* l2 = r2.Line();
  SgHypothesis* w2 = Hyp(l2, 10, 50);
  Read(w2, 0, 'M', 450);
  Read(Hyp(l2, 10, 28), 0, 'N', 500);
  Gap(l2, 28, 32);
  Read(Hyp(l2, 32, 50), 0, 'I', 700);
  ASSERT_EQ(SgRejectCoveredWide(r2.run), 0);
  EXPECT_EQ(Symbol(w2, 0), 'M');
}

TEST(SgPrune, InnerPiecesOfASureWideReadingAreRejected) {
  TestRun r(200, 1);
  SgLine* line = r.Line();
  SgHypothesis* wide = Hyp(line, 10, 40);
  SgHypothesis* inner = Hyp(line, 15, 30);
  SgHypothesis* beyond = Hyp(line, 20, 45);
  Read(wide, 0, 'W', 990, 970);
  Read(inner, 0, 'V', 990, 970);
  Read(beyond, 0, 'V', 900, 970);
  ASSERT_EQ(SgRejectInnerPieces(r.run), 0);
  EXPECT_EQ(Symbol(inner, 0), '*');
  EXPECT_EQ(Symbol(beyond, 0), 'V');  // ends after the wide one
  EXPECT_EQ(Symbol(wide, 0), 'W');
}

TEST(SgPrune, CutHandsStraddlingPiecesToNewSides) {
  TestRun r(200, 2);
  SgLine* line = r.Line();
  SgHypothesis* h = Hyp(line, 10, 49);  // one piece over columns 10..49
  SgHypothesis *left = nullptr, *right = nullptr;
  int32_t left_new = 0, right_new = 0;
  ASSERT_EQ(SgCutHypothesis(h, 20, 1, &left, &left_new, &right, &right_new), 0);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->start, 10);
  EXPECT_EQ(left->end, 29);
  EXPECT_EQ(right->start, 30);
  EXPECT_EQ(right->end, 49);
  EXPECT_EQ(left->source, 1);
  EXPECT_TRUE(left_new && right_new);
  ASSERT_EQ(SgPieceCount(left), 1);
  ASSERT_EQ(SgPieceCount(right), 1);
  EXPECT_EQ(SgGetPiece(left, 0)->image.width, 20);
  EXPECT_EQ(SgGetPiece(right, 0)->image.width, 20);
  EXPECT_EQ(SgGetPiece(right, 0)->left, 30);
  EXPECT_EQ(SgGetPiece(right, 0)->fill, 100);
  // The gap edge joins the halves: the wide one is no longer the only path for expert 1.
  EXPECT_EQ(SgIsUnsplit(h, 1), 0);
  EXPECT_EQ(SgIsUnsplit(h, 0), 1);
  // Offsets below 2 or reaching the end cut nothing.
  ASSERT_EQ(SgCutHypothesis(h, 1, 1, &left, &left_new, &right, &right_new), 0);
  EXPECT_EQ(left, nullptr);
  ASSERT_EQ(SgCutHypothesis(h, 39, 1, &left, &left_new, &right, &right_new), 0);
  EXPECT_EQ(right, nullptr);
}

TEST(SgPrune, MedianWidthNeedsThreeWellReadCharacters) {
  TestRun r(300, 1);
  SgLine* line = r.Line();
  Read(Hyp(line, 0, 20), 0, 'A', 950, -1, 0, 2000);
  Read(Hyp(line, 30, 50), 0, 'B', 950, -1, 3000, 5200);
  EXPECT_EQ(SgMedianWidth(r.run, 0, 900), -1);
  Read(Hyp(line, 60, 80), 0, 'C', 950, -1, 6000, 8400);
  Read(Hyp(line, 90, 110), 0, '?', 950);
  Read(Hyp(line, 120, 140), 0, 'D', 850);
  EXPECT_EQ(SgMedianWidth(r.run, 0, 900), 22);  // 20, 22, 24
  EXPECT_EQ(SgMedianWidth(r.run, 0, 800), 21);  // 20, 20, 22, 24: (20 + 22) / 2
}

// ---- Dangerous goods ----
SgDgRecord Rec(int32_t row, char symbol, int32_t score, int32_t left, int32_t width = 18) {
  SgDgRecord r{};
  r.selected = 1;
  r.row = row;
  r.symbol = symbol;
  r.score = score;
  r.left = left * 100;
  r.right = (left + width) * 100;
  r.centre = (r.left + r.right) / 2;
  r.width = r.right - r.left + 1;
  return r;
}

TEST(SgDangerousGoods, TheListComesFromTheTable) {
  EXPECT_EQ(kSgDgCodeCount, 2550);
  EXPECT_EQ(kSgDgCodesWithHazard, 1907);
  bool found = false;
  for (int32_t i = 0; i < kSgDgCodesWithHazard; ++i) {
    found |= std::strcmp(kSgDgCodes[i], "33/1203") == 0;
    EXPECT_NE(kSgDgCodes[i][0], '/');
  }
  EXPECT_TRUE(found);
  EXPECT_STREQ(kSgDgCodes[kSgDgCodesWithHazard], "/0004");
}

TEST(SgDangerousGoods, PlateReads33Over1203WithOneSkip) {
  // Upper row "33", lower row "12703" with an extra low-scoring narrow '7' between 2 and 0.
  std::vector<SgDgRecord> records = {Rec(1, '3', 950, 40), Rec(1, '3', 950, 64),  Rec(2, '1', 950, 10),
                                     Rec(2, '2', 950, 34), Rec(2, '7', 550, 53, 4), Rec(2, '0', 950, 58),
                                     Rec(2, '3', 950, 82)};
  for (size_t i = 0; i < records.size(); ++i) records[i].index = static_cast<int32_t>(i);
  int32_t value = 0;
  const int32_t best = SgDgChooseCode(records, 200, &value);
  ASSERT_GE(best, 0);
  EXPECT_STREQ(kSgDgCodes[best], "33/1203");
  EXPECT_EQ(value, 985);
  std::vector<int32_t> selected;
  for (const auto& r : records) selected.push_back(r.selected);
  EXPECT_EQ(selected, (std::vector<int32_t>{1, 1, 1, 1, 0, 1, 1}));
}

TEST(SgDangerousGoods, GeometryRefusesAZeroGapAndUnalignedRows) {
  // Characters on top of each other: a median gap of 0 is no layout.
  SgDgRecord a = Rec(1, '3', 900, 10), b = Rec(1, '3', 900, 10);
  EXPECT_EQ(SgDgGeometryOk({&a, &b}), 0);
  // Evenly spaced rows, the upper one over the lower one.
  SgDgRecord u1 = Rec(1, '3', 900, 40), u2 = Rec(1, '3', 900, 64);
  SgDgRecord l1 = Rec(2, '1', 900, 10), l2 = Rec(2, '2', 900, 34), l3 = Rec(2, '0', 900, 58),
             l4 = Rec(2, '3', 900, 82);
  EXPECT_EQ(SgDgGeometryOk({&u1, &u2, &l1, &l2, &l3, &l4}), 1000);
  // The same upper row far right of the lower one.
  SgDgRecord f1 = Rec(1, '3', 900, 140), f2 = Rec(1, '3', 900, 164);
  EXPECT_EQ(SgDgGeometryOk({&f1, &f2, &l1, &l2, &l3, &l4}), 0);
  // An uneven gap (more than 32 % off the median).
  SgDgRecord g4 = Rec(2, '3', 900, 100);
  EXPECT_EQ(SgDgGeometryOk({&u1, &u2, &l1, &l2, &l3, &g4}), 0);
}

TEST(SgDangerousGoods, LayoutTurnsUnpickedHypothesesIntoWildcardsOrRejections) {
  TestRun r(300, 2);  // expert 1 reads with the dangerous-goods font
  ASSERT_EQ(SgExpertOfFont(r.run, "X_DG:NORMAL"), 1);
  SgLine* upper = r.Line(0, 29);
  SgLine* lower = r.Line(40, 69);
  SgHypothesis* h[8];
  const int32_t lefts[] = {40, 64, 10, 34, 58, 82, 45, 120};
  const char symbols[] = {'3', '3', '1', '2', '0', '3', '7', '8'};
  const int32_t scores[] = {950, 950, 950, 950, 950, 950, 550, 520};
  for (int i = 0; i < 8; ++i) {
    SgLine* line = i < 2 ? upper : lower;
    h[i] = Hyp(line, lefts[i], lefts[i] + 18);
    Read(h[i], 1, symbols[i], scores[i]);
    Read(h[i], 0, symbols[i], scores[i]);
  }
  // One more candidate on a picked hypothesis stays; the unpicked ones keep their first only.
  Read(h[6], 1, '1', 400);
  ASSERT_EQ(SgDangerousGoodsLayout(nullptr, r.run), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Symbol(h[i], 1), symbols[i]) << i;
  EXPECT_EQ(Symbol(h[6], 1), '*');  // overlaps the picked '0' and '2'
  EXPECT_EQ(SgCandidateCount(SgResultOf(h[6], 1)), 1);
  EXPECT_EQ(Symbol(h[7], 1), '?');  // alone
  EXPECT_EQ(SgReadingOf(h[7], 1)->score, 520);
  EXPECT_EQ(Symbol(h[6], 0), '7');  // other experts keep theirs
}

TEST(SgDangerousGoods, WithoutTheExpertNothingChanges) {
  TestRun r(300, 1);
  SgLine* line = r.Line();
  SgHypothesis* h = Hyp(line, 10, 30);
  Read(h, 0, '3', 950);
  Read(Hyp(line, 40, 60), 0, '3', 950);
  ASSERT_EQ(SgDangerousGoodsLayout(nullptr, r.run), 0);
  EXPECT_EQ(Symbol(h, 0), '3');
}

// ---- Non-character measures and rules ----
TEST(SgNonChar, RobustMeanAndMaskedMedian) {
  int64_t empty[256] = {};
  EXPECT_EQ(SgRobustMean(empty), 128);
  int64_t h[256] = {};
  h[100] = 10;
  h[110] = 10;
  h[250] = 1;  // an outlier outside mean +- spread
  EXPECT_EQ(SgRobustMean(h), 105);
  // The index of the median comes from the values selected: 4 of 7 values.
  const int32_t values[] = {9, 0, 3, 5, 100, 7, 1};
  const uint8_t mask[] = {1, 1, 1, 0, 0, 1, 1};
  EXPECT_EQ(SgMaskedMedian(values, 7, mask), 7);  // 1 3 7 9 -> index 2
  const uint8_t none[] = {0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(SgMaskedMedian(values, 7, none), 0);
}

TEST(SgNonChar, RuleRowsOfTheTable) {
  int32_t deviation = 0;
  struct Case {
    int row;
    int32_t median, value;
    char symbol;
    int fails;
  };
  const Case cases[] = {
      {9, 900, 950, 'A', 1},   // the release row fails: a sure reading is released
      {9, 900, 920, 'A', 0},
      {9, 700, 950, 'A', 0},   // line median below 800: the row does not apply
      {1, 30, 60, 'B', 1},     // twice the median height: ratio 2000
      {1, 30, 33, 'B', 0},
      {2, 300, 600, 'A', 1},   // dark fraction outside 0..510, ratio 2000
      {2, 300, 600, 'B', 0},   // 'B' belongs to the other dark-fraction row
      {3, 300, 700, 'B', 1},
      {8, 1, 7, 'K', 1},       // seven regions where the line has one
  };
  for (const Case& c : cases)
    EXPECT_EQ(SgEvaluateNonCharRule(kSgNonCharRules[c.row], c.median, c.value, c.symbol, &deviation), c.fails)
        << "row " << c.row << " value " << c.value;
  SgEvaluateNonCharRule(kSgNonCharRules[2], 300, 480, 'A', &deviation);
  EXPECT_EQ(deviation, (480 - 450) * 1000 / (510 - 450));
}

TEST(SgNonChar, PieceMeasuresRefuseShortAndNarrowPieces) {
  TestRun r(100, 1);
  SgLine* line = r.Line(0, 29);
  ImageArray grey = Ink(40, 100, 200);
  SgHypothesis* h = nullptr;
  ASSERT_EQ(SgAddHypothesis(line, 10, 30, 0, 29, 0, -1, &h), 0);
  ASSERT_EQ(SgAddPiece(h, Ink(5, 10), 5, 10, 90, 40), 0);  // 5 rows
  ASSERT_EQ(SgAddPiece(h, Ink(20, 2), 5, 20, 90, 40), 0);  // 2 columns
  SgPiece* short_piece = SgGetPiece(h, 0);
  SgPiece* narrow = SgGetPiece(h, 1);
  EXPECT_EQ(SgPieceStrokeEnds(short_piece, grey), 5);
  EXPECT_EQ(short_piece->i_measure, -1);
  EXPECT_EQ(SgPieceStrokeEnds(narrow, grey), 1);
  EXPECT_EQ(SgPieceGreyMeasures(narrow, grey), 1);
  int32_t unused = 0;
  EXPECT_EQ(SgPieceSideAsymmetry(narrow, grey, 'I', &unused), 1);
  // A uniform window: the range becomes the mean +- 25 and the contrast is small.
  EXPECT_EQ(SgPieceGreyMeasures(short_piece, grey), 0);
  EXPECT_LE(short_piece->contrast, 4 * 50);
  EXPECT_EQ(short_piece->grey_done, 1);
  ImFreeArray(&grey);
}

TEST(SgNonChar, DeepRegionFillEndsAtItsNestingLimit) {
  // A serpentine of 1-pixel rows: a recursive fill would nest once per row.
  ImageArray w = Ink(4001, 5, 0);
  for (int32_t y = 0; y < 4001; y += 2) std::memset(w.grey8[y], 255, 5);
  for (int32_t y = 1; y < 4001; y += 2) w.grey8[y][(y / 2) % 2 ? 0 : 4] = 255;
  const int64_t painted = SgFillRegion(w, 0, 0, 254, 255, 10);
  EXPECT_GT(painted, 0);
  EXPECT_LT(painted, 4001 * 3);  // stopped at 1000 levels
  EXPECT_EQ(w.grey8[0][0], 10);
  EXPECT_EQ(w.grey8[4000][0], 255);
  ImFreeArray(&w);
}

TEST(SgNonChar, ClusteringRefusesBadArguments) {
  ImageArray w = Ink(10, 10, 100);
  SgClusters c{};
  EXPECT_EQ(SgGreyClusters(w, 2, 0, 255, 20, &c), 1);
  EXPECT_EQ(SgGreyClusters(w, 11, 0, 255, 20, &c), 1);
  EXPECT_EQ(SgGreyClusters(w, 10, 200, 100, 20, &c), 1);
  EXPECT_EQ(SgGreyClusters(w, 10, 0, 255, 100, &c), 1);
  for (int32_t y = 0; y < 5; ++y) std::memset(w.grey8[y], 20, 10);
  ASSERT_EQ(SgGreyClusters(w, 10, 20, 100, 20, &c), 0);
  ASSERT_GE(c.count, 2);
  EXPECT_EQ(c.centres[0], 20);
  EXPECT_EQ(c.centres[c.count - 1], 100);
  EXPECT_EQ(c.contrast, 80);
  ImFreeArray(&w);
}

// ---- Syntax stage parts ----
TEST(SgSyntaxParts, CandidateListSizesSaturate) {
  TestRun r(2000, 1);
  SgLine* line = r.Line();
  for (int32_t i = 0; i < 40; ++i) {
    SgHypothesis* h = Hyp(line, i * 40, i * 40 + 30);
    for (int j = 0; j < 4; ++j) Read(h, 0, static_cast<char>('A' + j), 900 - j);
    Gap(line, i * 40 + 30, i * 40 + 40);
  }
  ASSERT_EQ(SgEnumeratePaths(r.run), 0);
  ASSERT_EQ(SgPathCount(r.run->path_sets[0]), 1);
  int32_t sum = 0, product = 0;
  SgCandidateListSizes(SgGetPath(r.run->path_sets[0], 0), &sum, &product);
  EXPECT_EQ(sum, 160);
  EXPECT_GT(product, 1000);  // 4^40 would wrap to 0 in 32 bits
}

CmCharBox Box(char symbol, int32_t position, int32_t confidence, int32_t left = 0) {
  CmCharBox b{};
  b.symbol = symbol;
  b.position_index = position;
  b.confidence = confidence;
  b.left = left * 100;
  b.right = (left + 10) * 100;
  b.top = 1000;
  b.bottom = 3000;
  return b;
}

TEST(SgSyntaxParts, DeletionOfASureCharacterCapsTheScore) {
  DuInitialize("5", "0");
  DuEnvClear();
  const CmCharBox boxes[] = {Box('A', 0, 900), Box('B', 1, 900), Box('s', 2, 900), Box('1', 3, 900),
                             Box('C', 4, 900)};
  SyntaxInput in{};
  in.box_count = 5;
  in.boxes = boxes;
  auto option = [&](std::vector<int32_t> used) {
    SyntaxResultEntry e{};
    e.score1 = 900;
    e.ordered_count = static_cast<int32_t>(used.size());
    for (size_t i = 0; i < used.size(); ++i) e.ordered[i].record = used[i];
    SgDeletionTest(&in, &e);
    return e.score1;
  };
  EXPECT_EQ(option({0, 2, 3, 4}), 805);  // the 'B' was dropped
  EXPECT_EQ(option({0, 1, 4}), 900);     // 's' and '1' may always be dropped
  EXPECT_EQ(option({0, 1, 2, 3, 4}), 900);
  DuEnvSetString("ENV_RI_MAY_ALWAYS_DELETE_SYMBOLS", "B1s0123456789ABCDEFGH");  // cut to 15
  EXPECT_EQ(option({0, 2, 3, 4}), 900);
  DuEnvClear();
}

TEST(SgSyntaxParts, InkBesideTheLastSymbolZeroesTheOption) {
  ImageArray ink = Ink(40, 200, 255);
  const CmCharBox boxes[] = {Box('A', 0, 900, 20), Box('B', 1, 900, 40), Box('C', 2, 900, 60),
                             Box('D', 3, 900, 80)};
  SyntaxInput in{};
  in.box_count = 4;
  in.boxes = boxes;
  in.left_edge = in.right_edge = -1;  // checked without cuts
  SyntaxResultEntry e{};
  e.score1 = 900;
  e.ordered_count = 4;
  for (int i = 0; i < 4; ++i) e.ordered[i].record = i;
  SgMarginTest(&in, ink, &e);
  EXPECT_EQ(e.score1, 900);
  for (int32_t y = 10; y <= 30; ++y)
    for (int32_t x = 92; x <= 96; ++x) ink.grey8[y][x] = 0;
  SgMarginTest(&in, ink, &e);
  EXPECT_EQ(e.score1, 0);
  ImFreeArray(&ink);
}

TEST(SgSyntaxParts, InkAtOrBeyondTheCutsIsNoMissedCharacter) {
  // Four characters over columns 20..89: windows of 10 columns, 31 ink pixels allowed. A
  // frame bar of three columns beside the text is the plate's edge when the check ran with
  // a cut on it or inside it; a cut further out leaves the bar as ink the reading missed.
  const CmCharBox boxes[] = {Box('A', 0, 900, 20), Box('B', 1, 900, 40), Box('C', 2, 900, 60),
                             Box('D', 3, 900, 80)};
  struct Case {
    int32_t bar;                    // first column of the bar
    int32_t left_edge, right_edge;  // the cut pair, -1 none
    int32_t confidence;             // the option's score 1
    int32_t score;
  } cases[] = {
      {95, -1, -1, 900, 0},   {95, -1, 95, 900, 900}, {95, -1, 94, 900, 900}, {95, -1, 99, 900, 0},
      {95, 12, -1, 900, 0},   {12, -1, -1, 900, 0},   {12, 14, -1, 900, 900}, {12, 15, -1, 900, 900},
      {12, 5, -1, 900, 0},    {12, -1, 95, 900, 0},
      {95, -1, 88, 900, 900},  // the last character reaches over the cut: nothing beside it counts
      // A weak reading ending at a cut may be a piece of the text: the cut does not shield it.
      {95, -1, 95, 601, 601}, {95, -1, 95, 600, 0},   {12, 14, -1, 450, 0},
  };
  for (const Case& k : cases) {
    ImageArray ink = Ink(40, 200, 255);
    for (int32_t y = 10; y <= 30; ++y)
      for (int32_t x = k.bar; x < k.bar + 3; ++x) ink.grey8[y][x] = 0;
    SyntaxInput in{};
    in.box_count = 4;
    in.boxes = boxes;
    in.left_edge = k.left_edge;
    in.right_edge = k.right_edge;
    SyntaxResultEntry e{};
    e.score1 = k.confidence;
    e.ordered_count = 4;
    for (int i = 0; i < 4; ++i) e.ordered[i].record = i;
    SgMarginTest(&in, ink, &e);
    EXPECT_EQ(e.score1, k.score) << "bar " << k.bar << " cuts " << k.left_edge << " " << k.right_edge << " score "
                                 << k.confidence;
    ImFreeArray(&ink);
  }
}

TEST(SgSyntaxParts, TwoRowOptionsAreJudgedLineByLine) {
  // Two letters over three symbols whose line starts further left, as on square plates; the
  // characters are solid ink. Only the rows code of the input differs between the cases.
  auto box = [](char symbol, int32_t position, int32_t left, int32_t top) {
    CmCharBox b{};
    b.symbol = symbol;
    b.position_index = position;
    b.confidence = 900;
    b.left = left * 100;
    b.right = (left + 10) * 100;
    b.top = top * 100;
    b.bottom = (top + 20) * 100;
    return b;
  };
  const CmCharBox boxes[] = {box('K', 0, 40, 10), box('Y', 1, 60, 10), box('K', 2, 30, 40), box('4', 3, 50, 40),
                             box('3', 4, 70, 40)};
  struct Case {
    int32_t rows_code;  // 1 two rows, 2 one row
    bool stray_ink;     // a blot right of the lower line
    int32_t score;
  } cases[] = {{1, false, 900}, {2, false, 0}, {1, true, 0}, {2, true, 0}};
  for (const Case& k : cases) {
    ImageArray ink = Ink(70, 120, 255);
    for (const CmCharBox& b : boxes)
      for (int32_t y = b.top / 100; y <= b.bottom / 100; ++y)
        for (int32_t x = b.left / 100; x <= b.right / 100; ++x) ink.grey8[y][x] = 0;
    if (k.stray_ink)
      for (int32_t y = 42; y <= 58; ++y)
        for (int32_t x = 83; x <= 86; ++x) ink.grey8[y][x] = 0;
    SyntaxInput in{};
    in.box_count = 5;
    in.boxes = boxes;
    in.left_edge = in.right_edge = -1;
    in.two_lines = k.rows_code;
    SyntaxResultEntry e{};
    e.score1 = 900;
    e.ordered_count = 6;  // the row break between the lines has no record
    const int32_t records[] = {0, 1, -1, 2, 3, 4};
    for (int i = 0; i < 6; ++i) e.ordered[i].record = records[i];
    SgMarginTest(&in, ink, &e);
    EXPECT_EQ(e.score1, k.score) << k.rows_code << " " << k.stray_ink;
    ImFreeArray(&ink);
  }
}

TEST(SgSyntaxParts, SixSymbolChoiceFollowsItsThreshold) {
  // Six readings 20 columns wide; gaps of 4 columns except a wide third gap.
  auto choice = [](int32_t wide_gap) {
    TestRun r(600, 3);
    SgLine* line = r.Line();
    int32_t x = 10;
    for (int i = 0; i < 6; ++i) {
      SgHypothesis* h = Hyp(line, x, x + 20);
      Read(h, 2, static_cast<char>('A' + i), 950);
      const int32_t gap = i == 2 ? wide_gap : 4;
      Gap(line, x + 20, x + 20 + gap);
      x += 20 + gap;
    }
    EXPECT_EQ(SgEnumeratePaths(r.run), 0);
    int32_t chosen[6] = {};
    return SgSixSymbolChoice(SgGetPath(r.run->path_sets[2], 0), 2, chosen);
  };
  // Span 136 + G columns; 3.02 W = G for G = 56 (W = 18.5, 0.34 W = 6.3 against the gaps of 4).
  EXPECT_LT(choice(56), 0.7f);
  // A third gap three times the others (12) is far from 3.02 W: no second check.
  EXPECT_GT(choice(12), 0.7f);
}

// ---- Multi-expert run ----
TEST(SgMultiExpert, RequestTakesHeightsRowsAndTheCameraWidth) {
  Context c;
  c.c.char_min = 14;
  c.c.char_max = 40;
  c.c.camera_position = 1;
  RecognitionCandidate candidate{};
  candidate.rows = 2;
  candidate.char_height = 25;
  FcRequest* request = nullptr;
  ASSERT_EQ(FcCreateRequest(&request), 0);
  NaFillRequest(&c.c, &candidate, request);
  EXPECT_EQ(request->min_char_height, 14);
  EXPECT_EQ(request->max_char_height, 46);  // 40 grown to the top of the level it searches
  EXPECT_EQ(request->expected_char_height, 25);
  EXPECT_EQ(request->rows, 2);
  EXPECT_EQ(request->width_percentage, 71);
  FcDestroyRequest(request);
  ASSERT_EQ(FcCreateRequest(&request), 0);
  c.c.camera_position = 0;
  candidate.rows = 1;
  NaFillRequest(&c.c, &candidate, request);
  EXPECT_EQ(request->width_percentage, 100);
  EXPECT_EQ(request->rows, 1);
  FcDestroyRequest(request);
}

TEST(SgMultiExpert, HostileRegionsEndWithACode) {
  Context c;
  c.c.max_time = 2000;
  c.c.char_min = 10;
  c.c.char_max = 30;
  struct Region {
    int32_t height, width;
  };
  for (const Region& reg : {Region{1, 200}, Region{40, 200}, Region{0, 0}, Region{30, 2000}}) {
    RecognitionCandidate candidate{};
    candidate.rows = 1;
    candidate.char_height = 20;
    candidate.frame_scales[0] = candidate.frame_scales[1] = -1;
    candidate.crop = reg.height > 0 ? Ink(reg.height, reg.width, 0) : kImInvalidArray;
    for (int32_t y = 0; y < reg.height; ++y)
      for (int32_t x = 0; x < reg.width; ++x) candidate.crop.grey8[y][x] = static_cast<uint8_t>((x * 37 + y * 91) % 256);
    int32_t widen = 7;
    const int rc = NaMultiExpert(&c.c, 0, &candidate, &widen);
    EXPECT_TRUE(rc == 0 || rc == 3) << rc;
    EXPECT_TRUE(widen == 0 || widen == 1);
    SgDestroyExpertRun(candidate.graph);
    if (candidate.frame) ImDestroyTransform(candidate.frame);
    ImFreeArray(&candidate.crop);
  }
}

}  // namespace

namespace {

using namespace sg_test;

// A line of characters whose piece measures are set by the test (nothing to compute).
struct MeasuredLine {
  TestRun r{400, 2};
  SgLine* line;
  std::vector<SgHypothesis*> h;
  MeasuredLine() {
    r.run->grey = Ink(60, 400, 200);
    line = r.Line(5, 34);
  }
  SgHypothesis* Add(int32_t left, char symbol, int32_t score, int32_t height = 20) {
    SgHypothesis* x = nullptr;
    EXPECT_EQ(SgAddHypothesis(line, left, left + 15, 5, 34, 0, -1, &x), 0);
    EXPECT_EQ(SgAddPiece(x, Ink(height, 16), 10, left, 90, 40), 0);
    SgPiece* p = SgGetPiece(x, 0);
    p->grey_done = p->side_done = 1;
    p->contrast_pm = 300;
    p->dark_fraction = 300;
    p->dark_rest = 3;
    p->lr_contrast = 100;
    p->piece_count = 1;
    for (int32_t k = 0; k < 2; ++k) Read(x, k, symbol, score);
    h.push_back(x);
    return x;
  }
};

TEST(SgNonChar, TallCharacterBecomesANonCharacter) {
  MeasuredLine m;
  for (int i = 0; i < 5; ++i) m.Add(10 + 25 * i, static_cast<char>('A' + i), 900);
  SgHypothesis* tall = m.Add(135, 'K', 900, 40);
  ASSERT_EQ(SgDetectNonCharacters(m.r.run), 0);
  EXPECT_EQ(tall->nonchar, 1);
  EXPECT_NE(tall->reason_bits & 2, 0);
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(Symbol(tall, k), '?');
    EXPECT_EQ(SgReadingOf(tall, k)->score, 1);
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(m.h[i]->nonchar, 0) << i;
    EXPECT_EQ(Symbol(m.h[i], 0), 'A' + i);
  }
}

TEST(SgNonChar, SureReadingOnASureLineIsReleased) {
  MeasuredLine m;
  for (int i = 0; i < 5; ++i) m.Add(10 + 25 * i, static_cast<char>('A' + i), 900);
  SgHypothesis* sure = m.Add(135, 'K', 950, 40);  // twice the height, but read at 950
  ASSERT_EQ(SgDetectNonCharacters(m.r.run), 0);
  EXPECT_EQ(sure->nonchar, 0);
  EXPECT_EQ(sure->reason_bits, 1024);
  EXPECT_EQ(Symbol(sure, 0), 'K');
  EXPECT_EQ(SgReadingOf(sure, 0)->score, 950);
}

TEST(SgNonChar, WeakStrokeEndsOfAnIFailTheQualityRule) {
  MeasuredLine m;
  for (int i = 0; i < 5; ++i) m.Add(10 + 25 * i, static_cast<char>('A' + i), 900);
  SgHypothesis* i_bar = m.Add(135, 'I', 900);
  SgGetPiece(i_bar, 0)->i_measure = 300;
  SgHypothesis* other = m.Add(160, '-', 900);  // not a letter or digit: never changed
  ASSERT_EQ(SgDetectNonCharacters(m.r.run), 0);
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(Symbol(i_bar, k), '?');
    EXPECT_EQ(SgReadingOf(i_bar, k)->score, 1);
    EXPECT_STREQ(SgReadingOf(i_bar, k)->reason_name, "quality-T");
    EXPECT_EQ(Symbol(other, k), '-');
    EXPECT_EQ(SgReadingOf(other, k)->score, 900);
  }
  EXPECT_EQ(i_bar->reason_bits, 8192);
  // A strong I-measure passes.
  MeasuredLine n;
  for (int i = 0; i < 5; ++i) n.Add(10 + 25 * i, static_cast<char>('A' + i), 900);
  SgHypothesis* good = n.Add(135, 'I', 900);
  SgGetPiece(good, 0)->i_measure = 800;
  ASSERT_EQ(SgDetectNonCharacters(n.r.run), 0);
  EXPECT_EQ(Symbol(good, 0), 'I');
}

}  // namespace

namespace {

using namespace sg_test;

TEST(SgPrune, BlankMarginOnOneSideIsCutOffAndReadAgain) {
  Context c;
  TestRun r(200, 1);
  SgLine* line = r.Line();
  SgHypothesis* h = Hyp(line, 10, 50);
  Read(h, 0, '7', 900, -1, 2500, 5000);  // 15 blank columns on the left, a quarter is 6.25
  SgHypothesis* both = Hyp(line, 60, 100);
  Read(both, 0, '7', 900, -1, 7000, 9000);  // blank on both sides: left alone
  ASSERT_EQ(SgTrimMargins(&c.c, r.run), 0);
  SgHypothesis* right = nullptr;
  SgHypothesis* left = nullptr;
  for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
    SgHypothesis* e = SgEdgeAt(line, i);
    if (e->start == 25 && e->end == 50) right = e;
    if (e->start == 10 && e->end == 24) left = e;
    EXPECT_FALSE(e->start > 60 && e->start < 100) << e->start;
  }
  ASSERT_NE(right, nullptr);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(right->source, 0);
  EXPECT_EQ(SgPieceCount(right), 1);
  EXPECT_NE(SgResultOf(right, 0), nullptr);  // read again by the expert
  EXPECT_NE(SgResultOf(left, 0), nullptr);
  EXPECT_EQ(SgEdgeCount(line), 2 + 3);
}

TEST(SgPrune, WideHypothesisOfTheSixSymbolExpertIsCutOnce) {
  Context c;
  TestRun r(400, 3);  // expert 2 reads with "USA_FL:NORMAL"
  SgLine* line = r.Line(0, 29);
  for (int32_t i = 0; i < 3; ++i) Read(Hyp(line, 200 + 30 * i, 220 + 30 * i), 2, 'A', 950);
  SgHypothesis* wide = Hyp(line, 100, 140);
  Read(wide, 2, 'M', 700);
  const int32_t before = SgEdgeCount(line);
  ASSERT_EQ(SgSplitWideUsaFl(&c.c, r.run), 0);
  EXPECT_EQ(SgEdgeCount(line), before + 3);  // a left part, a right part and the gap between
  bool right_part = false;
  for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
    const SgHypothesis* e = SgEdgeAt(line, i);
    if (e->start == 121 && e->end == 140) right_part = e->source == 2;
  }
  EXPECT_TRUE(right_part);
  // Fewer than three well-read characters: no median width, no split.
  TestRun few(400, 3);
  SgLine* l2 = few.Line(0, 29);
  Read(Hyp(l2, 200, 220), 2, 'A', 950);
  Read(Hyp(l2, 230, 250), 2, 'B', 950);
  Read(Hyp(l2, 100, 140), 2, 'M', 700);
  ASSERT_EQ(SgSplitWideUsaFl(&c.c, few.run), 0);
  EXPECT_EQ(SgEdgeCount(l2), 3);
}

}  // namespace

namespace {

TEST(SgDangerousGoods, FourOnesUnderTheMiddleOfTwoUpperCharactersAreRefused) {
  // Lower "1111" evenly spaced; an upper pair whose middle falls on one of the ones.
  SgDgRecord l[4] = {Rec(2, '1', 900, 10, 4), Rec(2, '1', 900, 30, 4), Rec(2, '1', 900, 50, 4),
                     Rec(2, '1', 900, 70, 4)};
  SgDgRecord u1 = Rec(1, '3', 900, 22, 4), u2 = Rec(1, '3', 900, 42, 4);  // middle 34.. : over a '1' at 30..34
  EXPECT_EQ(SgDgGeometryOk({&u1, &u2, &l[0], &l[1], &l[2], &l[3]}), 0);
  SgDgRecord v1 = Rec(1, '3', 900, 30, 4), v2 = Rec(1, '3', 900, 50, 4);  // middle 42: between the ones
  EXPECT_EQ(SgDgGeometryOk({&v1, &v2, &l[0], &l[1], &l[2], &l[3]}), 1000);
  // Four ones among other digits still count.
  SgDgRecord m[5] = {Rec(2, '1', 900, 10, 4), Rec(2, '1', 900, 30, 4), Rec(2, '7', 900, 50, 4),
                     Rec(2, '1', 900, 70, 4), Rec(2, '1', 900, 90, 4)};
  SgDgRecord w1 = Rec(1, '3', 900, 42, 4), w2 = Rec(1, '3', 900, 62, 4);  // middle 54: over the '7' only
  EXPECT_EQ(SgDgGeometryOk({&w1, &w2, &m[0], &m[1], &m[2], &m[3], &m[4]}), 1000);
  SgDgRecord x1 = Rec(1, '3', 900, 22, 4), x2 = Rec(1, '3', 900, 42, 4);
  EXPECT_EQ(SgDgGeometryOk({&x1, &x2, &m[0], &m[1], &m[2], &m[3], &m[4]}), 0);
}

}  // namespace

namespace {

TEST(SgDangerousGoods, CheapestAlignmentOutOfLayoutGivesWayToADearerOne) {
  // Lower row 1 2 0 3 3: the first '3' (sure) sits too close to the '0'; the second (weak)
  // is where the layout wants it. Aligning the first and skipping the weak one is cheapest
  // (15) but breaks the even spacing, so the alignment that skips the sure one (50) wins.
  std::vector<SgDgRecord> records = {Rec(1, '3', 950, 40, 4), Rec(1, '3', 950, 64, 4), Rec(2, '1', 950, 10, 4),
                                     Rec(2, '2', 950, 34, 4), Rec(2, '0', 950, 58, 4), Rec(2, '3', 950, 66, 4),
                                     Rec(2, '3', 550, 82, 4)};
  int32_t value = 0;
  const int32_t best = SgDgChooseCode(records, 200, &value);
  ASSERT_GE(best, 0);
  EXPECT_STREQ(kSgDgCodes[best], "33/1203");
  EXPECT_EQ(value, 950);
  EXPECT_EQ(records[5].selected, 0);
  EXPECT_EQ(records[6].selected, 1);
}

}  // namespace

namespace {

using namespace sg_test;

TEST(SgSyntaxParts, RecordsSkipSpecialReadingsAndEndAtTheGenericFont) {
  TestRun r(300, 1);
  SgLine* line = r.Line();
  const int32_t generic = RcGetFontIndex("X_XX:NORMAL");
  ASSERT_GE(generic, 0);
  SgHypothesis* h[4];
  for (int i = 0; i < 4; ++i) {
    h[i] = Hyp(line, 10 + 30 * i, 30 + 30 * i);
    if (i < 3) Gap(line, 30 + 30 * i, 40 + 30 * i);
  }
  Read(h[0], 0, 'A', 900);
  Read(h[0], 0, 'B', 800)->font_index = generic;  // ends the list: 'C' is not offered
  Read(h[0], 0, 'C', 700);
  Read(h[1], 0, '#', 300);
  Read(h[1], 0, '-', 200);
  Read(h[2], 0, 'D', 900);
  Read(h[3], 0, 'E', 900);
  Read(h[3], 0, 'F', 600);
  ASSERT_EQ(SgEnumeratePaths(r.run), 0);
  ASSERT_EQ(SgPathCount(r.run->path_sets[0]), 1);
  const SgPath* path = SgGetPath(r.run->path_sets[0], 0);
  std::vector<uint8_t> mask(static_cast<size_t>(path->hypotheses->count), 1);
  RiModelTable table{};
  table.largest_font_index = -1;
  SyntaxInputRecord records[16];
  SgCandidate* candidates[16];
  int32_t count = 0;
  EXPECT_EQ(SgBuildSyntaxRecords(path, mask.data(), &table, 16, records, candidates, &count), 3);
  ASSERT_EQ(count, 5);
  const char symbols[] = {'A', 'B', 'D', 'E', 'F'};
  const int32_t positions[] = {0, 0, 1, 2, 2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(records[i].symbol, symbols[i]) << i;
    EXPECT_EQ(records[i].position_index, positions[i]) << i;
    EXPECT_EQ(records[i].extra[0], -1);
  }
  EXPECT_EQ(records[3].confidence, 900);
  EXPECT_EQ(candidates[4], SgGetCandidate(SgResultOf(h[3], 0), 1));
  // Masked out, the hypotheses give no records.
  std::fill(mask.begin(), mask.end(), 0);
  EXPECT_EQ(SgBuildSyntaxRecords(path, mask.data(), &table, 16, records, candidates, &count), 0);
  EXPECT_EQ(count, 0);
}

}  // namespace
