// Several grey images warped through one transform: the sampling positions of a canvas row
// (a division per pixel) are computed once for all of them, and every image is sampled as the
// image library's bilinear warp with extended edges samples it.
#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "../image/im_transform.h"
#include "fc_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Compiles the AVX2 versions in on x86. Whether they run is decided at run time by WideWarp, so a
// build with this macro still has to work on a processor without AVX2.
#define FC_WARP_WIDE 1
#endif

namespace {

// Bound for truncated positions. It leaves room below the int32_t limit, so ix + 1 and iy + 1 in
// the edge tests cannot overflow.
constexpr int32_t kFar = 1 << 30;
// The test is written as a negated range so that a NaN, for which both comparisons are false, also
// ends in -kFar. The sampling code then sees a negative index and takes the first column or row.
// Truncation goes toward zero: -0.25 gives 0, not -1.
int32_t Trunc(double v) {
  if (!(v > -kFar && v < kFar)) return -kFar;
  return static_cast<int32_t>(v);
}
double Lerp(double a, double b, double f) { return a + f * (b - a); }
// top and bottom point at the left pixel of two adjacent rows, and the pixel after each is read
// too, so the caller must have checked that the right and lower neighbours exist.
double Bilinear(const uint8_t* top, const uint8_t* bottom, double fx, double fy) {
  return Lerp(Lerp(top[0], top[1], fx), Lerp(bottom[0], bottom[1], fx), fy);
}
// Fractions are dropped, not rounded: 127.9 gives 127. The clamp is needed because a position
// between -1 and 0 truncates to index 0 with a negative fraction, which extrapolates: samples 10
// and 250 at -0.5 give 10 - 0.5 * 240 = -110, stored as 0.
uint8_t ClampByte(double v) { return v >= 255 ? 255 : v <= 0 ? 0 : static_cast<uint8_t>(v); }

// Accepts only what the shared loops can reproduce: a valid array of kind 1, a transform without
// tables and a bilinear mode. A null transform gives false.
bool GridApplies(const ImTransform* t, const ImageArray& source) {
  return t && source.kind == 1 && ImArrayValid(source) && !t->tables &&
         (t->interpolation == kImWarpBilinear || t->interpolation == kImWarpBilinearNoTables);
}

// Truncated positions and fractions of canvas row i: the image library's row mapping (its
// numerators and denominator scaled by the inner sizes, one division per coordinate), with the
// same operations in the same order, two columns at a time. Inner sizes are 2 or more here.
void PositionRow(const ImTransform* t, int32_t i, int32_t width, int32_t* ixs, int32_t* iys, double* fxs,
                 double* fys) {
  const double du = t->inner_width - 1, dv = t->inner_height - 1;
  const double r = i - t->top;
  // Numerator and denominator are both multiplied by du * dv. The normalised column c / du times
  // aX thus becomes aX * dv * c, and the row term bX * r * du. The scale cancels in the quotient,
  // which leaves one division per coordinate.
  const double ax = t->aX * dv, dy = t->dY * dv, g = t->g * dv;
  // The parts that depend only on the row are folded into x0, y0 and w0, so the column loop adds
  // just one product to each. Regrouping these expressions can change the rounding, and with it a
  // truncated index or an output byte.
  const double x0 = t->bX * r * du - t->column_constant * du * dv;
  const double y0 = t->eY * r * du - t->row_constant * du * dv;
  const double w0 = t->h * r * du - t->denominator_constant * du * dv;
  int32_t j = 0;
#if defined(__SSE2__)
  const __m128d vax = _mm_set1_pd(ax), vdy = _mm_set1_pd(dy), vg = _mm_set1_pd(g);
  const __m128d vx0 = _mm_set1_pd(x0), vy0 = _mm_set1_pd(y0), vw0 = _mm_set1_pd(w0);
  const __m128d low = _mm_set1_pd(-kFar), high = _mm_set1_pd(kFar);
  const __m128i far = _mm_set1_epi32(-kFar);
  auto trunc = [&](__m128d v) {
    // Outside (-2^30, 2^30), or not a number, gives -2^30.
    const __m128d ok = _mm_and_pd(_mm_cmpgt_pd(v, low), _mm_cmplt_pd(v, high));
    // The comparison yields 64-bit masks while the converted integers are 32 bits wide. Taking
    // words 0 and 2 puts one half of each mask over its integer in the low two lanes.
    const __m128i ok32 = _mm_shuffle_epi32(_mm_castpd_si128(ok), _MM_SHUFFLE(3, 3, 2, 0));
    // Masking first turns out-of-range lanes and NaNs into 0.0, so the conversion sees only values
    // that fit. The next line replaces those lanes with -2^30.
    const __m128i q = _mm_cvttpd_epi32(_mm_and_pd(v, ok));
    return _mm_or_si128(_mm_and_si128(ok32, q), _mm_andnot_si128(ok32, far));
  };
  for (; j + 2 <= width; j += 2) {
    const __m128d c = _mm_setr_pd(j - t->left, j + 1 - t->left);
    const __m128d w = _mm_add_pd(_mm_mul_pd(vg, c), vw0);
    const __m128d x = _mm_div_pd(_mm_add_pd(_mm_mul_pd(vax, c), vx0), w);
    const __m128d y = _mm_div_pd(_mm_add_pd(_mm_mul_pd(vdy, c), vy0), w);
    const __m128i ix = trunc(x), iy = trunc(y);
    // Only the low two lanes hold positions, so just eight bytes are stored. A full 16-byte store
    // would run past the end of the row at its last pair.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(ixs + j), ix);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(iys + j), iy);
    _mm_storeu_pd(fxs + j, _mm_sub_pd(x, _mm_cvtepi32_pd(ix)));
    _mm_storeu_pd(fys + j, _mm_sub_pd(y, _mm_cvtepi32_pd(iy)));
  }
#endif
  // Takes the last column of an odd width, or the whole row when SSE2 is not compiled in. It has
  // to keep the operation order of the vector loop so that a column's result does not depend on
  // which loop handles it.
  for (; j < width; ++j) {
    const double c = j - t->left;
    const double w = g * c + w0;
    const double x = (ax * c + x0) / w, y = (dy * c + y0) / w;
    ixs[j] = Trunc(x), iys[j] = Trunc(y);
    // The fraction is measured from the truncated index, so it carries the sign of the position: x
    // = 2.75 gives 2 and 0.75, x = -0.25 gives 0 and -0.25.
    fxs[j] = x - ixs[j], fys[j] = y - iys[j];
  }
}

// One canvas row of each of n grey sources of one size, as the library's bilinear warp with
// extended edges samples it; the position tests are shared.
void SampleRows(const ImageArray* const* sources, int n, const int32_t* ixs, const int32_t* iys, const double* fxs,
                const double* fys, int32_t width, uint8_t* const* outs, int32_t begin = 0) {
  // The size is read from the first source only, so all n sources must have the same width and
  // height, and n must be at least 1.
  const int32_t sw = sources[0]->width, sh = sources[0]->height;
  const int32_t last_col = sw - 1, last_row = sh - 1;
  auto inner = [&](int32_t ix, int32_t iy) { return ix >= 0 && ix + 1 < sw && iy >= 0 && iy + 1 < sh; };
  // begin and width are absolute columns, and outs is indexed with them too. A caller can
  // therefore have a single pixel done by passing begin = j and width = j + 1, which also keeps
  // the pair branch from being taken.
  int32_t j = begin;
  while (j < width) {
#if defined(__SSE2__)
    // Two pixels inside the source at once, with the scalar operations in the same order.
    if (j + 1 < width && inner(ixs[j], iys[j]) && inner(ixs[j + 1], iys[j + 1])) {
      const __m128d fx = _mm_loadu_pd(fxs + j), fy = _mm_loadu_pd(fys + j);
      auto pair = [](int a, int b) { return _mm_cvtepi32_pd(_mm_setr_epi32(a, b, 0, 0)); };
      for (int k = 0; k < n; ++k) {
        uint8_t** in = sources[k]->grey8;
        const uint8_t *t0 = in[iys[j]] + ixs[j], *b0 = in[iys[j] + 1] + ixs[j];
        const uint8_t *t1 = in[iys[j + 1]] + ixs[j + 1], *b1 = in[iys[j + 1] + 1] + ixs[j + 1];
        const __m128d a = pair(t0[0], t1[0]), b = pair(t0[1], t1[1]);
        const __m128d c = pair(b0[0], b1[0]), d = pair(b0[1], b1[1]);
        const __m128d top = _mm_add_pd(a, _mm_mul_pd(fx, _mm_sub_pd(b, a)));
        const __m128d bottom = _mm_add_pd(c, _mm_mul_pd(fx, _mm_sub_pd(d, c)));
        __m128d v = _mm_add_pd(top, _mm_mul_pd(fy, _mm_sub_pd(bottom, top)));
        // Clamping before the truncating conversion gives the same byte as ClampByte does in the
        // scalar path.
        v = _mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), _mm_set1_pd(255.0));
        const __m128i q = _mm_cvttpd_epi32(v);
        outs[k][j] = static_cast<uint8_t>(_mm_cvtsi128_si32(q));
        // Shifting by four bytes brings the second pixel's integer down to the lowest lane, the
        // one that can be extracted.
        outs[k][j + 1] = static_cast<uint8_t>(_mm_cvtsi128_si32(_mm_srli_si128(q, 4)));
      }
      j += 2;
      continue;
    }
#endif
    const int32_t ix = ixs[j], iy = iys[j];
    const double fx = fxs[j], fy = fys[j];
    // The last column already counts as right, since it has no right neighbour: with sw = 4, ix =
    // 3 takes column 3 unblended. For a source one pixel wide every position is left or right, and
    // both choose column 0.
    const bool left = ix < 0, right = !left && ix + 1 >= sw;
    const bool above = iy < 0, below = !above && iy + 1 >= sh;
    for (int k = 0; k < n; ++k) {
      uint8_t** in = sources[k]->grey8;
      uint8_t* o = outs[k];
      // Beyond a side the column is fixed and only fy is used; beyond both a side and the top or
      // bottom, the corner pixel is copied. A NaN fraction comes with an index of -2^30, so it
      // falls in a branch that never reads it.
      if (left || right) {
        const int32_t col = left ? 0 : last_col;
        if (above) o[j] = in[0][col];
        else if (below) o[j] = in[last_row][col];
        else o[j] = ClampByte(Lerp(in[iy][col], in[iy + 1][col], fy));
      } else if (above || below) {
        // Above or below the source, but between its sides, one edge row is blended horizontally
        // and fy is ignored.
        const uint8_t* row = in[above ? 0 : last_row];
        o[j] = ClampByte(Lerp(row[ix], row[ix + 1], fx));
      } else {
        o[j] = ClampByte(Bilinear(in[iy] + ix, in[iy + 1] + ix, fx, fy));
      }
    }
    ++j;
  }
}

