/* A fixed-point two-layer table network as the country modules evaluate them (test fixtures
 * only), with weights made by a fixed formula so that a test can rebuild them. */
#ifndef FIXTURE_NEURAL_H
#define FIXTURE_NEURAL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { kFixtureHidden = 30 };

/* The RCA fixture module's two networks (48 and 64 inputs, 4 outputs each). */
#define FIXTURE_RCA_SEED1 11u
#define FIXTURE_RCA_SEED2 12u
#define FIXTURE_SPREAD_IN1 300
#define FIXTURE_SPREAD_IN2 400
#define FIXTURE_SPREAD_OUT 2000
#define FIXTURE_RCA_WEIGHTS1 (30 + 4 + 30 * 48 + 4 * 30)
#define FIXTURE_RCA_WEIGHTS2 (30 + 4 + 30 * 64 + 4 * 30)

/* Variant 1 (A): hidden and output units 0..1024. Variant 2 (B): hidden units 0..2048. */
typedef struct FixtureTableNet {
  int32_t inputs;
  int32_t outputs;
  int variant;
  const int32_t* weights; /* 30 + N biases, 30 x I hidden weights, N x 30 output weights */
} FixtureTableNet;

int32_t FixtureWeightCount(int32_t inputs, int32_t outputs);
/* Deterministic weights: hidden weights in +-spread_in, output weights in +-spread_out. */
void FixtureMakeWeights(int32_t inputs, int32_t outputs, uint32_t seed, int32_t spread_in, int32_t spread_out,
                        int32_t* block);
void FixtureEvaluateTableNet(const FixtureTableNet* net, const int32_t* x, int32_t* out);

#ifdef __cplusplus
}
#endif

#endif
