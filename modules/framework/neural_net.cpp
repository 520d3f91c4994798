#include "neural_net.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

namespace {

// The sigmoid itself; constexpr so that the tables below are built by the compiler from the
// very same expression.
constexpr int32_t SigmoidValue(int32_t sum, int32_t scale, int32_t maximum) {
  const int32_t cut = 45 * scale;
  if (sum <= -cut) return 0;
  if (sum >= cut) return maximum;
  return static_cast<int32_t>(maximum / (1.0 + std::exp(-static_cast<double>(sum) / scale)));
}

}  // namespace

int32_t CmSigmoid(int32_t sum, int32_t scale, int32_t maximum) { return SigmoidValue(sum, scale, maximum); }

namespace {

// ---- The sigmoid from tables ----
// CmSigmoid is monotone in the sum (consecutive sums change e^(-sum/scale) by far more than its
// rounding error), so it is fixed by the least sum reaching each output value. A lookup
// guesses the value by interpolating the unrounded sigmoid between knots 64 sums apart and
// then steps to the exact one along those thresholds. The tables are constant data made at
// compile time: nothing is filled on first use, so threads never race for them.
template <int32_t kScale, int32_t kMaximum>
class SigmoidTable {
 public:
  static constexpr int32_t kCut = 45 * kScale;
  constexpr SigmoidTable() : knots_(), least_() {
    for (int32_t b = 0; b <= kKnots; ++b) {
      const int32_t sum = -kCut + b * kKnotStep;
      const double scaled = 256.0 * kMaximum / (1.0 + std::exp(-static_cast<double>(sum) / kScale));
      int64_t knot = static_cast<int64_t>(scaled + 0.5);  // rounded; the value is never negative
      // Kept rising and within 256 x the maximum, so that a guess never leaves the thresholds.
      const int64_t floor = b > 0 ? knots_[b - 1] : 0;
      knot = knot < floor ? floor : knot > 256LL * kMaximum ? 256LL * kMaximum : knot;
      knots_[b] = static_cast<uint32_t>(knot);
    }
    least_[0] = INT32_MIN;
    least_[kMaximum + 1] = INT32_MAX;
    // Every value from 1 to the maximum is reached at or below the upper cut-off.
    int32_t below = -kCut;  // SigmoidValue(below) < value
    for (int32_t value = 1; value <= kMaximum; ++value) {
      int32_t step = kKnotStep;
      while (SigmoidValue(below + step, kScale, kMaximum) < value) {
        below += step;
        step = kCut - below < kKnotStep ? kCut - below : kKnotStep;
      }
      int32_t lo = below, hi = below + step;  // SigmoidValue(lo) < value <= SigmoidValue(hi)
      while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (SigmoidValue(mid, kScale, kMaximum) < value)
          lo = mid;
        else
          hi = mid;
      }
      least_[value] = hi;
      below = lo;
    }
  }
  // The exact sum: the cut-offs lie well inside 32 bits, so they also stand for the clamp.
  constexpr int32_t operator()(int64_t exact_sum) const {
    if (exact_sum <= -kCut) return 0;
    if (exact_sum >= kCut) return kMaximum;
    const int32_t sum = static_cast<int32_t>(exact_sum);
    const uint32_t u = static_cast<uint32_t>(sum + kCut);
    const uint32_t b = u / kKnotStep, r = u % kKnotStep;
    int32_t value = static_cast<int32_t>((knots_[b] + (knots_[b + 1] - knots_[b]) * r / kKnotStep) >> 8);
    while (sum >= least_[value + 1]) ++value;
    while (sum < least_[value]) --value;
    return value;
  }

 private:
  static constexpr int32_t kKnotStep = 64;
  static constexpr int32_t kKnots = 2 * kCut / kKnotStep;
  uint32_t knots_[kKnots + 1];    // 256 x the sigmoid before truncation, rising
  int32_t least_[kMaximum + 2];   // least sum giving each value; the ends are sentinels
};

constexpr SigmoidTable<1024, 1024> kSigmoidA;
constexpr SigmoidTable<2048, 2048> kSigmoidBHidden;
constexpr SigmoidTable<2048, 1024> kSigmoidBOutput;

