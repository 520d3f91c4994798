// Whole-array operations on 8-bit arrays: invert, window copy, crops, ink centring,
// Sobel gradient, 3 x 3 mean, threshold band and binary erosion.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "im_components.h"
#include "im_draw.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool Grey8(const ImageArray& a) { return ImArrayValid(a) && a.kind == 1 && a.width > 0 && a.height > 0; }

double Power(double base, int exponent) { return exponent == 0 ? 1.0 : std::pow(base, exponent); }

// Binary erosion along rows and columns; `keep(v)` is the foreground test, `clear` the value
// written when a background pixel lies within the radius.
template <class Foreground>
void ErodeLine(uint8_t* first, int64_t n, int64_t step, int32_t radius, Foreground foreground, uint8_t clear) {
  // The count starts at 0, so the image edge clears nothing. With radius 2, a background pixel
  // followed by four foreground pixels clears the first two and keeps the others.
  int32_t counter = 0;
  for (int64_t k = 0; k < n; ++k) {
    uint8_t& v = first[k * step];
    if (!foreground(v)) counter = radius;
    else if (counter-- > 0) v = clear;
  }
  // This pass clears the pixels before each background pixel. Those cleared by the first pass now
  // count as background too, but they run back unbroken to the background pixel that caused them,
  // so nothing further is lost.
  counter = 0;
  for (int64_t k = n - 1; k >= 0; --k) {
    uint8_t& v = first[k * step];
    if (!foreground(v)) counter = radius;
    else if (counter-- > 0) v = clear;
  }
}

template <class Foreground>
ImageArray Erode(const ImageArray& source, int32_t vertical_size, int32_t horizontal_size, Foreground foreground,
                 uint8_t clear) {
  if (!Grey8(source)) return kImInvalidArray;
  ImageArray a = ImCopyArray(source);
  if (!ImArrayValid(a)) return a;
  // Size 3 gives radius 1 and size 5 gives 2; an even size acts as the odd one below it, 4 as 3.
  // Sizes up to 2 give 0 or less and skip that direction.
  const int32_t rh = (horizontal_size + 1) / 2 - 1, rv = (vertical_size + 1) / 2 - 1;
  if (rh > 0)
    for (int32_t r = 0; r < a.height; ++r) ErodeLine(a.grey8[r], a.width, 1, rh, foreground, clear);
  // The column pass runs on the result of the row pass, so together they erode by a rectangle. It
  // steps by the width, which needs the rows to lie one after another without padding.
  if (rv > 0)
    for (int32_t c = 0; c < a.width; ++c) ErodeLine(a.grey8[0] + c, a.height, a.width, rv, foreground, clear);
  return a;
}

}  // namespace

