// Blending, clipped lines, quadrangle fill and crop.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "im_draw.h"
#include "im_geometry.h"

namespace {

// Draws blended pixels and lines, fills quadrangles and copies out rectangles. Both line functions
// pass a visitor to WalkLine, which works out the points and hands over only those inside the
// array. The quadrangle fill draws its outline into a temporary mask with the mask line function,
// marks what lies outside and paints the rest into the target. Drawing on an unsuitable array does
// nothing, while a crop that does not fit returns an invalid array.
int ClampTransparency(int t) { return t < 0 ? 0 : t > 100 ? 100 : t; }

// t is the percentage of the old value that is kept: old 200, colour 100 and t 25 give (25 * 200 +
// 75 * 100) / 100 = 125. It has to be within 0 to 100 for the result to fit a byte.
uint8_t Blend(uint8_t old, uint32_t colour, int t) {
  return static_cast<uint8_t>((t * uint32_t{old} + (100 - t) * colour) / 100);
}

// Visits the points of a line: both end points and every point between, by Bresenham,
// clipped only by the visitor.
template <class Visit>
void WalkLine(int32_t h, int32_t w, int64_t r0, int64_t c0, int64_t r1, int64_t c1, Visit visit) {
  // A line with both ends beyond the same edge cannot touch the array. Other lines may still miss
  // it, and the point test handles those.
  if ((r0 < 0 && r1 < 0) || (c0 < 0 && c1 < 0) || (r0 >= h && r1 >= h) || (c0 >= w && c1 >= w)) return;
  auto point = [&](int64_t r, int64_t c) {
    if (r >= 0 && r < h && c >= 0 && c < w) visit(static_cast<int32_t>(r), static_cast<int32_t>(c));
  };
  if (c0 == c1) {
    // The range is cut to the array first, so a very long vertical line costs no more than the
    // array's height.
    const int64_t from = std::max<int64_t>(std::min(r0, r1), 0), to = std::min<int64_t>(std::max(r0, r1), h - 1);
    for (int64_t r = from; r <= to; ++r) point(r, c0);
    return;
  }
  if (r0 == r1) {
    const int64_t from = std::max<int64_t>(std::min(c0, c1), 0), to = std::min<int64_t>(std::max(c0, c1), w - 1);
    for (int64_t c = from; c <= to; ++c) point(r0, c);
    return;
  }
  // Ordering the ends by column leaves only the row direction to vary, and makes a line cover the
  // same pixels whichever end is given first.
  if (c0 > c1) {
    std::swap(r0, r1);
    std::swap(c0, c1);
  }
  const int64_t dc = c1 - c0, dr = r1 - r0, adr = dr < 0 ? -dr : dr, sr = dr < 0 ? -1 : 1;
  int64_t r = r0, c = c0;
  point(r, c);
  // Steep lines step one row at a time and the others one column at a time, which leaves no gaps
  // along the longer axis.
  if (dc < adr) {
    int64_t e = 2 * dc - adr;
    for (int64_t k = 0; k < adr; ++k) {
      if (e > 0) {
        e += 2 * (dc - adr);
        ++c;
      } else {
        e += 2 * dc;
      }
      r += sr;
      point(r, c);
    }
  } else {
    // The sign of e decides when the row moves. From row 0, column 0 to row 2, column 5, e starts
    // at 2 * 2 - 5 = -1, and columns 0 to 5 get rows 0, 0, 1, 1, 2, 2.
    int64_t e = 2 * adr - dc;
    for (int64_t k = 0; k < dc; ++k) {
      if (e > 0) {
        e += 2 * (adr - dc);
        r += sr;
      } else {
        e += 2 * adr;
      }
      ++c;
      point(r, c);
    }
  }
}

}  // namespace

// The colour is packed as 0xRRGGBB. Points outside the array are ignored.
void ImBlendPixel(const ImageArray& a, int32_t row, int32_t column, uint32_t colour, int transparency) {
  if (!ImArrayValid(a) || !ImKindIs8Bit(a.kind)) return;
  if (row < 0 || row >= a.height || column < 0 || column >= a.width) return;
  const int t = ClampTransparency(transparency);
  if (a.kind == 2) {
    a.red8[row][column] = Blend(a.red8[row][column], (colour >> 16) & 0xFF, t);
    a.green8[row][column] = Blend(a.green8[row][column], (colour >> 8) & 0xFF, t);
    a.blue8[row][column] = Blend(a.blue8[row][column], colour & 0xFF, t);
  } else {
    // Grey arrays blend with the grey equivalent of the colour.
    a.grey8[row][column] = Blend(a.grey8[row][column], ImGreyOfColour(colour), t);
  }
}