template <int32_t kScale, int32_t kMaximum>
constexpr const SigmoidTable<kScale, kMaximum>& Sigmoid() {
  if constexpr (kScale == 1024 && kMaximum == 1024)
    return kSigmoidA;
  else if constexpr (kScale == 2048 && kMaximum == 2048)
    return kSigmoidBHidden;
  else
    return kSigmoidBOutput;
}

// ---- Sums of shifted products ----
// Every product is shifted on its own (rounding toward minus infinity) before it is added.
template <int kShift, class Input>
int64_t ShiftedDot(const int32_t* w, const Input* x, int32_t n) {
  int64_t s = 0;
  for (int32_t i = 0; i < n; ++i) s += (static_cast<int64_t>(w[i]) * x[i]) >> kShift;
  return s;
}

// Network inputs up to this many, each within 16 bits, take the fast sums.
constexpr int32_t kMaxFastInputs = 256;
// Output rows taken together: their weights are 120 ints, 15 vectors of eight.
constexpr int32_t kRowGroup = 4;
static_assert(kRowGroup * kCmHiddenUnits == 120, "the grouped output rows fill 15 vectors");

#if defined(__SSE2__)
// The fast sums multiply 16-bit halves: weights are packed to 16 bits, which is exact when
// every weight lies within -32767..32766 (a saturated pack shows as 32767 or -32768; the
// range is tracked and reported). A product p = 65536 hi + lo (lo unsigned) shifts to
// hi x 2^(16 - shift) + (lo >> shift), so the high halves and the shifted low halves are
// summed apart and no product is widened.
class PackedWeights {
 public:
  __m128i Pack(const int32_t* w) {
    return Track(_mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 4))));
  }
  // Four weights in the low lanes (the high lanes repeat them).
  __m128i PackFour(const int32_t* w) {
    const __m128i w4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
    return Track(_mm_packs_epi32(w4, w4));
  }
  bool Exact() const {
    const __m128i out = _mm_or_si128(_mm_cmpgt_epi16(high_, _mm_set1_epi16(32766)),
                                     _mm_cmplt_epi16(low_, _mm_set1_epi16(-32767)));
    return _mm_movemask_epi8(out) == 0;
  }

 private:
  __m128i Track(__m128i w16) {
    high_ = _mm_max_epi16(w16, high_);
    low_ = _mm_min_epi16(w16, low_);
    return w16;
  }
  __m128i high_ = _mm_set1_epi16(-32768), low_ = _mm_set1_epi16(32767);
};

// The shifted products of eight 16-bit pairs, summed two by two into four 32-bit lanes.
template <int kShift>
__m128i PairTerms(__m128i w16, __m128i x16) {
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i high = _mm_madd_epi16(_mm_mulhi_epi16(w16, x16), ones);
  const __m128i low = _mm_madd_epi16(_mm_srli_epi16(_mm_mullo_epi16(w16, x16), kShift), ones);
  return _mm_add_epi32(_mm_slli_epi32(high, 16 - kShift), low);
}

int32_t LaneSum(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(v);
}

// Row sums of shifted products of 16-bit values: the high halves of the products summed
// in pairs into 32-bit lanes, the shifted low halves in 16-bit lanes. The high halves are
// below 2^14 and the low ones below 2^(16 - shift), so with at most kMaxFastInputs terms
// no lane overflows.
template <int kShift>
class RowSum {
 public:
  void Add(__m128i w16, __m128i x16) {
    high_ = _mm_add_epi32(high_, _mm_madd_epi16(_mm_mulhi_epi16(w16, x16), _mm_set1_epi16(1)));
    low_ = _mm_add_epi16(low_, _mm_srli_epi16(_mm_mullo_epi16(w16, x16), kShift));
  }
  int32_t Total() const {
    return LaneSum(_mm_add_epi32(_mm_slli_epi32(high_, 16 - kShift), _mm_madd_epi16(low_, _mm_set1_epi16(1))));
  }

 private:
  __m128i high_ = _mm_setzero_si128(), low_ = _mm_setzero_si128();
};

