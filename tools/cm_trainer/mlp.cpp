/*
 * Creates, trains and quantises a perceptron with one hidden layer of sigmoid units. The
 * constructor draws the starting weights, Train runs Forward on shuffled batches, carries the
 * output errors back and updates the four parameter vectors, and Quantise turns the result into
 * one flat block of integers. Both weight matrices are stored flat with one row per receiving
 * unit, and all of this code relies on that indexing. Random numbers come only from seeded
 * generators, so a run can be repeated.
 */
#include "mlp.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace training {

namespace {
double Sigmoid(double a) { return 1.0 / (1.0 + std::exp(-a)); }
}  // namespace

// The weights start with a standard deviation of 2 / sqrt(number of inputs), which is 0.25 for 64
// inputs, to keep the first sums in the range where the sigmoid still has a slope. The standard
// does not fix the algorithm of normal_distribution, so another library can give other weights for
// the same seed.
Mlp::Mlp(int in, int out, std::mt19937_64& random) : inputs(in), outputs(out) {
  std::normal_distribution<double> g(0.0, 1.0);
  hidden_bias.assign(kHidden, 0.0);
  hidden_weights.resize(static_cast<size_t>(kHidden) * in);
  for (double& w : hidden_weights) w = g(random) / std::sqrt(in * 0.25);
  // An output bias of -2 starts the outputs near 0.12, close to the target 0 that most outputs
  // have for a given sample.
  output_bias.assign(out, -2.0);
  output_weights.resize(static_cast<size_t>(out) * kHidden);
  for (double& w : output_weights) w = g(random) / std::sqrt(kHidden * 0.25);
}

// hidden needs room for kHidden values and out for outputs values. The hidden activations are
// handed back because Train needs them for the gradients.
void Mlp::Forward(const double* x, double* hidden, double* out) const {
  for (int j = 0; j < kHidden; ++j) {
    double a = hidden_bias[j];
    const double* w = &hidden_weights[static_cast<size_t>(j) * inputs];
    for (int i = 0; i < inputs; ++i) a += w[i] * x[i];
    hidden[j] = Sigmoid(a);
  }
  for (int k = 0; k < outputs; ++k) {
    double z = output_bias[k];
    const double* v = &output_weights[static_cast<size_t>(k) * kHidden];
    for (int j = 0; j < kHidden; ++j) z += v[j] * hidden[j];
    out[k] = Sigmoid(z);
  }
}

namespace {

// Running averages of the gradient and its square, one pair per parameter, so each parameter
// vector needs an instance of its own.
struct Adam {
  std::vector<double> m, v;
  explicit Adam(size_t n) : m(n, 0.0), v(n, 0.0) {}
  void Step(std::vector<double>& w, const std::vector<double>& grad, double rate, long t, double l2) {
    const double b1 = 0.9, b2 = 0.999;
    // t must start at 1, since 0 would make both corrections zero and divide by them. At t = 1, m
    // is 0.1 g and c1 is 0.1, so the first step uses the full gradient.
    const double c1 = 1 - std::pow(b1, t), c2 = 1 - std::pow(b2, t);
    for (size_t i = 0; i < w.size(); ++i) {
      const double g = grad[i] + l2 * w[i];
      m[i] = b1 * m[i] + (1 - b1) * g;
      v[i] = b2 * v[i] + (1 - b2) * g * g;
      w[i] -= rate * (m[i] / c1) / (std::sqrt(v[i] / c2) + 1e-8);
    }
  }
};

}  // namespace

