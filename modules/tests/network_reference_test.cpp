// The table networks against a plain evaluation of the same fixed-point rules, on random
// weights and inputs: trained-like tables, weights and inputs at and beyond 16 bits, sums
// beyond 32 bits, and sizes on either side of the grouped rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "neural_net.h"

namespace {

int32_t Clamp32(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v); }

// Each product in 64 bits and shifted on its own; sums clamped to 32 bits for the sigmoid.
std::vector<int32_t> ReferenceOutputs(const CmTableNetwork& net, const int32_t* x) {
  const int32_t inputs = net.inputs, n = net.outputs;
  const int32_t* bias = net.weights;
  const int32_t* w = bias + 30 + n;
  const int32_t* v = w + 30 * inputs;
  const bool b = net.variant == CmNetVariant::kB;
  const int32_t scale = b ? 2048 : 1024;
  const int shift = b ? 11 : 10;
  int32_t h[30];
  for (int j = 0; j < 30; ++j) {
    int64_t s = bias[j];
    for (int32_t i = 0; i < inputs; ++i) s += (int64_t{w[j * inputs + i]} * x[i]) >> 10;
    h[j] = CmSigmoid(Clamp32(s), scale, scale);
  }
  std::vector<int32_t> out(n);
  for (int32_t k = 0; k < n; ++k) {
    int64_t t = bias[30 + k];
    for (int j = 0; j < 30; ++j) t += (int64_t{v[k * 30 + j]} * h[j]) >> shift;
    out[k] = CmSigmoid(Clamp32(t), scale, 1024);
  }
  return out;
}

TEST(NetworkSigmoid, EqualsCmSigmoidAtEverySumOfTheThreePairs) {
  struct Pair {
    int32_t scale, maximum;
  } pairs[] = {{1024, 1024}, {2048, 2048}, {2048, 1024}};
  for (const Pair& p : pairs) {
    const int32_t cut = 45 * p.scale;
    int mismatches = 0;
    for (int32_t s = -cut - 2; s <= cut + 2 && mismatches < 5; ++s)
      if (CmNetworkSigmoid(s, p.scale, p.maximum) != CmSigmoid(s, p.scale, p.maximum)) {
        ADD_FAILURE() << "sum " << s << " scale " << p.scale << " maximum " << p.maximum;
        ++mismatches;
      }
    for (int32_t s : {INT32_MIN, INT32_MAX})
      EXPECT_EQ(CmNetworkSigmoid(s, p.scale, p.maximum), CmSigmoid(s, p.scale, p.maximum)) << s;
  }
  // Any other pair is computed directly.
  for (int32_t s : {-5000, -1, 0, 1, 700, 90000})
    EXPECT_EQ(CmNetworkSigmoid(s, 512, 300), CmSigmoid(s, 512, 300)) << s;
}

// Values near the edges of 16 bits, where packing to 16 bits stops being exact.
constexpr int32_t kCorners[] = {-32769, -32768, -32767, -32766, 32765, 32766, 32767, 32768};

struct Range {
  int32_t low, high;
  int corner_percent;  // share of values taken from kCorners
};

int32_t Draw(std::mt19937_64& random, const Range& r) {
  if (r.corner_percent && static_cast<int>(random() % 100) < r.corner_percent)
    return kCorners[random() % (sizeof kCorners / sizeof kCorners[0])];
  return static_cast<int32_t>(std::uniform_int_distribution<int64_t>(r.low, r.high)(random));
}

struct DrawnNetwork {
  std::vector<int32_t> block;  // 30 + n biases, then the hidden and the output weights
  std::vector<int32_t> features;
};

