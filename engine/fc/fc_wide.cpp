// Thirty-two samples at a time, for processors with 256-bit integer vectors: the leading part
// of a row of the level filters, with the arithmetic of the sixteen-sample loops, so the
// samples are the same whichever loop made them.
#include <cstdint>
#include <vector>

#include "fc_internal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// Filters, counts and marks image rows in blocks of 32 bytes with AVX2. This function must have
// returned true before a vector row function below is called, since a processor without AVX2
// faults on their instructions. The row functions return the first column they left undone, or in
// FcRowBitsWide the number of words written, so a plain loop can go on from there. Filters that
// write to a separate row finish with a block that overlaps the one before; functions that update
// counters or rows in place stop at the last whole block.
bool FcWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

namespace {

// Allows AVX2 code without raising the instruction set of the whole build. The lambdas below
// repeat it because a lambda's body is a function of its own.
#define FC_WIDE __attribute__((target("avx2")))

FC_WIDE inline __m256i Widen(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
FC_WIDE inline __m256i Load(const void* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
FC_WIDE inline void Store(void* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
// Two vectors of sixteen 16-bit values to 32 bytes in their order (the pack works per half).
FC_WIDE inline __m256i Narrow(__m256i low, __m256i high) {
  // The pack leaves the quarters as low 0, high 0, low 1, high 1; 0xD8 picks quarters 0, 2, 1, 3,
  // which puts all of low first. Packing also clamps to 0..255.
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
}

// a >= b per byte, and a where m holds else b.
FC_WIDE inline __m256i AtLeast(__m256i a, __m256i b) { return _mm256_cmpeq_epi8(_mm256_max_epu8(a, b), a); }
FC_WIDE inline __m256i Blend(__m256i m, __m256i a, __m256i b) { return _mm256_blendv_epi8(b, a, m); }

}  // namespace

// Adds three rows into 16-bit column sums of at most 3 * 255 = 765. For w = 40 the blocks start at
// 0, 16 and 24, so columns 24 to 31 are written twice with equal values.
FC_WIDE int32_t FcColumnSums3Wide(const uint8_t* a, const uint8_t* b, const uint8_t* d, uint16_t* v, int32_t w) {
  auto sixteen = [&](int32_t x) FC_WIDE {
    Store(v + x, _mm256_add_epi16(_mm256_add_epi16(Widen(a + x), Widen(b + x)), Widen(d + x)));
  };
  if (w < 16) return 0;
  for (int32_t x = 0; x + 16 <= w; x += 16) sixteen(x);
  // The last columns again with some before them: the same sums.
  if (w % 16) sixteen(w - 16);
  return w;
}

// Each mean is three neighbouring column sums added, times reciprocal, divided by 65536: with a
// reciprocal of 7282, nine samples of 255 give 2295 * 7282 >> 16 = 255. Columns 0 and w - 1 lack a
// neighbour and are not written.
FC_WIDE int32_t FcMeanRowWide(const uint16_t* v, uint8_t* o, int32_t w, uint16_t reciprocal) {
  const __m256i scale = _mm256_set1_epi16(static_cast<int16_t>(reciprocal));
  auto block = [&](int32_t c) FC_WIDE {
    const __m256i low = _mm256_add_epi16(_mm256_add_epi16(Load(v + c - 1), Load(v + c)), Load(v + c + 1));
    const __m256i high = _mm256_add_epi16(_mm256_add_epi16(Load(v + c + 15), Load(v + c + 16)), Load(v + c + 17));
    Store(o + c, Narrow(_mm256_mulhi_epu16(low, scale), _mm256_mulhi_epu16(high, scale)));
  };
  if (w < 34) return 1;
  int32_t c = 1;
  // A block at c reads up to v[c + 32]. For w = 70 the blocks start at 1 and 33, and the last at
  // 37 fills columns 37 to 68.
  for (; c + 33 <= w; c += 32) block(c);
  // The last inner columns again with some before them: the same means.
  if (c < w - 1) block(w - 33);
  return w - 1;
}

// Prepares the vertical half of a 3x3 gradient: sum is t + 2m + b, from 0 to 1020, and diff is b -
// t, from -255 to 255. FcGradientRowWide combines neighbouring columns of both.
FC_WIDE int32_t FcGradientTermsWide(const uint8_t* t, const uint8_t* m, const uint8_t* b, int16_t* sum, int16_t* diff,
                                    int32_t w) {
  auto sixteen = [&](int32_t x) FC_WIDE {
    const __m256i vt = Widen(t + x), vm = Widen(m + x), vb = Widen(b + x);
    Store(sum + x, _mm256_add_epi16(_mm256_add_epi16(vt, vb), _mm256_add_epi16(vm, vm)));
    Store(diff + x, _mm256_sub_epi16(vb, vt));
  };
  if (w < 16) return 0;
  for (int32_t x = 0; x + 16 <= w; x += 16) sixteen(x);
  if (w % 16) sixteen(w - 16);
  return w;
}

FC_WIDE int32_t FcGradientRowWide(const int16_t* sum, const int16_t* diff, uint8_t* o, int32_t w) {
  const __m256i top = _mm256_set1_epi16(255);
  auto sixteen = [&](int32_t at) FC_WIDE {
    // The sign of gx is free, as only magnitudes are used. Each is at most 1020, so their total of
    // 2040 fits 16 bits.
    const __m256i gx = _mm256_sub_epi16(Load(sum + at - 1), Load(sum + at + 1));
    const __m256i dm = Load(diff + at);
    const __m256i gy = _mm256_add_epi16(_mm256_add_epi16(Load(diff + at - 1), Load(diff + at + 1)), _mm256_add_epi16(dm, dm));
    return _mm256_min_epi16(_mm256_add_epi16(_mm256_abs_epi16(gx), _mm256_abs_epi16(gy)), top);
  };
  if (w < 34) return 1;
  int32_t c = 1;
  for (; c + 33 <= w; c += 32) Store(o + c, Narrow(sixteen(c), sixteen(c + 16)));
  if (c < w - 1) Store(o + w - 33, Narrow(sixteen(w - 33), sixteen(w - 17)));
  return w - 1;
}

FC_WIDE int32_t FcTernaryRowWide(const uint8_t* s, const uint8_t* up, const uint8_t* down, const uint8_t* g,
                                 const uint8_t* l, uint8_t* out, int32_t w, int32_t bright_level, int32_t min_gradient) {
  // Only the Laplacian needs 16 bits; the tests of the gradient and the level are taken on
  // the bytes, 32 at a time: g < min_gradient as g <= min_gradient - 1 and l >= bright_level,
  // each never true at its range end (0 and 256).
  const __m256i zero = _mm256_setzero_si256(), flat = _mm256_set1_epi8(127);
  // Without these flags the byte casts would wrap: a min_gradient of 0 would give the limit 255
  // and make every sample flat, and a bright_level of 256 would give 0 and make every sample
  // bright.
  const bool any_flat = min_gradient > 0, any_bright = bright_level < 256;
  const __m256i gtop = _mm256_set1_epi8(static_cast<char>(any_flat ? min_gradient - 1 : 0));
  const __m256i bright = _mm256_set1_epi8(static_cast<char>(any_bright ? bright_level : 0));
  auto negative = [&](int32_t x) FC_WIDE {
    const __m256i c = Widen(s + x);
    const __m256i lap = _mm256_sub_epi16(
        _mm256_add_epi16(_mm256_add_epi16(Widen(s + x - 2), Widen(s + x + 2)), _mm256_add_epi16(Widen(up + x), Widen(down + x))),
        _mm256_slli_epi16(c, 2));
    return _mm256_cmpgt_epi16(zero, lap);
  };
  auto thirty_two = [&](int32_t x) FC_WIDE {
    // Signed packing keeps the all-ones lanes all ones.
    const __m256i lap_light = _mm256_permute4x64_epi64(_mm256_packs_epi16(negative(x), negative(x + 16)), 0xD8);
    const __m256i vg = Load(g + x), vl = Load(l + x);
    const __m256i is_flat = any_flat ? _mm256_cmpeq_epi8(_mm256_min_epu8(vg, gtop), vg) : zero;
    const __m256i is_bright = any_bright ? AtLeast(vl, bright) : zero;
    // Light (255) where the Laplacian is negative or the level bright, else ink (0); flat (127)
    // where the gradient is low.
    const __m256i light = _mm256_or_si256(lap_light, is_bright);
    // Flat wins over light: a low gradient gives 127 even where the level is bright.
    Store(out + x, _mm256_or_si256(_mm256_and_si256(is_flat, flat), _mm256_andnot_si256(is_flat, light)));
  };
  // The Laplacian reaches two columns to each side, so the block at 2 already reads s[0] to s[35].
  if (w < 36) return 2;
  int32_t x = 2;
  for (; x + 34 <= w; x += 32) thirty_two(x);
  if (x < w - 2) thirty_two(w - 34);
  return w - 2;
}

// Sets bit k of words[i] where row[64 * i + k] equals value. Rows shorter than 64 samples give no
// words.
FC_WIDE int32_t FcRowBitsWide(const uint8_t* row, int32_t w, uint8_t value, uint64_t* words) {
  const __m256i v = _mm256_set1_epi8(static_cast<char>(value));
  auto bits32 = [&](int32_t at) FC_WIDE {
    // Going through uint32_t keeps a set bit 31 from being sign-extended over the upper half of
    // the word.
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(Load(row + at), v))));
  };
  int32_t i = 0;
  for (; 64 * i + 64 <= w; ++i) words[i] = bits32(64 * i) | bits32(64 * i + 32) << 32;
  const int32_t rest = w - 64 * i;
  // For w = 100 the rest is 36: samples 36 to 99 are loaded and shifted right by 28, so sample 64
  // lands on bit 0. A rest of 0 must stay out, as a shift by 64 is undefined.
  if (rest > 0 && w >= 64) {
    // The last part word from the 64 samples that end at the row end, shifted down to it.
    words[i] = (bits32(w - 64) | bits32(w - 32) << 32) >> (64 - rest);
    ++i;
  }
  return i;
}

