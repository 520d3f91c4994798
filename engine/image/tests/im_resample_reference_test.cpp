// The bilinear methods against a per-pixel evaluation of their formulas: the row tables, the
// reuse of interpolated rows and the vector loops must not change a single sample.
#include <gtest/gtest.h>

#include "im_resample.h"
#include "image_test_util.h"

namespace {

// Sample access by plane (0 grey or red, 1 green, 2 blue) for every kind.
uint32_t Get(const ImageArray& a, int plane, int32_t r, int32_t c) {
  const bool colour = ImKindIsColour(a.kind);
  if (ImKindIs8Bit(a.kind)) return (plane == 0 ? (colour ? a.red8 : a.grey8) : plane == 1 ? a.green8 : a.blue8)[r][c];
  return (plane == 0 ? (colour ? a.red16 : a.grey16) : plane == 1 ? a.green16 : a.blue16)[r][c];
}

void Set(const ImageArray& a, int plane, int32_t r, int32_t c, uint32_t v) {
  const bool colour = ImKindIsColour(a.kind);
  if (ImKindIs8Bit(a.kind))
    (plane == 0 ? (colour ? a.red8 : a.grey8) : plane == 1 ? a.green8 : a.blue8)[r][c] = static_cast<uint8_t>(v);
  else
    (plane == 0 ? (colour ? a.red16 : a.grey16) : plane == 1 ? a.green16 : a.blue16)[r][c] = static_cast<uint16_t>(v);
}

int32_t Second(int32_t first, int32_t size) { return first == size - 1 ? first - 1 : first + 1; }

// Method 2 at one target sample: x = j (Ws - 1) / (Wt - 1), each row as a + fx (b - a), then
// the two rows the same way with fy, truncated.
uint32_t Bilinear(const ImageArray& s, int plane, int32_t i, int32_t j, int32_t height, int32_t width) {
  const double x = j * (static_cast<double>(s.width - 1) / (width - 1));
  const double y = i * (static_cast<double>(s.height - 1) / (height - 1));
  const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
  const int32_t ix2 = Second(ix, s.width), iy2 = Second(iy, s.height);
  const double fx = x - ix, fy = y - iy;
  auto row = [&](int32_t r) {
    const double a = Get(s, plane, r, ix), b = Get(s, plane, r, ix2);
    return a + fx * (b - a);
  };
  const double top = row(iy), bottom = row(iy2);
  return static_cast<uint32_t>(top + fy * (bottom - top));
}

// Methods 9 and 10 at one target sample, in 64-bit integers.
uint32_t BilinearInt(const ImageArray& s, int plane, int32_t i, int32_t j, int32_t height, int32_t width) {
  const int64_t cw = width - 1, ch = height - 1;
  const int64_t sx = j * int64_t{s.width - 1}, sy = i * int64_t{s.height - 1};
  const int32_t col = static_cast<int32_t>(sx / cw), row = static_cast<int32_t>(sy / ch);
  const int32_t col2 = Second(col, s.width), row2 = Second(row, s.height);
  const int64_t left = cw - sx % cw, right = sx % cw, top = ch - sy % ch, bottom = sy % ch;
  auto along = [&](int32_t r) { return left * Get(s, plane, r, col) + right * Get(s, plane, r, col2); };
  return static_cast<uint32_t>((top * along(row) + bottom * along(row2)) / (cw * ch));
}

constexpr int64_t kIntLimit = 8421504;  // method 9 runs method 2 above this cw ch

uint32_t Expected(const ImageArray& s, int plane, int32_t i, int32_t j, int32_t height, int32_t width, int method) {
  if (s.width < 2 || s.height < 2 || width < 2 || height < 2) return 0;
  const int64_t reduced = int64_t{width - 1} * (height - 1);
  if (method == 2 || (method == 9 && reduced > kIntLimit)) return Bilinear(s, plane, i, j, height, width);
  const uint32_t v = BilinearInt(s, plane, i, j, height, width);
  return method == 10 ? (v >= 128 ? 255 : 0) : v;
}

// Resamples and compares every sample of every `row_step`-th target row and of the last one;
// the first difference is reported.
void ExpectReference(const ImageArray& s, int32_t height, int32_t width, int method, int32_t row_step = 1) {
  OwnedArray t(ImResampleArray(s, height, width, method));
  ASSERT_TRUE(t.valid());
  ASSERT_EQ(t->kind, s.kind);
  for (int plane = 0; plane < (ImKindIsColour(s.kind) ? 3 : 1); ++plane)
    for (int32_t i = 0; i < height; ++i) {
      if (i % row_step != 0 && i != height - 1) continue;
      for (int32_t j = 0; j < width; ++j) {
        const uint32_t want = Expected(s, plane, i, j, height, width, method);
        if (Get(*t, plane, i, j) != want) {
          ADD_FAILURE() << "method " << method << " kind " << s.kind << ", " << s.height << "x" << s.width << " -> "
                        << height << "x" << width << ": plane " << plane << " (" << i << ", " << j << ") is "
                        << Get(*t, plane, i, j) << ", not " << want;
          return;
        }
      }
    }
}

// Random samples, with runs of the extreme values so the weighted sums reach their largest.
ImageArray Source(int32_t h, int32_t w, int kind, uint32_t seed) {
  ImageArray a = ImCreateArray(h, w, kind);
  const uint32_t max = ImKindIs8Bit(kind) ? 255 : kind <= 4 ? 4095 : 65535;
  uint32_t x = seed;
  for (int plane = 0; plane < (ImKindIsColour(kind) ? 3 : 1); ++plane)
    for (int32_t r = 0; r < h; ++r)
      for (int32_t c = 0; c < w; ++c) {
        x = x * 1103515245u + 12345u;
        const uint32_t v = (x >> 8) % 8 == 0 ? 0 : (x >> 8) % 8 < 3 ? max : (x >> 12) % (max + 1);
        Set(a, plane, r, c, v);
      }
  return a;
}

struct Case {
  int32_t source_height, source_width, height, width;
};

// Shrinking and enlarging by ratios that are not integers, widths on both sides of the vector
// loop lengths, the smallest sizes the methods accept and one-sample sources and targets.
constexpr Case kCases[] = {
    {37, 53, 23, 31},  {13, 17, 41, 67},  {61, 97, 40, 71},  {29, 31, 17, 16},  {9, 40, 11, 33},
    {40, 9, 15, 17},   {2, 2, 5, 7},      {2, 40, 2, 3},     {40, 2, 19, 2},    {3, 5, 2, 2},
    {108, 192, 72, 128}, {5, 6, 1, 9},    {5, 6, 9, 1},      {1, 8, 4, 4},      {8, 1, 4, 4},
    {7, 300, 3, 199},  {300, 7, 201, 5},
    {11, 90, 45, 377},  // enlarged about 4.2 times, as character finding's largest levels are
};

TEST(ResampleReference, BilinearMethodsMatchThePerPixelFormula) {
  for (const Case& c : kCases)
    for (int kind : {1, 2, 3, 5})
      for (int method : {2, 9, 10}) {
        if (method == 10 && kind != 1) continue;  // grey 8-bit only
        OwnedArray s(Source(c.source_height, c.source_width, kind, 17u * c.width + c.height));
        ExpectReference(*s, c.height, c.width, method);
      }
}

// Weights up to cw and sums up to 255 cw ch: at the integer method's size limit (checked on a
// sample of rows), and with column weights just inside and outside 16 bits.
TEST(ResampleReference, IntegerBilinearAtItsLargestWeightsAndSums) {
  for (const Case& c : {Case{5, 7, 724, 11649},  // cw ch = 11648 x 723 = 8421504, the limit
                        Case{5, 100, 2, 32768}, Case{5, 100, 2, 32769}, Case{3, 50, 3, 40000}})
    for (int method : {9, 10}) {
      OwnedArray s(Source(c.source_height, c.source_width, 1, 5u + c.width));
      ExpectReference(*s, c.height, c.width, method, 29);
    }
}

}  // namespace
