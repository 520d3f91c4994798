#include "neural_net.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
int32_t Clamp32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}
}  // namespace

int CmCheckLabelList(const char* label_list, int32_t declared_outputs, const char* class_string,
                     int32_t* output_map) {
  if (declared_outputs > kCmMaxOutputs) return kCmBadLabelList;
  if (!label_list || !class_string) return kCmBadLabelList;
  const size_t classes = std::strlen(class_string);
  if (classes > static_cast<size_t>(kCmMaxClasses)) return kCmBadLabelList;  // the map holds 50
  for (size_t p = 0; p < classes; ++p) output_map[p] = -1;
  int32_t index = 0;
  for (const char* c = label_list; *c; ++c) {
    if (*c == ',') {
      ++index;
      continue;
    }
    const char* found = std::strchr(class_string, *c);
    if (!found) continue;
    const size_t p = static_cast<size_t>(found - class_string);
    if (output_map[p] != -1) return kCmBadLabelList;
    output_map[p] = index;
  }
  if (index + 1 != declared_outputs) return kCmBadLabelList;
  for (size_t p = 0; p < classes; ++p)
    if (output_map[p] == -1) return kCmBadLabelList;
  return kCmOk;
}

int32_t CmSigmoid(int32_t sum, int32_t scale, int32_t maximum) {
  const int32_t cut = 45 * scale;
  if (sum <= -cut) return 0;
  if (sum >= cut) return maximum;
  return static_cast<int32_t>(maximum / (1.0 + std::exp(-static_cast<double>(sum) / scale)));
}

void CmEvaluateTableNetwork(const CmTableNetwork& net, const int32_t* features, int32_t* outputs) {
  const int32_t inputs = net.inputs;
  const int32_t n = net.outputs;
  const int32_t* biases = net.weights;
  const int32_t* hidden_weights = biases + kCmHiddenUnits + n;
  const int32_t* output_weights = hidden_weights + kCmHiddenUnits * inputs;
  // Variant B keeps the hidden layer at twice the resolution.
  const bool b = net.variant == CmNetVariant::kB;
  const int32_t hidden_scale = b ? 2048 : 1024;
  const int output_shift = b ? 11 : 10;
  // Products and sums are formed in 64 bits: identical to the 32-bit arithmetic for
  // every trained table (the trainer bounds the weights), and no overflow otherwise.
  int32_t hidden[kCmHiddenUnits];
  for (int j = 0; j < kCmHiddenUnits; ++j) {
    int64_t s = biases[j];
    const int32_t* w = hidden_weights + j * inputs;
    for (int32_t i = 0; i < inputs; ++i) s += (static_cast<int64_t>(w[i]) * features[i]) >> 10;
    hidden[j] = CmSigmoid(Clamp32(s), hidden_scale, hidden_scale);
  }
  for (int32_t k = 0; k < n; ++k) {
    int64_t t = biases[kCmHiddenUnits + k];
    const int32_t* v = output_weights + k * kCmHiddenUnits;
    for (int j = 0; j < kCmHiddenUnits; ++j) t += (static_cast<int64_t>(v[j]) * hidden[j]) >> output_shift;
    outputs[k] = CmSigmoid(Clamp32(t), hidden_scale, 1024);
  }
}

int CmScoreStandard(const CmModuleDesc& desc, const CmModuleState& state, const int32_t* feature12,
                    const int32_t* feature13, CmCharContext*, int32_t* scores) {
  int32_t o1[kCmMaxOutputs], o2[kCmMaxOutputs];
  CmEvaluateTableNetwork(desc.neural.net12, feature12, o1);
  CmEvaluateTableNetwork(desc.neural.net13, feature13, o2);
  for (int32_t p = 0; p < state.class_count; ++p) {
    const int32_t k = state.output_map[p];
    scores[p] = ((o1[k] + o2[k]) * 1000) / 2048;
  }
  return 0;
}
