// A country module's fixed-point networks, reached through the registry and the neural module,
// against an independent floating-point evaluation of the same weights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "env/du.h"
#include "fixture_neural.h"
#include "modload/cs.h"
#include "neural/neural_library.h"

namespace {

double Sigmoid(double v) { return 1.0 / (1.0 + std::exp(-v)); }

// A network's outputs in floating point, and the range the fixed-point rules can give: each
// shifted product rounds down (by less than 1), each unit value is truncated.
struct Outputs {
  std::vector<double> exact, low, high;
};

Outputs Evaluate(const std::vector<int32_t>& weights, int32_t inputs, int32_t outputs, int variant,
                 const int32_t* x) {
  const double hidden_scale = variant == 2 ? 2048 : 1024;
  const double output_divisor = variant == 2 ? 2048 : 1024;
  // The weights lie in one array: hidden biases, output biases, then `inputs` weights for each
  // hidden unit, then kFixtureHidden weights for each output.
  const int32_t* bias = weights.data();
  const int32_t* w = bias + kFixtureHidden + outputs;
  const int32_t* v = w + kFixtureHidden * inputs;
  std::vector<double> h(kFixtureHidden), h_low(kFixtureHidden), h_high(kFixtureHidden);
  for (int j = 0; j < kFixtureHidden; ++j) {
    double s = bias[j];
    for (int i = 0; i < inputs; ++i) s += static_cast<double>(w[j * inputs + i]) * x[i] / 1024.0;
    h[j] = hidden_scale * Sigmoid(s / hidden_scale);
    // Each of the `inputs` products may lose almost 1 by rounding down, so the sum may be too low
    // by up to `inputs`; the final - 1 allows for truncating the unit value. Rounding can only
    // lower the result, so the exact value serves as the upper bound.
    h_low[j] = std::max(0.0, hidden_scale * Sigmoid((s - inputs) / hidden_scale) - 1);
    h_high[j] = h[j];
  }
  Outputs o;
  for (int k = 0; k < outputs; ++k) {
    double t = bias[kFixtureHidden + k], t_low = t, t_high = t;
    for (int j = 0; j < kFixtureHidden; ++j) {
      const double weight = v[k * kFixtureHidden + j];
      t += weight * h[j] / output_divisor;
      // A negative weight swaps the ends: with -1024, a divisor of 1024 and a unit between 100 and
      // 200, a is -100 and b is -200. Hence min and max below, with another 1 off the low side for
      // the shifted product.
      const double a = weight * h_low[j] / output_divisor, b = weight * h_high[j] / output_divisor;
      t_low += std::min(a, b) - 1;
      t_high += std::max(a, b);
    }
    o.exact.push_back(1024 * Sigmoid(t / hidden_scale));
    o.low.push_back(std::max(0.0, 1024 * Sigmoid(t_low / hidden_scale) - 1));
    o.high.push_back(1024 * Sigmoid(t_high / hidden_scale));
  }
  return o;
}

ImageArray Glyph(int kind) {
  ImageArray a = ImCreateArray(30, 18, 1);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 18; ++x) {
      bool ink = false;
      switch (kind) {
        case 0:  // ring
          ink = (y < 4 || y > 25 || x < 4 || x > 13);
          break;
        case 1:  // bar
          ink = x >= 7 && x <= 10;
          break;
        case 2:  // diagonal stroke
          // y * 18 / 30 maps rows 0..29 to columns 0..17, so the stroke runs from corner to
          // corner.
          ink = std::abs(x - y * 18 / 30) <= 2;
          break;
        default:  // two bowls
          ink = (y < 3 || (y > 13 && y < 16) || y > 26) || x < 3 || x > 14;
      }
      a.grey8[y][x] = ink ? 0 : 255;
    }
  return a;
}

class FixedPoint : public ::testing::Test {
 protected:
  void SetUp() override {
    DuInitialize("5", "0");
    CsSetModuleFolder(KORVANE_CHARREAD_FIXTURE_DIR);
    ASSERT_EQ(CsInitialize("3.1.7", "RCA", nullptr), 0);
    PreprocInitialize();
    ASSERT_EQ(NeuralInitialize("2.0.11", "RCA"), 0);
    // The test below evaluates model 0, so the module's model has to be the first in the table.
    ASSERT_EQ(NeuralFindModel("RCA"), 0);
  }
  void TearDown() override {
    NeuralFinalize();
    PreprocFinalize();
    CsFinalize();
  }
};