// Two rows of n weights (w and w + n) over the same inputs, held as 16-bit values in x.
template <int kShift>
bool FastDotTwoRows(const int32_t* w, const int16_t* x, int32_t n, int64_t* sums) {
  PackedWeights packed;
  RowSum<kShift> first, second;
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i x16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
    first.Add(packed.Pack(w + i), x16);
    second.Add(packed.Pack(w + n + i), x16);
  }
  if (i + 4 <= n) {
    // The high lanes multiply by zero.
    const __m128i x16 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + i));
    first.Add(packed.PackFour(w + i), x16);
    second.Add(packed.PackFour(w + n + i), x16);
    i += 4;
  }
  if (!packed.Exact()) return false;
  sums[0] = first.Total() + ShiftedDot<kShift>(w + i, x + i, n - i);
  sums[1] = second.Total() + ShiftedDot<kShift>(w + n + i, x + i, n - i);
  return true;
}

// One row, the rows on either side of the two-row form.
template <int kShift>
bool FastDot(const int32_t* w, const int16_t* x, int32_t n, int64_t* sum) {
  PackedWeights packed;
  RowSum<kShift> row;
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) row.Add(packed.Pack(w + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i)));
  if (i + 4 <= n) {
    row.Add(packed.PackFour(w + i), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + i)));
    i += 4;
  }
  if (!packed.Exact()) return false;
  *sum = row.Total() + ShiftedDot<kShift>(w + i, x + i, n - i);
  return true;
}

// Four output rows at once over the hidden values repeated four times (h4): terms(c) gives
// vector c's pair products. A pair of lanes never straddles two rows (30 is even); the rows
// change inside vectors 3, 7 and 11.
template <class Terms>
void FourRowSums(const Terms& terms, int64_t* sums) {
  __m128i acc[kRowGroup] = {};
  // Lanes below the row change, per straddling vector.
  const __m128i first[3] = {_mm_set_epi32(0, -1, -1, -1), _mm_set_epi32(0, 0, -1, -1), _mm_set_epi32(0, 0, 0, -1)};
#pragma GCC unroll 4
  for (int r = 0; r < kRowGroup; ++r) {
    // Row r covers vectors 4r - (r > 0) .. 4r + 3 in part.
#pragma GCC unroll 3
    for (int c = 4 * r; c < 4 * r + 3; ++c) acc[r] = _mm_add_epi32(acc[r], terms(c));
    if (r + 1 < kRowGroup) {
      const __m128i t = terms(4 * r + 3);
      acc[r] = _mm_add_epi32(acc[r], _mm_and_si128(first[r], t));
      acc[r + 1] = _mm_add_epi32(acc[r + 1], _mm_andnot_si128(first[r], t));
    }
  }
  // Transposed lane sums: one 32-bit sum per row.
  const __m128i s01 = _mm_add_epi32(_mm_unpacklo_epi32(acc[0], acc[1]), _mm_unpackhi_epi32(acc[0], acc[1]));
  const __m128i s23 = _mm_add_epi32(_mm_unpacklo_epi32(acc[2], acc[3]), _mm_unpackhi_epi32(acc[2], acc[3]));
  alignas(16) int32_t total[kRowGroup];
  _mm_store_si128(reinterpret_cast<__m128i*>(total),
                  _mm_add_epi32(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23)));
  for (int r = 0; r < kRowGroup; ++r) sums[r] = total[r];
}

// Weights packed on the fly; false (sums to be redone) when one did not fit 16 bits.
template <int kShift>
bool FastDotFourRows(const int32_t* v, const int16_t* h4, int64_t* sums) {
  PackedWeights packed;
  FourRowSums(
      [&](int c) {
        return PairTerms<kShift>(packed.Pack(v + 8 * c), _mm_loadu_si128(reinterpret_cast<const __m128i*>(h4 + 8 * c)));
      },
      sums);
  return packed.Exact();
}
// The same sums over weights packed once beforehand (see CmPackNetwork): the very same
// lanes, without packing and range tracking on every call.
template <int kShift>
void PackedDotTwoRows(const int16_t* w16, const int32_t* w, const int16_t* x, int32_t n, int64_t* sums) {
  RowSum<kShift> first, second;
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i x16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
    first.Add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w16 + i)), x16);
    second.Add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w16 + n + i)), x16);
  }
  if (i + 4 <= n) {
    // The high lanes multiply by zero.
    const __m128i x16 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + i));
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w16 + i));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w16 + n + i));
    first.Add(_mm_unpacklo_epi64(a, a), x16);
    second.Add(_mm_unpacklo_epi64(b, b), x16);
    i += 4;
  }
  sums[0] = first.Total() + ShiftedDot<kShift>(w + i, x + i, n - i);
  sums[1] = second.Total() + ShiftedDot<kShift>(w + n + i, x + i, n - i);
}

