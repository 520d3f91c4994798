// Vector forms of the per-pixel loops the scale levels spend their time in; each gives
// exactly the samples of its plain loop.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "../image/im_components.h"

#include "fc_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace {

// Mean of the clipped 3 x 3 neighbourhood as the image library's filter rounds it.
inline uint8_t EdgeMean(const ImageArray& s, int32_t r, int32_t c) {
  const int32_t h = s.height, w = s.width;
  const int32_t r0 = r > 0 ? r - 1 : r, r1 = r + 1 < h ? r + 1 : r;
  const int32_t c0 = c > 0 ? c - 1 : c, c1 = c + 1 < w ? c + 1 : c;
  int sum = 0;
  for (int32_t y = r0; y <= r1; ++y)
    for (int32_t x = c0; x <= c1; ++x) sum += s.grey8[y][x];
  const int cells = (r1 - r0 + 1) * (c1 - c0 + 1);
  return static_cast<uint8_t>(cells == 4 ? (sum + 2) >> 2 : sum / cells);
}

// The caller's array when it has the size, else a new one.
ImageArray Target(const ImageArray* into, int32_t h, int32_t w) {
  if (into && ImArrayValid(*into) && into->kind == 1 && into->height == h && into->width == w) return *into;
  return ImCreateArray(h, w, 1);
}

}  // namespace

void FcMeanFilterPlain(const ImageArray& s, const ImageArray& out) {
  for (int32_t r = 0; r < s.height; ++r)
    for (int32_t c = 0; c < s.width; ++c) out.grey8[r][c] = EdgeMean(s, r, c);
}

ImageArray FcMeanFilter3x3(const ImageArray& s, const ImageArray* into) {
  if (s.kind != 1 || !ImArrayValid(s)) return kImInvalidArray;
  ImageArray out = Target(into, s.height, s.width);
  if (!ImArrayValid(out)) return out;
  const int32_t h = s.height, w = s.width;
  if (h < 3 || w < 3) {
    if (h < 2 || w < 2) ImCopyArray(&out, s);
    else FcMeanFilterPlain(s, out);
    return out;
  }
  // Per row the three-row sums of every column once, then three neighbouring sums per sample.
  std::vector<uint16_t> column(static_cast<size_t>(w) + 16);
  const bool wide = FcWideVectors();
  uint16_t* v = column.data();
  // The first and last rows: two rows of six samples each inside, corners of four.
  for (int32_t r : {int32_t{0}, h - 1}) {
    const uint8_t* a = s.grey8[r == 0 ? 0 : h - 2];
    const uint8_t* b = s.grey8[r == 0 ? 1 : h - 1];
    uint8_t* o = out.grey8[r];
    for (int32_t x = 0; x < w; ++x) v[x] = static_cast<uint16_t>(a[x] + b[x]);
    for (int32_t c = wide ? FcMeanRowWide(v, o, w, 10923) : 1; c + 1 < w; ++c)
      o[c] = static_cast<uint8_t>((v[c - 1] + v[c] + v[c + 1]) / 6);
    // The corners: four samples, rounded.
    o[0] = static_cast<uint8_t>((v[0] + v[1] + 2) >> 2);
    o[w - 1] = static_cast<uint8_t>((v[w - 2] + v[w - 1] + 2) >> 2);
  }
  for (int32_t r = 1; r + 1 < h; ++r) {
    const uint8_t* a = s.grey8[r - 1];
    const uint8_t* b = s.grey8[r];
    const uint8_t* d = s.grey8[r + 1];
    uint8_t* o = out.grey8[r];
    int32_t x = 0, c = 1;
    if (wide) x = FcColumnSums3Wide(a, b, d, v, w);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), ninth = _mm_set1_epi16(7282);
    auto load = [](const void* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (; x + 16 <= w; x += 16) {
      const __m128i va = load(a + x), vb = load(b + x), vd = load(d + x);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x),
                       _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero)),
                                     _mm_unpacklo_epi8(vd, zero)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x + 8),
                       _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero)),
                                     _mm_unpackhi_epi8(vd, zero)));
    }
#endif
    for (; x < w; ++x) v[x] = static_cast<uint16_t>(a[x] + b[x] + d[x]);
    if (wide) c = FcMeanRowWide(v, o, w, 7282);
#if defined(__SSE2__)
    // floor(sum / 9) = (sum x 7282) >> 16 for every sum up to 9 x 255.
    for (; c + 17 <= w; c += 16) {
      const __m128i low = _mm_add_epi16(_mm_add_epi16(load(v + c - 1), load(v + c)), load(v + c + 1));
      const __m128i high = _mm_add_epi16(_mm_add_epi16(load(v + c + 7), load(v + c + 8)), load(v + c + 9));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + c),
                       _mm_packus_epi16(_mm_mulhi_epu16(low, ninth), _mm_mulhi_epu16(high, ninth)));
    }
#endif
    for (; c + 1 < w; ++c) o[c] = static_cast<uint8_t>((v[c - 1] + v[c] + v[c + 1]) / 9);
    // The first and last columns: six samples from two column sums.
    o[0] = static_cast<uint8_t>((v[0] + v[1]) / 6);
    o[w - 1] = static_cast<uint8_t>((v[w - 2] + v[w - 1]) / 6);
  }
  return out;
}

void FcAccumulateLevelPlain(const FcLevel& level, FcState* s) {
  const ImageArray& tc = s->ternary_counts;
  for (int32_t y = 0; y < level.cleaned.height; ++y) {
    const uint8_t* cl = level.cleaned.grey8[y];
    const uint8_t* cv = level.canvas.grey8[y];
    const uint8_t* rt = level.raw_ternary.grey8[y];
    uint8_t* dc = s->dark_count.grey8[y];
    uint8_t* rc = s->removal_count.grey8[y];
    uint8_t *red = tc.red8[y], *green = tc.green8[y], *blue = tc.blue8[y];
    for (int32_t x = 0; x < level.cleaned.width; ++x) {
      dc[x] += cl[x] == 0;
      rc[x] += cv[x] != 255;
      red[x] += rt[x] == 0;
      green[x] += rt[x] == 127;
      blue[x] += rt[x] == 255;
    }
  }
}

