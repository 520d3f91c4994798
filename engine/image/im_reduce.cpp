#include "im_reduce.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "im_resample.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)
bool ShuffleVectors() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

#define IM_SHUFFLE __attribute__((target("ssse3")))
#endif

// A reduction maps blocks of `in` x `in` source samples to `out` x `out` target samples.
struct Ratio {
  int in, out;
};

int32_t Reduced(int32_t size, Ratio r) {
  const int32_t n = size / r.in * r.out;
  return n > 0 ? n : 1;
}

// The target of a reduction: the caller's (checked) or a new one.
bool Target(const ImageArray& s, const ImageArray* given, Ratio r, ImageArray* out) {
  if (!ImArrayValid(s) || (s.kind != 1 && s.kind != 3 && s.kind != 5)) return false;
  const int32_t h = Reduced(s.height, r), w = Reduced(s.width, r);
  if (given) {
    if (!ImArrayValid(*given) || given->kind != s.kind || given->height != h || given->width != w) return false;
    *out = *given;
    return true;
  }
  *out = ImCreateArray(h, w, s.kind);
  if (!ImArrayValid(*out)) return false;
  // A source smaller than one block leaves target samples no block fills: they are 0.
  if (s.height / r.in * r.out < h || s.width / r.in * r.out < w) ImClearArray(*out);
  return true;
}

// Blocks that fit wholly in both the source and the target. A block sees the rows of its
// block row (src[0 .. in - 1], dst[0 .. out - 1]), taken once per block row: the compiler
// could not keep row pointers read through the image's row tables across byte stores.
// A block row's first blocks done at once: rows(in, out, blocks, source width, target width)
// returns the first block it left to the block step. This one leaves them all.
struct NoRows {
  template <class T>
  int32_t operator()(T**, T**, int32_t, int32_t, int32_t) const {
    return 0;
  }
};

template <class T, class Block, class Rows = NoRows>
void ForBlocks(T** src, T** dst, const ImageArray& s, const ImageArray& t, Ratio r, Block block, Rows rows = {}) {
  const int32_t rows_count = std::min(s.height / r.in, t.height / r.out);
  const int32_t cols = std::min(s.width / r.in, t.width / r.out);
  T* in[8];
  T* out[8];
  for (int32_t bi = 0; bi < rows_count; ++bi) {
    for (int k = 0; k < r.in; ++k) in[k] = src[bi * r.in + k];
    for (int k = 0; k < r.out; ++k) out[k] = dst[bi * r.out + k];
    for (int32_t bj = rows(in, out, cols, s.width, t.width); bj < cols; ++bj)
      block(in, out, 0, bj * r.in, 0, bj * r.out);
  }
}

// grey_rows, when given, does what it can of each block row of an 8-bit image.
template <class Block, class Rows = NoRows>
ImageArray Reduce(const ImageArray& s, const ImageArray* given, Ratio r, Block block, Rows grey_rows = {}) {
  ImageArray t;
  if (!Target(s, given, r, &t)) return kImInvalidArray;
  if (s.kind == 1) ForBlocks(s.grey8, t.grey8, s, t, r, block, grey_rows);
  else ForBlocks(s.grey16, t.grey16, s, t, r, block);
  return t;
}

template <class Step1, class Step2>
ImageArray TwoSteps(const ImageArray& s, const ImageArray* given, Step1 first, Step2 second) {
  ImageArray middle = first(s, nullptr);
  if (!ImArrayValid(middle)) return middle;
  ImageArray t = second(middle, given);
  ImFreeArray(&middle);
  return t;
}

}  // namespace

