#include "im_resample.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

// SSE2 is in every x86-64 build; other targets take the plain loops, which give the same values.
#if defined(__SSE2__)
#define IM_RESAMPLE_SSE2 1
#include <emmintrin.h>
#include <immintrin.h>
#else
#define IM_RESAMPLE_SSE2 0
#endif

namespace {

// Target column j samples source column j (Ws - 1) / (Wt - 1); the corners stay pinned.
double Scale(int32_t source, int32_t target) {
  return target > 1 ? static_cast<double>(source - 1) / static_cast<double>(target - 1) : 0.0;
}

template <class T>
T** PlaneRows(const ImageArray& a, int plane);
template <>
uint8_t** PlaneRows<uint8_t>(const ImageArray& a, int plane) {
  return plane == 0 ? (ImKindIsColour(a.kind) ? a.red8 : a.grey8) : plane == 1 ? a.green8 : a.blue8;
}
template <>
uint16_t** PlaneRows<uint16_t>(const ImageArray& a, int plane) {
  return plane == 0 ? (ImKindIsColour(a.kind) ? a.red16 : a.grey16) : plane == 1 ? a.green16 : a.blue16;
}

int Planes(const ImageArray& a) { return ImKindIsColour(a.kind) ? 3 : 1; }

template <class T>
struct Plane {
  T** src;
  T** dst;
};

// malloc-backed table that frees itself; null when allocation failed.
template <class T>
struct Table {
  explicit Table(size_t n) : p(static_cast<T*>(std::malloc(sizeof(T) * (n ? n : 1)))) {}
  ~Table() { std::free(p); }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  T* p;
};

// ---- Methods 1 and 11: nearest; `row_of` gives the source row of a target row ----
template <class T, class RowOf>
void Nearest(const ImageArray& s, const ImageArray& t, const int32_t* cols, RowOf row_of) {
  for (int p = 0; p < Planes(s); ++p) {
    T** src = PlaneRows<T>(s, p);
    T** dst = PlaneRows<T>(t, p);
    for (int32_t i = 0; i < t.height; ++i) {
      const T* in = src[row_of(i)];
      T* out = dst[i];
      for (int32_t j = 0; j < t.width; ++j) out[j] = in[cols[j]];
    }
  }
}

// ---- Bilinear methods (2, 9, 10): every source row is interpolated along the row once ----

// Two horizontally interpolated source rows: consecutive target rows mostly share theirs, so
// each source row is interpolated once and the vertical step runs over contiguous values.
template <class V>
class RowPair {
 public:
  explicit RowPair(int32_t width) : buffer_(2 * static_cast<size_t>(width)), width_(width) {}
  bool ok() const { return buffer_.p != nullptr; }
  void Reset() { tag_[0] = tag_[1] = -1; }
  // The interpolated row `row`, made with make(row, out) unless it is at hand; the slot of
  // `keep` (the other row the caller needs now) is not reused.
  template <class Make>
  const V* Get(int32_t row, int32_t keep, Make make) {
    for (int k = 0; k < 2; ++k)
      if (tag_[k] == row) return buffer_.p + k * width_;
    const int k = tag_[0] == keep ? 1 : 0;
    tag_[k] = row;
    make(row, buffer_.p + k * width_);
    return buffer_.p + k * width_;
  }