#if defined(FC_WARP_WIDE)
// Lets single functions use AVX2 without building the whole file for it. They may be called only
// after WideWarp has returned true. The lambdas inside them carry the attribute as well, being
// functions of their own.
#define FC_WIDE __attribute__((target("avx2")))

// PositionRow four columns at a time, with the same operations (no fused multiply-add).
FC_WIDE void PositionRowWide(const ImTransform* t, int32_t i, int32_t width, int32_t* ixs, int32_t* iys,
                             double* fxs, double* fys) {
  const double du = t->inner_width - 1, dv = t->inner_height - 1;
  const double r = i - t->top;
  const double ax = t->aX * dv, dy = t->dY * dv, g = t->g * dv;
  const double x0 = t->bX * r * du - t->column_constant * du * dv;
  const double y0 = t->eY * r * du - t->row_constant * du * dv;
  const double w0 = t->h * r * du - t->denominator_constant * du * dv;
  const __m256d vax = _mm256_set1_pd(ax), vdy = _mm256_set1_pd(dy), vg = _mm256_set1_pd(g);
  const __m256d vx0 = _mm256_set1_pd(x0), vy0 = _mm256_set1_pd(y0), vw0 = _mm256_set1_pd(w0);
  const __m256d low = _mm256_set1_pd(-kFar), high = _mm256_set1_pd(kFar);
  const __m128i far = _mm_set1_epi32(-kFar);
  // Picks the low 32-bit half of each of the four 64-bit masks, across both 128-bit halves of the
  // register. The repeated upper four indices only fill lanes that the cast discards.
  const __m256i lows = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  auto trunc = [&](__m256d v) FC_WIDE {
    // Outside (-2^30, 2^30), or not a number, gives -2^30.
    const __m256d ok = _mm256_and_pd(_mm256_cmp_pd(v, low, _CMP_GT_OQ), _mm256_cmp_pd(v, high, _CMP_LT_OQ));
    const __m128i ok32 = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(ok), lows));
    const __m128i q = _mm256_cvttpd_epi32(_mm256_and_pd(v, ok));
    return _mm_or_si128(_mm_and_si128(ok32, q), _mm_andnot_si128(ok32, far));
  };
  int32_t j = 0;
  for (; j + 4 <= width; j += 4) {
    const double c0 = j - t->left;
    const __m256d c = _mm256_setr_pd(c0, j + 1 - t->left, j + 2 - t->left, j + 3 - t->left);
    const __m256d w = _mm256_add_pd(_mm256_mul_pd(vg, c), vw0);
    const __m256d x = _mm256_div_pd(_mm256_add_pd(_mm256_mul_pd(vax, c), vx0), w);
    const __m256d y = _mm256_div_pd(_mm256_add_pd(_mm256_mul_pd(vdy, c), vy0), w);
    const __m128i ix = trunc(x), iy = trunc(y);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ixs + j), ix);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(iys + j), iy);
    _mm256_storeu_pd(fxs + j, _mm256_sub_pd(x, _mm256_cvtepi32_pd(ix)));
    _mm256_storeu_pd(fys + j, _mm256_sub_pd(y, _mm256_cvtepi32_pd(iy)));
  }
  // Finishes the up to three columns left over, with the scalar steps that PositionRow uses.
  for (; j < width; ++j) {
    const double c = j - t->left;
    const double w = g * c + w0;
    const double x = (ax * c + x0) / w, y = (dy * c + y0) / w;
    ixs[j] = Trunc(x), iys[j] = Trunc(y);
    fxs[j] = x - ixs[j], fys[j] = y - iys[j];
  }
}