// A random network of `inputs` features and `n` outputs and its features, drawn in that order.
DrawnNetwork DrawNetwork(std::mt19937_64& random, int32_t inputs, int32_t n, const Range& hidden,
                         const Range& output, const Range& feature) {
  DrawnNetwork d;
  // Exactly sized, so that reading past the block shows under a sanitizer.
  d.block.resize(30 + n + 30 * inputs + 30 * n);
  for (int32_t i = 0; i < 30 + n; ++i) d.block[i] = Draw(random, {-6000, 6000, 0});
  for (int32_t i = 0; i < 30 * inputs; ++i) d.block[30 + n + i] = Draw(random, hidden);
  for (int32_t i = 0; i < 30 * n; ++i) d.block[30 + n + 30 * inputs + i] = Draw(random, output);
  d.features.resize(inputs);
  for (int32_t& f : d.features) f = Draw(random, feature);
  return d;
}

TEST(TableNetwork, AgreesWithThePlainEvaluationOnRandomNetworks) {
  struct Case {
    const char* name;
    int32_t inputs, outputs;
    Range hidden_weights, output_weights, features;
    bool middle;  // sums mostly inside the cut-offs
  } cases[] = {
      {"feature 12 sized", 48, 34, {-2000, 2000, 0}, {-2000, 2000, 0}, {0, 1020, 0}, true},
      {"feature 13 sized", 64, 22, {-2000, 2000, 0}, {-2000, 2000, 0}, {0, 2000, 0}, true},
      {"trained range", 64, 35, {-21579, 18571, 0}, {-5000, 5000, 0}, {0, 200, 0}, true},
      {"one output", 48, 1, {-3000, 3000, 0}, {-3000, 3000, 0}, {-1020, 1020, 0}, true},
      {"odd sizes", 13, 7, {-4000, 4000, 0}, {-3000, 3000, 0}, {-3000, 3000, 0}, true},
      {"fifty outputs", 7, 50, {-9000, 9000, 0}, {-2000, 2000, 0}, {-2000, 2000, 0}, true},
      {"weights at 16 bits", 64, 34, {-32769, 32768, 20}, {-32769, 32768, 20}, {0, 30, 0}, false},
      {"inputs at 16 bits", 48, 34, {-100, 100, 0}, {-2000, 2000, 0}, {-32769, 32768, 20}, false},
      {"wide weights", 48, 34, {-40000, 40000, 0}, {-300000, 300000, 0}, {0, 1020, 0}, false},
      {"wide inputs", 64, 34, {-2000, 2000, 0}, {-2000, 2000, 0}, {-100000, 100000, 0}, false},
      {"sums beyond 32 bits", 64, 9, {INT32_MIN, INT32_MAX, 0}, {INT32_MIN, INT32_MAX, 0},
       {INT32_MIN, INT32_MAX, 0}, false},
      {"many inputs", 300, 5, {-2000, 2000, 0}, {-2000, 2000, 0}, {0, 1020, 0}, true},
  };
  std::mt19937_64 random(20240611);
  for (const Case& c : cases)
    for (CmNetVariant variant : {CmNetVariant::kA, CmNetVariant::kB}) {
      int outputs = 0, middle = 0, mismatches = 0;
      for (int trial = 0; trial < 60 && mismatches < 3; ++trial) {
        const int32_t n = c.outputs, inputs = c.inputs;
        auto [block, features] = DrawNetwork(random, inputs, n, c.hidden_weights, c.output_weights, c.features);
        const CmTableNetwork net{inputs, n, variant, block.data()};
        std::vector<int32_t> got(n, -1);
        CmEvaluateTableNetwork(net, features.data(), got.data());
        const std::vector<int32_t> expected = ReferenceOutputs(net, features.data());
        for (int32_t k = 0; k < n; ++k) {
          ++outputs;
          middle += expected[k] > 0 && expected[k] < 1024;
          if (got[k] != expected[k]) {
            ADD_FAILURE() << c.name << ", variant " << static_cast<int>(variant) << ", trial " << trial << ", output "
                          << k << ": " << got[k] << " instead of " << expected[k];
            ++mismatches;
          }
        }
      }
      // The case reaches the sigmoid's middle, where a wrong sum changes the output.
      if (c.middle) {
        EXPECT_GT(middle * 2, outputs) << c.name << ", variant " << static_cast<int>(variant);
      }
    }
}