namespace {

#if defined(__x86_64__) || defined(__i386__)
bool WideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Halving 8-bit rows, 32 targets from 64 columns at a time: byte pairs summed by a multiply-add
// with ones (at most 2 x 255 per lane), the two rows added, then the same truncating shift.
// Returns the first target not done.
__attribute__((target("avx2"))) int32_t HalveRows8Wide(const uint8_t* r0, const uint8_t* r1, uint8_t* out,
                                                      int32_t count) {
  const __m256i ones = _mm256_set1_epi8(1);
  int32_t j = 0;
  for (; j + 32 <= count; j += 32) {
    const __m256i s0 = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + 2 * j)), ones),
                                        _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + 2 * j)), ones));
    const __m256i s1 = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + 2 * j + 32)), ones),
                                        _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + 2 * j + 32)), ones));
    // The pack works per 128-bit half: the permute puts the four quarters back in order.
    const __m256i v = _mm256_packus_epi16(_mm256_srli_epi16(s0, 2), _mm256_srli_epi16(s1, 2));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm256_permute4x64_epi64(v, 0xD8));
  }
  return j;
}
#endif

// Halving 8-bit rows: sixteen targets from 32 columns of two rows, the same truncated means.
void HalveRows8(const uint8_t* r0, const uint8_t* r1, uint8_t* out, int32_t count) {
  int32_t j = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (count >= 32 && WideVectors()) j = HalveRows8Wide(r0, r1, out, count);
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi32(0xFFFF);
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  // Column sums of the two rows as 16-bit lanes; neighbouring lanes summed in 32-bit lanes.
  auto pairs = [&](__m128i sums) { return _mm_srli_epi32(_mm_add_epi32(_mm_srli_epi32(sums, 16), _mm_and_si128(sums, low)), 2); };
  for (; j + 16 <= count; j += 16) {
    const __m128i a0 = load(r0 + 2 * j), a1 = load(r0 + 2 * j + 16);
    const __m128i b0 = load(r1 + 2 * j), b1 = load(r1 + 2 * j + 16);
    const __m128i s0 = _mm_add_epi16(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(b0, zero));
    const __m128i s1 = _mm_add_epi16(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(b0, zero));
    const __m128i s2 = _mm_add_epi16(_mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b1, zero));
    const __m128i s3 = _mm_add_epi16(_mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b1, zero));
    const __m128i v = _mm_packus_epi16(_mm_packs_epi32(pairs(s0), pairs(s1)), _mm_packs_epi32(pairs(s2), pairs(s3)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), v);
  }
#endif
  for (; j < count; ++j) {
    const uint32_t sum = uint32_t{r0[2 * j]} + r0[2 * j + 1] + r1[2 * j] + r1[2 * j + 1];
    out[j] = static_cast<uint8_t>(sum >> 2);
  }
}

}  // namespace

ImageArray ImReduceByTwo(const ImageArray& s, const ImageArray* target) {
  if (ImArrayValid(s) && s.kind == 1) {
    ImageArray t;
    if (!Target(s, target, {2, 1}, &t)) return kImInvalidArray;
    const int32_t rows = std::min(s.height / 2, t.height), cols = std::min(s.width / 2, t.width);
    for (int32_t i = 0; i < rows; ++i) HalveRows8(s.grey8[2 * i], s.grey8[2 * i + 1], t.grey8[i], cols);
    return t;
  }
  return Reduce(s, target, {2, 1}, [](auto src, auto dst, int32_t y, int32_t x, int32_t ty, int32_t tx) {
    const uint32_t sum = uint32_t{src[y][x]} + src[y][x + 1] + src[y + 1][x] + src[y + 1][x + 1];
    dst[ty][tx] = static_cast<std::remove_reference_t<decltype(dst[0][0])>>(sum >> 2);
  });
}

namespace {

template <class Src, class Dst>
inline void ThirdBlock(Src src, Dst dst, int32_t y, int32_t x, int32_t ty, int32_t tx) {
  uint32_t sum = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) sum += src[y + i][x + j];
  dst[ty][tx] = static_cast<std::remove_reference_t<decltype(dst[0][0])>>(sum / 9);
}