 private:
  Table<V> buffer_;
  int64_t width_;
  int32_t tag_[2] = {-1, -1};
};

// A sampled row or column and its neighbour: the next one, or the one before for the last.
struct Neighbours {
  int32_t first, second;
};
Neighbours WithNeighbour(int32_t first, int32_t size) { return {first, first == size - 1 ? first - 1 : first + 1}; }

#if IM_RESAMPLE_SSE2
__m128i Load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
// Tables come from malloc, which aligns to 16 bytes, and vector loops read them from
// multiples of 8 entries.
__m128i LoadAligned128(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }
void Store128(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Sixteen 32-bit values known to lie in 0..255, as bytes.
__m128i PackBytes(__m128i a, __m128i b, __m128i c, __m128i d) {
  return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}

[[gnu::always_inline]] inline int BytePair(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
// The byte pairs (s(c), s(c + 1)) of eight columns c, one pair per 16-bit lane.
template <int... K>
[[gnu::always_inline]] inline __m128i GatherPairs(const uint8_t* in, const int32_t* cols,
                                                  std::integer_sequence<int, K...>) {
  __m128i v = _mm_setzero_si128();
  ((v = _mm_insert_epi16(v, BytePair(in + cols[K]), K)), ...);
  return v;
}
#endif

// ---- Method 2: bilinear, floating point ----
// Columns are increasing, so those whose second column is the next one come first: `paired`
// of them, which a vector loop reads as neighbour pairs.
struct LinearColumns {
  LinearColumns(int32_t source, int32_t target) : ix(target), ix2(target), fx(target) {
    if (!ok()) return;
    const double sx = Scale(source, target);
    for (int32_t j = 0; j < target; ++j) {
      const double x = j * sx;
      const int32_t i = static_cast<int32_t>(x);
      ix.p[j] = i;
      ix2.p[j] = WithNeighbour(i, source).second;
      fx.p[j] = x - i;
      if (i < source - 1) paired = j + 1;
    }
  }
  bool ok() const { return ix.p && ix2.p && fx.p; }
  Table<int32_t> ix, ix2;
  Table<double> fx;
  int32_t paired = 0;
};

// Along the row as a + f (b - a): equal neighbours give exactly their value, so flat areas
// stay flat under the truncation.
template <class T>
void LinearRow(const T* in, const LinearColumns& c, int32_t width, double* out) {
  const int32_t* ix = c.ix.p;
  const int32_t* ix2 = c.ix2.p;
  const double* fx = c.fx.p;
  int32_t j = 0;
#if IM_RESAMPLE_SSE2
  if constexpr (sizeof(T) == 1) {
    // Samples and differences become doubles exactly through the 2^52 exponent pattern:
    // the bits 0x43300000'xxxxxxxx are the double 2^52 + x. Differences carry 256 so they
    // stay positive.
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xff), bias = _mm_set1_epi16(256);
    const __m128i exponent = _mm_set1_epi32(0x43300000);
    const __m128d offset = _mm_set1_pd(4503599627370496.0), biased_offset = _mm_set1_pd(4503599627370496.0 + 256);
    auto two = [&](int32_t k, __m128i a32, __m128i d32, bool high) {
      const __m128i a64 = high ? _mm_unpackhi_epi32(a32, exponent) : _mm_unpacklo_epi32(a32, exponent);
      const __m128i d64 = high ? _mm_unpackhi_epi32(d32, exponent) : _mm_unpacklo_epi32(d32, exponent);
      const __m128d a = _mm_sub_pd(_mm_castsi128_pd(a64), offset);
      const __m128d d = _mm_sub_pd(_mm_castsi128_pd(d64), biased_offset);
      _mm_storeu_pd(out + k, _mm_add_pd(a, _mm_mul_pd(_mm_load_pd(fx + k), d)));  // table aligned as above
    };
    for (const int32_t paired = c.paired; j + 8 <= paired; j += 8) {
      const __m128i v = GatherPairs(in, ix + j, std::make_integer_sequence<int, 8>{});
      const __m128i a16 = _mm_and_si128(v, low);
      const __m128i d16 = _mm_add_epi16(_mm_sub_epi16(_mm_srli_epi16(v, 8), a16), bias);
      const __m128i a_low = _mm_unpacklo_epi16(a16, zero), d_low = _mm_unpacklo_epi16(d16, zero);
      const __m128i a_high = _mm_unpackhi_epi16(a16, zero), d_high = _mm_unpackhi_epi16(d16, zero);
      two(j, a_low, d_low, false);
      two(j + 2, a_low, d_low, true);
      two(j + 4, a_high, d_high, false);
      two(j + 6, a_high, d_high, true);
    }
  }
#endif
  for (; j < width; ++j) out[j] = in[ix[j]] + fx[j] * (double(in[ix2[j]]) - in[ix[j]]);
}

// Between two interpolated rows the same way, truncated; the values lie between the rows'
// values, so they fit the sample type.
template <class T>
void LinearStep(const double* top, const double* bottom, double fy, int32_t width, T* out) {
  int32_t j = 0;
#if IM_RESAMPLE_SSE2
  if constexpr (sizeof(T) == 1) {
    const __m128d f = _mm_set1_pd(fy);
    auto two = [&](int32_t k) {
      const __m128d a = _mm_loadu_pd(top + k), b = _mm_loadu_pd(bottom + k);
      return _mm_cvttpd_epi32(_mm_add_pd(a, _mm_mul_pd(f, _mm_sub_pd(b, a))));
    };
    auto four = [&](int32_t k) { return _mm_unpacklo_epi64(two(k), two(k + 2)); };
    for (; j + 16 <= width; j += 16) Store128(out + j, PackBytes(four(j), four(j + 4), four(j + 8), four(j + 12)));
  }
#endif
  for (; j < width; ++j) out[j] = static_cast<T>(top[j] + fy * (bottom[j] - top[j]));
}

template <class T>
bool Bilinear(const ImageArray& s, const ImageArray& t) {
  const LinearColumns cols(s.width, t.width);
  RowPair<double> rows(t.width);
  if (!cols.ok() || !rows.ok()) return false;
  const double sy = Scale(s.height, t.height);
  for (int p = 0; p < Planes(s); ++p) {
    T** src = PlaneRows<T>(s, p);
    T** dst = PlaneRows<T>(t, p);
    rows.Reset();
    auto horizontal = [&](int32_t r, double* out) { LinearRow(src[r], cols, t.width, out); };
    for (int32_t i = 0; i < t.height; ++i) {
      const double y = i * sy;
      const Neighbours r = WithNeighbour(static_cast<int32_t>(y), s.height);
      const double* top = rows.Get(r.first, r.second, horizontal);
      const double* bottom = rows.Get(r.second, r.first, horizontal);
      LinearStep(top, bottom, y - r.first, t.width, dst[i]);
    }
  }
  return true;
}

// ---- Methods 9 and 10: bilinear, integer ----
// With sx = j (Ws - 1): column sx div cw weighted cw - (sx mod cw), its second column weighted
// sx mod cw. Columns below `paired` have the next column as second one; while cw fits 16 bits
// their weights are also kept as interleaved 16-bit pairs for a multiply-add over byte pairs.
struct IntColumns {
  IntColumns(int32_t source, int32_t target)
      : cw(target - 1), col(target), col2(target), left(target), right(target),
        pairs(cw <= INT16_MAX ? 2 * static_cast<size_t>(target) : 0) {
    if (!ok()) return;
    // j (Ws - 1) = c cw + rest, stepped along j without a division per column.
    const int64_t step = source - 1, step_c = step / cw, step_rest = step % cw;
    int64_t c = 0, rest = 0;
    for (int32_t j = 0; j < target; ++j) {
      if (j > 0) {
        c += step_c;
        rest += step_rest;
        if (rest >= cw) rest -= cw, ++c;
      }
      col.p[j] = static_cast<int32_t>(c);
      col2.p[j] = WithNeighbour(static_cast<int32_t>(c), source).second;
      left.p[j] = static_cast<int32_t>(cw - rest);
      right.p[j] = static_cast<int32_t>(rest);
      if (c < source - 1) paired = j + 1;
      if (cw <= INT16_MAX) {
        pairs.p[2 * j] = static_cast<int16_t>(left.p[j]);
        pairs.p[2 * j + 1] = static_cast<int16_t>(right.p[j]);
      }
    }
  }
  bool ok() const { return col.p && col2.p && left.p && right.p && pairs.p; }
  bool PairWeights() const { return cw <= INT16_MAX; }
  // Per block of eight paired columns, the byte shuffle that takes their byte pairs out of the
  // sixteen source samples from the block's first column, where they lie within them and the
  // row holds them all; the first byte is 0xFF where they do not (taken one by one then).
  void MakeShuffles(int32_t source) {
    const int32_t blocks = PairWeights() ? paired / 8 : 0;
    shuffles.reset(static_cast<uint8_t*>(std::malloc(16 * static_cast<size_t>(blocks ? blocks : 1))));
    if (!shuffles) return;
    for (int32_t b = 0; b < blocks; ++b) {
      const int32_t* c = col.p + 8 * b;
      uint8_t* m = shuffles.get() + 16 * b;
      if (c[7] + 1 - c[0] > 15 || c[0] + 16 > source) {
        m[0] = 0xFF;
        continue;
      }
      for (int k = 0; k < 8; ++k) m[2 * k] = static_cast<uint8_t>(c[k] - c[0]), m[2 * k + 1] = m[2 * k] + 1;
    }
  }
  int64_t cw;
  Table<int32_t> col, col2, left, right;
  Table<int16_t> pairs;
  int32_t paired = 0;
  struct FreeBytes {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, FreeBytes> shuffles;
};

// n / d as (n m) >> shift, exact for every n below 2^31 (Granlund and Montgomery: m is
// 2^shift / d rounded up, shift = 31 + ceil(log2 d), so m < 2^32 and n m < 2^63).
struct Reciprocal {
  explicit Reciprocal(uint64_t d) {
    int l = 0;
    while ((uint64_t{1} << l) < d) ++l;
    shift = 31 + l;
    m = ((uint64_t{1} << shift) + d - 1) / d;
  }
  uint32_t Divide(uint32_t n) const { return static_cast<uint32_t>((n * m) >> shift); }
  uint64_t m;
  int shift;
};

#if IM_RESAMPLE_SSE2
bool HasByteShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

bool HasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// The paired columns of IntRow with each block's byte pairs shuffled out of one load where its
// table allows, else gathered; the same sums. Returns the first column left.
__attribute__((target("ssse3"))) int32_t IntRowShuffled(const uint8_t* in, const IntColumns& c, uint32_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const int32_t* col = c.col.p;
  const int16_t* weights = c.pairs.p;
  const uint8_t* shuffles = c.shuffles.get();
  int32_t j = 0;
  for (const int32_t paired = c.paired; j + 8 <= paired; j += 8) {
    const uint8_t* m = shuffles + 2 * j;
    const __m128i v = m[0] != 0xFF
                          ? _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + col[j])),
                                             _mm_load_si128(reinterpret_cast<const __m128i*>(m)))
                          : GatherPairs(in, col + j, std::make_integer_sequence<int, 8>{});
    const int16_t* w = weights + 2 * j;
    Store128(out + j, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), LoadAligned128(w)));
    Store128(out + j + 4, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), LoadAligned128(w + 8)));
  }
  return j;
}

