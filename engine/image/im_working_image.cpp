// The working image (orientation, grey, field handling) and the histogram stretch to 8 bits.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "im_geometry.h"
#include "im_resample.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Source column = c0 + cx x + cy y, source row = r0 + rx x + ry y for working pixel (x, y).
struct Mapping {
  int64_t c0, cx, cy, r0, rx, ry;
};

bool MappingOf(int orientation, int64_t w, int64_t h, Mapping* m) {
  switch (orientation) {
    case 1: *m = {0, 1, 0, 0, 0, 1}; return true;
    case 2: *m = {0, 0, 1, h - 1, -1, 0}; return true;
    case 3: *m = {w - 1, -1, 0, h - 1, 0, -1}; return true;
    case 4: *m = {w - 1, 0, -1, 0, 1, 0}; return true;
    case 5: *m = {0, 1, 0, h - 1, 0, -1}; return true;
    case 6: *m = {0, 0, 1, 0, 1, 0}; return true;
    case 7: *m = {w - 1, -1, 0, 0, 0, 1}; return true;
    case 8: *m = {w - 1, 0, -1, h - 1, -1, 0}; return true;
    default: return false;
  }
}

template <class T>
void Orient(T* const* src, T* const* dst, int32_t out_h, int32_t out_w, const Mapping& m) {
  for (int32_t y = 0; y < out_h; ++y) {
    T* out = dst[y];
    int64_t col = m.c0 + m.cy * y, row = m.r0 + m.ry * y;
    if (m.rx == 0) {  // one source row per working row
      const T* in = src[row];
      for (int32_t x = 0; x < out_w; ++x, col += m.cx) out[x] = in[col];
    } else {  // one source column per working row
      for (int32_t x = 0; x < out_w; ++x, row += m.rx) out[x] = src[row][col];
    }
  }
}

// Grey of 8-bit rows, ImGreyOf exactly: the green weight 38470 is split in two halves of
// 19235 so that every weight fits the signed 16-bit multiply-add.
void GreyRow8(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* out, int32_t width) {
  int32_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi32(32768);
  const __m128i red_green = _mm_set1_epi32((19235 << 16) | 19595), green_blue = _mm_set1_epi32((7471 << 16) | 19235);
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  auto grey = [&](__m128i r16, __m128i g16, __m128i b16, bool high) {
    const __m128i rg = high ? _mm_unpackhi_epi16(r16, g16) : _mm_unpacklo_epi16(r16, g16);
    const __m128i gb = high ? _mm_unpackhi_epi16(g16, b16) : _mm_unpacklo_epi16(g16, b16);
    const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(rg, red_green), _mm_madd_epi16(gb, green_blue)), round);
    return _mm_srli_epi32(sum, 16);
  };
  for (; x + 16 <= width; x += 16) {
    const __m128i vr = load(r + x), vg = load(g + x), vb = load(b + x);
    __m128i half[2];
    for (int k = 0; k < 2; ++k) {
      const __m128i r16 = k ? _mm_unpackhi_epi8(vr, zero) : _mm_unpacklo_epi8(vr, zero);
      const __m128i g16 = k ? _mm_unpackhi_epi8(vg, zero) : _mm_unpacklo_epi8(vg, zero);
      const __m128i b16 = k ? _mm_unpackhi_epi8(vb, zero) : _mm_unpacklo_epi8(vb, zero);
      half[k] = _mm_packs_epi32(grey(r16, g16, b16, false), grey(r16, g16, b16, true));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(half[0], half[1]));
  }
#endif
  for (; x < width; ++x) out[x] = static_cast<uint8_t>(ImGreyOf(r[x], g[x], b[x]));
}

template <class T>
void OrientGrey(T* const* r, T* const* g, T* const* b, T* const* dst, int32_t out_h, int32_t out_w,
                const Mapping& m) {
  if constexpr (sizeof(T) == 1) {
    // Working rows that are source rows in their order: whole rows at a time.
    if (m.cx == 1 && m.cy == 0 && m.rx == 0) {
      for (int32_t y = 0; y < out_h; ++y) {
        const int64_t row = m.r0 + m.ry * y;
        GreyRow8(r[row] + m.c0, g[row] + m.c0, b[row] + m.c0, dst[y], out_w);
      }
      return;
    }
  }
  for (int32_t y = 0; y < out_h; ++y) {
    T* out = dst[y];
    for (int32_t x = 0; x < out_w; ++x) {
      const int64_t col = m.c0 + m.cx * x + m.cy * y, row = m.r0 + m.rx * x + m.ry * y;
      out[x] = static_cast<T>(ImGreyOf(r[row][col], g[row][col], b[row][col]));
    }
  }
}