#if defined(__x86_64__) || defined(__i386__)
// A third of 8-bit rows, four blocks (twelve columns read sixteen at a time) at a time: the
// three rows' column sums, then three columns each, divided by 9 as (sum x 7282) >> 16, exact
// for sums up to 9 x 255. Returns the first block not done; loads stay inside the rows.
IM_SHUFFLE int32_t ThirdRows8(uint8_t* const in[3], uint8_t* out, int32_t blocks, int32_t source_width) {
  const __m128i zero = _mm_setzero_si128();
  // Lanes 0, 1 from the first eight columns' blocks, lanes 2, 3 from the next ones'.
  const __m128i pick[3][2] = {
      {_mm_setr_epi8(0, 1, 6, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
       _mm_setr_epi8(-1, -1, -1, -1, 0, 1, 6, 7, -1, -1, -1, -1, -1, -1, -1, -1)},
      {_mm_setr_epi8(2, 3, 8, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
       _mm_setr_epi8(-1, -1, -1, -1, 2, 3, 8, 9, -1, -1, -1, -1, -1, -1, -1, -1)},
      {_mm_setr_epi8(4, 5, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
       _mm_setr_epi8(-1, -1, -1, -1, 4, 5, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1)}};
  int32_t b = 0;
  for (; b + 4 <= blocks && 3 * b + 16 <= source_width; b += 4) {
    __m128i lo = zero, hi = zero;
    for (int k = 0; k < 3; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[k] + 3 * b));
      lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
      hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
    }
    const __m128i mid = _mm_alignr_epi8(hi, lo, 12);  // columns 6 .. 13
    __m128i sum = zero;
    for (int c = 0; c < 3; ++c)
      sum = _mm_add_epi16(sum, _mm_or_si128(_mm_shuffle_epi8(lo, pick[c][0]), _mm_shuffle_epi8(mid, pick[c][1])));
    const __m128i bytes = _mm_packus_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(7282)), zero);
    const int32_t four = _mm_cvtsi128_si32(bytes);
    std::memcpy(out + b, &four, 4);
  }
  return b;
}
#endif

}  // namespace

ImageArray ImReduceByThree(const ImageArray& s, const ImageArray* target) {
  auto block = [](auto src, auto dst, int32_t y, int32_t x, int32_t ty, int32_t tx) {
    ThirdBlock(src, dst, y, x, ty, tx);
  };
#if defined(__x86_64__) || defined(__i386__)
  if (ShuffleVectors())
    return Reduce(s, target, {3, 1}, block,
                  [](uint8_t** in, uint8_t** out, int32_t blocks, int32_t source_width, int32_t) {
                    return ThirdRows8(in, out[0], blocks, source_width);
                  });
#endif
  return Reduce(s, target, {3, 1}, block);
}

ImageArray ImReduceByFour(const ImageArray& s, const ImageArray* target) {
  ImageArray t;
  if (!Target(s, target, {4, 1}, &t)) return kImInvalidArray;
  if (s.height < 4 || s.width < 4) return t;
  if (s.kind == 1) ImReduceByFour8(t, s);
  else ImReduceByFour16(t, s);
  return t;
}

