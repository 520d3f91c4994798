// Vector forms of the per-pixel loops the scale levels spend their time in; each gives
// exactly the samples of its plain loop.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../image/im_components.h"

#include "fc_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

}  // namespace

void FcMeanFilterPlain(const ImageArray& s, const ImageArray& out) {
  for (int32_t r = 0; r < s.height; ++r)
    for (int32_t c = 0; c < s.width; ++c) out.grey8[r][c] = EdgeMean(s, r, c);
}

ImageArray FcMeanFilter3x3(const ImageArray& s) {
  if (s.kind != 1 || !ImArrayValid(s)) return kImInvalidArray;
  ImageArray out = ImCreateArray(s.height, s.width, 1);
  if (!ImArrayValid(out)) return out;
  const int32_t h = s.height, w = s.width;
  if (h < 3 || w < 3) {
    if (h < 2 || w < 2) ImCopyArray(&out, s);
    else FcMeanFilterPlain(s, out);
    return out;
  }
  for (int32_t c = 0; c < w; ++c) out.grey8[0][c] = EdgeMean(s, 0, c), out.grey8[h - 1][c] = EdgeMean(s, h - 1, c);
  for (int32_t r = 1; r + 1 < h; ++r) {
    const uint8_t* a = s.grey8[r - 1];
    const uint8_t* b = s.grey8[r];
    const uint8_t* d = s.grey8[r + 1];
    uint8_t* o = out.grey8[r];
    o[0] = EdgeMean(s, r, 0);
    o[w - 1] = EdgeMean(s, r, w - 1);
    int32_t c = 1;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), ninth = _mm_set1_epi16(7282);
    // floor(sum / 9) = (sum x 7282) >> 16 for every sum up to 9 x 255.
    for (; c + 8 < w; c += 8) {
      auto column = [&](int32_t x) {
        __m128i va = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + x)), zero);
        __m128i vb = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + x)), zero);
        __m128i vd = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + x)), zero);
        return _mm_add_epi16(_mm_add_epi16(va, vb), vd);
      };
      __m128i sum = _mm_add_epi16(_mm_add_epi16(column(c - 1), column(c)), column(c + 1));
      __m128i mean = _mm_mulhi_epu16(sum, ninth);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o + c), _mm_packus_epi16(mean, zero));
    }
#endif
    for (; c + 1 < w; ++c) {
      int sum = a[c - 1] + a[c] + a[c + 1] + b[c - 1] + b[c] + b[c + 1] + d[c - 1] + d[c] + d[c + 1];
      o[c] = static_cast<uint8_t>(sum / 9);
    }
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
  for (int32_t y = 0; y < level.cleaned.height; ++y) {
    const uint8_t* cl = level.cleaned.grey8[y];
    const uint8_t* cv = level.canvas.grey8[y];
    const uint8_t* rt = level.raw_ternary.grey8[y];
    uint8_t* dc = s->dark_count.grey8[y];
    uint8_t* rc = s->removal_count.grey8[y];
    uint8_t *red = tc.red8[y], *green = tc.green8[y], *blue = tc.blue8[y];
    int32_t x = 0;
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

ImageArray FcGradientMagnitude(const ImageArray& a) {
  if (a.kind != 1 || !ImArrayValid(a)) return kImInvalidArray;
  ImageArray out = ImCreateClearedArray(a.height, a.width, 1);
  if (!ImArrayValid(out) || a.height < 3 || a.width < 3) return out;
  const int32_t w = a.width;
  for (int32_t r = 1; r + 1 < a.height; ++r) {
    const uint8_t *t = a.grey8[r - 1], *m = a.grey8[r], *b = a.grey8[r + 1];
    uint8_t* o = out.grey8[r];
    int32_t c = 1;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
    auto at = [&](const uint8_t* p) {
      return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    };
    auto magnitude = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    for (; c + 8 < w; c += 8) {
      __m128i tl = at(t + c - 1), tm = at(t + c), tr = at(t + c + 1);
      __m128i ml = at(m + c - 1), mr = at(m + c + 1);
      __m128i bl = at(b + c - 1), bm = at(b + c), br = at(b + c + 1);
      __m128i gx = _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(tl, bl), _mm_add_epi16(ml, ml)),
                                 _mm_add_epi16(_mm_add_epi16(tr, br), _mm_add_epi16(mr, mr)));
      __m128i gy = _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(bl, br), _mm_add_epi16(bm, bm)),
                                 _mm_add_epi16(_mm_add_epi16(tl, tr), _mm_add_epi16(tm, tm)));
      __m128i g = _mm_min_epi16(_mm_add_epi16(magnitude(gx), magnitude(gy)), top);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o + c), _mm_packus_epi16(g, zero));
    }
