// Plate-like bands of strokes: box detectors over an integral image of five-column groups,
// their 4-connected blobs and the blobs' scores.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "segment_internal.h"

// SSE2 is in every x86-64 build; other targets take the plain loop, which gives the same bytes.
#if defined(__SSE2__)
#define SEGMENT_SSE2 1
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#else
#define SEGMENT_SSE2 0
#endif

namespace segment {
namespace {

// One-row detector: w = 5 x (cells of A + B + C) = 5 x (140 + 70 + 140).
constexpr int64_t kOneRowW = 1750;
// Two-row detector: V = 5 x cells of P / 10 = 5 x 216 / 10.
constexpr int64_t kTwoRowV = 108;
// 5 x cells of D + E + F = 5 x (150 + 150 + 150).
constexpr int64_t kOneRowScoreCells = 2250;

// Nearest integer of k / 5; k / 5 is never halfway between two integers.
inline int64_t RoundFifth(int64_t k) {
  const int64_t n = 2 * k + 5;
  return n >= 0 ? n / 10 : -((-n + 9) / 10);
}

// Nearest integer of n / d (d > 0), halves away from zero.
inline int64_t RoundDiv(int64_t n, int64_t d) { return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d)); }

}  // namespace

// Brightest minus darkest grey of the samples that make the box's strokes: each stroke
// position with the sides it was measured against. Columns without strokes (the ground
// beside a plate) do not count. 0 when the box holds no stroke.
int32_t StrokeGreyRangePlain(const ImageArray& a, const uint8_t* stroke_map, int64_t top, int64_t bottom,
                             int64_t left, int64_t right) {
  const int64_t w = a.width;
  uint8_t low = 255, high = 0;
  for (int64_t r = top; r <= bottom; ++r) {
    const uint8_t* in = stroke_map + static_cast<size_t>(r) * w;
    const uint8_t* row = a.grey8[r];
    for (int64_t c = left; c <= right; ++c) {
      if (!in[c]) continue;
      for (int64_t k = std::max<int64_t>(c - 3, 0); k <= std::min<int64_t>(c + 4, w - 1); ++k)
        low = std::min(low, row[k]), high = std::max(high, row[k]);
    }
  }
  return high >= low ? high - low : 0;
}

// The same sixteen columns at a time: each row's strokes copied into a zeroed line, where a
// column is covered when any of the eight entries from its own on holds a stroke; its grey
// level then counts. Boxes are at most a few dozen columns wide; a wider one takes the loop.
int32_t StrokeGreyRange(const ImageArray& a, const uint8_t* stroke_map, int64_t top, int64_t bottom, int64_t left,
                        int64_t right) {
#if SEGMENT_SSE2
  constexpr int64_t kMost = 192;
  const int64_t w = a.width;
  const int64_t first = std::max<int64_t>(left - 3, 0), last = std::min<int64_t>(right + 4, w - 1);
  const int64_t n = last - first + 1;
  if (n <= 0 || n > kMost || left > right) return StrokeGreyRangePlain(a, stroke_map, top, bottom, left, right);
  // strokes[c - first + 4] for column c; grey levels from column `first`, padded so that
  // columns past `last` count for neither end.
  alignas(16) uint8_t strokes[kMost + 32] = {}, low_grey[kMost + 16], high_grey[kMost + 16];
  const int64_t vectors = (n + 15) / 16;
  __m128i low = _mm_set1_epi8(-1), high = _mm_setzero_si128();
  for (int64_t r = top; r <= bottom; ++r) {
    std::memcpy(strokes + (left - first + 4), stroke_map + static_cast<size_t>(r) * w + left,
                static_cast<size_t>(right - left + 1));
    std::memcpy(low_grey, a.grey8[r] + first, static_cast<size_t>(n));
    std::memcpy(high_grey, a.grey8[r] + first, static_cast<size_t>(n));
    std::memset(low_grey + n, 255, static_cast<size_t>(16 * vectors - n));
    std::memset(high_grey + n, 0, static_cast<size_t>(16 * vectors - n));
    for (int64_t i = 0; i < 16 * vectors; i += 16) {
      __m128i any = _mm_loadu_si128(reinterpret_cast<const __m128i*>(strokes + i));
      for (int j = 1; j < 8; ++j) any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(strokes + i + j)));
      const __m128i none = _mm_cmpeq_epi8(any, _mm_setzero_si128());
      low = _mm_min_epu8(low, _mm_or_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(low_grey + i)), none));
      high = _mm_max_epu8(high, _mm_andnot_si128(none, _mm_load_si128(reinterpret_cast<const __m128i*>(high_grey + i))));
    }
  }
  alignas(16) uint8_t lows[16], highs[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
  _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
  uint8_t lowest = 255, highest = 0;
  for (int k = 0; k < 16; ++k) lowest = std::min(lowest, lows[k]), highest = std::max(highest, highs[k]);
  return highest >= lowest ? highest - lowest : 0;
#else
  return StrokeGreyRangePlain(a, stroke_map, top, bottom, left, right);
#endif
}

int64_t FaintStrokeScore(int64_t score, int64_t strength, int64_t strokes) {
  if (score <= 0 || strokes <= 0) return score;
  // The mean response of the box's stroke pixels; saturated strokes score as they are.
  const int64_t mean = std::max<int64_t>(strength / strokes, kFaintStrokeFloor);
  return mean >= 255 ? score : score * 255 / mean;
}