FC_WIDE inline __m256d Quad(int p, int q, int r, int s) { return _mm256_cvtepi32_pd(_mm_setr_epi32(p, q, r, s)); }

// SampleRows four pixels at a time where all four lie inside the source; the other pixels as
// SampleRows takes them.
FC_WIDE void SampleRowsWide(const ImageArray* const* sources, int n, const int32_t* ixs, const int32_t* iys,
                            const double* fxs, const double* fys, int32_t width, uint8_t* const* outs) {
  const int32_t sw = sources[0]->width, sh = sources[0]->height;
  // The vector compare is a strict greater-than on signed integers, so ix >= 0 is written as ix >
  // -1, and ix + 1 < sw as sw - 1 > ix.
  const __m128i none = _mm_set1_epi32(-1), last_x = _mm_set1_epi32(sw - 1), last_y = _mm_set1_epi32(sh - 1);
  // Offsets up to 14, so that the right neighbour lies in the window too.
  const __m128i window = _mm_set1_epi32(15), high_bytes = _mm_set1_epi32(static_cast<int32_t>(0xFFFFFF00u));
  const __m128i one = _mm_set1_epi32(1);
  auto blend = [](__m256d top_left, __m256d top_right, __m256d bottom_left, __m256d bottom_right, __m256d fx,
                  __m256d fy) FC_WIDE {
    const __m256d top = _mm256_add_pd(top_left, _mm256_mul_pd(fx, _mm256_sub_pd(top_right, top_left)));
    const __m256d bottom = _mm256_add_pd(bottom_left, _mm256_mul_pd(fx, _mm256_sub_pd(bottom_right, bottom_left)));
    __m256d v = _mm256_add_pd(top, _mm256_mul_pd(fy, _mm256_sub_pd(bottom, top)));
    v = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
    const __m128i q32 = _mm256_cvttpd_epi32(v);  // 0 .. 255
    // Narrows four 32-bit values to bytes in two saturating steps, which change nothing as the
    // values are already 0 to 255. The first pixel ends in the lowest byte, so copying the result
    // to memory writes the pixels in column order.
    const __m128i q8 = _mm_packus_epi16(_mm_packs_epi32(q32, q32), q32);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(q8));
  };
  int32_t j = 0;
  while (j + 4 <= width) {
    const __m128i ix = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ixs + j));
    const __m128i iy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iys + j));
    // Inside: 0 <= ix < sw - 1 and 0 <= iy < sh - 1.
    const __m128i inside = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(ix, none), _mm_cmpgt_epi32(last_x, ix)),
                                         _mm_and_si128(_mm_cmpgt_epi32(iy, none), _mm_cmpgt_epi32(last_y, iy)));
    // If even one of the four is outside, a single pixel goes through the scalar path and the
    // group of four moves on by one column. Grouping thus resumes at the first column where four
    // neighbours are all inside.
    if (_mm_movemask_epi8(inside) != 0xFFFF) {
      SampleRows(sources, n, ixs, iys, fxs, fys, j + 1, outs, j);
      ++j;
      continue;
    }
    const __m256d fx = _mm256_loadu_pd(fxs + j), fy = _mm256_loadu_pd(fys + j);
    // Four pixels of one source row pair within sixteen columns (the window moved left at the
    // row end so that it stays inside the row): two loads per row and byte shuffles.
    const int32_t row = iys[j], base = std::min(ixs[j], sw - 16);
    const __m128i offset = _mm_sub_epi32(ix, _mm_set1_epi32(base));
    // All four pixels must share one source row and fit the window. Under a rotation, a mirroring
    // or a strong reduction this fails, and the general path below takes them.
    const __m128i near = _mm_and_si128(_mm_cmpeq_epi32(iy, _mm_set1_epi32(row)),
                                       _mm_and_si128(_mm_cmpgt_epi32(offset, none), _mm_cmpgt_epi32(window, offset)));
    if (sw >= 16 && _mm_movemask_epi8(near) == 0xFFFF) {
      // Shuffle bytes with the high bit set give 0: each 32-bit lane takes one sample.
      const __m128i left = _mm_or_si128(offset, high_bytes), right = _mm_add_epi32(left, one);
      for (int k = 0; k < n; ++k) {
        uint8_t** in = sources[k]->grey8;
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[row] + base));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[row + 1] + base));
        const uint32_t four =
            blend(_mm256_cvtepi32_pd(_mm_shuffle_epi8(t, left)), _mm256_cvtepi32_pd(_mm_shuffle_epi8(t, right)),
                  _mm256_cvtepi32_pd(_mm_shuffle_epi8(b, left)), _mm256_cvtepi32_pd(_mm_shuffle_epi8(b, right)), fx, fy);
        std::memcpy(outs[k] + j, &four, 4);
      }
      j += 4;
      continue;
    }
    for (int k = 0; k < n; ++k) {
      uint8_t** in = sources[k]->grey8;
      const uint8_t *t[4], *b[4];
      // Each pixel has its own pair of row pointers here, so the four may lie anywhere inside the
      // source.
      for (int q = 0; q < 4; ++q) t[q] = in[iys[j + q]] + ixs[j + q], b[q] = in[iys[j + q] + 1] + ixs[j + q];
      const uint32_t four = blend(Quad(t[0][0], t[1][0], t[2][0], t[3][0]), Quad(t[0][1], t[1][1], t[2][1], t[3][1]),
                                  Quad(b[0][0], b[1][0], b[2][0], b[3][0]), Quad(b[0][1], b[1][1], b[2][1], b[3][1]), fx, fy);
      std::memcpy(outs[k] + j, &four, 4);
    }
    j += 4;
  }
  // Fewer than four columns remain; SampleRows finishes them from column j on.
  if (j < width) SampleRows(sources, n, ixs, iys, fxs, fys, width, outs, j);
}
#endif