template <int kShift>
void PackedDot(const int16_t* w16, const int32_t* w, const int16_t* x, int32_t n, int64_t* sum) {
  RowSum<kShift> row;
  int32_t i = 0;
  for (; i + 8 <= n; i += 8)
    row.Add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w16 + i)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i)));
  if (i + 4 <= n) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w16 + i));
    row.Add(_mm_unpacklo_epi64(a, a), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + i)));
    i += 4;
  }
  *sum = row.Total() + ShiftedDot<kShift>(w + i, x + i, n - i);
}

template <int kShift>
void PackedDotFourRows(const int16_t* v16, const int16_t* h4, int64_t* sums) {
  FourRowSums(
      [&](int c) {
        return PairTerms<kShift>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v16 + 8 * c)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(h4 + 8 * c)));
      },
      sums);
}

#else
template <int kShift>
bool FastDot(const int32_t* w, const int16_t* x, int32_t n, int64_t* sum) {
  *sum = ShiftedDot<kShift>(w, x, n);
  return true;
}

template <int kShift>
bool FastDotTwoRows(const int32_t* w, const int16_t* x, int32_t n, int64_t* sums) {
  sums[0] = ShiftedDot<kShift>(w, x, n);
  sums[1] = ShiftedDot<kShift>(w + n, x, n);
  return true;
}

template <int kShift>
bool FastDotFourRows(const int32_t* v, const int16_t* h4, int64_t* sums) {
  for (int r = 0; r < kRowGroup; ++r) sums[r] = ShiftedDot<kShift>(v + r * kCmHiddenUnits, h4, kCmHiddenUnits);
  return true;
}
#endif

// Sums are formed exactly: identical to the 32-bit arithmetic for every trained table (the
// trainer bounds the weights), and no overflow otherwise. A sum beyond 32 bits counts as
// clamped to 32 bits, which the sigmoid's cut-offs do by themselves.
template <int32_t kHiddenScale, int kOutputShift>
void Evaluate(const CmTableNetwork& net, const int16_t* packed_weights, const int32_t* features, int32_t* outputs) {
  const int32_t inputs = net.inputs;
  const int32_t n = net.outputs;
  const int32_t* biases = net.weights;
  const int32_t* hidden_weights = biases + kCmHiddenUnits + n;
  const int32_t* output_weights = hidden_weights + kCmHiddenUnits * inputs;
  const SigmoidTable<kHiddenScale, kHiddenScale>& hidden_sigmoid = Sigmoid<kHiddenScale, kHiddenScale>();
  const SigmoidTable<kHiddenScale, 1024>& output_sigmoid = Sigmoid<kHiddenScale, 1024>();

  int16_t x[kMaxFastInputs];
  bool fast = inputs <= kMaxFastInputs;
  if (fast) {
    int32_t high = 0, low = 0;
    for (int32_t i = 0; i < inputs; ++i) {
      high = std::max(high, features[i]);
      low = std::min(low, features[i]);
      x[i] = static_cast<int16_t>(features[i]);
    }
    fast = high <= INT16_MAX && low >= INT16_MIN;
  }
  // The hidden values, repeated for the grouped output rows.
  alignas(16) int16_t h4[kRowGroup * kCmHiddenUnits];
  static_assert(kCmHiddenUnits % 2 == 0, "hidden units are taken two by two");
#if defined(__SSE2__)
  const int16_t* packed = fast ? packed_weights : nullptr;
#endif
  for (int j = 0; j < kCmHiddenUnits; j += 2) {
    const int32_t* w = hidden_weights + j * inputs;
    int64_t dots[2];
#if defined(__SSE2__)
    if (packed)
      PackedDotTwoRows<10>(packed + j * inputs, w, x, inputs, dots);
    else
#endif
    if (!fast || !FastDotTwoRows<10>(w, x, inputs, dots))
      for (int r = 0; r < 2; ++r) dots[r] = ShiftedDot<10>(w + r * inputs, features, inputs);
    for (int r = 0; r < 2; ++r) h4[j + r] = static_cast<int16_t>(hidden_sigmoid(biases[j + r] + dots[r]));
  }
  for (int r = 1; r < kRowGroup; ++r) std::memcpy(h4 + r * kCmHiddenUnits, h4, sizeof(int16_t) * kCmHiddenUnits);
  const int16_t* hidden = h4;
  int32_t k = 0;
#if defined(__SSE2__)
  // The output rows need the packed weights but not the inputs' range.
  const int16_t* packed_outputs = packed_weights ? packed_weights + kCmHiddenUnits * inputs : nullptr;
#endif
  for (; k + kRowGroup <= n; k += kRowGroup) {
    int64_t dots[kRowGroup];
    const int32_t* v = output_weights + k * kCmHiddenUnits;
#if defined(__SSE2__)
    if (packed_outputs)
      PackedDotFourRows<kOutputShift>(packed_outputs + k * kCmHiddenUnits, h4, dots);
    else
#endif
    if (!FastDotFourRows<kOutputShift>(v, h4, dots))
      for (int r = 0; r < kRowGroup; ++r)
        dots[r] = ShiftedDot<kOutputShift>(v + r * kCmHiddenUnits, hidden, kCmHiddenUnits);
    for (int r = 0; r < kRowGroup; ++r)
      outputs[k + r] = output_sigmoid(biases[kCmHiddenUnits + k + r] + dots[r]);
  }
  for (; k < n; ++k) {
    const int32_t* v = output_weights + k * kCmHiddenUnits;
    int64_t dot;
#if defined(__SSE2__)
    if (packed_outputs)
      PackedDot<kOutputShift>(packed_outputs + k * kCmHiddenUnits, v, hidden, kCmHiddenUnits, &dot);
    else
#endif
    if (!FastDot<kOutputShift>(v, hidden, kCmHiddenUnits, &dot))
      dot = ShiftedDot<kOutputShift>(v, hidden, kCmHiddenUnits);
    outputs[k] = output_sigmoid(biases[kCmHiddenUnits + k] + dot);
  }
}

}  // namespace