void FillStretches(uint8_t* row, int32_t groups) {
  // Stretches are sought from their 128 values: most rows hold none, and a run of 255 values
  // then costs nothing.
  int32_t x = 0;
  while (x < groups) {
    const void* next = std::memchr(row + x, 128, static_cast<size_t>(groups - x));
    if (!next) return;
    const int32_t start = static_cast<int32_t>(static_cast<const uint8_t*>(next) - row);
    int32_t end = start + 1;
    while (end < groups && row[end] == 128) ++end;
    if (start > 0 && row[start - 1] == 255 && end < groups && row[end] == 255)
      std::memset(row + start, 255, static_cast<size_t>(end - start));
    x = end;
  }
}

namespace {

#if SEGMENT_SSE2
bool ShuffleVectors() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

// Four groups at a time: each pair of groups shuffled into two lanes of eight bytes whose
// sums one SAD gives, the running total carried across lanes (wrapping like the plain loop).
// Returns the first group not done; loads stay inside the row.
__attribute__((target("ssse3"))) int32_t GroupRowShuffled(const uint8_t* in, int32_t width, int32_t whole,
                                                         const uint32_t* above, uint32_t* out, uint32_t* running) {
  const __m128i pick = _mm_setr_epi8(0, 1, 2, 3, 4, -1, -1, -1, 5, 6, 7, 8, 9, -1, -1, -1);
  const __m128i zero = _mm_setzero_si128();
  __m128i carry = _mm_set1_epi32(static_cast<int32_t>(*running));
  int32_t g = 0;
  for (; g + 4 <= whole && 5 * g + 26 <= width; g += 4) {
    const uint8_t* s = in + 5 * g;
    const __m128i a = _mm_sad_epu8(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), pick), zero);
    const __m128i b =
        _mm_sad_epu8(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 10)), pick), zero);
    __m128i sums = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), 0x88));
    sums = _mm_add_epi32(sums, _mm_slli_si128(sums, 4));
    sums = _mm_add_epi32(sums, _mm_slli_si128(sums, 8));
    sums = _mm_add_epi32(sums, carry);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + g),
                     _mm_add_epi32(sums, _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + g))));
    carry = _mm_shuffle_epi32(sums, 0xFF);
  }
  *running = static_cast<uint32_t>(_mm_cvtsi128_si32(carry));
  return g;
}

// Sixteen bytes from `low` in the first half, sixteen from `high` in the second.
__attribute__((target("avx2"))) inline __m256i LoadHalves(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// Eight groups at a time: the halves of each vector hold two pairs of groups four groups
// apart, summed like the four-group loop, the first half's total carried into the second.
__attribute__((target("avx2"))) int32_t GroupRowWide(const uint8_t* in, int32_t width, int32_t whole,
                                                    const uint32_t* above, uint32_t* out, uint32_t* running) {
  const __m256i pick = _mm256_setr_epi8(0, 1, 2, 3, 4, -1, -1, -1, 5, 6, 7, 8, 9, -1, -1, -1, 0, 1, 2, 3, 4, -1, -1,
                                        -1, 5, 6, 7, 8, 9, -1, -1, -1);
  const __m256i zero = _mm256_setzero_si256(), last = _mm256_set1_epi32(7);
  __m256i carry = _mm256_set1_epi32(static_cast<int32_t>(*running));
  int32_t g = 0;
  for (; g + 8 <= whole && 5 * g + 46 <= width; g += 8) {
    const uint8_t* s = in + 5 * g;
    const __m256i a = _mm256_sad_epu8(_mm256_shuffle_epi8(LoadHalves(s, s + 20), pick), zero);       // groups 0, 1 | 4, 5
    const __m256i b = _mm256_sad_epu8(_mm256_shuffle_epi8(LoadHalves(s + 10, s + 30), pick), zero);  // groups 2, 3 | 6, 7
    __m256i sums = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88));
    sums = _mm256_add_epi32(sums, _mm256_slli_si256(sums, 4));
    sums = _mm256_add_epi32(sums, _mm256_slli_si256(sums, 8));
    const __m256i first = _mm256_shuffle_epi32(sums, 0xFF);
    sums = _mm256_add_epi32(sums, _mm256_permute2x128_si256(first, first, 0x08));
    sums = _mm256_add_epi32(sums, carry);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + g),
                        _mm256_add_epi32(sums, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + g))));
    carry = _mm256_permutevar8x32_epi32(sums, last);
  }
  *running = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(carry)));
  return g;
}

bool GroupVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// The few entries beside each row of the table, stored four at a time: a call to memset
// per row costs more than the stores.
inline void FillEntries(uint32_t* p, size_t n, uint32_t value) {
  __asm__("" : "+r"(value));  // opaque, or the compiler turns the zero stores back into a call
  size_t i = 0;
#if SEGMENT_SSE2
  const __m128i v = _mm_set1_epi32(static_cast<int32_t>(value));
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
#endif
  for (; i < n; ++i) p[i] = value;
}

}  // namespace