namespace {

// One block of three by three source samples to two by two targets.
template <class Src, class Dst>
inline void TwoThirdBlock(Src src, Dst dst, int32_t y, int32_t x, int32_t ty, int32_t tx) {
  using T = std::remove_reference_t<decltype(dst[0][0])>;
  const uint32_t a0 = src[y][x], a1 = src[y][x + 1], a2 = src[y][x + 2];
  const uint32_t b0 = src[y + 1][x], b1 = src[y + 1][x + 1], b2 = src[y + 1][x + 2];
  const uint32_t c0 = src[y + 2][x], c1 = src[y + 2][x + 1], c2 = src[y + 2][x + 2];
  dst[ty][tx] = static_cast<T>((4 * a0 + 2 * a1 + 2 * b0 + b1) / 9);
  dst[ty][tx + 1] = static_cast<T>((4 * a2 + 2 * a1 + 2 * b2 + b1) / 9);
  dst[ty + 1][tx] = static_cast<T>((4 * c0 + 2 * c1 + 2 * b0 + b1) / 9);
  dst[ty + 1][tx + 1] = static_cast<T>((4 * c2 + 2 * c1 + 2 * b2 + b1) / 9);
}

#if defined(__x86_64__) || defined(__i386__)
// Eight targets of twelve column sums (lanes 0 .. 5 of `first`, 0 .. 5 of `second`): (2, 1)
// and (1, 2) per three columns, divided by 9 as (sum x 7282) >> 16, exact for sums up to 9 x 255.
IM_SHUFFLE inline __m128i ThirdColumns(__m128i first, __m128i second) {
  const __m128i x0 = _mm_setr_epi8(0, 1, 4, 5, 6, 7, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i y0 = _mm_setr_epi8(2, 3, 2, 3, 8, 9, 8, 9, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i x1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4, 5, 6, 7, 10, 11);
  const __m128i y1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 2, 3, 2, 3, 8, 9, 8, 9);
  const __m128i x = _mm_or_si128(_mm_shuffle_epi8(first, x0), _mm_shuffle_epi8(second, x1));
  const __m128i y = _mm_or_si128(_mm_shuffle_epi8(first, y0), _mm_shuffle_epi8(second, y1));
  return _mm_mulhi_epu16(_mm_add_epi16(_mm_add_epi16(x, x), y), _mm_set1_epi16(7282));
}

// Two thirds of 8-bit rows, four blocks (twelve columns, eight targets) at a time, the
// weights taken by rows, (2, 1) and (1, 2), then by columns. Returns the first block not done;
// loads and stores stay inside the rows.
IM_SHUFFLE int32_t TwoThirdRows8(uint8_t* const in[3], uint8_t* const out[2], int32_t blocks, int32_t source_width) {
  const __m128i zero = _mm_setzero_si128();
  int32_t b = 0;
  for (; b + 4 <= blocks && 3 * b + 16 <= source_width; b += 4) {
    __m128i lo[3], mid[3];
    for (int k = 0; k < 3; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[k] + 3 * b));
      lo[k] = _mm_unpacklo_epi8(v, zero);                       // columns 0 .. 7
      mid[k] = _mm_alignr_epi8(_mm_unpackhi_epi8(v, zero), lo[k], 12);  // columns 6 .. 13
    }
    for (int r = 0; r < 2; ++r) {
      // Row 0 takes (2, 1) of rows 0 and 1, row 1 (1, 2) of rows 1 and 2.
      const __m128i& near_lo = lo[2 * r];
      const __m128i& near_mid = mid[2 * r];
      const __m128i first = _mm_add_epi16(_mm_add_epi16(near_lo, near_lo), lo[1]);
      const __m128i second = _mm_add_epi16(_mm_add_epi16(near_mid, near_mid), mid[1]);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out[r] + 2 * b),
                       _mm_packus_epi16(ThirdColumns(first, second), zero));
    }
  }
  return b;
}
#endif

}  // namespace

ImageArray ImReduceTwoThirds(const ImageArray& s, const ImageArray* target) {
  auto block = [](auto src, auto dst, int32_t y, int32_t x, int32_t ty, int32_t tx) {
    TwoThirdBlock(src, dst, y, x, ty, tx);
  };
#if defined(__x86_64__) || defined(__i386__)
  if (ShuffleVectors())
    return Reduce(s, target, {3, 2}, block,
                  [](uint8_t** in, uint8_t** out, int32_t blocks, int32_t source_width, int32_t) {
                    return TwoThirdRows8(in, out, blocks, source_width);
                  });
#endif
  return Reduce(s, target, {3, 2}, block);
}