void FcAccumulateLevel(const FcLevel& level, FcState* s) {
#if defined(__SSE2__)
  const ImageArray& tc = s->ternary_counts;
  const int32_t w = level.cleaned.width;
  const __m128i ink = _mm_setzero_si128(), flat = _mm_set1_epi8(127), light = _mm_set1_epi8(-1);
  const bool wide = FcWideVectors();
  for (int32_t y = 0; y < level.cleaned.height; ++y) {
    const uint8_t* cl = level.cleaned.grey8[y];
    const uint8_t* cv = level.canvas.grey8[y];
    const uint8_t* rt = level.raw_ternary.grey8[y];
    uint8_t* dc = s->dark_count.grey8[y];
    uint8_t* rc = s->removal_count.grey8[y];
    uint8_t *red = tc.red8[y], *green = tc.green8[y], *blue = tc.blue8[y];
    int32_t x = wide ? FcAccumulateRowWide(cl, cv, rt, dc, rc, red, green, blue, w) : 0;
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto store = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    for (; x + 16 <= w; x += 16) {
      // A comparison gives -1 where it holds: subtracting it adds one.
      __m128i t = load(rt + x);
      store(dc + x, _mm_sub_epi8(load(dc + x), _mm_cmpeq_epi8(load(cl + x), ink)));
      store(rc + x, _mm_add_epi8(load(rc + x), _mm_add_epi8(_mm_cmpeq_epi8(load(cv + x), light), _mm_set1_epi8(1))));
      store(red + x, _mm_sub_epi8(load(red + x), _mm_cmpeq_epi8(t, ink)));
      store(green + x, _mm_sub_epi8(load(green + x), _mm_cmpeq_epi8(t, flat)));
      store(blue + x, _mm_sub_epi8(load(blue + x), _mm_cmpeq_epi8(t, light)));
    }
    for (; x < w; ++x) {
      dc[x] += cl[x] == 0;
      rc[x] += cv[x] != 255;
      red[x] += rt[x] == 0;
      green[x] += rt[x] == 127;
      blue[x] += rt[x] == 255;
    }
  }
#else
  FcAccumulateLevelPlain(level, s);
#endif
}

ImageArray FcGradientMagnitude(const ImageArray& a, const ImageArray* into) {
  if (a.kind != 1 || !ImArrayValid(a)) return kImInvalidArray;
  ImageArray out = Target(into, a.height, a.width);
  if (a.height < 3 || a.width < 3) {
    if (ImArrayValid(out)) ImClearArray(out);
    return out;
  }
  if (!ImArrayValid(out)) return out;
  const int32_t w = a.width;
  // Only the frame stays 0; the inside is written below.
  std::memset(out.grey8[0], 0, static_cast<size_t>(w));
  std::memset(out.grey8[a.height - 1], 0, static_cast<size_t>(w));
  for (int32_t r = 1; r + 1 < a.height; ++r) out.grey8[r][0] = out.grey8[r][w - 1] = 0;
  // Per row the column terms once: t + 2m + b for the horizontal and b - t for the vertical
  // difference; each sample then takes three of each.
  std::vector<int16_t> terms(2 * (static_cast<size_t>(w) + 16));
  int16_t* sum = terms.data();
  int16_t* diff = sum + w + 16;
  const bool wide = FcWideVectors();
  for (int32_t r = 1; r + 1 < a.height; ++r) {
    const uint8_t *t = a.grey8[r - 1], *m = a.grey8[r], *b = a.grey8[r + 1];
    uint8_t* o = out.grey8[r];
    int32_t x = 0, c = 1;
    if (wide) x = FcGradientTermsWide(t, m, b, sum, diff, w);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
    auto load = [](const void* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto put = [](int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    for (; x + 16 <= w; x += 16) {
      const __m128i vt = load(t + x), vm = load(m + x), vb = load(b + x);
      const __m128i tl = _mm_unpacklo_epi8(vt, zero), th = _mm_unpackhi_epi8(vt, zero);
      const __m128i ml = _mm_unpacklo_epi8(vm, zero), mh = _mm_unpackhi_epi8(vm, zero);
      const __m128i bl = _mm_unpacklo_epi8(vb, zero), bh = _mm_unpackhi_epi8(vb, zero);
      put(sum + x, _mm_add_epi16(_mm_add_epi16(tl, bl), _mm_add_epi16(ml, ml)));
      put(sum + x + 8, _mm_add_epi16(_mm_add_epi16(th, bh), _mm_add_epi16(mh, mh)));
      put(diff + x, _mm_sub_epi16(bl, tl));
      put(diff + x + 8, _mm_sub_epi16(bh, th));
    }
#endif
    for (; x < w; ++x) {
      sum[x] = static_cast<int16_t>(t[x] + 2 * m[x] + b[x]);
      diff[x] = static_cast<int16_t>(b[x] - t[x]);
    }
    if (wide) c = FcGradientRowWide(sum, diff, o, w);
#if defined(__SSE2__)
    auto magnitude = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    auto eight = [&](int32_t at) {
      const __m128i gx = _mm_sub_epi16(load(sum + at - 1), load(sum + at + 1));
      const __m128i dm = load(diff + at);
      const __m128i gy = _mm_add_epi16(_mm_add_epi16(load(diff + at - 1), load(diff + at + 1)), _mm_add_epi16(dm, dm));
      return _mm_min_epi16(_mm_add_epi16(magnitude(gx), magnitude(gy)), top);
    };
    for (; c + 17 <= w; c += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + c), _mm_packus_epi16(eight(c), eight(c + 8)));
#endif
    for (; c + 1 < w; ++c) {
      const int gx = sum[c - 1] - sum[c + 1];
      const int gy = diff[c - 1] + 2 * diff[c] + diff[c + 1];
      const int g = (gx < 0 ? -gx : gx) + (gy < 0 ? -gy : gy);
      o[c] = static_cast<uint8_t>(g > 255 ? 255 : g);
    }
  }
  return out;
}

namespace {

using Run = FcPixelRun;

// A row as bits: bit x of the words is set where the sample equals value; none past w.
void RowBits(const uint8_t* row, int32_t w, uint8_t value, uint64_t* words, bool wide) {
  int32_t x = 0, i = 0;
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi8(static_cast<char>(value));
  auto bits16 = [&](int32_t at) {
    return static_cast<uint64_t>(static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at)), v))));
  };
  if (wide) {
    i = FcRowBitsWide(row, w, value, words);
    x = 64 * i;
  }
  for (; x + 64 <= w; x += 64, ++i)
    words[i] = bits16(x) | bits16(x + 16) << 16 | bits16(x + 32) << 32 | bits16(x + 48) << 48;
  if (x < w) {
    // The last word: sixteen samples at a time while they lie inside the row.
    uint64_t word = 0;
    int32_t k = 0;
    for (; x + k + 16 <= w; k += 16) word |= bits16(x + k) << k;
    if (x + k < w && w >= 16) {
      // The last samples from sixteen that end at the row end.
      const int32_t rest = w - x - k;
      word |= (bits16(w - 16) >> (16 - rest)) << k;
      k = w - x;
    }
    for (; x + k < w; ++k) word |= static_cast<uint64_t>(row[x + k] == value) << k;
    words[i] = word;
  }