template <class T>
T** Grey(const ImageArray& a);
template <>
uint8_t** Grey<uint8_t>(const ImageArray& a) { return a.grey8; }
template <>
uint16_t** Grey<uint16_t>(const ImageArray& a) { return a.grey16; }

template <class T>
void Fill(const ImageArray& s, const ImageArray& t, const Mapping& m, bool to_grey) {
  T* const* planes_s[3];
  T* const* planes_t[3];
  if constexpr (sizeof(T) == 1) {
    planes_s[0] = s.red8; planes_s[1] = s.green8; planes_s[2] = s.blue8;
    planes_t[0] = t.red8; planes_t[1] = t.green8; planes_t[2] = t.blue8;
  } else {
    planes_s[0] = s.red16; planes_s[1] = s.green16; planes_s[2] = s.blue16;
    planes_t[0] = t.red16; planes_t[1] = t.green16; planes_t[2] = t.blue16;
  }
  if (!ImKindIsColour(s.kind)) {
    Orient(Grey<T>(s), Grey<T>(t), t.height, t.width, m);
  } else if (to_grey) {
    OrientGrey(planes_s[0], planes_s[1], planes_s[2], Grey<T>(t), t.height, t.width, m);
  } else {
    for (int p = 0; p < 3; ++p) Orient(planes_s[p], planes_t[p], t.height, t.width, m);
  }
}

// The lines of the frame that line i of one field at the full size is made of: the kept
// field's lines are their own, the others the mean of the two beside them, and an edge line
// with one neighbour copies it. a == b when the line is copied.
struct FieldSource {
  int32_t a, b;
};
FieldSource FieldSourceOf(int32_t i, int32_t lines, bool odd) {
  if (lines == 1 || (i & 1) == (odd ? 1 : 0)) return {i, i};
  if (i == 0) return {1, 1};
  if (i + 1 < lines) return {i - 1, i + 1};
  return {lines - 2, lines - 2};
}

template <class T>
T Mean(T a, T b) {
  return static_cast<T>((uint32_t{a} + b) >> 1);
}

// One plane of a field pass. The lines are the plane's rows, or its columns when a turn has
// made the camera's rows the working image's columns; either way the plane is walked by rows.
template <class T>
void FieldOf(T* const* dst, T* const* src, int32_t h, int32_t w, bool odd, bool columns) {
  if (!columns) {
    for (int32_t y = 0; y < h; ++y) {
      const FieldSource s = FieldSourceOf(y, h, odd);
      if (s.a == s.b) {
        std::memcpy(dst[y], src[s.a], sizeof(T) * static_cast<size_t>(w));
        continue;
      }
      const T *a = src[s.a], *b = src[s.b];
      for (int32_t x = 0; x < w; ++x) dst[y][x] = Mean(a[x], b[x]);
    }
    return;
  }
  std::vector<FieldSource> from(static_cast<size_t>(w));
  for (int32_t x = 0; x < w; ++x) from[static_cast<size_t>(x)] = FieldSourceOf(x, w, odd);
  for (int32_t y = 0; y < h; ++y) {
    const T* in = src[y];
    T* out = dst[y];
    for (int32_t x = 0; x < w; ++x) {
      const FieldSource& f = from[static_cast<size_t>(x)];
      out[x] = Mean(in[f.a], in[f.b]);
    }
  }
}

ImageArray FieldPass(const ImageArray& s, bool odd, bool columns = false) {
  ImageArray t = ImCreateArray(s.height, s.width, s.kind);  // every sample is written
  if (!ImArrayValid(t)) return t;
  if (ImKindIs8Bit(s.kind)) {
    if (ImKindIsColour(s.kind)) {
      FieldOf(t.red8, s.red8, s.height, s.width, odd, columns);
      FieldOf(t.green8, s.green8, s.height, s.width, odd, columns);
      FieldOf(t.blue8, s.blue8, s.height, s.width, odd, columns);
    } else {
      FieldOf(t.grey8, s.grey8, s.height, s.width, odd, columns);
    }
  } else if (ImKindIsColour(s.kind)) {
    FieldOf(t.red16, s.red16, s.height, s.width, odd, columns);
    FieldOf(t.green16, s.green16, s.height, s.width, odd, columns);
    FieldOf(t.blue16, s.blue16, s.height, s.width, odd, columns);
  } else {
    FieldOf(t.grey16, s.grey16, s.height, s.width, odd, columns);
  }
  return t;
}

}  // namespace