namespace {

// One block of five by five source samples to two by two targets.
template <class Src, class Dst>
inline void TwoFifthBlock(Src src, Dst dst, int32_t y, int32_t x, int32_t ty, int32_t tx) {
  using T = std::remove_reference_t<decltype(dst[0][0])>;
  auto v = [&](int r, int c) { return uint32_t{src[y + r][x + c]}; };
  const uint32_t c2 = v(2, 2);
  // Corners (weight 4), the half of the middle row and column next to them (2), the centre (1).
  dst[ty][tx] = static_cast<T>((4 * (v(0, 0) + v(0, 1) + v(1, 0) + v(1, 1)) + 2 * (v(2, 0) + v(2, 1)) +
                                2 * (v(0, 2) + v(1, 2)) + c2) / 25);
  dst[ty][tx + 1] = static_cast<T>((4 * (v(0, 3) + v(0, 4) + v(1, 3) + v(1, 4)) + 2 * (v(2, 3) + v(2, 4)) +
                                    2 * (v(0, 2) + v(1, 2)) + c2) / 25);
  dst[ty + 1][tx] = static_cast<T>((4 * (v(3, 0) + v(3, 1) + v(4, 0) + v(4, 1)) + 2 * (v(2, 0) + v(2, 1)) +
                                    2 * (v(3, 2) + v(4, 2)) + c2) / 25);
  dst[ty + 1][tx + 1] = static_cast<T>((4 * (v(3, 3) + v(3, 4) + v(4, 3) + v(4, 4)) + 2 * (v(2, 3) + v(2, 4)) +
                                        2 * (v(3, 2) + v(4, 2)) + c2) / 25);
}

#if defined(__x86_64__) || defined(__i386__)
// Two fifths of 8-bit rows, three blocks (fifteen columns, six targets per row) at a time:
// the weights (2, 2, 1) and (1, 2, 2) taken by rows, then by columns, the same sums (at most
// 25 x 255) in 16-bit lanes, divided by 25 as (sum x 5243) >> 17, exact for every such sum.
// Returns the first block not done; loads and stores stay inside the rows.
IM_SHUFFLE int32_t TwoFifthRows8(uint8_t* const in[5], uint8_t* const out[2], int32_t blocks, int32_t source_width) {
  const __m128i zero = _mm_setzero_si128();
  // Pair sums p = l + next l: lanes 0 and 3 of each block's register to targets 2k and 2k + 1.
  const __m128i pairs[3] = {_mm_setr_epi8(0, 1, 6, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
                            _mm_setr_epi8(-1, -1, -1, -1, 0, 1, 6, 7, -1, -1, -1, -1, -1, -1, -1, -1),
                            _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 6, 7, -1, -1, -1, -1)};
  const __m128i middles[3] = {_mm_setr_epi8(4, 5, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
                              _mm_setr_epi8(-1, -1, -1, -1, 4, 5, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1),
                              _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 4, 5, 4, 5, -1, -1, -1, -1)};
  int32_t b = 0;
  for (; b + 3 <= blocks && 5 * b + 16 <= source_width; b += 3) {
    __m128i lo[5], hi[5];
    for (int k = 0; k < 5; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[k] + 5 * b));
      lo[k] = _mm_unpacklo_epi8(v, zero);
      hi[k] = _mm_unpackhi_epi8(v, zero);
    }
    for (int r = 0; r < 2; ++r) {
      // Row 0 weighs rows 0, 1, 2 by 2, 2, 1; row 1 rows 2, 3, 4 by 1, 2, 2.
      const int n0 = r == 0 ? 0 : 3, n1 = r == 0 ? 1 : 4;
      const __m128i lo_pair = _mm_add_epi16(lo[n0], lo[n1]), hi_pair = _mm_add_epi16(hi[n0], hi[n1]);
      const __m128i vlo = _mm_add_epi16(_mm_add_epi16(lo_pair, lo_pair), lo[2]);
      const __m128i vhi = _mm_add_epi16(_mm_add_epi16(hi_pair, hi_pair), hi[2]);
      // Each block's five columns from lane 0: columns 0 .. 4, 5 .. 9 and 10 .. 14.
      const __m128i block[3] = {vlo, _mm_alignr_epi8(vhi, vlo, 10), _mm_srli_si128(vhi, 4)};
      __m128i x = zero, y = zero;
      for (int k = 0; k < 3; ++k) {
        x = _mm_or_si128(x, _mm_shuffle_epi8(_mm_add_epi16(block[k], _mm_srli_si128(block[k], 2)), pairs[k]));
        y = _mm_or_si128(y, _mm_shuffle_epi8(block[k], middles[k]));
      }
      const __m128i sums = _mm_add_epi16(_mm_add_epi16(x, x), y);
      const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(sums, _mm_set1_epi16(5243)), 1);
      uint8_t bytes[16];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(q, zero));
      std::memcpy(out[r] + 2 * b, bytes, 6);
    }
  }
  return b;
}
#endif

}  // namespace