#else
  (void)wide;
  for (; x < w; x += 64, ++i) {
    uint64_t word = 0;
    for (int32_t k = 0; k < 64 && x + k < w; ++k) word |= static_cast<uint64_t>(row[x + k] == value) << k;
    words[i] = word;
  }
#endif
}

// First column from x whose bit is set (set = true) or clear; w when none.
inline int32_t NextBit(const uint64_t* words, int32_t w, int32_t x, bool set) {
  if (x >= w) return w;
  const int32_t n = (w + 63) >> 6;
  int32_t i = x >> 6;
  uint64_t m = (set ? words[i] : ~words[i]) & (~uint64_t{0} << (x & 63));
  while (!m) {
    if (++i >= n) return w;
    m = set ? words[i] : ~words[i];
  }
  return std::min(w, (i << 6) + __builtin_ctzll(m));
}

// Path halving; a run one step below its root (the usual case) is answered without a store.
inline int32_t Find(Run* runs, int32_t i) {
  for (;;) {
    const int32_t parent = runs[i].parent;
    if (parent == i) return i;
    const int32_t grandparent = runs[parent].parent;
    if (grandparent == parent) return parent;
    runs[i].parent = grandparent;
    i = grandparent;
  }
}

// The runs above from q on that reach last join root's component; the root that stays (the
// smaller index). Kept out of line: most runs touch a single run above.
__attribute__((noinline)) int32_t JoinFurther(Run* R, const Run* q, const Run* end, int32_t last, int32_t root,
                                              int32_t* components) {
  for (; q < end && q->first <= last; ++q) {
    // A run above that hangs from the root right away needs no walk.
    const int32_t parent = q->parent;
    if (parent == root) continue;
    int32_t other = Find(R, parent);
    if (other == root) continue;
    if (other < root) std::swap(root, other);
    R[other].parent = root;
    --*components;
  }
  return root;
}

// A run's fields in pairs of 32-bit halves of two little-endian words.
constexpr bool kPairedFields = std::endian::native == std::endian::little && offsetof(Run, row) == 0 &&
                               offsetof(Run, first) == 4 && offsetof(Run, last) == 8 && offsetof(Run, parent) == 12 &&
                               sizeof(Run) == 16;

// The box fields a caller needs: the pixel count, the extents, or both.
enum BoxFields { kBoxAll, kBoxCount, kBoxExtents };

