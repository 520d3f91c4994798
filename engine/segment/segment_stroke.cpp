// Stroke maps: a two-sample-wide stroke between two-sample sides, darker (dark map) or
// lighter (light map) than both, along the image read as one run of samples.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "segment_internal.h"

// SSE2 is in every x86-64 build; other targets take the plain loop, which gives the same bytes.
#if defined(__SSE2__)
#define SEGMENT_SSE2 1
#include <emmintrin.h>
#include <immintrin.h>
#else
#define SEGMENT_SSE2 0
#endif

namespace segment {
namespace {

// The samples as one contiguous run: the rows themselves when they follow each other in
// memory, else a copy.
template <class T>
const T* Run(T* const* rows, int32_t height, int32_t width, std::vector<T>* copy) {
  bool contiguous = true;
  for (int32_t r = 1; r < height && contiguous; ++r) contiguous = rows[r] == rows[0] + static_cast<size_t>(r) * width;
  if (contiguous) return rows[0];
  copy->resize(static_cast<size_t>(height) * width);
  for (int32_t r = 0; r < height; ++r) std::memcpy(copy->data() + static_cast<size_t>(r) * width, rows[r], sizeof(T) * width);
  return copy->data();
}

// Positions first .. last (inclusive) of the run.
template <class T>
void PlainRange(const T* s, int64_t first, int64_t last, uint8_t* dark, uint8_t* light) {
  for (int64_t p = first; p <= last; ++p) {
    const int64_t left = int64_t{s[p - 3]} + s[p - 2];
    const int64_t centre = int64_t{s[p]} + s[p + 1];
    const int64_t right = int64_t{s[p + 3]} + s[p + 4];
    if (dark) dark[p] = StrokeValue(std::min(left, right) - centre);
    if (light) light[p] = StrokeValue(centre - std::max(left, right));
  }
}

#if SEGMENT_SSE2
// 16-bit lanes: sums of two bytes and their differences stay within +-510, four times that
// within +-2040, so 4 d is exact without widening. Packed with unsigned saturation, 4 d
// becomes min(max(4 d, 0), 255), which is the response wherever d >= 8, and below 32
// exactly where d < 8.
inline __m128i Response(__m128i lo, __m128i hi) {
  const __m128i t = _mm_packus_epi16(_mm_slli_epi16(lo, 2), _mm_slli_epi16(hi, 2));
  const __m128i keep = _mm_cmpeq_epi8(_mm_max_epu8(t, _mm_set1_epi8(32)), t);
  return _mm_and_si128(t, keep);
}

// Returns the first position it did not do. Only the maps asked for are worked out.
template <bool kDark, bool kLight>
int64_t VectorRange8(const uint8_t* s, int64_t first, int64_t last, uint8_t* dark, uint8_t* light) {
  const __m128i zero = _mm_setzero_si128();
  int64_t p = first;
  for (; p + 15 <= last; p += 16) {
    auto load = [&](int64_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)); };
    const __m128i a = load(p - 3), b = load(p - 2), c = load(p), d = load(p + 1), e = load(p + 3), f = load(p + 4);
    __m128i out_dark[2], out_light[2];
    for (int half = 0; half < 2; ++half) {
      auto widen = [&](__m128i v) { return half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
      const __m128i left = _mm_add_epi16(widen(a), widen(b));
      const __m128i centre = _mm_add_epi16(widen(c), widen(d));
      const __m128i right = _mm_add_epi16(widen(e), widen(f));
      if (kDark) out_dark[half] = _mm_sub_epi16(_mm_min_epi16(left, right), centre);
      if (kLight) out_light[half] = _mm_sub_epi16(centre, _mm_max_epi16(left, right));
    }
    if (kDark) _mm_storeu_si128(reinterpret_cast<__m128i*>(dark + p), Response(out_dark[0], out_dark[1]));
    if (kLight) _mm_storeu_si128(reinterpret_cast<__m128i*>(light + p), Response(out_light[0], out_light[1]));
  }
  return p;
}

// The same thirty-two positions at a time where the processor has 256-bit vectors.
#define SEGMENT_WIDE __attribute__((target("avx2")))

SEGMENT_WIDE inline __m256i Widen(const uint8_t* at) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

// The pack interleaves its halves by 128-bit lane; the permute puts them back in order.
SEGMENT_WIDE inline void StoreResponse(uint8_t* to, __m256i lo, __m256i hi) {
  const __m256i t = _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_slli_epi16(lo, 2), _mm256_slli_epi16(hi, 2)), 0xD8);
  const __m256i keep = _mm256_cmpeq_epi8(_mm256_max_epu8(t, _mm256_set1_epi8(32)), t);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_and_si256(t, keep));
}