TEST_F(FixedPoint, ModuleScoresAgreeWithFloatingPointWithinTheRoundingRules) {
  std::vector<int32_t> w1(FIXTURE_RCA_WEIGHTS1), w2(FIXTURE_RCA_WEIGHTS2);
  FixtureMakeWeights(48, 4, FIXTURE_RCA_SEED1, FIXTURE_SPREAD_IN1, FIXTURE_SPREAD_OUT, w1.data());
  FixtureMakeWeights(64, 4, FIXTURE_RCA_SEED2, FIXTURE_SPREAD_IN2, FIXTURE_SPREAD_OUT, w2.data());
  const std::string classes = "0OAB1";
  // Runs in step with `classes`: '0' and 'O' share output 0, so five classes are read from four
  // outputs.
  const int outputs_of[5] = {0, 0, 1, 2, 3};
  int widest = 0;
  double total_difference = 0;
  int compared = 0;
  std::map<int32_t, int> distinct;
  for (int kind = 0; kind < 4; ++kind) {
    ImageArray image = Glyph(kind);
    CharacterFeatures* features = nullptr;
    ASSERT_EQ(NeuralComputeFeatures(image, &features), 0);
    CmNeuralCandidate out[8];
    int32_t count = 0;
    ASSERT_EQ(NeuralEvaluate(features, 0, nullptr, -1, 8, &count, out), 0);
    ASSERT_EQ(count, 5);
    std::map<char, int32_t> score;
    for (int k = 0; k < count; ++k) score[out[k].symbol] = out[k].score;
    for (int k = 1; k < count; ++k) EXPECT_GE(out[k - 1].score, out[k].score);
    EXPECT_EQ(score['0'], score['O']);  // one network output stands for both

    const Outputs o1 = Evaluate(w1, 48, 4, 1, features->feature12);
    const Outputs o2 = Evaluate(w2, 64, 4, 2, features->feature13);
    for (int p = 0; p < 5; ++p) {
      const int k = outputs_of[p];
      // Each network gives up to 1024, so the sum is brought from 2048 to the 0..1000 scale: 512 +
      // 1024 becomes 750.
      const double exact = (o1.exact[k] + o2.exact[k]) * 1000 / 2048;
      // The fixed-point outputs are whole numbers, so a low bound can be raised to the next
      // integer and a high one cut. Lows of 300.2 and 400.7 become 301 + 401 = 702, and 702 x 1000
      // / 2048 = 342.8 is cut to 342.
      const int32_t low = static_cast<int32_t>(std::floor((std::ceil(o1.low[k]) + std::ceil(o2.low[k])) * 1000 / 2048));
      const int32_t high =
          static_cast<int32_t>(std::floor((std::floor(o1.high[k]) + std::floor(o2.high[k])) * 1000 / 2048));
      const int32_t fixed = score[classes[p]];
      EXPECT_GE(fixed, low) << kind << " " << classes[p] << " float " << exact;
      EXPECT_LE(fixed, high) << kind << " " << classes[p] << " float " << exact;
      // `exact` keeps the fractions that the integer bounds drop, hence the extra 1.
      EXPECT_LE(std::abs(fixed - exact), high - low + 1.0) << kind << " " << classes[p];
      widest = std::max(widest, high - low);
      total_difference += std::abs(fixed - exact);
      ++compared;
      // Four glyphs give 20 comparisons, but '0' and 'O' share a score, so at most 16 different
      // scores can arise.
      ++distinct[fixed];
    }
    NeuralFreeFeatures(features);
    ImFreeArray(&image);
  }
  // The worst-case range stays narrow against the 0..1000 scale, the typical difference is a few
  // units (a wrong shift, variant or feature set moves scores by tens or hundreds), and the
  // scores are not all saturated.
  EXPECT_LE(widest, 40);
  EXPECT_LE(total_difference / compared, 5.0);
  EXPECT_GE(distinct.size(), 6u);
}

}  // namespace