#endif
    for (; c + 1 < w; ++c) {
      const int gx = (t[c - 1] + 2 * m[c - 1] + b[c - 1]) - (t[c + 1] + 2 * m[c + 1] + b[c + 1]);
      const int gy = (b[c - 1] + 2 * b[c] + b[c + 1]) - (t[c - 1] + 2 * t[c] + t[c + 1]);
      const int g = (gx < 0 ? -gx : gx) + (gy < 0 ? -gy : gy);
      o[c] = static_cast<uint8_t>(g > 255 ? 255 : g);
    }
  }
  return out;
}

namespace {

struct Run {
  int32_t row, first, last, parent;
};

// First column from x whose sample equals (equal = true) or differs from value; w when none.
inline int32_t Scan(const uint8_t* row, int32_t x, int32_t w, uint8_t value, bool equal) {
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi8(static_cast<char>(value));
  for (; x + 16 <= w; x += 16) {
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), v));
    if (!equal) mask = ~mask & 0xFFFF;
    if (mask) return x + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  while (x < w && (row[x] == value) != equal) ++x;
  return x;
}

int32_t Find(std::vector<Run>& runs, int32_t i) {
  while (runs[i].parent != i) {
    runs[i].parent = runs[runs[i].parent].parent;
    i = runs[i].parent;
  }
  return i;
}


// Runs of value in raster order, each with its component number (numbered by first pixel).
int32_t LabelRuns(const ImageArray& a, int value, std::vector<Run>* out_runs, std::vector<int32_t>* out_number) {
  const int32_t h = a.height, w = a.width;
  std::vector<Run>& runs = *out_runs;
  runs.clear();
  if (value < 0 || value > 255) return 0;
  runs.reserve(static_cast<size_t>(h) * 4);
  size_t previous_end = 0, previous_begin = 0;
  const uint8_t v = static_cast<uint8_t>(value);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = a.grey8[y];
    size_t begin = runs.size();
    size_t p = previous_begin;
    int32_t x = 0;
    while ((x = Scan(row, x, w, v, true)) < w) {
      int32_t first = x;
      x = Scan(row, x, w, v, false);
      int32_t index = static_cast<int32_t>(runs.size());
      runs.push_back(Run{y, first, x - 1, index});
      // Runs of the row above that share a column join this one.
      while (p < previous_end && runs[p].last < first) ++p;
      for (size_t q = p; q < previous_end && runs[q].first <= x - 1; ++q) {
        int32_t r1 = Find(runs, index), r2 = Find(runs, static_cast<int32_t>(q));
        if (r1 != r2) {
          if (r1 < r2) runs[r2].parent = r1;
          else runs[r1].parent = r2;
        }
      }
    }
    previous_begin = begin;
    previous_end = runs.size();
  }
  std::vector<int32_t>& number = *out_number;
  number.assign(runs.size(), -1);
  int32_t count = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    int32_t root = Find(runs, static_cast<int32_t>(i));
    if (number[root] < 0) number[root] = count++;
    number[i] = number[root];
  }
  return count;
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

ImComponentList FcComponents(const ImageArray& a, int value, int with_pixels) {
  if (a.kind != 1 || !ImArrayValid(a)) return ImComponentList{-1, nullptr};
  std::vector<Run> runs;
  std::vector<int32_t> number;
  int32_t count = LabelRuns(a, value, &runs, &number);
  return RecordsOfRuns(runs, number, count, a.height, a.width, with_pixels != 0);
}

ImageArray FcTernaryImage(const ImageArray& level, const ImageArray& smoothed, const ImageArray& gradient,
                          int32_t bright_level, int32_t min_gradient) {
#if defined(__SSE2__)
  const int32_t w = level.width, h = level.height;
  if (h < 5 || w < 5 || bright_level < 0 || bright_level > 256 || min_gradient < 0 || min_gradient > 256)
    return FcTernaryImagePlain(level, smoothed, gradient, bright_level, min_gradient);
  ImageArray t = ImCreateArray(h, w, 1);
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
  for (int32_t y = 0; y < h; ++y) {
    bool inner_row = y >= 2 && y + 2 < h;
    uint8_t* out = t.grey8[y];
    if (!inner_row) {
      for (int32_t x = 0; x < w; ++x) out[x] = pixel(x, y, false);
      continue;
    }
    out[0] = pixel(0, y, false), out[1] = pixel(1, y, false);
    const uint8_t *s = smoothed.grey8[y], *up = smoothed.grey8[y - 2], *down = smoothed.grey8[y + 2];
    const uint8_t *g = gradient.grey8[y], *l = level.grey8[y];
    int32_t x = 2;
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