void ImDrawLine(const ImageArray& a, int32_t row0, int32_t column0, int32_t row1, int32_t column1, uint32_t colour,
                int transparency) {
  if (!ImArrayValid(a) || !ImKindIs8Bit(a.kind)) return;
  // The walk visits no point twice, so a partly transparent line is blended evenly along its
  // length.
  WalkLine(a.height, a.width, row0, column0, row1, column1,
           [&](int32_t r, int32_t c) { ImBlendPixel(a, r, c, colour, transparency); });
}

void ImDrawMaskLine(const ImageArray& a, int32_t row0, int32_t column0, int32_t row1, int32_t column1, uint8_t value) {
  if (!ImArrayValid(a) || a.kind != 1) return;
  WalkLine(a.height, a.width, row0, column0, row1, column1, [&](int32_t r, int32_t c) { a.grey8[r][c] = value; });
}

void ImFillQuadrangle(const ImageArray& a, int32_t tl_y, int32_t tl_x, int32_t tr_y, int32_t tr_x, int32_t br_y,
                      int32_t br_x, int32_t bl_y, int32_t bl_x, uint8_t value) {
  if (!ImArrayValid(a) || a.kind != 1) return;
  ImBox box{};
  ImBoxFromCorners(tl_y, tl_x, tr_y, tr_x, br_y, br_x, bl_y, bl_x, &box);
  if (box.width <= 0 || box.height <= 0) return;
  // The mask covers only the bounding box. If it cannot be allocated, nothing is drawn.
  ImageArray mask = ImCreateClearedArray(box.height, box.width, 1);
  if (!ImArrayValid(mask)) return;
  // The first corner is repeated at the end so that four lines close the outline.
  const int32_t y[5] = {tl_y, tr_y, br_y, bl_y, tl_y}, x[5] = {tl_x, tr_x, br_x, bl_x, tl_x};
  for (int k = 0; k < 4; ++k)
    ImDrawMaskLine(mask, y[k] - box.top, x[k] - box.left, y[k + 1] - box.top, x[k + 1] - box.left, 127);
  for (int32_t r = 0; r < mask.height; ++r) {
    uint8_t* m = mask.grey8[r];
    // Marks each row inward from both sides until the outline stops it. What is left is the
    // outline and everything between its outermost points, so a notch opening upward or downward
    // is filled too.
    for (int32_t c = 0; c < mask.width && m[c] != 127; ++c) m[c] = 255;
    for (int32_t c = mask.width - 1; c >= 0 && m[c] != 127 && m[c] != 255; --c) m[c] = 255;
  }
  // Limits the mask to the part over the array: top -3, mask height 10 and array height 5 give
  // mask rows 3 to 7, which land on rows 0 to 4. A box wholly outside gives an empty range.
  const int32_t r0 = std::max(0, -box.top), r1 = std::min(mask.height, a.height - box.top);
  const int32_t c0 = std::max(0, -box.left), c1 = std::min(mask.width, a.width - box.left);
  for (int32_t r = r0; r < r1; ++r) {
    const uint8_t* m = mask.grey8[r];
    uint8_t* out = a.grey8[box.top + r] + box.left;
    for (int32_t c = c0; c < c1; ++c)
      if (m[c] != 255) out[c] = value;
  }
  ImFreeArray(&mask);
}

ImageArray ImCropArray(const ImageArray& s, int32_t top, int32_t left, int32_t height, int32_t width) {
  // A rectangle that sticks out is refused rather than clipped. The sums are 64-bit so that a
  // large offset cannot wrap round and pass the test.
  if (!ImArrayValid(s) || !ImKindValid(s.kind) || height <= 0 || width <= 0 || top < 0 || left < 0 ||
      int64_t{top} + height > s.height || int64_t{left} + width > s.width)
    return kImInvalidArray;
  ImageArray t = ImCreateArray(height, width, s.kind);
  if (!ImArrayValid(t)) return t;
  const bool colour = ImKindIsColour(s.kind);
  // Bytes per row of one channel: one byte per sample for the 8-bit kinds and two for the others.
  const size_t bytes = static_cast<size_t>(width) * (ImKindIs8Bit(s.kind) ? 1 : 2);
  for (int32_t r = 0; r < height; ++r) {
    if (ImKindIs8Bit(s.kind)) {
      if (colour) {
        std::memcpy(t.red8[r], s.red8[top + r] + left, bytes);
        std::memcpy(t.green8[r], s.green8[top + r] + left, bytes);
        std::memcpy(t.blue8[r], s.blue8[top + r] + left, bytes);
      } else {
        std::memcpy(t.grey8[r], s.grey8[top + r] + left, bytes);
      }
    } else if (colour) {
      std::memcpy(t.red16[r], s.red16[top + r] + left, bytes);
      std::memcpy(t.green16[r], s.green16[top + r] + left, bytes);
      std::memcpy(t.blue16[r], s.blue16[top + r] + left, bytes);
    } else {
      std::memcpy(t.grey16[r], s.grey16[top + r] + left, bytes);
    }
  }
  // The result is a separate array with copied samples, which the caller has to free.
  return t;
}