// Weights packed once at a module's start must give the outputs of the plain evaluation;
// a network with a weight beyond the exact range, or too large for the record, is not
// packed and still evaluates right; a packed record never serves another weight block.
TEST(TableNetwork, PackedWeightsGiveThePlainOutputs) {
  struct Case {
    const char* name;
    int32_t inputs, outputs;
    Range hidden_weights, output_weights, features;
  } cases[] = {
      {"feature 12 sized", 48, 34, {-2000, 2000, 0}, {-2000, 2000, 0}, {0, 1020, 0}},
      {"feature 13 sized", 64, 50, {-21579, 18571, 0}, {-5000, 5000, 0}, {0, 2000, 0}},
      {"odd sizes", 13, 7, {-4000, 4000, 0}, {-3000, 3000, 0}, {-3000, 3000, 0}},
      {"one output", 4, 1, {-3000, 3000, 0}, {-3000, 3000, 0}, {-1020, 1020, 0}},
      {"weights at 16 bits", 64, 34, {-32769, 32768, 20}, {-32769, 32768, 20}, {0, 30, 0}},
      {"inputs at 16 bits", 48, 34, {-100, 100, 0}, {-2000, 2000, 0}, {-32769, 32768, 20}},
      {"edges of the range", 21, 9, {-32767, 32766, 50}, {-32767, 32766, 50}, {0, 1020, 0}},
      {"many inputs", 300, 5, {-2000, 2000, 0}, {-2000, 2000, 0}, {0, 1020, 0}},
  };
  std::mt19937_64 random(20251220);
  static CmPackedNetwork packed, other;
  for (const Case& c : cases)
    for (CmNetVariant variant : {CmNetVariant::kA, CmNetVariant::kB})
      for (int trial = 0; trial < 20; ++trial) {
        const int32_t n = c.outputs, inputs = c.inputs;
        auto [block, features] = DrawNetwork(random, inputs, n, c.hidden_weights, c.output_weights, c.features);
        const CmTableNetwork net{inputs, n, variant, block.data()};
        bool exact = 30 * (inputs + n) <= kCmPackedWeights;
        for (size_t i = 30 + n; i < block.size(); ++i) exact = exact && block[i] >= -32767 && block[i] <= 32766;
        EXPECT_EQ(CmPackNetwork(net, &packed), exact) << c.name << ", trial " << trial;
        EXPECT_EQ(packed.packed_from, exact ? block.data() : nullptr) << c.name;
        const std::vector<int32_t> expected = ReferenceOutputs(net, features.data());
        std::vector<int32_t> got(n, -1);
        CmEvaluatePackedNetwork(net, packed, features.data(), got.data());
        EXPECT_EQ(got, expected) << c.name << ", variant " << static_cast<int>(variant) << ", trial " << trial;
        // The record of this block beside another block of the same shape: that block's own outputs.
        std::vector<int32_t> second(block.size());
        for (size_t i = 0; i < second.size(); ++i) second[i] = block[i] / 2 + (i % 7 == 0 ? 900 : -300);
        const CmTableNetwork net2{inputs, n, variant, second.data()};
        std::vector<int32_t> got2(n, -1);
        CmEvaluatePackedNetwork(net2, packed, features.data(), got2.data());
        EXPECT_EQ(got2, ReferenceOutputs(net2, features.data())) << c.name << ", trial " << trial;
        // And a record made from the second block serves it.
        if (CmPackNetwork(net2, &other)) {
          std::vector<int32_t> got3(n, -1);
          CmEvaluatePackedNetwork(net2, other, features.data(), got3.data());
          EXPECT_EQ(got3, ReferenceOutputs(net2, features.data())) << c.name << ", trial " << trial;
        }
      }
}

}  // namespace