// The same on 256-bit vectors: a block's shuffled byte pairs widened to 16-bit lanes in one
// step, so eight sums take one multiply-add and one store.
__attribute__((target("avx2"))) int32_t IntRowShuffledWide(const uint8_t* in, const IntColumns& c, uint32_t* out) {
  const int32_t* col = c.col.p;
  const int16_t* weights = c.pairs.p;
  const uint8_t* shuffles = c.shuffles.get();
  auto sums = [&](int32_t j, __m128i v) __attribute__((target("avx2"))) {
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 2 * j));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm256_madd_epi16(_mm256_cvtepu8_epi16(v), w));
  };
  const int32_t paired = c.paired;
  int32_t j = 0;
  for (; j + 8 <= paired; j += 8) {
    const uint8_t* m = shuffles + 2 * j;
    sums(j, m[0] != 0xFF ? _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + col[j])),
                                            _mm_load_si128(reinterpret_cast<const __m128i*>(m)))
                         : GatherPairs(in, col + j, std::make_integer_sequence<int, 8>{}));
  }
  // The paired columns left as the last eight of them, gathered: those done already get the
  // same sums again.
  if (j < paired && paired >= 8) {
    sums(paired - 8, GatherPairs(in, col + paired - 8, std::make_integer_sequence<int, 8>{}));
    j = paired;
  }
  return j;
}
#endif