int32_t CmNetworkSigmoid(int32_t sum, int32_t scale, int32_t maximum) {
  if (scale == 1024 && maximum == 1024) return Sigmoid<1024, 1024>()(sum);
  if (scale == 2048 && maximum == 2048) return Sigmoid<2048, 2048>()(sum);
  if (scale == 2048 && maximum == 1024) return Sigmoid<2048, 1024>()(sum);
  return CmSigmoid(sum, scale, maximum);
}

namespace {

void EvaluateEither(const CmTableNetwork& net, const int16_t* packed, const int32_t* features, int32_t* outputs) {
  // Variant B keeps the hidden layer at twice the resolution.
  if (net.variant == CmNetVariant::kB)
    Evaluate<2048, 11>(net, packed, features, outputs);
  else
    Evaluate<1024, 10>(net, packed, features, outputs);
}

}  // namespace

void CmEvaluateTableNetwork(const CmTableNetwork& net, const int32_t* features, int32_t* outputs) {
  EvaluateEither(net, nullptr, features, outputs);
}

bool CmPackNetwork(const CmTableNetwork& net, CmPackedNetwork* out) {
  out->packed_from = nullptr;
  if (!net.weights || net.inputs < 1 || net.outputs < 0) return false;
  const int64_t count = int64_t{kCmHiddenUnits} * (int64_t{net.inputs} + net.outputs);
  if (count > kCmPackedWeights) return false;
  const int32_t* w = net.weights + kCmHiddenUnits + net.outputs;
  // The range in which the per-call packing is exact as well.
  for (int64_t i = 0; i < count; ++i)
    if (w[i] < -32767 || w[i] > 32766) return false;
  for (int64_t i = 0; i < count; ++i) out->weights[i] = static_cast<int16_t>(w[i]);
  out->packed_from = net.weights;
  return true;
}

void CmEvaluatePackedNetwork(const CmTableNetwork& net, const CmPackedNetwork& packed, const int32_t* features,
                             int32_t* outputs) {
#if defined(__SSE2__)
  if (packed.packed_from && packed.packed_from == net.weights) {
    EvaluateEither(net, packed.weights, features, outputs);
    return;
  }
#endif
  EvaluateEither(net, nullptr, features, outputs);
}

void CmMapPairScores(const CmModuleState& state, const int32_t* o12, const int32_t* o13, int32_t* scores) {
  for (int32_t p = 0; p < state.class_count; ++p) scores[p] = CmPairScore(o12, o13, state.output_map[p]);
}