bool GroupIntegral::Build(const uint8_t* map, int32_t height, int32_t width, int32_t row_reach, int32_t group_reach) {
  height_ = height;
  groups_ = (width + 4) / 5;
  row_reach_ = row_reach;
  group_reach_ = group_reach;
  stride_ = static_cast<size_t>(groups_) + 2 * static_cast<size_t>(group_reach) + 1;
  const size_t rows = static_cast<size_t>(height) + 2 * static_cast<size_t>(row_reach) + 1;
  if (rows * stride_ > size_) {
    table_.reset(new uint32_t[rows * stride_]);
    size_ = rows * stride_;
  }
  // Rows above the map, and each row's groups left of it, are zero.
  std::fill(table_.get(), table_.get() + (static_cast<size_t>(row_reach) + 1) * stride_, 0u);
  const int32_t whole = width / 5;
  // Row r of the table holds the sums over map rows above r - reach.
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* in = map + static_cast<size_t>(r) * width;
    const uint32_t* above = &table_[(static_cast<size_t>(r) + row_reach) * stride_ + group_reach + 1];
    uint32_t* out = &table_[(static_cast<size_t>(r) + row_reach + 1) * stride_ + group_reach + 1];
    FillEntries(out - group_reach - 1, static_cast<size_t>(group_reach) + 1, 0);
    uint32_t running = 0;
    int32_t g = 0;
#if SEGMENT_SSE2
    if (GroupVectors()) g = GroupRowWide(in, width, whole, above, out, &running);
    if (ShuffleVectors()) g += GroupRowShuffled(in + 5 * g, width - 5 * g, whole - g, above + g, out + g, &running);
#endif
    for (; g < whole; ++g) {
      const uint8_t* s5 = in + 5 * g;
      running += uint32_t{s5[0]} + s5[1] + s5[2] + s5[3] + s5[4];
      out[g] = above[g] + running;
    }
    if (whole < groups_) {  // the last group is partial
      for (int32_t c = 5 * whole; c < width; ++c) running += in[c];
      out[whole] = above[whole] + running;
    }
    FillEntries(out + groups_, static_cast<size_t>(group_reach), out[groups_ - 1]);
  }
  // Rows below the map repeat the last total.
  const uint32_t* last = &table_[(static_cast<size_t>(height) + row_reach) * stride_];
  for (size_t r = static_cast<size_t>(height) + row_reach + 1; r < rows; ++r)
    std::memcpy(&table_[r * stride_], last, stride_ * sizeof(uint32_t));
  return true;
}

int32_t BandShift(int32_t band_offset, int32_t height) {
  const int64_t v = (int64_t{band_offset} * 10 + 50) / 100;
  // Beyond this the shifted bands miss every row of the map, as they do at the bound itself.
  const int64_t bound = int64_t{height} + 31;
  return static_cast<int32_t>(std::clamp(v, -bound, bound));
}

namespace {

// Box sums of the integral by a local origin and stride: the map's byte stores may alias the
// integral's members, which the compiler would then read again for every sum.
struct Boxes {
  const uint32_t* origin;
  ptrdiff_t stride;
  int64_t Sum(int32_t r0, int32_t r1, int32_t g0, int32_t g1) const {
    const uint32_t* top = origin + r0 * stride;
    const uint32_t* bottom = origin + (r1 + 1) * stride;
    return static_cast<uint32_t>(bottom[g1 + 1] - top[g1 + 1] - bottom[g0] + top[g0]);
  }
};

// The value of one position whose centre box already passed its threshold.
inline uint8_t OneRowValue(const Boxes& I, int32_t y, int32_t x, int32_t v, int64_t b) {
  const int64_t a = I.Sum(y - v - 25, y - v - 6, x - 3, x + 3);
  const int64_t c = I.Sum(y + v + 6, y + v + 25, x - 3, x + 3);
  const int64_t bound = kOneRowW * 250 / 100;
  return a + b > bound && b + c > bound ? 255 : 128;
}

inline uint8_t TwoRowValue(const Boxes& I, int32_t y, int32_t x, int64_t c) {
  const int64_t around[4] = {I.Sum(y - 13, y + 13, x - 15, x - 6), I.Sum(y - 43, y - 17, x - 4, x + 3),
                             I.Sum(y - 13, y + 13, x + 5, x + 14), I.Sum(y + 17, y + 43, x - 4, x + 3)};
  int n = 0;
  for (int64_t s : around) n += c - s / kTwoRowV > 140;
  return n >= 3 ? 255 : n == 2 ? 128 : 0;
}

#if SEGMENT_SSE2
bool WideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

#define SEGMENT_WIDE __attribute__((target("avx2")))

// Sums of the boxes between table rows `top` and `bottom`, groups x - left .. x + right - 1,
// for eight positions from x.
SEGMENT_WIDE inline __m256i WideBoxes(const uint32_t* top, const uint32_t* bottom, int32_t x, int32_t left,
                                      int32_t right) {
  const __m256i* at[4] = {reinterpret_cast<const __m256i*>(bottom + x + right),
                          reinterpret_cast<const __m256i*>(top + x + right),
                          reinterpret_cast<const __m256i*>(top + x - left),
                          reinterpret_cast<const __m256i*>(bottom + x - left)};
  return _mm256_add_epi32(_mm256_sub_epi32(_mm256_loadu_si256(at[0]), _mm256_loadu_si256(at[1])),
                          _mm256_sub_epi32(_mm256_loadu_si256(at[2]), _mm256_loadu_si256(at[3])));
}

// Eight positions at a time: the centre boxes tested together, the one-row bands of the
// passing ones worked out together too; the two-row neighbours one position at a time.
// Box sums stay below 2^31, so the signed compares are exact. Returns the first group not done.
template <bool kOne>
SEGMENT_WIDE int32_t WideDetectorRow(const Boxes& I, int32_t y, int32_t v, int32_t groups, uint8_t* row) {
  const int32_t up = kOne ? 5 : 13, down = kOne ? 5 : 14, left = kOne ? 3 : 4, right = 4;
  const uint32_t* top = I.origin + (y - up) * I.stride;
  const uint32_t* bottom = I.origin + (y + down) * I.stride;
  // The one-row bands above and below (the two-row detector reads none).
  const uint32_t* a_top = kOne ? I.origin + (y - v - 25) * I.stride : top;
  const uint32_t* a_bottom = kOne ? I.origin + (y - v - 5) * I.stride : top;
  const uint32_t* c_top = kOne ? I.origin + (y + v + 6) * I.stride : top;
  const uint32_t* c_bottom = kOne ? I.origin + (y + v + 26) * I.stride : top;
  const __m256i threshold = _mm256_set1_epi32(kOne ? static_cast<int32_t>(2 * kOneRowW) : 141 * kTwoRowV - 1);
  const __m256i bound = _mm256_set1_epi32(static_cast<int32_t>(kOneRowW * 250 / 100));
  const __m256i half = _mm256_set1_epi32(128), rest = _mm256_set1_epi32(127);
  int32_t x = 0;
  for (; x + 8 <= groups; x += 8) {
    const __m256i b = WideBoxes(top, bottom, x, left, right);
    const __m256i pass = _mm256_cmpgt_epi32(b, threshold);
    if (_mm256_testz_si256(pass, pass)) {
      std::memset(row + x, 0, 8);
      continue;
    }
    if constexpr (kOne) {
      const __m256i a = WideBoxes(a_top, a_bottom, x, 3, 4), c = WideBoxes(c_top, c_bottom, x, 3, 4);
      const __m256i full = _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_add_epi32(a, b), bound),
                                            _mm256_cmpgt_epi32(_mm256_add_epi32(b, c), bound));
      const __m256i value = _mm256_and_si256(pass, _mm256_or_si256(half, _mm256_and_si256(full, rest)));
      // 32-bit lanes to bytes: lanes 0..3 land in the low dword of the first half, 4..7 of the second.
      const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(value, value), _mm256_setzero_si256());
      const uint32_t low = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)));
      const uint32_t high = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
      const uint64_t both = low | uint64_t{high} << 32;
      std::memcpy(row + x, &both, 8);
    } else {
      const int mask = _mm256_movemask_ps(_mm256_castsi256_ps(pass));
      alignas(32) int32_t sums[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(sums), b);
      for (int k = 0; k < 8; ++k) row[x + k] = mask >> k & 1 ? TwoRowValue(I, y, x + k, sums[k] / kTwoRowV) : 0;
    }
  }
  return x;
}
#endif

}  // namespace