// Runs of value in raster order, each with its component number (numbered by first pixel).
template <BoxFields kFields>
__attribute__((always_inline)) inline int32_t LabelRunsBody(const ImageArray& a, int value, std::vector<Run>* out_runs,
                                                            std::vector<int32_t>* out_number,
                                                            std::vector<FcRunLabels::Box>* boxes) {
  const int32_t h = a.height, w = a.width;
  std::vector<Run>& runs = *out_runs;
  runs.clear();
  if (value < 0 || value > 255) {
    out_number->clear();
    if (boxes) boxes->clear();
    return 0;
  }
  // The list is written through a pointer, with room for a whole row of runs made before
  // each row; its size is cut to the runs made at the end.
  const size_t row_room = static_cast<size_t>(w) / 2 + 1;
  size_t n = 0, previous_end = 0, previous_begin = 0;
  const uint8_t v = static_cast<uint8_t>(value);
  const int32_t words = (w + 63) >> 6;
  const bool wide = FcWideVectors();
  std::vector<uint64_t> bits(static_cast<size_t>(words) + 1, 0);
  // New runs less joined roots: the number of components, known before the numbering.
  int32_t components = 0;
  // A row's runs are made aside and appended after it, so that a stop run can follow the row
  // above while the row is joined to it (nothing of the row is looked up before then).
  static thread_local std::vector<Run> row_scratch;
  if (row_scratch.size() < row_room) row_scratch.resize(row_room);
  Run* const made = row_scratch.data();
  constexpr int32_t kNever = std::numeric_limits<int32_t>::max();
  for (int32_t y = 0; y < h; ++y) {
    if (runs.size() < n + row_room + 1) runs.resize(std::max(n + row_room + 1, 2 * runs.size()));
    Run* const R = runs.data();
    RowBits(a.grey8[y], w, v, bits.data(), wide);
    const size_t begin = n;
    const Run* p = R + previous_begin;
    const Run* const above_end = R + previous_end;
    R[previous_end] = Run{y, kNever, kNever, 0};  // no run lies past it
    Run* out = made;
    const uint64_t row_bits = static_cast<uint32_t>(y);
    auto add = [&](int32_t first, int32_t last) {
      const int32_t index = static_cast<int32_t>(n++);
      // Runs of the row above that share a column join this one; the smaller index stays the
      // root, so every component's root is its first run and every parent comes before.
      while (p->last < first) ++p;
      int32_t root = index;
      if (p->first <= last) {
        // The first run above gives the root (it comes before this one); the others join it.
        root = Find(R, p->parent);
        if (p[1].first <= last) root = JoinFurther(R, p + 1, above_end, last, root, &components);
      } else {
        ++components;
      }
      if constexpr (kPairedFields) {
        // Two 64-bit stores: the compiler would otherwise gather the four fields in a vector.
        const uint64_t head = row_bits | static_cast<uint64_t>(static_cast<uint32_t>(first)) << 32;
        const uint64_t tail = static_cast<uint32_t>(last) | static_cast<uint64_t>(static_cast<uint32_t>(root)) << 32;
        std::memcpy(reinterpret_cast<char*>(out), &head, 8);
        std::memcpy(reinterpret_cast<char*>(out) + 8, &tail, 8);
      } else {
        out->row = y, out->first = first, out->last = last, out->parent = root;
      }
      ++out;
    };
    // Per word the first samples of runs (set, left neighbour clear) and their last samples
    // (set, right neighbour clear) pair up in order; a run open at a word's end carries over.
    // No bit is set past w (and the word after the last is clear), so a run reaching the row
    // end closes in its last word.
    uint64_t carry = 0;
    int32_t first = -1;
    for (int32_t i = 0; i < words; ++i) {
      const uint64_t m = bits[static_cast<size_t>(i)];
      if (!m) {
        carry = 0;  // no run is open across an empty word
        continue;
      }
      const uint64_t next = bits[static_cast<size_t>(i) + 1] & 1;
      uint64_t starts = m & ~((m << 1) | carry);
      uint64_t ends = m & ~((m >> 1) | (next << 63));
      carry = m >> 63;
      const int32_t base = i << 6;
      if (first >= 0) {
        if (!ends) continue;  // the whole word lies inside the carried run
        // The carried run ends at this word's first end.
        add(first, base + __builtin_ctzll(ends));
        ends &= ends - 1;
        first = -1;
      }
      while (ends) {
        const int32_t s0 = base + __builtin_ctzll(starts), e0 = base + __builtin_ctzll(ends);
        starts &= starts - 1;
        ends &= ends - 1;
        add(s0, e0);
      }
      if (starts) first = base + __builtin_ctzll(starts);
    }
    if (n > begin) std::memcpy(static_cast<void*>(R + begin), made, (n - begin) * sizeof(Run));
    previous_begin = begin;
    previous_end = n;
  }
  runs.resize(n);
  const Run* const R = runs.data();
  std::vector<int32_t>& number_list = *out_number;
  number_list.resize(n);
  int32_t* const number = number_list.data();
  int32_t count = 0;
  // A parent comes before its runs and shares their component, so it is numbered already.
  if (!boxes) {
    for (size_t i = 0; i < n; ++i) {
      const int32_t parent = R[i].parent;
      number[i] = parent == static_cast<int32_t>(i) ? count++ : number[static_cast<size_t>(parent)];
    }
    return count;
  }
  // Every box is written whole at its first run before any other run widens it, so the list
  // only takes its size.
  boxes->resize(static_cast<size_t>(components));
  FcRunLabels::Box* const box = boxes->data();
  for (size_t i = 0; i < n; ++i) {
    const Run r = R[i];
    if (r.parent == static_cast<int32_t>(i)) {
      FcRunLabels::Box& b = box[count];
      number[i] = count++;
      if constexpr (kFields == kBoxCount) b = FcRunLabels::Box{r.last - r.first + 1, 0, 0, 0, 0};
      else if constexpr (kFields == kBoxExtents) b = FcRunLabels::Box{0, r.first, r.row, r.last, r.row};
      else b = FcRunLabels::Box{r.last - r.first + 1, r.first, r.row, r.last, r.row};
      continue;
    }
    const int32_t k = number[static_cast<size_t>(r.parent)];
    number[i] = k;
    FcRunLabels::Box& b = box[k];
    if constexpr (kFields != kBoxExtents) b.count += r.last - r.first + 1;
    if constexpr (kFields != kBoxCount) {
      b.left = std::min(b.left, r.first);
      b.right = std::max(b.right, r.last);
      b.bottom = r.row;  // raster order
    }
  }
  return count;
}

#if defined(__x86_64__) || defined(__i386__)
// The same labelling with the bit instructions (lowest-bit clears, shifts) where the processor
// has them.
template <BoxFields kFields>
__attribute__((target("bmi,bmi2"))) int32_t LabelRunsBits(const ImageArray& a, int value, std::vector<Run>* out_runs,
                                                           std::vector<int32_t>* out_number,
                                                           std::vector<FcRunLabels::Box>* boxes) {
  return LabelRunsBody<kFields>(a, value, out_runs, out_number, boxes);
}
bool HasBitInstructions() {
  static const bool has = __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  return has;
}
#endif

template <BoxFields kFields = kBoxAll>
int32_t LabelRuns(const ImageArray& a, int value, std::vector<Run>* out_runs, std::vector<int32_t>* out_number,
                  std::vector<FcRunLabels::Box>* boxes = nullptr) {
#if defined(__x86_64__) || defined(__i386__)
  if (HasBitInstructions()) return LabelRunsBits<kFields>(a, value, out_runs, out_number, boxes);
#endif
  return LabelRunsBody<kFields>(a, value, out_runs, out_number, boxes);
}

ImComponentList RecordsOfRuns(const std::vector<Run>& runs, const std::vector<int32_t>& number, int32_t count,
                              int32_t h, int32_t w, bool with_pixels) {
  if (count == 0) return ImComponentList{0, nullptr};
  auto* rec = static_cast<ImageComponent*>(std::calloc(static_cast<size_t>(count), sizeof(ImageComponent)));
  if (!rec) return ImComponentList{-1, nullptr};
  for (int32_t k = 0; k < count; ++k) rec[k].left = w, rec[k].top = h, rec[k].right = -1, rec[k].bottom = -1;
  for (size_t i = 0; i < runs.size(); ++i) {
    const Run& r = runs[i];
    ImageComponent& e = rec[number[i]];
    e.count += r.last - r.first + 1;
    if (r.first < e.left) e.left = r.first;
    if (r.last > e.right) e.right = r.last;
    if (r.row < e.top) e.top = r.row;
    if (r.row > e.bottom) e.bottom = r.row;
  }
  if (with_pixels) {
    for (int32_t k = 0; k < count; ++k) {
      rec[k].pixels = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * 2 * static_cast<size_t>(rec[k].count)));
      if (!rec[k].pixels) {
        FreeImageComponents(count, rec);
        return ImComponentList{-1, nullptr};
      }
      rec[k].count = 0;
    }
    // Runs come in raster order, so every pixel list does too.
    for (size_t i = 0; i < runs.size(); ++i) {
      const Run& r = runs[i];
      ImageComponent& e = rec[number[i]];
      for (int32_t x = r.first; x <= r.last; ++x) {
        e.pixels[2 * e.count] = x;
        e.pixels[2 * e.count + 1] = r.row;
        ++e.count;
      }
    }
  }
  for (int32_t k = 0; k < count; ++k) rec[k].width = rec[k].right - rec[k].left, rec[k].height = rec[k].bottom - rec[k].top;
  return ImComponentList{count, rec};
}

}  // namespace

