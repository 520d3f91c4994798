/*
 * Generates repeatable integer weights and evaluates a two-layer sigmoid network with them in
 * fixed point. Both functions depend on one block layout: hidden biases, output biases, hidden
 * weights by unit, then output weights by unit.
 */
#include "fixture_neural.h"

#include <math.h>

int32_t FixtureWeightCount(int32_t inputs, int32_t outputs) {
  return kFixtureHidden + outputs + kFixtureHidden * inputs + outputs * kFixtureHidden;
}

void FixtureMakeWeights(int32_t inputs, int32_t outputs, uint32_t seed, int32_t spread_in, int32_t spread_out,
                        int32_t* block) {
  uint32_t state = seed;
  const int32_t biases = kFixtureHidden + outputs, hidden = kFixtureHidden * inputs;
  const int32_t n = FixtureWeightCount(inputs, outputs);
  for (int32_t i = 0; i < n; ++i) {
    /* The unsigned arithmetic wraps modulo 2^32, so a seed yields the same block on every
       platform. */
    state = state * 1664525u + 1013904223u; /* a fixed linear congruential sequence */
    const int32_t spread = i < biases ? spread_out : i < biases + hidden ? spread_in : spread_out;
    /* With a spread of 300 the remainder runs from 0 to 600, giving -300 to 300. */
    block[i] = (int32_t)((state >> 8) % (uint32_t)(2 * spread + 1)) - spread;
  }
}

/* Unit value of a sum: 0 and full scale beyond 45 units of the sigmoid's argument. */
static int32_t Unit(int32_t s, int32_t scale, int32_t full) {
  if (s <= -45 * scale) return 0;
  if (s >= 45 * scale) return full;
  return (int32_t)(full / (1.0 + exp(-(double)s / scale)));
}

void FixtureEvaluateTableNet(const FixtureTableNet* net, const int32_t* x, int32_t* out) {
  const int32_t* bias = net->weights;
  const int32_t* w = bias + kFixtureHidden + net->outputs;
  const int32_t* v = w + kFixtureHidden * net->inputs;
  const int32_t hidden_scale = net->variant == 2 ? 2048 : 1024;
  const int shift = net->variant == 2 ? 11 : 10;
  int32_t h[kFixtureHidden];
  for (int32_t j = 0; j < kFixtureHidden; ++j) {
    int32_t s = bias[j];
    /* Each product is shifted before it is added; shifting the finished sum instead would round
       differently and change the outputs. */
    for (int32_t i = 0; i < net->inputs; ++i) s += (w[j * net->inputs + i] * x[i]) >> 10;
    h[j] = Unit(s, hidden_scale, hidden_scale);
  }
  for (int32_t k = 0; k < net->outputs; ++k) {
    int32_t t = bias[kFixtureHidden + k];
    for (int32_t j = 0; j < kFixtureHidden; ++j) t += (v[k * kFixtureHidden + j] * h[j]) >> shift;
    /* The shift has already removed the hidden units' scale, 2^10 or 2^11; outputs end at 1024 in
       both variants. */
    out[k] = Unit(t, hidden_scale, 1024);
  }
}