void ImInvertArray(const ImageArray& a) {
  if (!ImArrayValid(a) || (a.kind != 1 && a.kind != 2)) return;
  const int64_t n = int64_t{a.width} * a.height;
  uint8_t* planes[3] = {a.grey8[0], a.kind == 2 ? a.red8[0] : nullptr, a.kind == 2 ? a.blue8[0] : nullptr};
  for (uint8_t* p : planes)
    if (p)
      for (int64_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
}

// Source pixel (0, 0) lands at (row_offset, column_offset) of the target. Negative offsets cut off
// the source's top or left, and target pixels outside the overlap stay as they were.
void ImCopyWindow(const ImageArray& target, const ImageArray& source, int32_t row_offset, int32_t column_offset) {
  if (!ImArrayValid(target) || !ImArrayValid(source) || !ImKindIs8Bit(target.kind) || !ImKindIs8Bit(source.kind))
    return;
  ImageArray grey = kImInvalidArray;
  const ImageArray* s = &source;
  if (target.kind == 1 && source.kind == 2) {
    grey = ImConvertArray(source, 1);
    if (!ImArrayValid(grey)) return;
    s = &grey;
  }
  const int64_t r0 = row_offset > 0 ? row_offset : 0, c0 = column_offset > 0 ? column_offset : 0;
  const int64_t r1 = std::min<int64_t>(target.height, int64_t{s->height} + row_offset);
  // A 6-wide source at column offset -2 in a 10-wide target gives c0 = 0, c1 = 4 and, below, sc =
  // 2: four pixels from source column 2. The 64-bit sums cannot wrap.
  const int64_t c1 = std::min<int64_t>(target.width, int64_t{s->width} + column_offset);
  if (r0 < r1 && c0 < c1) {
    const size_t n = static_cast<size_t>(c1 - c0);
    for (int64_t r = r0; r < r1; ++r) {
      const int64_t sr = r - row_offset, sc = c0 - column_offset;
      if (target.kind == 1) {
        std::memcpy(target.grey8[r] + c0, s->grey8[sr] + sc, n);
      } else if (s->kind == 1) {
        std::memcpy(target.red8[r] + c0, s->grey8[sr] + sc, n);
        std::memcpy(target.green8[r] + c0, s->grey8[sr] + sc, n);
        std::memcpy(target.blue8[r] + c0, s->grey8[sr] + sc, n);
      } else {
        std::memcpy(target.red8[r] + c0, s->red8[sr] + sc, n);
        std::memcpy(target.green8[r] + c0, s->green8[sr] + sc, n);
        std::memcpy(target.blue8[r] + c0, s->blue8[sr] + sc, n);
      }
    }
  }
  ImFreeArray(&grey);
}

ImageArray ImCropToBox(const ImageArray& a, ImBox box) {
  // The size comes from the inclusive bounds, so left 3 and right 7 make 5 columns; the box's own
  // width and height are not read.
  return ImCropArray(a, box.top, box.left, box.bottom - box.top + 1, box.right - box.left + 1);
}

double ImInkMoment(const ImageArray& a, int power_a, int power_b) {
  if (!Grey8(a)) return 0;
  const int32_t h = a.height, w = a.width;
  double sum = 0;
  for (int32_t i = 1; i <= h; ++i) {
    const uint8_t* row = a.grey8[i - 1];
    // Rows are measured upwards from the bottom edge to pixel centres: in a picture 10 high the
    // first row is at 9.5, the last at 0.5. Dividing moments (1, 0) and (0, 1) by (0, 0) gives the
    // ink's centroid.
    const double fb = Power(h + 0.5 - i, power_b);
    for (int32_t j = 1; j <= w; ++j) {
      const int ink = 255 - row[j - 1];
      if (ink) sum += ink * Power(j - 0.5, power_a) * fb;
    }
  }
  return sum;
}

ImageArray ImCentreInk(const ImageArray& a, int32_t target_height, int32_t target_width, int fill,
                       int32_t* row_offset, int32_t* column_offset) {
  if (!Grey8(a)) return kImInvalidArray;
  const double h = a.height, w = a.width;
  const double u = ImInkMoment(a, 0, 0);
  // Without ink there is no centroid: the picture is centred as it is.
  const bool ink = std::fabs(u) >= 1e-34;
  double v = 0, wv = 0;
  // A target size of 0 keeps the source's size in that direction and leaves the shift 0, so its
  // offset comes out as 0.
  if (target_width) {
    if (ink) v = ImInkMoment(a, 1, 0) / u - w / 2;
  } else {
    target_width = a.width;
  }
  if (target_height) {
    if (ink) wv = h / 2 - ImInkMoment(a, 0, 1) / u;
  } else {
    target_height = a.height;
  }
  if (target_height < 1 || target_width < 1) return kImInvalidArray;
  // v is positive for ink right of the middle and wv for ink below it, so subtracting them moves
  // the ink back. Height 10 into 20 with wv = 2 gives floor(5 - 2 + 0.5) = 3.
  const int32_t ro = static_cast<int32_t>(std::floor((target_height - h) / 2 - wv + 0.5));
  const int32_t co = static_cast<int32_t>(std::floor((target_width - w) / 2 - v + 0.5));
  if (row_offset) *row_offset = ro;
  if (column_offset) *column_offset = co;
  ImageArray out = ImCreateArray(target_height, target_width, 1);
  if (!ImArrayValid(out)) return out;
  std::memset(out.grey8[0], fill, static_cast<size_t>(target_height) * target_width);
  ImCopyWindow(out, a, ro, co);
  return out;
}

ImageArray ImInkCentroid(const ImageArray& a, int32_t target_width, int fill) {
  if (!Grey8(a) || target_width < 1) return kImInvalidArray;
  // Larger pictures could overrun the 128 column totals or their 16 bits, so they take the
  // floating-point path; height 0 there keeps the rows in place.
  if (a.height >= 128 || a.width >= 128) return ImCentreInk(a, 0, target_width, fill, nullptr, nullptr);
  const int64_t h = a.height, w = a.width;
  // Column totals row by row, which reads the rows in order; under 128 rows of 255 each they
  // fit 16 bits, sixteen columns to a vector step.
  alignas(16) uint16_t columns[128] = {};
  for (int64_t r = 0; r < h; ++r) {
    const uint8_t* row = a.grey8[r];
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= w; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      __m128i* total = reinterpret_cast<__m128i*>(columns + i);
      _mm_store_si128(total, _mm_add_epi16(_mm_load_si128(total), _mm_unpacklo_epi8(v, zero)));
      _mm_store_si128(total + 1, _mm_add_epi16(_mm_load_si128(total + 1), _mm_unpackhi_epi8(v, zero)));
    }
#endif
    for (; i < w; ++i) columns[i] = static_cast<uint16_t>(columns[i] + row[i]);
  }
  int64_t d = 0, t = 0;
  for (int64_t i = 0; i < w; ++i) {
    const int64_t column = columns[i];
    const int64_t k = 255 * h - column;
    d += k;
    // t is twice the ink-weighted sum of the column centres i + 0.5, kept whole by the doubling,
    // so the centroid lies at t / (2 d).
    t += (2 * i + 1) * k;
  }
  int64_t s = 0;
  if (d != 0) {
    // The shift target_width / 2 - t / (2 d) equals f / (2 d), rounded to nearest with halves away
    // from zero. Ink only in column 2 and target width 10 give 2.5, so s = 3.
    const int64_t f = target_width * d - t;
    s = f >= 0 ? (f + d) / (2 * d) : (d - f) / (-2 * d);
  }
  ImageArray out = ImCreateArray(a.height, target_width, 1);
  if (!ImArrayValid(out)) return out;
  std::memset(out.grey8[0], fill, static_cast<size_t>(h) * target_width);
  ImCopyWindow(out, a, 0, static_cast<int32_t>(s));
  return out;
}