ImComponentList FcComponentBoxes(const ImageArray& a, int value, int32_t* labels) {
  if (a.kind != 1 || !ImArrayValid(a) || !labels) return ImComponentList{-1, nullptr};
  const int32_t h = a.height, w = a.width;
  std::vector<Run> runs;
  std::vector<int32_t> number;
  int32_t count = LabelRuns(a, value, &runs, &number);
  std::fill(labels, labels + static_cast<size_t>(h) * w, -1);
  for (size_t i = 0; i < runs.size(); ++i) {
    int32_t* l = labels + static_cast<size_t>(runs[i].row) * w;
    for (int32_t x = runs[i].first; x <= runs[i].last; ++x) l[x] = number[i];
  }
  return RecordsOfRuns(runs, number, count, h, w, false);
}

int32_t FcComponentRunBoxes(const ImageArray& a, int value, FcRunLabels* labels) {
  if (a.kind != 1 || !ImArrayValid(a) || !labels) return -1;
  return LabelRuns(a, value, &labels->runs, &labels->number, &labels->boxes);
}

int32_t FcComponentRunCounts(const ImageArray& a, int value, FcRunLabels* labels) {
  if (a.kind != 1 || !ImArrayValid(a) || !labels) return -1;
  return LabelRuns<kBoxCount>(a, value, &labels->runs, &labels->number, &labels->boxes);
}

int32_t FcComponentRunExtents(const ImageArray& a, int value, FcRunLabels* labels) {
  if (a.kind != 1 || !ImArrayValid(a) || !labels) return -1;
  return LabelRuns<kBoxExtents>(a, value, &labels->runs, &labels->number, &labels->boxes);
}

ImComponentList FcComponentRuns(const ImageArray& a, int value, FcRunLabels* labels) {
  if (a.kind != 1 || !ImArrayValid(a) || !labels) return ImComponentList{-1, nullptr};
  int32_t count = LabelRuns(a, value, &labels->runs, &labels->number);
  return RecordsOfRuns(labels->runs, labels->number, count, a.height, a.width, false);
}

void FcIsolatedPixelsPlain(const ImageArray& t, const ImageArray& canvas) {
  for (int32_t y = 1; y <= t.height - 3; ++y) {
    uint8_t* row = t.grey8[y];
    for (int32_t x = 1; x + 1 < t.width; ++x)
      if (row[x] == 0 && row[x - 1] == 255 && row[x + 1] == 255) row[x] = 255, canvas.grey8[y][x] = 12;
  }
}

bool FcIsolatedPixels(const ImageArray& t, const ImageArray& canvas) {
  // A changed sample has light neighbours, so no change alters a later test: the tests can
  // all be taken on the samples as they were.
  bool changed = false;
  const bool wide = FcWideVectors();
  for (int32_t y = 1; y <= t.height - 3; ++y) {
    uint8_t* row = t.grey8[y];
    uint8_t* cv = canvas.grey8[y];
    int32_t x = 1;
    if (wide) x = FcIsolatedRowWide(row, cv, t.width, &changed);
#if defined(__SSE2__)
    const __m128i light = _mm_set1_epi8(-1), zero = _mm_setzero_si128(), code = _mm_set1_epi8(12);
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (; x + 17 <= t.width; x += 16) {
      __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(load(row + x), zero),
                                  _mm_and_si128(_mm_cmpeq_epi8(load(row + x - 1), light),
                                                _mm_cmpeq_epi8(load(row + x + 1), light)));
      if (!_mm_movemask_epi8(hit)) continue;
      changed = true;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_or_si128(load(row + x), hit));
      __m128i c = load(cv + x);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cv + x),
                       _mm_or_si128(_mm_and_si128(hit, code), _mm_andnot_si128(hit, c)));
    }
#endif
    for (; x + 1 < t.width; ++x)
      if (row[x] == 0 && row[x - 1] == 255 && row[x + 1] == 255) row[x] = 255, cv[x] = 12, changed = true;
  }
  return changed;
}

void FcFlattenLongRuns(const ImageArray& t, const ImageArray& canvas, int32_t long_run) {
  const int32_t w = t.width;
  std::vector<uint64_t> bits(static_cast<size_t>((w + 63) >> 6));
  const bool wide = FcWideVectors();
  for (int32_t y = 0; y < t.height; ++y) {
    uint8_t* row = t.grey8[y];
    RowBits(row, w, 0, bits.data(), wide);
    // A run of 128 or more covers a whole word of ink: a row without one holds no run above
    // a limit of 127 or more. Otherwise a row with no more ink than the limit holds none.
    if (long_run >= 127) {
      bool full = false;
      for (uint64_t word : bits) full = full || word == ~uint64_t{0};
      if (!full) continue;
    }
    int32_t inks = 0;
    for (uint64_t word : bits) inks += __builtin_popcountll(word);
    if (inks <= long_run) continue;
    int32_t x = 0;
    while ((x = NextBit(bits.data(), w, x, true)) < w) {
      int32_t e = NextBit(bits.data(), w, x, false);
      if (e - x > long_run) {
        std::memset(row + x, 127, static_cast<size_t>(e - x));
        std::memset(canvas.grey8[y] + x, 1, static_cast<size_t>(e - x));
      }
      x = e;
    }
  }
}