template <class T, class Acc>
void IntRow(const T* in, const IntColumns& c, int32_t width, Acc* out) {
  const int32_t *col = c.col.p, *col2 = c.col2.p, *left = c.left.p, *right = c.right.p;
  int32_t j = 0;
#if IM_RESAMPLE_SSE2
  if constexpr (sizeof(T) == 1 && sizeof(Acc) == 4) {
    if (c.PairWeights() && c.shuffles && HasWideVectors()) j = IntRowShuffledWide(in, c, out);
    else if (c.PairWeights() && c.shuffles && HasByteShuffle()) j = IntRowShuffled(in, c, out);
    else if (c.PairWeights()) {
      const __m128i zero = _mm_setzero_si128();
      const int16_t* weights = c.pairs.p;
      for (const int32_t paired = c.paired; j + 8 <= paired; j += 8) {
        const __m128i v = GatherPairs(in, col + j, std::make_integer_sequence<int, 8>{});
        const int16_t* w = weights + 2 * j;
        Store128(out + j, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), LoadAligned128(w)));
        Store128(out + j + 4, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), LoadAligned128(w + 8)));
      }
    }
  }
#endif
  for (; j < width; ++j) out[j] = static_cast<Acc>(left[j]) * in[col[j]] + static_cast<Acc>(right[j]) * in[col2[j]];
}

// 8-bit samples with 32-bit sums: the caller keeps cw ch within the limit, so every weighted
// sum is below 2^31 and the division becomes a multiplication.
template <class T, class Acc>
constexpr bool kSmallSums = sizeof(T) == 1 && sizeof(Acc) == 4;

#if IM_RESAMPLE_SSE2

// The vector loop of IntStep 32 samples at a time on 256-bit vectors; the first sample left.
// The weighted sums stay below 2^31 (the caller's limit), so 32-bit products give them exactly;
// the quotient of an odd lane is shifted 32 less and so lands in its upper half. Needs a
// reciprocal shift of at least 32.
template <bool kBinarise>
__attribute__((target("avx2"))) int32_t IntStepWide(const uint32_t* top, const uint32_t* bottom, uint32_t top_weight,
                                                    uint32_t bottom_weight, const Reciprocal& reciprocal,
                                                    int32_t width, uint8_t* out) {
  const __m256i tw = _mm256_set1_epi32(static_cast<int32_t>(top_weight));
  const __m256i bw = _mm256_set1_epi32(static_cast<int32_t>(bottom_weight));
  const __m256i m = _mm256_set1_epi32(static_cast<int32_t>(reciprocal.m));
  const __m128i shift = _mm_cvtsi32_si128(reciprocal.shift);
  const __m128i odd_shift = _mm_cvtsi32_si128(reciprocal.shift - 32);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  auto eight = [&](int32_t k) __attribute__((target("avx2"))) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + k));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + k));
    const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(a, tw), _mm256_mullo_epi32(b, bw));
    const __m256i qe = _mm256_srl_epi64(_mm256_mul_epu32(sum, m), shift);
    const __m256i qo = _mm256_srl_epi64(_mm256_mul_epu32(_mm256_srli_epi64(sum, 32), m), odd_shift);
    return _mm256_blend_epi32(qe, qo, 0xAA);
  };
  auto step = [&](int32_t j) __attribute__((target("avx2"))) {
    // The packs work per half: the 4-byte groups come out as 0 4 1 5 2 6 3 7 of their order.
    const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(eight(j), eight(j + 8)),
                                               _mm256_packs_epi32(eight(j + 16), eight(j + 24)));
    __m256i v = _mm256_permutevar8x32_epi32(packed, order);
    if constexpr (kBinarise) v = _mm256_cmpgt_epi8(_mm256_setzero_si256(), v);  // 128..255 carry the sign bit
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), v);
  };
  int32_t j = 0;
  for (; j + 32 <= width; j += 32) step(j);
  // The rest as the last 32 samples: those done already are written again with their values.
  if (j < width && width >= 32) {
    step(width - 32);
    j = width;
  }
  return j;
}
#endif