template <bool kDark, bool kLight>
SEGMENT_WIDE int64_t WideRange8(const uint8_t* s, int64_t first, int64_t last, uint8_t* dark, uint8_t* light) {
  int64_t p = first;
  for (; p + 31 <= last; p += 32) {
    __m256i out_dark[2], out_light[2];
    for (int half = 0; half < 2; ++half) {
      const uint8_t* q = s + p + 16 * half;
      const __m256i left = _mm256_add_epi16(Widen(q - 3), Widen(q - 2));
      const __m256i centre = _mm256_add_epi16(Widen(q), Widen(q + 1));
      const __m256i right = _mm256_add_epi16(Widen(q + 3), Widen(q + 4));
      if (kDark) out_dark[half] = _mm256_sub_epi16(_mm256_min_epi16(left, right), centre);
      if (kLight) out_light[half] = _mm256_sub_epi16(centre, _mm256_max_epi16(left, right));
    }
    if (kDark) StoreResponse(dark + p, out_dark[0], out_dark[1]);
    if (kLight) StoreResponse(light + p, out_light[0], out_light[1]);
  }
  return p;
}

bool WideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

template <bool kDark, bool kLight>
int64_t VectorMaps8(const uint8_t* s, int64_t first, int64_t last, uint8_t* dark, uint8_t* light) {
  int64_t p = first;
  if (WideVectors()) p = WideRange8<kDark, kLight>(s, p, last, dark, light);
  return VectorRange8<kDark, kLight>(s, p, last, dark, light);
}
#endif

template <class T>
void Maps(const T* s, int64_t n, uint8_t* dark, uint8_t* light, bool vector) {
  // The first three and the last four positions lack a full neighbourhood.
  for (uint8_t* m : {dark, light}) {
    if (!m) continue;
    std::memset(m, 0, 3);
    std::memset(m + n - 4, 0, 4);
  }
  int64_t p = 3;
  const int64_t last = n - 5;
#if SEGMENT_SSE2
  if constexpr (sizeof(T) == 1) {
    if (vector && dark && light) p = VectorMaps8<true, true>(s, p, last, dark, light);
    else if (vector && dark) p = VectorMaps8<true, false>(s, p, last, dark, nullptr);
    else if (vector && light) p = VectorMaps8<false, true>(s, p, last, nullptr, light);
  }
#endif
  PlainRange(s, p, last, dark, light);
}

bool Compute(const ImageArray& image, uint8_t* dark, uint8_t* light, bool vector) {
  const int64_t n = ImArrayValid(image) && image.width > 0 && image.height > 0
                        ? int64_t{image.width} * image.height
                        : 0;
  const bool grey = image.kind == 1 || image.kind == 3 || image.kind == 5;
  if (!grey || image.height < 10 || image.width < 30) {
    for (uint8_t* m : {dark, light})
      if (m && n > 0) std::memset(m, 0, static_cast<size_t>(n));
    return true;
  }
  try {
    if (image.kind == 1) {
      std::vector<uint8_t> copy;
      Maps(Run(image.grey8, image.height, image.width, &copy), n, dark, light, vector);
    } else {
      std::vector<uint16_t> copy;
      Maps(Run(image.grey16, image.height, image.width, &copy), n, dark, light, vector);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

bool StrokeMaps(const ImageArray& image, uint8_t* dark, uint8_t* light) { return Compute(image, dark, light, true); }

bool StrokeMapsPlain(const ImageArray& image, uint8_t* dark, uint8_t* light) {
  return Compute(image, dark, light, false);
}

}  // namespace segment