void DetectorMap(const GroupIntegral& integral, Detector detector, int32_t v, uint8_t* out) {
  const int32_t height = integral.height(), groups = integral.groups();
  const Boxes I{integral.Row(0), integral.Row(1) - integral.Row(0)};
  // Most positions fail the centre box; its sum is one row difference of the table, so it is
  // tested four positions at a time and only the passing ones are worked out.
  const bool one = detector == kOneRow;
  const int32_t up = one ? 5 : 13, down = one ? 5 : 14;        // centre box rows y - up .. y + down - 1
  const int32_t left = one ? 3 : 4, right = one ? 4 : 4;       // groups x - left .. x + right - 1
  const int64_t threshold = one ? 2 * kOneRowW : 141 * kTwoRowV - 1;  // c > 140 is sum > 15227
#if SEGMENT_SSE2
  const bool wide = WideVectors();
#endif
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = out + static_cast<size_t>(y) * groups;
    const uint32_t* top = I.origin + (y - up) * I.stride;
    const uint32_t* bottom = I.origin + (y + down) * I.stride;
    auto centre = [&](int32_t x) -> int64_t {
      return static_cast<uint32_t>(bottom[x + right] - top[x + right] - bottom[x - left] + top[x - left]);
    };
    auto value = [&](int32_t x, int64_t sum) -> uint8_t {
      return one ? OneRowValue(I, y, x, v, sum) : TwoRowValue(I, y, x, sum / kTwoRowV);
    };
    int32_t x = 0;
#if SEGMENT_SSE2
    if (wide) x = one ? WideDetectorRow<true>(I, y, v, groups, row) : WideDetectorRow<false>(I, y, v, groups, row);
    const __m128i limit = _mm_set1_epi32(static_cast<int32_t>(threshold));
    for (; x + 4 <= groups; x += 4) {
      auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
      const __m128i sum = _mm_add_epi32(_mm_sub_epi32(load(bottom + x + right), load(top + x + right)),
                                        _mm_sub_epi32(load(top + x - left), load(bottom + x - left)));
      // Box sums stay below 2^31, so the signed compare is exact.
      const int pass = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(sum, limit)));
      if (!pass) {
        std::memset(row + x, 0, 4);
        continue;
      }
      for (int k = 0; k < 4; ++k) row[x + k] = pass >> k & 1 ? value(x + k, centre(x + k)) : 0;
    }
#endif
    for (; x < groups; ++x) {
      const int64_t sum = centre(x);
      row[x] = sum > threshold ? value(x, sum) : 0;
    }
    FillStretches(row, groups);
  }
}