ImageArray ImReduceTwoFifths(const ImageArray& s, const ImageArray* target) {
  auto block = [](auto src, auto dst, int32_t y, int32_t x, int32_t ty, int32_t tx) {
    TwoFifthBlock(src, dst, y, x, ty, tx);
  };
#if defined(__x86_64__) || defined(__i386__)
  if (ShuffleVectors())
    return Reduce(s, target, {5, 2}, block,
                  [](uint8_t** in, uint8_t** out, int32_t blocks, int32_t source_width, int32_t) {
                    return TwoFifthRows8(in, out, blocks, source_width);
                  });
#endif
  return Reduce(s, target, {5, 2}, block);
}

namespace {

// One block of four by four source samples to three by three targets, each weighted by the
// area it covers.
template <class Src, class Dst>
inline void ThreeQuarterBlock(Src src, Dst dst, int32_t y, int32_t x, int32_t ty, int32_t tx) {
  using T = std::remove_reference_t<decltype(dst[0][0])>;
  auto v = [&](int r, int c) { return uint32_t{src[y + r][x + c]}; };
  // Rows a..d are 0..3 here.
  dst[ty][tx] = static_cast<T>((9 * v(0, 0) + 3 * v(0, 1) + 3 * v(1, 0) + v(1, 1)) / 16);
  dst[ty][tx + 1] = static_cast<T>((6 * v(0, 1) + 6 * v(0, 2) + 2 * v(1, 1) + 2 * v(1, 2)) / 16);
  dst[ty][tx + 2] = static_cast<T>((9 * v(0, 3) + 3 * v(0, 2) + 3 * v(1, 3) + v(1, 2)) / 16);
  dst[ty + 1][tx] = static_cast<T>((6 * v(1, 0) + 6 * v(2, 0) + 2 * v(1, 1) + 2 * v(2, 1)) / 16);
  dst[ty + 1][tx + 1] = static_cast<T>((v(1, 1) + v(1, 2) + v(2, 1) + v(2, 2)) / 4);
  dst[ty + 1][tx + 2] = static_cast<T>((6 * v(1, 3) + 6 * v(2, 3) + 2 * v(1, 2) + 2 * v(2, 2)) / 16);
  dst[ty + 2][tx] = static_cast<T>((9 * v(3, 0) + 3 * v(3, 1) + 3 * v(2, 0) + v(2, 1)) / 16);
  dst[ty + 2][tx + 1] = static_cast<T>((6 * v(3, 1) + 6 * v(3, 2) + 2 * v(2, 1) + 2 * v(2, 2)) / 16);
  dst[ty + 2][tx + 2] = static_cast<T>((9 * v(3, 3) + 3 * v(3, 2) + 3 * v(2, 3) + v(2, 2)) / 16);
}

#if defined(__x86_64__) || defined(__i386__)
// Six targets (lanes 0 .. 5) of eight column sums: (3, 1), (2, 2), (1, 3) per four columns,
// then the truncating division by 16.
IM_SHUFFLE inline __m128i QuarterColumns(__m128i v) {
  const __m128i first = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
  const __m128i second = _mm_setr_epi8(2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, -1, -1, -1, -1);
  const __m128i a = _mm_mullo_epi16(_mm_shuffle_epi8(v, first), _mm_setr_epi16(3, 2, 1, 3, 2, 1, 0, 0));
  const __m128i b = _mm_mullo_epi16(_mm_shuffle_epi8(v, second), _mm_setr_epi16(1, 2, 3, 1, 2, 3, 0, 0));
  return _mm_srli_epi16(_mm_add_epi16(a, b), 4);
}

// Twelve targets of sixteen column sums; the four bytes after them are written too.
IM_SHUFFLE inline void StoreQuarterRow(uint8_t* to, __m128i lo, __m128i hi) {
  const __m128i compact = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_shuffle_epi8(_mm_packus_epi16(QuarterColumns(lo), QuarterColumns(hi)), compact));
}