namespace {

// Runs of one row's bits (words, the one after the last clear): a run starts at a set bit whose
// left neighbour is clear, and it is long (4 or more) when it holds a bit whose next three are
// set too; such bits lie in one stretch per long run, so long runs are the starts of those
// stretches.
__attribute__((always_inline)) inline void CountRowRuns(const uint64_t* m, int32_t words, int32_t* all,
                                                        int32_t* longs) {
  uint64_t carry = 0, carry_long = 0;
  int32_t t = 0, l = 0;
  for (int32_t i = 0; i < words; ++i) {
    const uint64_t a = m[i], b = m[i + 1];
    if (!a) {
      carry = carry_long = 0;
      continue;
    }
    const uint64_t four = a & ((a >> 1) | (b << 63)) & ((a >> 2) | (b << 62)) & ((a >> 3) | (b << 61));
    t += __builtin_popcountll(a & ~((a << 1) | carry));
    l += __builtin_popcountll(four & ~((four << 1) | carry_long));
    carry = a >> 63;
    carry_long = four >> 63;
  }
  *all += t;
  *longs += l;
}

template <bool kPopcnt>
struct RowRunCounter;
template <>
struct RowRunCounter<false> {
  static void Count(const uint64_t* m, int32_t words, int32_t* all, int32_t* longs) { CountRowRuns(m, words, all, longs); }
};
#if defined(__x86_64__) || defined(__i386__)
template <>
struct RowRunCounter<true> {
  __attribute__((target("popcnt"))) static void Count(const uint64_t* m, int32_t words, int32_t* all, int32_t* longs) {
    CountRowRuns(m, words, all, longs);
  }
};
bool HasPopcount() {
  static const bool has = __builtin_cpu_supports("popcnt");
  return has;
}
#else
bool HasPopcount() { return false; }
#endif

}  // namespace

void FcCountInkRuns(const ImageArray& image, int32_t* long_runs, int32_t* short_runs) {
  const int32_t w = image.width;
  int32_t l = 0, all = 0;
  const int32_t words = (w + 63) >> 6;
  std::vector<uint64_t> bits(static_cast<size_t>(words) + 1, 0);
  const bool wide = FcWideVectors();
#if defined(__x86_64__) || defined(__i386__)
  const bool popcount = HasPopcount();
#endif
  for (int32_t y = 0; y < image.height && w > 0; ++y) {
    RowBits(image.grey8[y], w, 0, bits.data(), wide);
#if defined(__x86_64__) || defined(__i386__)
    if (popcount) {
      RowRunCounter<true>::Count(bits.data(), words, &all, &l);
      continue;
    }
#endif
    RowRunCounter<false>::Count(bits.data(), words, &all, &l);
  }
  *long_runs = l;
  *short_runs = all - l;
}

namespace {

// Sixteen neighbouring targets mostly take their samples from within 32 source columns (the
// stack and the levels differ in width by less than two times): such a block is two loads
// and two byte shuffles instead of sixteen lookups.
struct GatherPlan {
  std::vector<int32_t> base;   // per block of sixteen targets its first source column, or -1
  std::vector<uint8_t> masks;  // per block 32 shuffle bytes: from base and from base + 16
  // Per pair of blocks their shuffle bytes from base (first block, then second) and from
  // base + 16 likewise, for 256-bit shuffles that take a pair at once; empty without them.
  std::vector<uint8_t> pair_masks;
  bool any = false;
};

#if defined(__x86_64__) || defined(__i386__)
bool HasByteShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#else
bool HasByteShuffle() { return false; }
#endif

void PlanGather(const int32_t* cols, int32_t width, int32_t source_width, GatherPlan* plan) {
  const int32_t blocks = width / 16;
  plan->base.assign(static_cast<size_t>(blocks), -1);
  plan->masks.assign(static_cast<size_t>(blocks) * 32, 0x80);
  plan->any = false;
  if (source_width < 32 || !HasByteShuffle()) return;
  for (int32_t b = 0; b < blocks; ++b) {
    const int32_t* c = cols + 16 * b;
    // The window moves left at the row end so that both loads stay inside the row.
    const int32_t base = std::min(c[0], source_width - 32);
    if (c[15] - base >= 32) continue;
    uint8_t* m = plan->masks.data() + 32 * static_cast<size_t>(b);
    for (int k = 0; k < 16; ++k) {
      const int32_t o = c[k] - base;
      if (o < 16) m[k] = static_cast<uint8_t>(o);
      else m[16 + k] = static_cast<uint8_t>(o - 16);
    }
    plan->base[b] = base;
    plan->any = true;
  }
  plan->pair_masks.clear();
  if (!plan->any || !FcWideVectors()) return;
  plan->pair_masks.resize(static_cast<size_t>(blocks / 2) * 64);
  for (int32_t q = 0; q < blocks / 2; ++q) {
    const uint8_t* m = plan->masks.data() + 64 * static_cast<size_t>(q);  // blocks 2q and 2q + 1
    uint8_t* o = plan->pair_masks.data() + 64 * static_cast<size_t>(q);
    std::memcpy(o, m, 16);
    std::memcpy(o + 16, m + 32, 16);
    std::memcpy(o + 32, m + 16, 16);
    std::memcpy(o + 48, m + 48, 16);
  }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("ssse3"))) void GatherShuffled(const uint8_t* __restrict in, const int32_t* __restrict cols,
                                                     const GatherPlan& plan, int32_t width, uint8_t* __restrict out) {
  const int32_t blocks = width / 16;
  for (int32_t b = 0; b < blocks; ++b) {
    const int32_t base = plan.base[static_cast<size_t>(b)];
    uint8_t* o = out + 16 * b;
    if (base < 0) {
      const int32_t* c = cols + 16 * b;
      for (int k = 0; k < 16; ++k) o[k] = in[c[k]];
      continue;
    }
    const __m128i* m = reinterpret_cast<const __m128i*>(plan.masks.data() + 32 * static_cast<size_t>(b));
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + base));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + base + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                     _mm_or_si128(_mm_shuffle_epi8(lo, _mm_loadu_si128(m)), _mm_shuffle_epi8(hi, _mm_loadu_si128(m + 1))));
  }
  for (int32_t j = 16 * blocks; j < width; ++j) out[j] = in[cols[j]];
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// GatherShuffled two blocks at a time where both have a window: each 128-bit lane of the
// 256-bit shuffles serves one block.
__attribute__((target("avx2"))) void GatherShuffledWide(const uint8_t* __restrict in, const int32_t* __restrict cols,
                                                         const GatherPlan& plan, int32_t width, uint8_t* __restrict out) {
  const int32_t blocks = width / 16;
  auto block = [&](int32_t b) __attribute__((target("avx2"))) {
    const int32_t base = plan.base[static_cast<size_t>(b)];
    uint8_t* o = out + 16 * b;
    if (base < 0) {
      const int32_t* c = cols + 16 * b;
      for (int k = 0; k < 16; ++k) o[k] = in[c[k]];
      return;
    }
    const __m128i* m = reinterpret_cast<const __m128i*>(plan.masks.data() + 32 * static_cast<size_t>(b));
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + base));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + base + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                     _mm_or_si128(_mm_shuffle_epi8(lo, _mm_loadu_si128(m)), _mm_shuffle_epi8(hi, _mm_loadu_si128(m + 1))));
  };
  int32_t b = 0;
  for (; b + 2 <= blocks; b += 2) {
    const int32_t first = plan.base[static_cast<size_t>(b)], second = plan.base[static_cast<size_t>(b) + 1];
    if (first < 0 || second < 0) {
      block(b), block(b + 1);
      continue;
    }
    auto pair = [&](int32_t offset) __attribute__((target("avx2"))) {
      return _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + first + offset))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + second + offset)), 1);
    };
    const __m256i* m = reinterpret_cast<const __m256i*>(plan.pair_masks.data() + 32 * static_cast<size_t>(b));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * b),
                        _mm256_or_si256(_mm256_shuffle_epi8(pair(0), _mm256_loadu_si256(m)),
                                        _mm256_shuffle_epi8(pair(16), _mm256_loadu_si256(m + 1))));
  }
  if (b < blocks) block(b);
  for (int32_t j = 16 * blocks; j < width; ++j) out[j] = in[cols[j]];
}
#endif

