// The 30-hidden-unit perceptron of a module's neural model, trained in floating
// point and quantised to the fixed-point table of its variant.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace training {

struct Mlp {
  int inputs = 0, outputs = 0;
  static constexpr int kHidden = 30;
  std::vector<double> hidden_bias, hidden_weights;  // 30, 30 x inputs
  std::vector<double> output_bias, output_weights;  // outputs, outputs x 30

  Mlp(int inputs, int outputs, std::mt19937_64& random);
  // Inputs are the feature values / 1024, as the fixed-point network reads them.
  void Forward(const double* x, double* hidden, double* out) const;
};

struct TrainOptions {
  int epochs = 40;
  int batch = 32;
  double rate = 0.004;
  double decay = 0.96;      // rate factor per epoch
  double l2 = 1e-5;
  uint64_t seed = 1;
};

// x: n rows of m.inputs values; labels: output index per row. Adam on the
// cross-entropy of the sigmoid outputs (one-against-the-rest targets).
void Train(Mlp& m, const std::vector<double>& x, const std::vector<int>& labels, const TrainOptions& options);

// The weight block of the fixed-point table (30 + N biases, hidden weights, output
// weights), every value the float weight times 1024 (variant A) or 2048 (B), rounded,
// within +-limit. Returns how many values had to be clipped to the limit.
int Quantise(const Mlp& m, bool variant_b, int32_t limit, std::vector<int32_t>* block);

}  // namespace training