IM_SHUFFLE inline __m128i Triple(__m128i v) { return _mm_add_epi16(_mm_add_epi16(v, v), v); }

// Three quarters of 8-bit rows, four blocks (sixteen columns, twelve targets) at a time. The
// weights part into rows and columns: the rows (3, 1), (2, 2), (1, 3) first, then the columns
// likewise, the same sums (at most 16 x 255) in 16-bit lanes. Returns the first block not done;
// loads and stores stay inside the rows, and the bytes written past a step's twelve targets
// are targets of the next blocks, written again by them.
IM_SHUFFLE int32_t ThreeQuarterRows8(uint8_t* const in[4], uint8_t* const out[3], int32_t blocks,
                                     int32_t source_width, int32_t target_width) {
  const __m128i zero = _mm_setzero_si128();
  int32_t b = 0;
  for (; b + 6 <= blocks && 4 * b + 16 <= source_width && 3 * b + 16 <= target_width; b += 4) {
    __m128i lo[4], hi[4];
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[k] + 4 * b));
      lo[k] = _mm_unpacklo_epi8(v, zero);
      hi[k] = _mm_unpackhi_epi8(v, zero);
    }
    StoreQuarterRow(out[0] + 3 * b, _mm_add_epi16(Triple(lo[0]), lo[1]), _mm_add_epi16(Triple(hi[0]), hi[1]));
    const __m128i mid_lo = _mm_add_epi16(lo[1], lo[2]), mid_hi = _mm_add_epi16(hi[1], hi[2]);
    StoreQuarterRow(out[1] + 3 * b, _mm_add_epi16(mid_lo, mid_lo), _mm_add_epi16(mid_hi, mid_hi));
    StoreQuarterRow(out[2] + 3 * b, _mm_add_epi16(Triple(lo[3]), lo[2]), _mm_add_epi16(Triple(hi[3]), hi[2]));
  }
  return b;
}
#endif

}  // namespace

ImageArray ImReduceThreeQuarters(const ImageArray& s, const ImageArray* target) {
  auto block = [](auto src, auto dst, int32_t y, int32_t x, int32_t ty, int32_t tx) {
    ThreeQuarterBlock(src, dst, y, x, ty, tx);
  };
#if defined(__x86_64__) || defined(__i386__)
  if (ShuffleVectors())
    return Reduce(s, target, {4, 3}, block,
                  [](uint8_t** in, uint8_t** out, int32_t blocks, int32_t source_width, int32_t target_width) {
                    return ThreeQuarterRows8(in, out, blocks, source_width, target_width);
                  });
#endif
  return Reduce(s, target, {4, 3}, block);
}

ImageArray ImReduceByFive(const ImageArray& s, const ImageArray* target) {
  return TwoSteps(s, target, ImReduceByTwo, ImReduceTwoFifths);
}

ImageArray ImReduceByEight(const ImageArray& s, const ImageArray* target) {
  return TwoSteps(s, target, ImReduceByFour, ImReduceByTwo);
}

ImageArray ImReduceBySixteen(const ImageArray& s, const ImageArray* target) {
  return TwoSteps(s, target, ImReduceByFour, ImReduceByFour);
}