void GatherRow(const uint8_t* __restrict in, const int32_t* __restrict cols, const GatherPlan& plan, int32_t width,
               uint8_t* __restrict out) {
#if defined(__x86_64__) || defined(__i386__)
  if (!plan.pair_masks.empty()) return GatherShuffledWide(in, cols, plan, width, out);
  if (plan.any) return GatherShuffled(in, cols, plan, width, out);
#endif
  int32_t j = 0;
  for (; j + 4 <= width; j += 4) {
    const uint8_t a = in[cols[j]], b = in[cols[j + 1]], c = in[cols[j + 2]], d = in[cols[j + 3]];
    out[j] = a, out[j + 1] = b, out[j + 2] = c, out[j + 3] = d;
  }
  for (; j < width; ++j) out[j] = in[cols[j]];
}

}  // namespace

int FcResampleNearest(const ImageArray* const* sources, ImageArray* const* targets, int count, int32_t height,
                      int32_t width) {
  for (int k = 0; k < count; ++k) *targets[k] = kImInvalidArray;
  if (count <= 0) return 0;
  const ImageArray& first = *sources[0];
  for (int k = 0; k < count; ++k)
    if (sources[k]->kind != 1 || !ImArrayValid(*sources[k]) || sources[k]->width != first.width ||
        sources[k]->height != first.height)
      return 1;
  if (height < 1) height = first.height;
  if (width < 1) width = first.width;
  auto fail = [&] {
    for (int k = 0; k < count; ++k)
      if (ImArrayValid(*targets[k])) ImFreeArray(targets[k]);
    return 1;
  };
  for (int k = 0; k < count; ++k) {
    *targets[k] = height == first.height && width == first.width ? ImCopyArray(*sources[k])
                                                                 : ImCreateArray(height, width, 1);
    if (!ImArrayValid(*targets[k])) return fail();
  }
  if (height == first.height && width == first.width) return 0;
  if (first.width < 2 || first.height < 2 || width < 2 || height < 2) {
    for (int k = 0; k < count; ++k) ImClearArray(*targets[k]);
    return 0;
  }
  const int64_t cw = width - 1, ch = height - 1;
  // The tables of the last call serve again while the sizes repeat (every level of a run has
  // the stack's size, and the three images of a level share their source size).
  static thread_local std::vector<int32_t> cols;
  static thread_local GatherPlan plan;
  static thread_local int32_t planned_width = -1, planned_source = -1;
  if (planned_width != width || planned_source != first.width) {
    cols.resize(static_cast<size_t>(width));
    for (int32_t j = 0; j < width; ++j) cols[j] = static_cast<int32_t>((j * int64_t{first.width - 1} + cw / 2) / cw);
    PlanGather(cols.data(), width, first.width, &plan);
    planned_width = width;
    planned_source = first.width;
  }
  int64_t previous = -1;
  for (int32_t i = 0; i < height; ++i) {
    const int64_t r = (i * int64_t{first.height - 1} + ch / 2) / ch;
    for (int k = 0; k < count; ++k) {
      uint8_t* out = targets[k]->grey8[i];
      // Rows that sample the same source row are the same row.
      if (r == previous) {
        std::memcpy(out, targets[k]->grey8[i - 1], static_cast<size_t>(width));
        continue;
      }
      GatherRow(sources[k]->grey8[r], cols.data(), plan, width, out);
    }
    previous = r;
  }
  return 0;
}

ImComponentList FcComponents(const ImageArray& a, int value, int with_pixels) {
  if (a.kind != 1 || !ImArrayValid(a)) return ImComponentList{-1, nullptr};
  std::vector<Run> runs;
  std::vector<int32_t> number;
  int32_t count = LabelRuns(a, value, &runs, &number);
  return RecordsOfRuns(runs, number, count, a.height, a.width, with_pixels != 0);
}