int CmScoreStandard(const CmModuleDesc& desc, const CmModuleState& state, const int32_t* feature12,
                    const int32_t* feature13, CmCharContext*, int32_t* scores) {
  int32_t o1[kCmMaxOutputs], o2[kCmMaxOutputs];
  CmEvaluatePackedNetwork(desc.neural.net12, state.packed12, feature12, o1);
  CmEvaluatePackedNetwork(desc.neural.net13, state.packed13, feature13, o2);
  CmMapPairScores(state, o1, o2, scores);
  return 0;
}

int CmScoreSecondShapes(const CmModuleDesc& desc, const CmModuleState& state, const int32_t* feature12,
                        const int32_t* feature13, CmCharContext*, int32_t* scores) {
  int32_t o1[kCmMaxOutputs], o2[kCmMaxOutputs];
  CmEvaluatePackedNetwork(desc.neural.net12, state.packed12, feature12, o1);
  CmEvaluatePackedNetwork(desc.neural.net13, state.packed13, feature13, o2);
  const int32_t outputs = desc.neural.net12.outputs;
  auto score = [&](int32_t k) { return CmPairScore(o1, o2, k); };
  for (int32_t p = 0; p < state.class_count; ++p) {
    const int32_t k = state.output_map[p];
    scores[p] = score(k);
    for (const int32_t* pair = desc.neural.second_shapes; pair && pair[0] >= 0 && pair[1] >= 0; pair += 2)
      if (pair[0] == k && pair[1] < outputs && score(pair[1]) > scores[p]) scores[p] = score(pair[1]);
  }
  return 0;
}

int CmHasBlankEdgeRows(const CmImageArray* image) {
  if (!image || image->kind != 1 || !image->grey8 || image->width < 0 || image->height < 15) return 0;
  const auto blank = [&](int32_t row) {
    const uint8_t* pixels = image->grey8[row];
    if (!pixels) return false;
    int32_t ink = 0;
    for (int32_t x = 0; x < image->width && ink <= 2; ++x) ink += pixels[x] == 0;
    return ink <= 2;
  };
  for (int32_t y = 0; y < 5; ++y)
    if (!blank(y)) return 0;
  for (int32_t y = image->height - 4; y < image->height; ++y)
    if (!blank(y)) return 0;
  return 1;
}

namespace {

// Scores of the second pair's classes from its own outputs; a description without a
// second pair changes nothing.
void ScoreSecondPair(const CmModuleDesc& desc, const CmModuleState& state, const int32_t* feature12,
                     const int32_t* feature13, int32_t* scores) {
  const CmNeuralDesc& n = desc.neural;
  if (!n.pair12.weights || !n.pair13.weights || !n.pair_classes || n.pair12.outputs != n.pair13.outputs) return;
  int32_t q1[kCmMaxOutputs], q2[kCmMaxOutputs];
  CmEvaluateTableNetwork(n.pair12, feature12, q1);
  CmEvaluateTableNetwork(n.pair13, feature13, q2);
  for (int32_t k = 0; k < n.pair12.outputs && n.pair_classes[k]; ++k) {
    const char* at = std::strchr(n.class_string, n.pair_classes[k]);
    if (!at) continue;
    const int32_t p = static_cast<int32_t>(at - n.class_string);
    if (p < state.class_count) scores[p] = CmPairScore(q1, q2, k);
  }
}

}  // namespace

int CmScoreSmallLetters(const CmModuleDesc& desc, const CmModuleState& state, const int32_t* feature12,
                        const int32_t* feature13, CmCharContext* context, int32_t* scores) {
  CmScoreStandard(desc, state, feature12, feature13, context, scores);
  if (context && CmHasBlankEdgeRows(context->image)) ScoreSecondPair(desc, state, feature12, feature13, scores);
  return 0;
}

int CmScoreFirstClassPair(const CmModuleDesc& desc, const CmModuleState& state, const int32_t* feature12,
                          const int32_t* feature13, CmCharContext* context, int32_t* scores) {
  CmScoreStandard(desc, state, feature12, feature13, context, scores);
  int32_t best = 0;
  for (int32_t p = 1; p < state.class_count; ++p)
    if (scores[p] > scores[best]) best = p;
  if (best == 0 && state.class_count > 0) ScoreSecondPair(desc, state, feature12, feature13, scores);
  return 0;
}