// Adds one row to five byte counters per column, which wrap after 255. The last w % 32 columns are
// left over, because an overlapping block would count its samples twice.
FC_WIDE int32_t FcAccumulateRowWide(const uint8_t* cl, const uint8_t* cv, const uint8_t* rt, uint8_t* dc, uint8_t* rc,
                                    uint8_t* red, uint8_t* green, uint8_t* blue, int32_t w) {
  const __m256i ink = _mm256_setzero_si256(), flat = _mm256_set1_epi8(127), light = _mm256_set1_epi8(-1);
  const __m256i one = _mm256_set1_epi8(1);
  int32_t x = 0;
  for (; x + 32 <= w; x += 32) {
    // A comparison gives -1 where it holds: subtracting it adds one.
    const __m256i t = Load(rt + x);
    Store(dc + x, _mm256_sub_epi8(Load(dc + x), _mm256_cmpeq_epi8(Load(cl + x), ink)));
    Store(rc + x, _mm256_add_epi8(Load(rc + x), _mm256_add_epi8(_mm256_cmpeq_epi8(Load(cv + x), light), one)));
    Store(red + x, _mm256_sub_epi8(Load(red + x), _mm256_cmpeq_epi8(t, ink)));
    Store(green + x, _mm256_sub_epi8(Load(green + x), _mm256_cmpeq_epi8(t, flat)));
    Store(blue + x, _mm256_sub_epi8(Load(blue + x), _mm256_cmpeq_epi8(t, light)));
  }
  return x;
}