template <class T, class Acc, bool kBinarise>
void IntStep(const Acc* top, const Acc* bottom, Acc top_weight, Acc bottom_weight, Acc divisor,
             const Reciprocal& reciprocal, int32_t width, T* out) {
  int32_t j = 0;
#if IM_RESAMPLE_SSE2
  if constexpr (kSmallSums<T, Acc>) {
    if (reciprocal.shift >= 32 && HasWideVectors())
      j = IntStepWide<kBinarise>(top, bottom, top_weight, bottom_weight, reciprocal, width, out);
    const __m128i tw = _mm_set1_epi32(static_cast<int32_t>(top_weight));
    const __m128i bw = _mm_set1_epi32(static_cast<int32_t>(bottom_weight));
    const __m128i m = _mm_set1_epi32(static_cast<int32_t>(reciprocal.m));
    const __m128i shift = _mm_cvtsi32_si128(reciprocal.shift);
    // Even and odd lanes go through 32 x 32 -> 64-bit products separately.
    auto quotients = [&](__m128i sum) { return _mm_srl_epi64(_mm_mul_epu32(sum, m), shift); };
    auto four = [&](int32_t k) {
      const __m128i a = Load128(top + k), b = Load128(bottom + k);
      const __m128i even = _mm_add_epi64(_mm_mul_epu32(a, tw), _mm_mul_epu32(b, bw));
      const __m128i odd =
          _mm_add_epi64(_mm_mul_epu32(_mm_srli_epi64(a, 32), tw), _mm_mul_epu32(_mm_srli_epi64(b, 32), bw));
      return _mm_or_si128(quotients(even), _mm_slli_epi64(quotients(odd), 32));
    };
    auto sixteen = [&](int32_t k) {
      __m128i v = PackBytes(four(k), four(k + 4), four(k + 8), four(k + 12));
      if constexpr (kBinarise) v = _mm_cmplt_epi8(v, _mm_setzero_si128());  // 128..255 carry the sign bit
      Store128(out + k, v);
    };
    for (; j + 16 <= width; j += 16) sixteen(j);
    // The rest as the last sixteen samples, as the wide loop does.
    if (j < width && width >= 16) {
      sixteen(width - 16);
      j = width;
    }
  }
#endif
  for (; j < width; ++j) {
    const Acc sum = top_weight * top[j] + bottom_weight * bottom[j];
    const Acc v = kSmallSums<T, Acc> ? reciprocal.Divide(static_cast<uint32_t>(sum)) : sum / divisor;
    if constexpr (kBinarise)
      out[j] = v >= 128 ? 255 : 0;
    else
      out[j] = static_cast<T>(v);
  }
}

// Acc is wide enough for weight products times the largest sample.
template <class T, class Acc, bool kBinarise>
bool BilinearInt(const ImageArray& s, const ImageArray& t, const IntColumns& cols) {
  const int64_t cw = t.width - 1, ch = t.height - 1;
  const Acc divisor = static_cast<Acc>(cw * ch);
  const Reciprocal reciprocal(kSmallSums<T, Acc> ? static_cast<uint64_t>(cw * ch) : 1);
  RowPair<Acc> rows(t.width);
  if (!rows.ok()) return false;
  for (int p = 0; p < Planes(s); ++p) {
    T** src = PlaneRows<T>(s, p);
    T** dst = PlaneRows<T>(t, p);
    rows.Reset();
    auto horizontal = [&](int32_t r, Acc* out) { IntRow(src[r], cols, t.width, out); };
    for (int32_t i = 0; i < t.height; ++i) {
      const int64_t sy = i * int64_t{s.height - 1};
      const Neighbours r = WithNeighbour(static_cast<int32_t>(sy / ch), s.height);
      const Acc* top = rows.Get(r.first, r.second, horizontal);
      const Acc* bottom = rows.Get(r.second, r.first, horizontal);
      IntStep<T, Acc, kBinarise>(top, bottom, static_cast<Acc>(ch - sy % ch), static_cast<Acc>(sy % ch), divisor,
                                 reciprocal, t.width, dst[i]);
    }
  }
  return true;
}

// ---- Methods 3 to 8: grey 8-bit kernels over a folded neighbourhood ----
uint8_t MagnitudeByte(double v) {
  const double m = std::fabs(v);
  return m >= 255.0 ? 255 : static_cast<uint8_t>(m);
}

// Neighbours k-1 .. k+2 mirrored at the borders without repeating the edge sample.
void CubicIndices(int32_t k, int32_t last, int32_t idx[4]) {
  idx[0] = k == 0 ? 1 : k - 1;
  idx[1] = k;
  idx[2] = k == last ? last - 1 : k + 1;
  idx[3] = k == last - 1 ? k : k == last ? k - 2 : k + 2;
}

void CubicWeights(double t, bool half, double w[4]) {
  const double t2 = t * t, t3 = t2 * t;
  if (!half) {
    w[0] = -t3 + 2 * t2 - t;
    w[1] = t3 - 2 * t2 + 1;
    w[2] = -t3 + t2 + t;
    w[3] = t3 - t2;
  } else {
    w[0] = (-t3 + 2 * t2 - t) / 2;
    w[1] = (3 * t3 - 5 * t2 + 2) / 2;
    w[2] = (-3 * t3 + 4 * t2 + t) / 2;
    w[3] = (t3 - t2) / 2;
  }
}

struct KernelColumn {
  int32_t idx[6];
  double w[6];
};