void DetectorMapPlain(const GroupIntegral& I, Detector detector, int32_t v, uint8_t* out) {
  const int32_t height = I.height(), groups = I.groups();
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = out + static_cast<size_t>(y) * groups;
    for (int32_t x = 0; x < groups; ++x) {
      uint8_t value = 0;
      if (detector == kOneRow) {
        const int64_t b = I.Sum(y - 5, y + 4, x - 3, x + 3);
        if (b > 2 * kOneRowW) {
          const int64_t a = I.Sum(y - v - 25, y - v - 6, x - 3, x + 3);
          const int64_t c = I.Sum(y + v + 6, y + v + 25, x - 3, x + 3);
          const int64_t bound = kOneRowW * 250 / 100;
          value = a + b > bound && b + c > bound ? 255 : 128;
        }
      } else {
        const int64_t c = I.Sum(y - 13, y + 13, x - 4, x + 3) / kTwoRowV;
        if (c > 140) {
          const int64_t around[4] = {I.Sum(y - 13, y + 13, x - 15, x - 6), I.Sum(y - 43, y - 17, x - 4, x + 3),
                                     I.Sum(y - 13, y + 13, x + 5, x + 14), I.Sum(y + 17, y + 43, x - 4, x + 3)};
          int n = 0;
          for (int64_t s : around) n += c - s / kTwoRowV > 140;
          value = n >= 3 ? 255 : n == 2 ? 128 : 0;
        }
      }
      row[x] = value;
    }
    FillStretches(row, groups);
  }
}

namespace {

// What the fill of one blob gathers.
struct Fill {
  int64_t count = 0, sum_y = 0, sum_x = 0, best = INT64_MIN;
  int32_t first_row, last_row, first_group, last_group, best_y, best_x;
};

struct Cell {
  int32_t y, x;
};

// Detector response of a blob pixel before its rounding to fifths. The box sums lie below
// 2^18 and the response within +-2^21, so the sums are combined with wrapping 32-bit
// arithmetic and the result read as signed: exact, like the 64-bit sum of the boxes.
struct Response {
  const uint32_t* origin;
  ptrdiff_t stride;
  Detector detector;
  int32_t v;
  // Column difference of the table row `row` rows off the pixel, over groups g0..g1.
  uint32_t Across(const uint32_t* base, int32_t row, int32_t g0, int32_t g1) const {
    const uint32_t* at = base + row * stride;
    return at[g1 + 1] - at[g0];
  }
  // Box sum over rows r0..r1 and groups g0..g1 around the pixel.
  uint32_t Box(const uint32_t* base, int32_t r0, int32_t r1, int32_t g0, int32_t g1) const {
    return Across(base, r1 + 1, g0, g1) - Across(base, r0, g0, g1);
  }
  // kFlat: no band shift, so the centre box's rows are the bands' inner rows.
  template <Detector kDetector, bool kFlat>
  int64_t At(int32_t y, int32_t x) const {
    const uint32_t* base = origin + y * stride + x;
    uint32_t k;
    if constexpr (kDetector == kOneRow && kFlat) {
      // 3 (R5 - R-5) - 2 ((R-5 - R-15) + (R15 - R5)) over the rows Rn of the table.
      const uint32_t up = Across(base, -5, -7, 7), down = Across(base, 5, -7, 7);
      k = 5 * (down - up) + 2 * (Across(base, -15, -7, 7) - Across(base, 15, -7, 7));
    } else if constexpr (kDetector == kOneRow) {
      const uint32_t e = Box(base, -5, 4, -7, 7), d = Box(base, -v - 15, -v - 6, -7, 7),
                     f = Box(base, v + 5, v + 14, -7, 7);
      k = 3 * e - 2 * (d + f);  // 5 x (0.6 E - 0.4 (D + F))
    } else {
      const uint32_t p = Box(base, -13, 13, -4, 3);
      const uint32_t around = Box(base, -13, 13, -15, -6) + Box(base, -43, -17, -4, 3) + Box(base, -13, 13, 5, 14) +
                              Box(base, 17, 43, -4, 3);
      k = 4 * p - around;  // 5 x (0.8 P - 0.2 (Q + R + S + T))
    }
    return static_cast<int32_t>(k);
  }
};

// The fill as written first: one pixel at a time off a vector, each response rounded.
void PlainFill(const GroupIntegral& I, Detector detector, int32_t v, uint8_t* map, int32_t height, int32_t groups,
               int32_t y0, int32_t x0, std::vector<Cell>* stack, Fill* out) {
  out->first_row = y0, out->last_row = y0, out->first_group = x0, out->last_group = x0, out->best_y = y0, out->best_x = x0;
  stack->assign(1, {y0, x0});
  map[static_cast<size_t>(y0) * groups + x0] = 1;
  while (!stack->empty()) {
    const Cell c = stack->back();
    stack->pop_back();
    const int32_t y = c.y, x = c.x;
    ++out->count;
    out->sum_y += y;
    out->first_row = std::min(out->first_row, y), out->last_row = std::max(out->last_row, y);
    out->sum_x += x;
    out->first_group = std::min(out->first_group, x), out->last_group = std::max(out->last_group, x);
    int64_t value;
    if (detector == kOneRow) {
      const int64_t e = I.Sum(y - 5, y + 4, x - 7, x + 7);
      const int64_t d = I.Sum(y - v - 15, y - v - 6, x - 7, x + 7);
      const int64_t f = I.Sum(y + v + 5, y + v + 14, x - 7, x + 7);
      value = RoundFifth(3 * e - 2 * (d + f));  // 0.6 E - 0.4 (D + F)
    } else {
      const int64_t p = I.Sum(y - 13, y + 13, x - 4, x + 3);
      const int64_t around = I.Sum(y - 13, y + 13, x - 15, x - 6) + I.Sum(y - 43, y - 17, x - 4, x + 3) +
                             I.Sum(y - 13, y + 13, x + 5, x + 14) + I.Sum(y + 17, y + 43, x - 4, x + 3);
      value = RoundFifth(4 * p - around);  // 0.8 P - 0.2 (Q + R + S + T)
    }
    // The first pixel of the highest response, in the fill's order.
    if (value > out->best) out->best = value, out->best_y = y, out->best_x = x;
    auto visit = [&](int32_t ny, int32_t nx) {
      uint8_t& m = map[static_cast<size_t>(ny) * groups + nx];
      if (m != 255) return;
      m = 1;
      stack->push_back({ny, nx});
    };
    if (y > 0) visit(y - 1, x);
    if (y + 1 < height) visit(y + 1, x);
    if (x > 0) visit(y, x - 1);
    if (x + 1 < groups) visit(y, x + 1);
  }
}

// The same fill and order with the stack in locals (the map's byte stores would otherwise
// make the compiler reload the vector's pointers after each), the detector fixed, and the
// response rounded only when it may beat the best: rounded fifths beat `best` exactly when
// the response exceeds 5 best + 2.
template <Detector kDetector, bool kFlat>
void FastFill(const Response& r, uint8_t* map, int32_t height, int32_t groups, int32_t y0, int32_t x0,
              std::vector<Cell>* stack, Fill* f) {
  if (stack->size() < 256) stack->resize(256);
  Cell* cells = stack->data();
  size_t n = 0, capacity = stack->size();
  int64_t count = 0, sum_y = 0, sum_x = 0, best = INT64_MIN, limit = INT64_MIN;
  int32_t last_row = y0, first_group = x0, last_group = x0, best_y = y0, best_x = x0;
  cells[n++] = {y0, x0};
  map[static_cast<size_t>(y0) * groups + x0] = 1;
  while (n > 0) {
    const Cell c = cells[--n];
    const int32_t y = c.y, x = c.x;
    ++count;
    sum_y += y;
    last_row = std::max(last_row, y);
    sum_x += x;
    first_group = std::min(first_group, x), last_group = std::max(last_group, x);
    const int64_t k = r.At<kDetector, kFlat>(y, x);
    if (k > limit) best = RoundFifth(k), limit = 5 * best + 2, best_y = y, best_x = x;
    if (capacity - n < 4) {
      stack->resize(2 * capacity);
      cells = stack->data();
      capacity = stack->size();
    }
    uint8_t* at = map + static_cast<size_t>(y) * groups + x;
    if (y > 0 && at[-groups] == 255) at[-groups] = 1, cells[n++] = {y - 1, x};
    if (y + 1 < height && at[groups] == 255) at[groups] = 1, cells[n++] = {y + 1, x};
    if (x > 0 && at[-1] == 255) at[-1] = 1, cells[n++] = {y, x - 1};
    if (x + 1 < groups && at[1] == 255) at[1] = 1, cells[n++] = {y, x + 1};
  }
  f->count = count, f->sum_y = sum_y, f->sum_x = sum_x, f->best = best;
  // The first row is the one the fill started on: any earlier row's pixels were labelled
  // when that row was scanned.
  f->first_row = y0, f->last_row = last_row, f->first_group = first_group, f->last_group = last_group;
  f->best_y = best_y, f->best_x = best_x;
}

// The last position of the stretch of 255 values from x on (row[x] is 255), sixteen at a
// time where the row holds them.
inline int32_t RunEnd(const uint8_t* row, int32_t x, int32_t groups) {
#if SEGMENT_SSE2
  const __m128i full = _mm_set1_epi8(-1);
  while (x + 17 <= groups) {
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 1));
    const uint32_t other = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, full))) & 0xFFFF;
    if (other) return x + __builtin_ctz(other);
    x += 16;
  }