// Turns ink between two light samples light and writes 12 in cv. Working in place does not disturb
// the next block: a changed sample has light neighbours, so the one after it cannot be a hit. The
// flag is set but never cleared here.
FC_WIDE int32_t FcIsolatedRowWide(uint8_t* row, uint8_t* cv, int32_t w, bool* changed) {
  const __m256i light = _mm256_set1_epi8(-1), zero = _mm256_setzero_si256(), code = _mm256_set1_epi8(12);
  int32_t x = 1;
  for (; x + 33 <= w; x += 32) {
    const __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi8(Load(row + x), zero),
                                         _mm256_and_si256(_mm256_cmpeq_epi8(Load(row + x - 1), light),
                                                          _mm256_cmpeq_epi8(Load(row + x + 1), light)));
    if (_mm256_testz_si256(hit, hit)) continue;
    *changed = true;
    Store(row + x, _mm256_or_si256(Load(row + x), hit));
    Store(cv + x, _mm256_blendv_epi8(Load(cv + x), code, hit));
  }
  return x;
}

// Advances the vertical ink runs of each column by one row, with open, length, darkest and above
// as the state between calls. A run over rows 4 to 6 ends at y = 7 with length 3 and, if weak, is
// pushed with rows 4 and 6.
FC_WIDE int32_t FcWeakRowWide(const FcWeakRow& r, std::vector<FcRunLabels::Piece>* marked, bool* erased) {
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi8(1), two = _mm256_set1_epi8(2);
  const __m256i seven = _mm256_set1_epi8(7), eight = _mm256_set1_epi8(8), code = _mm256_set1_epi8(10);
  const int32_t columns = r.columns & ~31;
  for (int32_t x = 0; x < columns; x += 32) {
    const __m256i ink = _mm256_cmpeq_epi8(Load(r.row + x), zero), was = Load(r.open + x);
    const __m256i any = _mm256_or_si256(ink, was);
    // Skipped columns may keep stale state, since a starting run sets length, darkest and above
    // afresh.
    if (_mm256_testz_si256(any, any)) continue;
    const __m256i len = Load(r.length + x), dark = Load(r.darkest + x), lv = Load(r.l0 + x);
    const __m256i ended = _mm256_andnot_si256(ink, was);
    if (!_mm256_testz_si256(ended, ended)) {
      const __m256i single = _mm256_and_si256(ended, _mm256_cmpeq_epi8(len, one));
      if (!_mm256_testz_si256(single, single)) {
        *erased = true;
        Store(r.t_up + x, _mm256_or_si256(Load(r.t_up + x), single));
        Store(r.c_up + x, Blend(single, code, Load(r.c_up + x)));
      }
      // A length of 8 stands for eight or more, so long runs fail here.
      const __m256i short_run = _mm256_and_si256(AtLeast(len, two), AtLeast(seven, len));
      const __m256i below = _mm256_max_epu8(lv, Load(r.l1 + x));
      const __m256i weak = _mm256_and_si256(_mm256_and_si256(ended, short_run),
                                            _mm256_or_si256(AtLeast(dark, Load(r.above + x)), AtLeast(dark, below)));
      unsigned bits = static_cast<unsigned>(_mm256_movemask_epi8(weak));
      while (bits) {
        const int32_t c = x + __builtin_ctz(bits);
        bits &= bits - 1;
        marked->push_back(FcRunLabels::Piece{c, r.y - r.length[c], r.y - 1});
      }
    }
    const __m256i started = _mm256_andnot_si256(was, ink), going = _mm256_and_si256(was, ink);
    // Stored only after the loop over bits, which still reads the finished run's length from
    // r.length.
    Store(r.length + x,
          Blend(started, one, Blend(going, _mm256_min_epu8(_mm256_adds_epu8(len, one), eight), zero)));
    Store(r.darkest + x, Blend(started, lv, _mm256_min_epu8(dark, lv)));
    Store(r.above + x, Blend(started, _mm256_max_epu8(Load(r.u1 + x), Load(r.u2 + x)), Load(r.above + x)));
    Store(r.open + x, ink);
  }
  return columns;
}

