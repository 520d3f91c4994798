#include "neural_net.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A weight block for a network of `inputs` inputs and `outputs` outputs, all zero.
std::vector<int32_t> ZeroBlock(int inputs, int outputs) {
  return std::vector<int32_t>(30 + outputs + 30 * inputs + 30 * outputs, 0);
}

int32_t* HiddenBias(std::vector<int32_t>& b) { return b.data(); }
int32_t* OutputBias(std::vector<int32_t>& b) { return b.data() + 30; }
int32_t* HiddenWeights(std::vector<int32_t>& b, int outputs, int j) { return b.data() + 30 + outputs + j * 48; }
int32_t* OutputWeights(std::vector<int32_t>& b, int outputs, int k) {
  return b.data() + 30 + outputs + 30 * 48 + k * 30;
}

int32_t Reference(double sum, double scale, double maximum) {
  return static_cast<int32_t>(maximum / (1.0 + std::exp(-sum / scale)));
}

TEST(Sigmoid, CutOffsAndMiddle) {
  struct Case {
    int32_t sum, scale, maximum, expected;
  } cases[] = {
      {-46080, 1024, 1024, 0},     {46080, 1024, 1024, 1024},   {0, 1024, 1024, 512},
      {-92160, 2048, 2048, 0},     {92160, 2048, 2048, 2048},   {0, 2048, 2048, 1024},
      {0, 2048, 1024, 512},        {-46079, 1024, 1024, 0},     {1024, 1024, 1024, Reference(1024, 1024, 1024)},
      {-2048, 2048, 1024, Reference(-2048, 2048, 1024)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CmSigmoid(c.sum, c.scale, c.maximum), c.expected) << c.sum << " / " << c.scale;
}

TEST(TableNetwork, VariantAWorksThroughBothLayers) {
  std::vector<int32_t> block = ZeroBlock(48, 2);
  HiddenWeights(block, 2, 0)[0] = 2048;      // s0 = (2048 x 1024) >> 10 = 2048
  OutputWeights(block, 2, 0)[0] = 1024;      // t0 = (1024 x h0) >> 10 = h0
  OutputBias(block)[1] = -46080;             // output 1 at the lower cut-off
  OutputWeights(block, 2, 1)[0] = 0;
  const CmTableNetwork net{48, 2, CmNetVariant::kA, block.data()};
  int32_t features[48] = {1024};
  int32_t out[2];
  CmEvaluateTableNetwork(net, features, out);
  const int32_t h0 = Reference(2048, 1024, 1024);
  // The other 29 hidden units sit at 512 and carry no weight.
  EXPECT_EQ(out[0], Reference(h0, 1024, 1024));
  EXPECT_EQ(out[1], 0);
}

TEST(TableNetwork, ProductsShiftTowardMinusInfinity) {
  std::vector<int32_t> block = ZeroBlock(48, 1);
  for (int i = 0; i < 48; ++i) HiddenWeights(block, 1, 0)[i] = -1;
  OutputWeights(block, 1, 0)[0] = 1024;
  const CmTableNetwork net{48, 1, CmNetVariant::kA, block.data()};
  int32_t features[48];
  for (int32_t& f : features) f = 1;
  int32_t out[1];
  CmEvaluateTableNetwork(net, features, out);
  // Each (-1 x 1) >> 10 is -1, not 0: the hidden sum is -48.
  EXPECT_EQ(out[0], Reference(Reference(-48, 1024, 1024), 1024, 1024));
}

TEST(TableNetwork, VariantBDoublesTheHiddenRangeAndShiftsOutputsByEleven) {
  std::vector<int32_t> block = ZeroBlock(48, 2);
  HiddenBias(block)[0] = 92160;           // h0 = 2048, the upper cut-off
  OutputWeights(block, 2, 0)[0] = 1000;   // t0 = (1000 x 2048) >> 11 = 1000
  OutputBias(block)[1] = 92160;           // output 1 at the upper cut-off
  const CmTableNetwork net{48, 2, CmNetVariant::kB, block.data()};
  int32_t features[48] = {};
  int32_t out[2];
  CmEvaluateTableNetwork(net, features, out);
  EXPECT_EQ(out[0], Reference(1000 + 0, 2048, 1024));
  EXPECT_EQ(out[1], 1024);
}

TEST(LabelList, CheckOfTheListAgainstOutputsAndClasses) {
  struct Case {
    const char* labels;
    int32_t outputs;
    const char* classes;
    int expected;
  } cases[] = {
      {"0O,1,2", 3, "012O", 0},
      {"0,1", 3, "01", 5},        // two entries, three outputs declared
      {"0,0", 2, "0", 5},         // a class named twice
      {"00,1", 2, "01", 5},       // twice in one entry
      {"0,1", 2, "012", 5},       // '2' has no output
      {"0,a,1", 3, "01", 0},      // 'a' is not a class but counts as an output
      {"0,1", 51, "01", 5},       // more than 50 outputs
  };
  for (const Case& c : cases) {
    int32_t map[kCmMaxClasses];
    EXPECT_EQ(CmCheckLabelList(c.labels, c.outputs, c.classes, map), c.expected) << c.labels;
  }
}

TEST(LabelList, SharedOutputsMapEveryCharacter) {
  int32_t map[kCmMaxClasses];
  ASSERT_EQ(CmCheckLabelList("0O,1,a,2", 4, "012O", map), 0);
  EXPECT_EQ(map[0], 0);  // '0'
  EXPECT_EQ(map[1], 1);  // '1'
  EXPECT_EQ(map[2], 3);  // '2', after the skipped 'a'
  EXPECT_EQ(map[3], 0);  // 'O' shares '0's output
}

TEST(LabelList, AClassStringLongerThanTheMapIsRefused) {
  int32_t map[kCmMaxClasses];
  const std::string classes(51, 'x');
  EXPECT_EQ(CmCheckLabelList("x", 1, classes.c_str(), map), 5);
}

// Networks whose outputs are set by their biases alone.
struct ConstantNets {
  std::vector<int32_t> a = ZeroBlock(48, 3), b;
  ConstantNets(int32_t t0, int32_t t1, int32_t t2, int32_t u0, int32_t u1, int32_t u2) {
    b = std::vector<int32_t>(30 + 3 + 30 * 64 + 30 * 3, 0);
    OutputBias(a)[0] = t0, OutputBias(a)[1] = t1, OutputBias(a)[2] = t2;
    b[30] = u0, b[31] = u1, b[32] = u2;
  }
};

TEST(ScoreStandard, SumsBothNetworksPerClassThroughTheMap) {
  // A bias that gives an output of exactly 1.
  int32_t one = -46079;
  while (CmSigmoid(one, 1024, 1024) < 1) ++one;
  ASSERT_EQ(CmSigmoid(one, 1024, 1024), 1);
  ConstantNets nets(46080, one, 0, 46080, -46080, 0);
  CmModuleDesc desc{};
  desc.neural.net12 = {48, 3, CmNetVariant::kA, nets.a.data()};
  desc.neural.net13 = {64, 3, CmNetVariant::kA, nets.b.data()};
  CmModuleState state{};
  state.class_count = 4;
  const int32_t map[] = {0, 1, 2, 0};  // "01 2 O": 'O' shares output 0
  std::memcpy(state.output_map, map, sizeof map);
  int32_t f12[48] = {}, f13[64] = {}, scores[4];
  CmScoreStandard(desc, state, f12, f13, nullptr, scores);
  EXPECT_EQ(scores[0], 1000);  // (1024 + 1024) x 1000 / 2048
  EXPECT_EQ(scores[1], 0);     // (1 + 0) x 1000 / 2048
  EXPECT_EQ(scores[2], 500);   // (512 + 512) x 1000 / 2048
  EXPECT_EQ(scores[3], scores[0]);
}

TEST(ScoreSecondShapes, AClassTakesTheBetterOfItsOutputAndItsSecondShape) {
  // Four outputs: '3' (0), its second shape (1), '4' (2), its second shape (3).
  struct Case {
    int32_t bias[4];  // output biases of both networks
    int32_t three, four;
  } cases[] = {
      {{46080, -46080, -46080, 0}, 1000, 500},   // '3' by its own output, '4' by its second shape (512)
      {{-46080, 46080, 0, -46080}, 1000, 500},   // '3' by its second shape, '4' by its own
      {{0, 0, -46080, -46080}, 500, 0},          // a tie keeps the value; nothing is added
  };
  for (const Case& c : cases) {
    std::vector<int32_t> a = ZeroBlock(48, 4), b(30 + 4 + 30 * 64 + 30 * 4, 0);
    for (int k = 0; k < 4; ++k) OutputBias(a)[k] = b[30 + k] = c.bias[k];
    const int32_t pairs[] = {0, 1, 2, 3, -1};
    CmModuleDesc desc{};
    desc.neural.net12 = {48, 4, CmNetVariant::kA, a.data()};
    desc.neural.net13 = {64, 4, CmNetVariant::kA, b.data()};
    desc.neural.second_shapes = pairs;
    CmModuleState state{};
    state.class_count = 2;
    state.output_map[0] = 0;
    state.output_map[1] = 2;
    int32_t f12[48] = {}, f13[64] = {}, scores[2] = {-1, -1};
    CmScoreSecondShapes(desc, state, f12, f13, nullptr, scores);
    EXPECT_EQ(scores[0], c.three) << c.bias[0] << " " << c.bias[1];
    EXPECT_EQ(scores[1], c.four) << c.bias[2] << " " << c.bias[3];
    // The standard form reads only each class's own output.
    CmScoreStandard(desc, state, f12, f13, nullptr, scores);
    EXPECT_EQ(scores[0], (2 * CmSigmoid(c.bias[0], 1024, 1024)) * 1000 / 2048);
  }
}

TEST(ScoreSecondShapes, PairsBeyondTheNetworksOutputsAreNotRead) {
  std::vector<int32_t> a = ZeroBlock(48, 2), b(30 + 2 + 30 * 64 + 30 * 2, 0);
  OutputBias(a)[0] = b[30] = -46080;
  const int32_t pairs[] = {0, 7, -1};  // output 7 does not exist
  CmModuleDesc desc{};
  desc.neural.net12 = {48, 2, CmNetVariant::kA, a.data()};
  desc.neural.net13 = {64, 2, CmNetVariant::kA, b.data()};
  desc.neural.second_shapes = pairs;
  CmModuleState state{};
  state.class_count = 1;
  int32_t f12[48] = {}, f13[64] = {}, scores[1];
  CmScoreSecondShapes(desc, state, f12, f13, nullptr, scores);
  EXPECT_EQ(scores[0], 0);
}

// The networks' sigmoid tables, built at compile time, hold the sigmoid itself at every sum
// between and just beyond the cut-offs of the three pairs of scale and maximum.
TEST(Sigmoid, TheCompiledTablesEqualTheFunctionEverywhere) {
  struct Pair {
    int32_t scale, maximum;
  } pairs[] = {{1024, 1024}, {2048, 2048}, {2048, 1024}};
  for (const Pair& p : pairs) {
    const int32_t cut = 45 * p.scale;
    int mismatches = 0;
    for (int32_t sum = -cut - 3; sum <= cut + 3; ++sum)
      mismatches += CmNetworkSigmoid(sum, p.scale, p.maximum) != CmSigmoid(sum, p.scale, p.maximum);
    EXPECT_EQ(mismatches, 0) << p.scale << " " << p.maximum;
    for (int32_t far : {INT32_MIN, -cut - 100000, cut + 100000, INT32_MAX})
      EXPECT_EQ(CmNetworkSigmoid(far, p.scale, p.maximum), far < 0 ? 0 : p.maximum);
  }
}

// A grey image of `rows` x 20, blank, with `ink` pixels of value 0 in each listed row.
struct TestImage {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t*> rows;
  CmImageArray array{};
  TestImage(int height, const std::vector<std::pair<int, int>>& ink_rows, int width = 20)
      : pixels(static_cast<size_t>(height) * width, 255) {
    for (int y = 0; y < height; ++y) rows.push_back(pixels.data() + static_cast<size_t>(y) * width);
    for (int y = 5; y < height - 4; ++y)
      for (int x = 4; x < width - 4; ++x) rows[y][x] = 0;  // the body of the symbol
    for (auto [y, ink] : ink_rows)
      for (int x = 0; x < width; ++x) rows[y][x] = x < ink ? 0 : 255;
    array.width = width;
    array.height = height;
    array.kind = 1;
    array.grey8 = rows.data();
  }
};

TEST(BlankEdgeRows, FifteenRowsAndAtMostTwoInkPixelsInTheEdgeRows) {
  struct Case {
    int height;
    std::vector<std::pair<int, int>> ink;
    int expected;
  } cases[] = {
      {15, {}, 1},
      {14, {}, 0},                  // too few rows
      {20, {{0, 2}, {19, 2}}, 1},   // two ink pixels in an edge row are allowed
      {20, {{0, 3}}, 0},            // three in the first row
      {20, {{4, 3}}, 0},            // in the fifth row
      {20, {{5, 20}}, 1},           // the sixth row belongs to the symbol
      {20, {{16, 3}}, 0},           // in the fourth row from the bottom
      {20, {{15, 20}}, 1},          // the fifth from the bottom belongs to the symbol
  };
  for (const Case& c : cases) {
    TestImage image(c.height, c.ink);
    EXPECT_EQ(CmHasBlankEdgeRows(&image.array), c.expected) << c.height;
  }
  EXPECT_EQ(CmHasBlankEdgeRows(nullptr), 0);
  TestImage other(20, {});
  other.array.kind = 2;
  EXPECT_EQ(CmHasBlankEdgeRows(&other.array), 0);
  other.array.kind = 1;
  other.array.grey8 = nullptr;
  EXPECT_EQ(CmHasBlankEdgeRows(&other.array), 0);
}

// First pair: three outputs over "0AB" at 1024, 512, 0 (scores 1000, 500, 0); second pair: two
// outputs over "AB" (or "0A") at 0 and 1024.
struct TwoPairs {
  std::vector<int32_t> a12 = ZeroBlock(48, 3), a13 = std::vector<int32_t>(30 + 3 + 30 * 64 + 30 * 3, 0);
  std::vector<int32_t> b12 = ZeroBlock(48, 2), b13 = std::vector<int32_t>(30 + 2 + 30 * 64 + 30 * 2, 0);
  CmModuleDesc desc{};
  CmModuleState state{};
  TwoPairs(const char* classes, const char* pair_classes, int32_t first_bias0 = 46080) {
    const int32_t first[] = {first_bias0, 0, -46080};
    for (int k = 0; k < 3; ++k) OutputBias(a12)[k] = a13[30 + k] = first[k];
    const int32_t second[] = {-92160, 92160};  // beyond the cut-offs of both variants
    for (int k = 0; k < 2; ++k) OutputBias(b12)[k] = b13[30 + k] = second[k];
    desc.neural.class_string = classes;
    desc.neural.net12 = {48, 3, CmNetVariant::kA, a12.data()};
    desc.neural.net13 = {64, 3, CmNetVariant::kA, a13.data()};
    desc.neural.pair12 = {48, 2, CmNetVariant::kB, b12.data()};
    desc.neural.pair13 = {64, 2, CmNetVariant::kA, b13.data()};
    desc.neural.pair_classes = pair_classes;
    state.class_count = 3;
    for (int p = 0; p < 3; ++p) state.output_map[p] = p;
  }
};

TEST(ScoreSmallLetters, TheSecondPairReplacesItsClassesOnlyAmidBlankRows) {
  TwoPairs nets("0AB", "AB");
  int32_t f12[48] = {}, f13[64] = {}, scores[3];
  TestImage small(20, {}), tall(14, {}), inked(20, {{0, 3}});
  CmCharContext context{};
  struct Case {
    const CmImageArray* image;
    int32_t a, b;
  } cases[] = {{&small.array, 0, 1000}, {&tall.array, 500, 0}, {&inked.array, 500, 0}, {nullptr, 500, 0}};
  for (const Case& c : cases) {
    context.image = c.image;
    CmScoreSmallLetters(nets.desc, nets.state, f12, f13, &context, scores);
    EXPECT_EQ(scores[0], 1000);  // the digit keeps its first score
    EXPECT_EQ(scores[1], c.a);
    EXPECT_EQ(scores[2], c.b);
  }
  // No context at all: the first pair's scores.
  CmScoreSmallLetters(nets.desc, nets.state, f12, f13, nullptr, scores);
  EXPECT_EQ(scores[2], 0);
}

TEST(ScoreFirstClassPair, TheSecondPairDecidesOnlyWhenTheFirstClassIsBest) {
  int32_t f12[48] = {}, f13[64] = {}, scores[3];
  // '0' best: the pair's outputs take positions 0 and 1 ("0A").
  TwoPairs best("0AB", "0A");
  CmScoreFirstClassPair(best.desc, best.state, f12, f13, nullptr, scores);
  EXPECT_EQ(scores[0], 0);
  EXPECT_EQ(scores[1], 1000);
  EXPECT_EQ(scores[2], 0);
  // A tie of '0' with another class still makes position 0 the best (the first of the highest).
  TwoPairs tie("0AB", "0A", 0);
  CmScoreFirstClassPair(tie.desc, tie.state, f12, f13, nullptr, scores);
  EXPECT_EQ(scores[0], 0);
  EXPECT_EQ(scores[1], 1000);
  // Another class best: the scores stay.
  TwoPairs other("A0B", "0A");
  other.state.output_map[0] = 1, other.state.output_map[1] = 0;  // 'A' reads the 512 output
  CmScoreFirstClassPair(other.desc, other.state, f12, f13, nullptr, scores);
  EXPECT_EQ(scores[0], 500);
  EXPECT_EQ(scores[1], 1000);
}

}  // namespace