#endif
  while (x + 1 < groups && row[x + 1] == 255) ++x;
  return x;
}

// A run of one row's pixels labelled together.
struct Run {
  int32_t y, left, right;
};

// The blob's pixels a run at a time: the counts, sums and extents need no order, and the
// best pixel needs none either when a single pixel holds the highest rounded response. When
// several share it, the first in the pixel fill's order is the best, so the runs are set back
// and the blob is filled again a pixel at a time. Rounded fifths equal `best` exactly when
// the response lies within 5 best - 2 .. 5 best + 2.
template <Detector kDetector, bool kFlat>
void RunFill(const Response& r, uint8_t* map, int32_t height, int32_t groups, int32_t y0, int32_t x0,
             std::vector<Cell>* seeds, std::vector<Run>* runs, Fill* f) {
  seeds->assign(1, {y0, x0});
  runs->clear();
  int64_t count = 0, sum_y = 0, sum_x = 0, best = INT64_MIN, limit = INT64_MIN, floor = INT64_MIN, ties = 0;
  int32_t last_row = y0, first_group = x0, last_group = x0, best_y = y0, best_x = x0;
  while (!seeds->empty()) {
    const Cell c = seeds->back();
    seeds->pop_back();
    uint8_t* row = map + static_cast<size_t>(c.y) * groups;
    if (row[c.x] != 255) continue;
    int32_t left = c.x, right = c.x;
    while (left > 0 && row[left - 1] == 255) --left;
    right = RunEnd(row, right, groups);
    std::memset(row + left, 1, static_cast<size_t>(right - left + 1));
    runs->push_back({c.y, left, right});
    const int64_t n = right - left + 1;
    count += n;
    sum_y += n * c.y;
    sum_x += n * (int64_t{left} + right) / 2;
    last_row = std::max(last_row, c.y);
    first_group = std::min(first_group, left), last_group = std::max(last_group, right);
    for (int32_t x = left; x <= right; ++x) {
      const int64_t k = r.At<kDetector, kFlat>(c.y, x);
      if (k > limit) {
        best = RoundFifth(k), limit = 5 * best + 2, floor = 5 * best - 2, ties = 1, best_y = c.y, best_x = x;
      } else if (k >= floor) {
        ++ties;
      }
    }
    // One seed for each stretch of unlabelled pixels above and below the run.
    for (const int32_t ny : {c.y - 1, c.y + 1}) {
      if (ny < 0 || ny >= height) continue;
      const uint8_t* next = map + static_cast<size_t>(ny) * groups;
      for (int32_t x = left; x <= right; ++x) {
        if (next[x] != 255) continue;
        seeds->push_back({ny, x});
        x = std::min(RunEnd(next, x, groups), right);
      }
    }
  }
  if (ties > 1) {
    for (const Run& run : *runs)
      std::memset(map + static_cast<size_t>(run.y) * groups + run.left, 255, static_cast<size_t>(run.right - run.left + 1));
    FastFill<kDetector, kFlat>(r, map, height, groups, y0, x0, seeds, f);
    return;
  }
  f->count = count, f->sum_y = sum_y, f->sum_x = sum_x, f->best = best;
  f->first_row = y0, f->last_row = last_row, f->first_group = first_group, f->last_group = last_group;
  f->best_y = best_y, f->best_x = best_x;
}