#else

// These forms do no work and return the starting column, 0, 1 or 2, just as the vector forms do
// for rows too short for a block.
bool FcWideVectors() { return false; }
int32_t FcWeakRowWide(const FcWeakRow&, std::vector<FcRunLabels::Piece>*, bool*) { return 0; }
int32_t FcAccumulateRowWide(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*,
                            uint8_t*, int32_t) {
  return 0;
}
int32_t FcIsolatedRowWide(uint8_t*, uint8_t*, int32_t, bool*) { return 1; }
int32_t FcRowBitsWide(const uint8_t*, int32_t, uint8_t, uint64_t*) { return 0; }
int32_t FcColumnSums3Wide(const uint8_t*, const uint8_t*, const uint8_t*, uint16_t*, int32_t) { return 0; }
int32_t FcMeanRowWide(const uint16_t*, uint8_t*, int32_t, uint16_t) { return 1; }
int32_t FcGradientTermsWide(const uint8_t*, const uint8_t*, const uint8_t*, int16_t*, int16_t*, int32_t) { return 0; }
int32_t FcGradientRowWide(const int16_t*, const int16_t*, uint8_t*, int32_t) { return 1; }
int32_t FcTernaryRowWide(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int32_t,
                         int32_t, int32_t) {
  return 2;
}

#endif