bool WideWarp() {
#if defined(FC_WARP_WIDE)
  // The processor is asked once, on the first call, and the answer is kept for later calls.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace

// Returns 0 on success and 1 on failure, when no target is left holding an array. The targets are
// overwritten at once without being freed, so they must not own arrays on entry, nor be the same
// objects as the sources.
int FcWarpSeveral(const ImTransform* t, const ImageArray* const* sources, ImageArray* const* targets, int count) {
  for (int k = 0; k < count; ++k) *targets[k] = kImInvalidArray;
  // One failure undoes the whole call: targets already made are freed, and those not yet reached
  // are still marked invalid from the loop above, so they are skipped.
  auto fail = [&] {
    for (int k = 0; k < count; ++k)
      if (ImArrayValid(*targets[k])) ImFreeArray(targets[k]);
    return 1;
  };
  if (!t) return 1;
  // Sources the shared path does not cover go through the image library.
  std::vector<int> shared;
  for (int k = 0; k < count; ++k) {
    if (GridApplies(t, *sources[k])) {
      *targets[k] = ImCreateArray(t->canvas_height, t->canvas_width, 1);
      if (!ImArrayValid(*targets[k])) return fail();
      // An inner size below 2 leaves no interval to map over. Such a target is cleared, stays out
      // of the sampling and still counts as a success.
      if (t->inner_width < 2 || t->inner_height < 2) ImClearArray(*targets[k]);
      else shared.push_back(k);
    } else {
      *targets[k] = ImWarpArray(t, *sources[k], nullptr);
      if (!ImArrayValid(*targets[k])) return fail();
    }
  }
  if (shared.empty()) return 0;
  const int32_t cw = t->canvas_width;
  std::vector<double> fxs(static_cast<size_t>(cw)), fys(fxs.size());
  std::vector<int32_t> ixs(fxs.size()), iys(fxs.size());
  // Sources of one size share their position tests.
  std::vector<std::vector<int>> groups;
  for (int k : shared) {
    // Reading g[0] needs a non-empty group, which holds because a group is created with its first
    // index already in it.
    auto same = [&](const std::vector<int>& g) {
      return sources[g[0]]->width == sources[k]->width && sources[g[0]]->height == sources[k]->height;
    };
    auto g = std::find_if(groups.begin(), groups.end(), same);
    if (g == groups.end()) groups.push_back({k});
    else g->push_back(k);
  }
  // Scratch lists refilled for each group and row. A group has at most count members, so this size
  // is enough.
  std::vector<const ImageArray*> in(static_cast<size_t>(count));
  std::vector<uint8_t*> out(static_cast<size_t>(count));
  const bool wide = WideWarp();
  // Positions depend on the transform and the row but not on any source, so they are computed once
  // per canvas row and reused by all groups. Source size matters only in the edge tests, hence the
  // grouping.
  for (int32_t i = 0; i < t->canvas_height; ++i) {
#if defined(FC_WARP_WIDE)
    if (wide) PositionRowWide(t, i, cw, ixs.data(), iys.data(), fxs.data(), fys.data());
    else
#endif
      PositionRow(t, i, cw, ixs.data(), iys.data(), fxs.data(), fys.data());
    for (const std::vector<int>& g : groups) {
      for (size_t m = 0; m < g.size(); ++m) in[m] = sources[g[m]], out[m] = targets[g[m]]->grey8[i];
#if defined(FC_WARP_WIDE)
      if (wide) {
        SampleRowsWide(in.data(), static_cast<int>(g.size()), ixs.data(), iys.data(), fxs.data(), fys.data(), cw,
                       out.data());
        continue;
      }
#endif
      SampleRows(in.data(), static_cast<int>(g.size()), ixs.data(), iys.data(), fxs.data(), fys.data(), cw,
                 out.data());
    }
  }
  return 0;
}