// Stroke pixels (non-zero) of n samples and the sum of their responses.
inline void CountStrokes(const uint8_t* in, int64_t n, int64_t* strokes, int64_t* strength, bool vector) {
  int64_t c = 0, count = 0, sum = 0;
#if SEGMENT_SSE2
  if (vector && n >= 16) {
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
    __m128i sums = zero, zeros = zero;
    for (; c + 16 <= n; c += 16) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c));
      sums = _mm_add_epi64(sums, _mm_sad_epu8(s, zero));
      zeros = _mm_add_epi64(zeros, _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(s, zero), one), zero));
    }
    sums = _mm_add_epi64(sums, _mm_unpackhi_epi64(sums, sums));
    zeros = _mm_add_epi64(zeros, _mm_unpackhi_epi64(zeros, zeros));
    sum = _mm_cvtsi128_si64(sums);
    count = c - _mm_cvtsi128_si64(zeros);
  }
#endif
  for (; c < n; ++c) count += in[c] != 0, sum += in[c];
  *strokes += count;
  *strength += sum;
}

template <bool kFast>
std::vector<Blob> Score(const GroupIntegral& I, const uint8_t* stroke_map, int32_t map_width, uint8_t* map,
                        Detector detector, int32_t v, int32_t min_score_offset, int32_t polarity,
                        const ImageArray* level_image) {
  const int32_t height = I.height(), groups = I.groups();
  const bool raise_faint = level_image && ImArrayValid(*level_image) && level_image->height == height &&
                           level_image->width == map_width;
  std::vector<Blob> blobs;
  if (height < 1 || groups < 1) return blobs;
  // The integral's rows by a local origin and stride: the fill's byte stores may alias the
  // integral's members, which the compiler would then read again for every sum.
  const uint32_t* const origin = I.Row(0);
  const Response response{origin, I.Row(1) - origin, detector, v};
  // Row and group of each pixel waiting, kept apart so that no pixel takes a division.
  std::vector<Cell> stack;
  std::vector<Run> runs;
  // Labelled pixels are set to 1, so each 255 pixel starts or joins exactly one blob.
  for (int32_t y0 = 0; y0 < height; ++y0) {
    uint8_t* line = map + static_cast<size_t>(y0) * groups;
    for (int32_t x0 = 0; x0 < groups; ++x0) {
      if (line[x0] != 255) {
        const void* next = std::memchr(line + x0, 255, static_cast<size_t>(groups - x0));
        if (!next) break;
        x0 = static_cast<int32_t>(static_cast<const uint8_t*>(next) - line);
      }
      Fill fill;
      if (!kFast) PlainFill(I, detector, v, map, height, groups, y0, x0, &stack, &fill);
      else if (detector == kOneRow && v == 0) RunFill<kOneRow, true>(response, map, height, groups, y0, x0, &stack, &runs, &fill);
      else if (detector == kOneRow) RunFill<kOneRow, false>(response, map, height, groups, y0, x0, &stack, &runs, &fill);
      else RunFill<kTwoRow, false>(response, map, height, groups, y0, x0, &stack, &runs, &fill);
      const int64_t count = fill.count, best = fill.best;
      const int32_t best_y = fill.best_y, best_x = fill.best_x;
      Blob blob{};
      blob.centre_row = static_cast<int32_t>(fill.sum_y / count);
      blob.centre_group = static_cast<int32_t>(fill.sum_x / count);
      blob.pixels = static_cast<int32_t>(count);
      blob.rows = fill.last_row - fill.first_row + 1;
      blob.groups = fill.last_group - fill.first_group + 1;
      blob.polarity = polarity;
      const bool one_row = detector == kOneRow;
      int64_t needed, accept;
      if (one_row) {
        blob.score = best * 100 / kOneRowScoreCells;
        needed = 99, accept = int64_t{min_score_offset} + 170;
      } else {
        blob.score = RoundDiv(26 * best, 1080);  // 2.6 x maximum / 108
        needed = 129, accept = int64_t{min_score_offset} + 250;
      }
      int64_t top, bottom, left, right, strokes, strength;
      // The blob's box around a centre, clipped, with the stroke pixels inside it.
      auto place = [&](int32_t cy, int32_t cg) {
        if (one_row) {
          top = cy - 5, bottom = cy + 4;
          left = 2 + (int64_t{cg} - 7) * 5, right = 2 + (int64_t{cg} + 7) * 5;
        } else {
          top = cy - 10, bottom = cy + 10;
          left = 2 + (int64_t{cg} - 5) * 5, right = 2 + (int64_t{cg} + 5) * 5;
        }
        top = std::max<int64_t>(top, 0);
        left = std::max<int64_t>(left, 0);
        bottom = std::min<int64_t>(bottom, height - 1);
        right = std::min<int64_t>(right, map_width - 1);
      };
      auto placed = [&]() -> decltype(blob.box) {
        return {0,
                static_cast<int32_t>(right - left + 1),
                static_cast<int32_t>(bottom - top + 1),
                static_cast<int32_t>(left),
                static_cast<int32_t>(top),
                static_cast<int32_t>(right),
                static_cast<int32_t>(bottom)};
      };
      auto grey_range = kFast ? StrokeGreyRange : StrokeGreyRangePlain;
      auto measure = [&](int32_t cy, int32_t cg) {
        place(cy, cg);
        strokes = 0, strength = 0;
        for (int64_t r = top; r <= bottom; ++r)
          CountStrokes(stroke_map + static_cast<size_t>(r) * map_width + left, right - left + 1, &strokes, &strength,
                       kFast);
      };
      place(best_y, best_x);
      blob.peak = placed();
      measure(blob.centre_row, blob.centre_group);
      // A band of text that touches other strokes (a car's edge, a grille, a second line)
      // fires as one blob taller than the box, whose mean can fall off the text: the box then
      // misses most strokes although the score, taken at the blob's best pixel, is the text's.
      // Such a blob is measured again around that pixel and moves there when the strokes pass
      // and at least double, if the two boxes overlap: a mean a whole box off the best pixel
      // belongs to a field of clutter or to a plate's coarse texture, not to a line of text.
      const int32_t box_rows = one_row ? 10 : 21, box_groups = one_row ? 15 : 11;
      if (blob.score >= accept && strokes <= needed && blob.rows > box_rows &&
          (best_y != blob.centre_row || best_x != blob.centre_group) &&
          std::abs(best_y - blob.centre_row) < box_rows && std::abs(best_x - blob.centre_group) < box_groups) {
        const int64_t saved[6] = {top, bottom, left, right, strokes, strength};
        measure(best_y, best_x);
        // Twice the strokes at least: a tall text band of sparse characters (a short
        // registration in large type) holds a few more strokes nearer its top or bottom too.
        if (strokes > needed && strokes >= 2 * saved[4]) {
          blob.centre_row = best_y, blob.centre_group = best_x;
          blob.moved = true;
        } else {
          top = saved[0], bottom = saved[1], left = saved[2], right = saved[3], strokes = saved[4], strength = saved[5];
        }
      }
      const int32_t cy = blob.centre_row;
      blob.box = placed();
      blob.rejected = !(blob.score >= accept && strokes > needed);
      // Raising needs the ground above and below the band measured: beyond the image edge
      // the bands read as empty and any noise would stand out.
      const int32_t reach = detector == kOneRow ? std::abs(v) + 15 : 43;
      const bool measured = cy - reach >= 0 && cy + reach < height;
      // One of the two tests passed as it is: weak clutter fails both, and raising both at
      // once would let much of it through. A raised score also needs the grey levels of its
      // strokes pressed together (glare, dark): weak texture of full contrast is no faint
      // plate, while the ground beside a plate narrower than the box does not count.
      const bool one_passed = blob.score >= accept ||
                              (raise_faint && strokes > needed && level_image->kind == 1 &&
                               grey_range(*level_image, stroke_map, top, bottom, left, right) < kFaintStrokeRange);
      if (raise_faint && blob.rejected && one_passed && measured && blob.rows <= kFaintStrokeMaxRows &&
          FaintStrokeScore(strokes, strength, strokes) > needed &&
          FaintStrokeScore(blob.score, strength, strokes) >= accept) {
        // At the acceptance score it ranks after every blob accepted as it is.
        blob.score = accept;
        blob.rejected = 0;
      }
      blobs.push_back(blob);
    }
  }
  return blobs;
}

}  // namespace

std::vector<Blob> ScoreBlobs(const GroupIntegral& I, const uint8_t* stroke_map, int32_t map_width, uint8_t* map,
                             Detector detector, int32_t v, int32_t min_score_offset, int32_t polarity,
                             const ImageArray* level_image) {
  return Score<true>(I, stroke_map, map_width, map, detector, v, min_score_offset, polarity, level_image);
}

std::vector<Blob> ScoreBlobsPlain(const GroupIntegral& I, const uint8_t* stroke_map, int32_t map_width, uint8_t* map,
                                  Detector detector, int32_t v, int32_t min_score_offset, int32_t polarity,
                                  const ImageArray* level_image) {
  return Score<false>(I, stroke_map, map_width, map, detector, v, min_score_offset, polarity, level_image);
}

}  // namespace segment