ImageArray FcTernaryImage(const ImageArray& level, const ImageArray& smoothed, const ImageArray& gradient,
                          int32_t bright_level, int32_t min_gradient, const ImageArray* into) {
#if defined(__SSE2__)
  const int32_t w = level.width, h = level.height;
  if (h < 5 || w < 5 || bright_level < 0 || bright_level > 256 || min_gradient < 0 || min_gradient > 256) {
    ImageArray plain = FcTernaryImagePlain(level, smoothed, gradient, bright_level, min_gradient);
    ImageArray out = Target(into, h, w);
    if (!ImArrayValid(plain) || !ImArrayValid(out) || out.block == plain.block) return plain;
    ImCopyArray(&out, plain);
    ImFreeArray(&plain);
    return out;
  }
  ImageArray t = Target(into, h, w);
  if (!ImArrayValid(t)) return t;
  auto pixel = [&](int32_t x, int32_t y, bool inner) {
    const uint8_t* s = smoothed.grey8[y];
    int lap = inner ? s[x - 2] + s[x + 2] + smoothed.grey8[y - 2][x] + smoothed.grey8[y + 2][x] - 4 * s[x] : 0;
    if (gradient.grey8[y][x] < min_gradient) return uint8_t{127};
    if (lap < 0 || level.grey8[y][x] >= bright_level) return uint8_t{255};
    return uint8_t{0};
  };
  const __m128i zero = _mm_setzero_si128();
  const __m128i gmin = _mm_set1_epi16(static_cast<int16_t>(min_gradient));
  const __m128i bright = _mm_set1_epi16(static_cast<int16_t>(bright_level));
  const __m128i flat = _mm_set1_epi16(127), light = _mm_set1_epi16(255);
  auto at = [&](const uint8_t* p) { return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero); };
  const bool wide = FcWideVectors();
  for (int32_t y = 0; y < h; ++y) {
    bool inner_row = y >= 2 && y + 2 < h;
    uint8_t* out = t.grey8[y];
    if (!inner_row) {
      // No Laplacian on the two outer rows: the tests on the bytes, sixteen at a time, with
      // g < min_gradient as g <= min_gradient - 1 (never for 0) and l >= bright_level (never
      // for 256).
      const uint8_t *g = gradient.grey8[y], *l = level.grey8[y];
      const __m128i gtop = _mm_set1_epi8(static_cast<char>(min_gradient > 0 ? min_gradient - 1 : 0));
      const __m128i bright_byte = _mm_set1_epi8(static_cast<char>(bright_level < 256 ? bright_level : 0));
      const __m128i flat_byte = _mm_set1_epi8(127);
      int32_t x = 0;
      for (; x + 16 <= w; x += 16) {
        const __m128i vg = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x));
        const __m128i vl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + x));
        const __m128i is_flat = min_gradient > 0 ? _mm_cmpeq_epi8(_mm_min_epu8(vg, gtop), vg) : zero;
        const __m128i is_bright = bright_level < 256 ? _mm_cmpeq_epi8(_mm_max_epu8(vl, bright_byte), vl) : zero;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_and_si128(is_flat, flat_byte), _mm_andnot_si128(is_flat, is_bright)));
      }
      for (; x < w; ++x)
        out[x] = g[x] < min_gradient ? uint8_t{127} : l[x] >= bright_level ? uint8_t{255} : uint8_t{0};
      continue;
    }
    out[0] = pixel(0, y, false), out[1] = pixel(1, y, false);
    const uint8_t *s = smoothed.grey8[y], *up = smoothed.grey8[y - 2], *down = smoothed.grey8[y + 2];
    const uint8_t *g = gradient.grey8[y], *l = level.grey8[y];
    int32_t x = 2;
    if (wide) x = FcTernaryRowWide(s, up, down, g, l, out, w, bright_level, min_gradient);
    auto load16 = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    // Sixteen columns: the eight-column step on each half of sixteen loaded samples.
    for (; x + 18 <= w; x += 16) {
      const __m128i vc = load16(s + x), vl = load16(s + x - 2), vr = load16(s + x + 2);
      const __m128i vu = load16(up + x), vd = load16(down + x), vg = load16(g + x), vlev = load16(l + x);
      __m128i half[2];
      for (int k = 0; k < 2; ++k) {
        auto widen = [&](__m128i v) { return k == 0 ? _mm_unpacklo_epi8(v, zero) : _mm_unpackhi_epi8(v, zero); };
        const __m128i c = widen(vc);
        const __m128i lap = _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(widen(vl), widen(vr)), _mm_add_epi16(widen(vu), widen(vd))),
                                          _mm_slli_epi16(c, 2));
        const __m128i is_flat = _mm_cmplt_epi16(widen(vg), gmin);
        const __m128i is_light =
            _mm_or_si128(_mm_cmplt_epi16(lap, zero), _mm_xor_si128(_mm_cmpgt_epi16(bright, widen(vlev)), _mm_set1_epi16(-1)));
        const __m128i v = _mm_and_si128(is_light, light);
        half[k] = _mm_or_si128(_mm_and_si128(is_flat, flat), _mm_andnot_si128(is_flat, v));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(half[0], half[1]));
    }
    for (; x + 10 <= w; x += 8) {
      __m128i c = at(s + x);
      __m128i lap = _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(at(s + x - 2), at(s + x + 2)), _mm_add_epi16(at(up + x), at(down + x))),
                                  _mm_slli_epi16(c, 2));
      __m128i is_flat = _mm_cmplt_epi16(at(g + x), gmin);
      // Light unless the level is darker than the bright level and the Laplacian is not negative.
      __m128i is_light = _mm_or_si128(_mm_cmplt_epi16(lap, zero), _mm_xor_si128(_mm_cmpgt_epi16(bright, at(l + x)), _mm_set1_epi16(-1)));
      __m128i v = _mm_and_si128(is_light, light);
      v = _mm_or_si128(_mm_and_si128(is_flat, flat), _mm_andnot_si128(is_flat, v));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(v, zero));
    }
    for (; x < w; ++x) out[x] = pixel(x, y, x >= 2 && x + 2 < w);
  }
  return t;
#else
  return FcTernaryImagePlain(level, smoothed, gradient, bright_level, min_gradient);
#endif
}