void Cubic(const ImageArray& s, const ImageArray& t, bool half) {
  const double sx = Scale(s.width, t.width), sy = Scale(s.height, t.height);
  Table<KernelColumn> cols(static_cast<size_t>(t.width));
  for (int32_t j = 0; j < t.width; ++j) {
    const double x = j * sx;
    const int32_t k = static_cast<int32_t>(x);
    if (cols.p) {
      CubicIndices(k, s.width - 1, cols.p[j].idx);
      CubicWeights(x - k, half, cols.p[j].w);
    }
  }
  for (int32_t i = 0; i < t.height; ++i) {
    const double y = i * sy;
    const int32_t k = static_cast<int32_t>(y);
    int32_t ry[4];
    double wy[4];
    CubicIndices(k, s.height - 1, ry);
    CubicWeights(y - k, half, wy);
    uint8_t* out = t.grey8[i];
    for (int32_t j = 0; j < t.width; ++j) {
      KernelColumn c;
      if (cols.p) {
        c = cols.p[j];
      } else {
        const double x = j * sx;
        const int32_t kx = static_cast<int32_t>(x);
        CubicIndices(kx, s.width - 1, c.idx);
        CubicWeights(x - kx, half, c.w);
      }
      double v = 0;
      for (int a = 0; a < 4; ++a) {
        const uint8_t* in = s.grey8[ry[a]];
        double row = 0;
        for (int b = 0; b < 4; ++b) row += c.w[b] * in[c.idx[b]];
        v += wy[a] * row;
      }
      out[j] = MagnitudeByte(v);
    }
  }
}

// B-spline interpolation (Thévenaz, Blu and Unser, "Interpolation Revisited", 2000).
int Poles(int degree, double z[2]) {
  switch (degree) {
    case 2: z[0] = std::sqrt(8.0) - 3.0; return 1;
    case 3: z[0] = std::sqrt(3.0) - 2.0; return 1;
    case 4:
      z[0] = std::sqrt(664.0 - std::sqrt(438976.0)) + std::sqrt(304.0) - 19.0;
      z[1] = std::sqrt(664.0 + std::sqrt(438976.0)) - std::sqrt(304.0) - 19.0;
      return 2;
    default:
      z[0] = std::sqrt(67.5 - std::sqrt(4436.25)) + std::sqrt(26.25) - 6.5;
      z[1] = std::sqrt(67.5 + std::sqrt(4436.25)) - std::sqrt(26.25) - 6.5;
      return 2;
  }
}

double InitialCausal(const double* c, int64_t n, int64_t stride, double z) {
  constexpr double kTolerance = 2.220446049250313e-16;
  const int64_t horizon = static_cast<int64_t>(std::ceil(std::log(kTolerance) / std::log(std::fabs(z))));
  if (horizon < n) {
    double zn = z, sum = c[0];
    for (int64_t k = 1; k < horizon; ++k) {
      sum += zn * c[k * stride];
      zn *= z;
    }
    return sum;
  }
  const double iz = 1.0 / z;
  double zn = z, z2n = std::pow(z, static_cast<double>(n - 1));
  double sum = c[0] + z2n * c[(n - 1) * stride];
  z2n *= z2n * iz;
  for (int64_t k = 1; k <= n - 2; ++k) {
    sum += (zn + z2n) * c[k * stride];
    zn *= z;
    z2n *= iz;
  }
  return sum / (1.0 - zn * zn);
}

void ToCoefficients(double* c, int64_t n, int64_t stride, const double* z, int poles) {
  if (n == 1) return;
  double gain = 1.0;
  for (int k = 0; k < poles; ++k) gain *= (1.0 - z[k]) * (1.0 - 1.0 / z[k]);
  for (int64_t k = 0; k < n; ++k) c[k * stride] *= gain;
  for (int p = 0; p < poles; ++p) {
    const double zp = z[p];
    c[0] = InitialCausal(c, n, stride, zp);
    for (int64_t k = 1; k < n; ++k) c[k * stride] += zp * c[(k - 1) * stride];
    c[(n - 1) * stride] = zp / (zp * zp - 1.0) * (zp * c[(n - 2) * stride] + c[(n - 1) * stride]);
    for (int64_t k = n - 2; k >= 0; --k) c[k * stride] = zp * (c[(k + 1) * stride] - c[k * stride]);
  }
}