ImageArray ImGradientMagnitude(const ImageArray& a) {
  if (!Grey8(a)) return kImInvalidArray;
  // Cleared because the loops skip the one-pixel border; a picture under 3 x 3 comes back all 0.
  ImageArray out = ImCreateClearedArray(a.height, a.width, 1);
  if (!ImArrayValid(out) || a.height < 3 || a.width < 3) return out;
  for (int32_t r = 1; r + 1 < a.height; ++r) {
    const uint8_t *t = a.grey8[r - 1], *m = a.grey8[r], *b = a.grey8[r + 1];
    uint8_t* o = out.grey8[r];
    for (int32_t c = 1; c + 1 < a.width; ++c) {
      const int gx = (t[c - 1] + 2 * m[c - 1] + b[c - 1]) - (t[c + 1] + 2 * m[c + 1] + b[c + 1]);
      const int gy = (b[c - 1] + 2 * b[c] + b[c + 1]) - (t[c - 1] + 2 * t[c] + t[c + 1]);
      // A vertical edge from 0 to 50 gives gx = -200 and gy = 0, so 200; from 0 to 100 it gives
      // 400, stored as 255.
      const int g = std::abs(gx) + std::abs(gy);
      o[c] = static_cast<uint8_t>(g > 255 ? 255 : g);
    }
  }
  return out;
}

ImageArray ImMeanFilter3x3(const ImageArray& a, const ImageArray* target) {
  if (!Grey8(a)) return kImInvalidArray;
  ImageArray out;
  if (target) {
    if (!Grey8(*target) || target->width != a.width || target->height != a.height) return kImInvalidArray;
    out = *target;
  } else {
    out = ImCreateArray(a.height, a.width, 1);
    if (!ImArrayValid(out)) return out;
  }
  // Filtering in place reads a copy of the source.
  ImageArray copy = kImInvalidArray;
  const ImageArray* s = &a;
  if (out.grey8[0] == a.grey8[0]) {
    copy = ImCopyArray(a);
    if (!ImArrayValid(copy)) return kImInvalidArray;
    s = &copy;
  }
  const int32_t h = a.height, w = a.width;
  if (h < 2 || w < 2) {  // too small to filter: a copy
    ImCopyArray(&out, *s);
    ImFreeArray(&copy);
    return out;
  }
  for (int32_t r = 0; r < h; ++r) {
    const int32_t r0 = r > 0 ? r - 1 : r, r1 = r + 1 < h ? r + 1 : r;
    uint8_t* o = out.grey8[r];
    for (int32_t c = 0; c < w; ++c) {
      const int32_t c0 = c > 0 ? c - 1 : c, c1 = c + 1 < w ? c + 1 : c;
      int sum = 0;
      for (int32_t y = r0; y <= r1; ++y)
        for (int32_t x = c0; x <= c1; ++x) sum += s->grey8[y][x];
      const int cells = (r1 - r0 + 1) * (c1 - c0 + 1);
      // The window is cut at the edges to 4 or 6 cells. Four-cell sums are rounded, the others
      // truncated: 7 over 4 cells gives 2, 17 over 9 gives 1.
      o[c] = static_cast<uint8_t>(cells == 4 ? (sum + 2) >> 2 : sum / cells);
    }
  }
  ImFreeArray(&copy);
  return out;
}

ImageArray ImThresholdBand(const ImageArray& a, int low, int high) {
  if (!Grey8(a)) return kImInvalidArray;
  ImageArray out = ImCreateArray(a.height, a.width, 1);
  if (!ImArrayValid(out)) return out;
  const int64_t n = int64_t{a.width} * a.height;
  const uint8_t* in = a.grey8[0];
  uint8_t* o = out.grey8[0];
  // Both limits belong to the band; with low above high the whole result is 0.
  for (int64_t i = 0; i < n; ++i) o[i] = (in[i] >= low && in[i] <= high) ? 255 : 0;
  return out;
}

ImageArray ImErodeNonZero(const ImageArray& source, int32_t vertical_size, int32_t horizontal_size) {
  return Erode(source, vertical_size, horizontal_size, [](uint8_t v) { return v != 0; }, 0);
}

ImageArray ImErodeNonWhite(const ImageArray& source, int32_t vertical_size, int32_t horizontal_size) {
  // White is the background here, so dark strokes on white become thinner.
  return Erode(source, vertical_size, horizontal_size, [](uint8_t v) { return v != 255; }, 255);
}