ImageArray ImDeinterlaceEven(const ImageArray& source) {
  if (!ImArrayValid(source) || !ImKindValid(source.kind)) return kImInvalidArray;
  return FieldPass(source, false);
}

ImageArray ImDeinterlaceOdd(const ImageArray& source) {
  if (!ImArrayValid(source) || !ImKindValid(source.kind)) return kImInvalidArray;
  return FieldPass(source, true);
}

int ImNormalizeArray(const ImageArray& source, int capture, int orientation, int grey, int field, ImageArray* out) {
  if (!out) return 2;
  *out = kImInvalidArray;
  if (!ImArrayValid(source) || !ImKindValid(source.kind)) return 2;
  Mapping m;
  if (!MappingOf(orientation, source.width, source.height, &m)) return 2;
  const bool turned = orientation % 2 == 0;
  const int32_t h = turned ? source.width : source.height, w = turned ? source.height : source.width;
  const bool to_grey = grey && ImKindIsColour(source.kind);
  ImageArray working = ImCreateArray(h, w, to_grey ? source.kind - 1 : source.kind);
  if (!ImArrayValid(working)) return 2;
  if (ImKindIs8Bit(source.kind))
    Fill<uint8_t>(source, working, m, to_grey);
  else
    Fill<uint16_t>(source, working, m, to_grey);

  ImageArray result = working;
  if (capture == kImCaptureInterlacedHalf) {
    result = ImResampleArray(working, 2 * h, w, kImBilinear);
    ImFreeArray(&working);
  } else if (capture == kImCaptureInterlacedFull && field != 0) {
    // The fields are the camera's rows, rows 0, 2, 4 ... of the source the first: a turn makes
    // them the working image's columns, a flip can change which working rows they are.
    // m.r0 is the source row of working pixel (0, 0); the next rows or columns alternate.
    const bool odd = (field == 1) != ((m.r0 & 1) == 0);
    result = FieldPass(working, odd, turned);
    ImFreeArray(&working);
  }
  if (!ImArrayValid(result)) return 2;
  *out = result;
  return 0;
}

int ImStretchTo8Bit(const ImageArray& source, ImageArray* out) {
  if (!ImArrayValid(source)) return 9;
  if (!out) return 2;
  if (!ImArrayValid(*out)) {
    *out = ImCreateArray(source.height, source.width, 1);
    if (!ImArrayValid(*out)) return 2;
  } else if (out->kind != 1) {
    return 14;
  }
  if (source.kind != 3 && source.kind != 5) return 14;
  uint32_t* histogram = static_cast<uint32_t*>(std::calloc(65536, sizeof(uint32_t)));
  if (!histogram) return 2;
  const int64_t n = int64_t{source.width} * source.height;
  const uint16_t* samples = source.grey16[0];
  for (int64_t i = 0; i < n; ++i) ++histogram[samples[i]];
  const int64_t cut = n / 20;
  int64_t high = 0, sum = 0;
  for (int64_t level = 65535; level > 0; --level) {
    sum += histogram[level];
    if (sum > cut) {
      high = level;
      break;
    }
  }
  int64_t low = 0;
  if (high > 0) {
    sum = 0;
    for (low = 0; low < high; ++low) {
      sum += histogram[low];
      if (sum > cut) break;
    }
  }
  std::free(histogram);
  if (high - low < 255 && low < high) {
    const int64_t d = (255 - (high - low)) / 2;
    if (d >= low) {
      low = 0;
      high = 255;
    } else if (high < 65535 - d) {
      low -= d;
      high = low + 255;
    } else {
      low = 65280;
      high = 65535;
    }
  }
  // The out array is used as given; only as many samples as both hold are mapped.
  const int64_t m = n < int64_t{out->width} * out->height ? n : int64_t{out->width} * out->height;
  uint8_t* o = out->grey8[0];
  for (int64_t i = 0; i < m; ++i) {
    const int64_t v = samples[i];
    o[i] = v <= low ? 0 : v >= high ? 255 : static_cast<uint8_t>((v - low) * 255 / (high - low));
  }
  return 0;
}