void SplineWeights(int degree, double p, int32_t first, double* w) {
  if (degree == 2) {
    const double d = p - (first + 1);
    w[1] = 0.75 - d * d;
    w[2] = 0.5 * (d - w[1] + 1.0);
    w[0] = 1.0 - w[1] - w[2];
  } else if (degree == 3) {
    const double d = p - (first + 1);
    w[3] = (1.0 / 6.0) * d * d * d;
    w[0] = (1.0 / 6.0) + 0.5 * d * (d - 1.0) - w[3];
    w[2] = d + w[0] - 2.0 * w[3];
    w[1] = 1.0 - w[0] - w[2] - w[3];
  } else if (degree == 4) {
    const double d = p - (first + 2), d2 = d * d, t = (1.0 / 6.0) * d2;
    w[0] = 0.5 - d;
    w[0] *= w[0];
    w[0] *= (1.0 / 24.0) * w[0];
    const double t0 = d * (t - 11.0 / 24.0), t1 = 19.0 / 96.0 + d2 * (0.25 - t);
    w[1] = t1 + t0;
    w[3] = t1 - t0;
    w[4] = w[0] + t0 + 0.5 * d;
    w[2] = 1.0 - w[0] - w[1] - w[3] - w[4];
  } else {
    double d = p - (first + 2), d2 = d * d;
    w[5] = (1.0 / 120.0) * d * d2 * d2;
    d2 -= d;
    const double d4 = d2 * d2;
    d -= 0.5;
    const double t = d2 * (d2 - 3.0);
    w[0] = (1.0 / 24.0) * (1.0 / 5.0 + d2 + d4) - w[5];
    double t0 = (1.0 / 24.0) * (d2 * (d2 - 5.0) + 46.0 / 5.0), t1 = (-1.0 / 12.0) * d * (t + 4.0);
    w[2] = t0 + t1;
    w[3] = t0 - t1;
    t0 = (1.0 / 16.0) * (9.0 / 5.0 - t);
    t1 = (1.0 / 24.0) * d * (d4 - d2 - 5.0);
    w[1] = t0 + t1;
    w[4] = t0 - t1;
  }
}

void SplineColumn(int degree, double p, int32_t n, KernelColumn* c) {
  const int32_t first = static_cast<int32_t>(degree & 1 ? std::floor(p) : std::floor(p + 0.5)) - degree / 2;
  const int64_t period = 2 * int64_t{n} - 2;
  for (int k = 0; k <= degree; ++k) {
    int64_t idx = first + k;
    if (n == 1) {
      idx = 0;
    } else {
      if (idx < 0) idx = -idx;
      idx %= period;
      if (idx >= n) idx = period - idx;
    }
    c->idx[k] = static_cast<int32_t>(idx);
  }
  SplineWeights(degree, p, first, c->w);
}

bool Spline(const ImageArray& s, const ImageArray& t, int degree) {
  const int64_t w = s.width, h = s.height;
  Table<double> coef(static_cast<size_t>(w * h));
  Table<KernelColumn> cols(static_cast<size_t>(t.width));
  if (!coef.p || !cols.p) return false;
  for (int64_t r = 0; r < h; ++r)
    for (int64_t c = 0; c < w; ++c) coef.p[r * w + c] = s.grey8[r][c];
  double z[2];
  const int poles = Poles(degree, z);
  for (int64_t r = 0; r < h; ++r) ToCoefficients(coef.p + r * w, w, 1, z, poles);
  for (int64_t c = 0; c < w; ++c) ToCoefficients(coef.p + c, h, w, z, poles);
  const double sx = Scale(s.width, t.width), sy = Scale(s.height, t.height);
  for (int32_t j = 0; j < t.width; ++j) SplineColumn(degree, j * sx, s.width, &cols.p[j]);
  for (int32_t i = 0; i < t.height; ++i) {
    KernelColumn ry;
    SplineColumn(degree, i * sy, s.height, &ry);
    uint8_t* out = t.grey8[i];
    for (int32_t j = 0; j < t.width; ++j) {
      const KernelColumn& cx = cols.p[j];
      double v = 0;
      for (int a = 0; a <= degree; ++a) {
        const double* row = coef.p + int64_t{ry.idx[a]} * w;
        double sum = 0;
        for (int b = 0; b <= degree; ++b) sum += cx.w[b] * row[cx.idx[b]];
        v += ry.w[a] * sum;
      }
      out[j] = MagnitudeByte(v);
    }
  }
  return true;
}

bool TooSmall(const ImageArray& s, const ImageArray& t, int method) {
  switch (method) {
    case kImBilinear:
    case kImBilinearInt:
    case kImBinarisedInt:
    case kImNearestInt:
      return s.width < 2 || s.height < 2 || t.width < 2 || t.height < 2;
    case kImNearest:
      return false;
    default:
      return s.width < 4 || s.height < 4;
  }
}

// The integer bilinear method gives up its tables above this product of the reduced sizes;
// within it, 255 cw ch and so every weighted sum of 8-bit samples stays below 2^31.
constexpr int64_t kIntBilinearLimit = 8421504;
bool WithinIntLimit(const ImageArray& t) { return int64_t{t.width - 1} * (t.height - 1) <= kIntBilinearLimit; }