void Train(Mlp& m, const std::vector<double>& x, const std::vector<int>& labels, const TrainOptions& o) {
  const int n = static_cast<int>(labels.size());
  const int h = Mlp::kHidden;
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::mt19937_64 random(o.seed);
  Adam a_hb(m.hidden_bias.size()), a_hw(m.hidden_weights.size()), a_ob(m.output_bias.size()),
      a_ow(m.output_weights.size());
  std::vector<double> g_hb(m.hidden_bias.size()), g_hw(m.hidden_weights.size()), g_ob(m.output_bias.size()),
      g_ow(m.output_weights.size());
  std::vector<double> hidden(h), out(m.outputs), delta_out(m.outputs), delta_hidden(h);
  long step = 0;
  double rate = o.rate;
  for (int epoch = 0; epoch < o.epochs; ++epoch, rate *= o.decay) {
    std::shuffle(order.begin(), order.end(), random);
    for (int start = 0; start < n; start += o.batch) {
      // The last batch may be shorter: 100 rows in batches of 32 end with one of 4, and its
      // gradient is averaged over 4.
      const int end = std::min(n, start + o.batch);
      std::fill(g_hb.begin(), g_hb.end(), 0.0);
      std::fill(g_hw.begin(), g_hw.end(), 0.0);
      std::fill(g_ob.begin(), g_ob.end(), 0.0);
      std::fill(g_ow.begin(), g_ow.end(), 0.0);
      for (int b = start; b < end; ++b) {
        const int s = order[b];
        const double* xs = &x[static_cast<size_t>(s) * m.inputs];
        m.Forward(xs, hidden.data(), out.data());
        // For a sigmoid output with cross-entropy the slope cancels, which leaves output minus
        // target.
        for (int k = 0; k < m.outputs; ++k) delta_out[k] = out[k] - (labels[s] == k ? 1.0 : 0.0);
        for (int j = 0; j < h; ++j) {
          double d = 0;
          // Uses the output weights from before this batch's update, as the steps are taken only
          // after the whole batch.
          for (int k = 0; k < m.outputs; ++k) d += delta_out[k] * m.output_weights[static_cast<size_t>(k) * h + j];
          delta_hidden[j] = d * hidden[j] * (1 - hidden[j]);
        }
        for (int k = 0; k < m.outputs; ++k) {
          g_ob[k] += delta_out[k];
          for (int j = 0; j < h; ++j) g_ow[static_cast<size_t>(k) * h + j] += delta_out[k] * hidden[j];
        }
        for (int j = 0; j < h; ++j) {
          g_hb[j] += delta_hidden[j];
          double* g = &g_hw[static_cast<size_t>(j) * m.inputs];
          for (int i = 0; i < m.inputs; ++i) g[i] += delta_hidden[j] * xs[i];
        }
      }
      const double scale = 1.0 / (end - start);
      for (auto* g : {&g_hb, &g_hw, &g_ob, &g_ow})
        for (double& v : *g) v *= scale;
      ++step;
      // Biases get no weight decay, only the two weight matrices do.
      a_hb.Step(m.hidden_bias, g_hb, rate, step, 0.0);
      a_hw.Step(m.hidden_weights, g_hw, rate, step, o.l2);
      a_ob.Step(m.output_bias, g_ob, rate, step, 0.0);
      a_ow.Step(m.output_weights, g_ow, rate, step, o.l2);
    }
  }
}

// A weight of 0.3 becomes 307 in variant A and 614 in B. With a limit of 30000, clipping starts at
// about 29.3 in A and 14.6 in B.
int Quantise(const Mlp& m, bool variant_b, int32_t limit, std::vector<int32_t>* block) {
  const double scale = variant_b ? 2048.0 : 1024.0;
  int clipped = 0;
  block->clear();
  auto put = [&](double w) {
    double v = std::round(w * scale);
    if (v > limit || v < -limit) {
      ++clipped;
      v = std::clamp(v, -static_cast<double>(limit), static_cast<double>(limit));
    }
    block->push_back(static_cast<int32_t>(v));
  };
  // WriteBlock reads the values back in this order, so the two must change together.
  for (double b : m.hidden_bias) put(b);
  for (double b : m.output_bias) put(b);
  for (double w : m.hidden_weights) put(w);
  for (double w : m.output_weights) put(w);
  return clipped;
}

}  // namespace training