template <class T>
bool RunOn(const ImageArray& s, const ImageArray& t, int method) {
  switch (method) {
    case kImNearest:
    case kImNearestInt: {
      Table<int32_t> cols(static_cast<size_t>(t.width));
      if (!cols.p) return false;
      if (method == kImNearestInt) {
        const int64_t cw = t.width - 1, ch = t.height - 1;
        for (int32_t j = 0; j < t.width; ++j)
          cols.p[j] = static_cast<int32_t>((j * int64_t{s.width - 1} + cw / 2) / cw);
        Nearest<T>(s, t, cols.p, [&](int32_t i) { return (i * int64_t{s.height - 1} + ch / 2) / ch; });
        return true;
      }
      const double sx = Scale(s.width, t.width), sy = Scale(s.height, t.height);
      for (int32_t j = 0; j < t.width; ++j) cols.p[j] = static_cast<int32_t>(j * sx + 0.5);
      Nearest<T>(s, t, cols.p, [&](int32_t i) { return static_cast<int32_t>(i * sy + 0.5); });
      return true;
    }
    case kImBilinearInt:
      if (WithinIntLimit(t)) {
        IntColumns cols(s.width, t.width);
        bool done = false;
        if constexpr (sizeof(T) == 1) {
          if (cols.ok()) cols.MakeShuffles(s.width);
          done = cols.ok() && BilinearInt<T, uint32_t, false>(s, t, cols);
        } else {
          done = cols.ok() && BilinearInt<T, uint64_t, false>(s, t, cols);
        }
        if (done) return true;
      }
      [[fallthrough]];
    case kImBilinear:
      return Bilinear<T>(s, t);
    default:
      return false;
  }
}

bool RunGrey(const ImageArray& s, const ImageArray& t, int method) {
  switch (method) {
    case kImCubic1: Cubic(s, t, false); return true;
    case kImCubicHalf: Cubic(s, t, true); return true;
    case kImBSpline2:
    case kImBSpline3:
    case kImBSpline4:
    case kImBSpline5: return Spline(s, t, method - kImBSpline2 + 2);
    case kImBinarisedInt: {
      IntColumns cols(s.width, t.width);
      if (!cols.ok()) return false;
      cols.MakeShuffles(s.width);
      return WithinIntLimit(t) ? BilinearInt<uint8_t, uint32_t, true>(s, t, cols)
                               : BilinearInt<uint8_t, uint64_t, true>(s, t, cols);
    }
    default:
      return false;
  }
}

}  // namespace

ImageArray ImResampleArray(const ImageArray& source, int32_t height, int32_t width, int method) {
  if (!ImArrayValid(source) || !ImKindValid(source.kind) || method < 1 || method > 11) return kImInvalidArray;
  if (height < 1) height = source.height;
  if (width < 1) width = source.width;
  if (height == source.height && width == source.width) return ImCopyArray(source);
  const bool any_kind = method == kImNearest || method == kImBilinear || method == kImBilinearInt ||
                        method == kImNearestInt;
  ImageArray target = ImCreateArray(height, width, any_kind ? source.kind : 1);
  if (!ImArrayValid(target)) return target;
  ImageArray grey = kImInvalidArray;
  const ImageArray* s = &source;
  if (!any_kind && source.kind != 1) {
    grey = ImConvertArray(source, 1);
    if (!ImArrayValid(grey)) {
      ImFreeArray(&target);
      return kImInvalidArray;
    }
    s = &grey;
  }
  bool ok = true;
  if (TooSmall(*s, target, method))
    ImClearArray(target);
  else if (any_kind)
    ok = ImKindIs8Bit(s->kind) ? RunOn<uint8_t>(*s, target, method) : RunOn<uint16_t>(*s, target, method);
  else
    ok = RunGrey(*s, target, method);
  ImFreeArray(&grey);
  if (!ok) ImFreeArray(&target);
  return target;
}

namespace {

template <class T>
void ReduceByFour(T** dst, T** src, int32_t height, int32_t width) {
  for (int32_t i = 0; i < height; ++i) {
    const T* r0 = src[4 * i];
    const T* r1 = src[4 * i + 1];
    const T* r2 = src[4 * i + 2];
    const T* r3 = src[4 * i + 3];
    T* out = dst[i];
    int32_t j = 0;
#if IM_RESAMPLE_SSE2
    if constexpr (sizeof(T) == 1) {
      // Four targets from sixteen columns: column sums of the four rows in 16-bit lanes, their
      // neighbouring pairs and then pairs of pairs by multiply-adds with ones.
      const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(1);
      auto quads = [&](int32_t at) {
        const __m128i a = Load128(r0 + at), b = Load128(r1 + at), c = Load128(r2 + at), d = Load128(r3 + at);
        const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                         _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero)));
        const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                         _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero)));
        const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(lo, ones), _mm_madd_epi16(hi, ones));
        return _mm_srli_epi32(_mm_madd_epi16(pairs, ones), 4);
      };
      for (; j + 16 <= width; j += 16) {
        const __m128i v = _mm_packus_epi16(_mm_packs_epi32(quads(4 * j), quads(4 * j + 16)),
                                           _mm_packs_epi32(quads(4 * j + 32), quads(4 * j + 48)));
        Store128(out + j, v);
      }
    }
#endif
    for (; j < width; ++j) {
      uint32_t sum = 0;
      for (int k = 4 * j; k < 4 * j + 4; ++k) sum += uint32_t{r0[k]} + r1[k] + r2[k] + r3[k];
      out[j] = static_cast<T>(sum >> 4);
    }
  }
}

}  // namespace

void ImReduceByFour8(const ImageArray& target, const ImageArray& source) {
  ReduceByFour(target.grey8, source.grey8, target.height, target.width);
}

void ImReduceByFour16(const ImageArray& target, const ImageArray& source) {
  ReduceByFour(target.grey16, source.grey16, target.height, target.width);
}
