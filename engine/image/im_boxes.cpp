// Boxes, quadrangles and point mappings between the source image and the working image.
#include <algorithm>

#include "im_geometry.h"

namespace {

// Maps points, boxes and quadrangles between a source image and its working image, which may be
// turned, mirrored and, for one capture mode, doubled in rows. Forward holds the eight orientation
// formulas, and Back reuses them with the inverse orientation after working out the frame size.
// Points can also be kept as distances from a chosen edge, in which case orienting them swaps
// coordinates and flips flags without needing the image size. The box and quadrangle helpers treat
// right and bottom as inclusive.
int32_t Not(int32_t flag) { return flag == 0 ? 1 : 0; }

template <class T>
void Forward(T x, T y, T hf, T wf, int orientation, T* ox, T* oy) {
  // hf and wf are the size of the frame that x and y lie in, before mapping. Even orientations
  // exchange the axes: in a frame 3 high and 5 wide, orientation 2 takes x 4, y 0 to x 2, y 4. An
  // unlisted value leaves the point unchanged.
  switch (orientation) {
    case 2: *ox = hf - 1 - y; *oy = x; return;
    case 3: *ox = wf - 1 - x; *oy = hf - 1 - y; return;
    case 4: *ox = y; *oy = wf - 1 - x; return;
    case 5: *ox = x; *oy = hf - 1 - y; return;
    case 6: *ox = y; *oy = x; return;
    case 7: *ox = wf - 1 - x; *oy = y; return;
    case 8: *ox = hf - 1 - y; *oy = wf - 1 - x; return;
    default: *ox = x; *oy = y; return;
  }
}

// Working frame of a source, the inverse forward mapping into it, and the halving of the
// source coordinate that runs along the doubled working rows.
template <class T>
void Back(T x, T y, int32_t hs, int32_t ws, int capture, int orientation, T* sx, T* sy) {
  const bool turned = orientation % 2 == 0;
  // Even orientations swap height and width, so the working frame of a turned source is as high as
  // the source is wide.
  T hw = turned ? ws : hs, ww = turned ? hs : ws;
  const bool doubled = capture == kImCaptureInterlacedHalf;
  // The mapping has to run in the doubled frame, since mirroring subtracts from the full height;
  // halving comes afterwards.
  if (doubled) hw *= 2;
  Forward<T>(x, y, hw, ww, ImInverseOrientation(orientation), sx, sy);
  if (!doubled) return;
  // Working rows run along source x when the image is turned and along source y otherwise, so only
  // that coordinate is halved.
  T* along = turned ? sx : sy;
  // The size test separates int32_t from double: 7 becomes 3 in the integer version and 3.5 in the
  // other.
  if constexpr (sizeof(T) == sizeof(int32_t))
    *along /= 2;
  else
    *along *= 0.5;
}

}  // namespace

ImQuadrangle* ImQuadFromBox(ImQuadrangle* q, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  *q = {top, left, top, right, bottom, right, bottom, left};
  return q;
}

void ImQuadBoundingBox(ImQuadrangle* q) {
  // All four extremes are taken before the quadrangle is overwritten with its own bounding box.
  const int32_t top = std::min({q->tl_y, q->tr_y, q->br_y, q->bl_y});
  const int32_t bottom = std::max({q->tl_y, q->tr_y, q->br_y, q->bl_y});
  const int32_t left = std::min({q->tl_x, q->tr_x, q->br_x, q->bl_x});
  const int32_t right = std::max({q->tl_x, q->tr_x, q->br_x, q->bl_x});
  ImQuadFromBox(q, top, left, bottom, right);
}

void ImBoxFromCorners(int32_t y1, int32_t x1, int32_t y2, int32_t x2, int32_t y3, int32_t x3, int32_t y4, int32_t x4,
                      ImBox* b) {
  b->top = std::min({y1, y2, y3, y4});
  b->bottom = std::max({y1, y2, y3, y4});
  b->left = std::min({x1, x2, x3, x4});
  b->right = std::max({x1, x2, x3, x4});
  // Both edges belong to the box, so left 2 and right 5 give width 4.
  b->width = b->right - b->left + 1;
  b->height = b->bottom - b->top + 1;
}

// Divides each coordinate and rounds to nearest, halves away from zero, for positive d: with d =
// 2, 7 gives 4 and -7 gives -4. A zero divisor leaves the quadrangle unchanged.
void ImQuadDivide(ImQuadrangle* q, int32_t d) {
  if (d == 0) return;
  int32_t* v[8] = {&q->tl_y, &q->tl_x, &q->tr_y, &q->tr_x, &q->br_y, &q->br_x, &q->bl_y, &q->bl_x};
  for (int32_t* p : v) {
    // Widened so that adding half the divisor cannot overflow.
    const int64_t x = *p;
    *p = static_cast<int32_t>(x >= 0 ? (x + d / 2) / d : -((d / 2 - x) / d));
  }
}

// A box wholly outside the array ends with a width or height of zero or less: columns 12 to 15
// clipped to width 10 give 9 - 12 + 1 = -2. Callers need to test for that.
void ImBoxClip(ImBox* b, const ImageArray& a) {
  b->left = std::max(b->left, 0);
  b->top = std::max(b->top, 0);
  b->right = std::min(b->right, a.width - 1);
  b->bottom = std::min(b->bottom, a.height - 1);
  b->width = b->right - b->left + 1;
  b->height = b->bottom - b->top + 1;
}

// Each corner is limited only at the two edges it is named after, so this expects corners in their
// usual places and a quadrangle that overlaps the array.
void ImQuadClip(ImQuadrangle* q, const ImageArray& a) {
  q->tl_y = std::max(q->tl_y, 0);
  q->tr_y = std::max(q->tr_y, 0);
  q->tl_x = std::max(q->tl_x, 0);
  q->bl_x = std::max(q->bl_x, 0);
  q->bl_y = std::min(q->bl_y, a.height - 1);
  q->br_y = std::min(q->br_y, a.height - 1);
  q->tr_x = std::min(q->tr_x, a.width - 1);
  q->br_x = std::min(q->br_x, a.width - 1);
}

// Opposite edges move together, so the stored width and height stay valid.
void ImBoxShift(ImBox* b, int32_t row_offset, int32_t column_offset) {
  b->top += row_offset;
  b->bottom += row_offset;
  b->left += column_offset;
  b->right += column_offset;
}

void ImMakeBox(ImEdgePoint* out, int32_t row, int32_t row_flag, int32_t column, int32_t column_flag) {
  *out = {row, column, row_flag, column_flag};
}

// Turns an edge-relative point into plain coordinates. A zero flag counts from the far edge: row 2
// in height 10 becomes 7.
void ImOrientPoint(int32_t row, int32_t column, int32_t row_flag, int32_t column_flag, int32_t height, int32_t width,
                   int32_t* out_row, int32_t* out_column) {
  *out_row = row_flag ? row : height - 1 - row;
  *out_column = column_flag ? column : width - 1 - column;
}

// The distances themselves are kept; a mirrored axis only flips the flag saying which edge it is
// counted from. In orientation 2 the old column becomes the row, and the old row becomes the
// column counted from the opposite side.
void ImOrientBox(ImEdgePoint* out, int32_t r, int32_t c, int32_t fr, int32_t fc, int capture, int orientation) {
  switch (orientation) {
    case 1: *out = {r, c, fr, fc}; break;
    case 2: *out = {c, r, fc, Not(fr)}; break;
    case 3: *out = {r, c, Not(fr), Not(fc)}; break;
    case 4: *out = {c, r, Not(fc), fr}; break;
    case 5: *out = {r, c, Not(fr), fc}; break;
    case 6: *out = {c, r, fc, fr}; break;
    case 7: *out = {r, c, fr, Not(fc)}; break;
    case 8: *out = {c, r, Not(fc), Not(fr)}; break;
    default: *out = {r, c, fr, fc}; break;
  }
  if (capture == kImCaptureInterlacedHalf) out->row *= 2;
}

// The frame size is that of the undoubled source; the row is doubled after orienting, the reverse
// of the order in Back.
void ImOrientPointForward(int32_t x, int32_t y, int32_t frame_height, int32_t frame_width, int capture,
                          int orientation, int32_t* out_x, int32_t* out_y) {
  Forward<int32_t>(x, y, frame_height, frame_width, orientation, out_x, out_y);
  if (capture == kImCaptureInterlacedHalf) *out_y *= 2;
}

void ImOrientPointInt(int32_t x, int32_t y, int32_t source_height, int32_t source_width, int capture,
                      int orientation, int32_t* out_x, int32_t* out_y) {
  Back<int32_t>(x, y, source_height, source_width, capture, orientation, out_x, out_y);
}

// Takes and returns row before column, while Back works with x before y, hence the exchange on
// both sides.
void ImOrientPointF(double out[2], double row, double column, int32_t source_height, int32_t source_width,
                    int capture, int orientation) {
  double x = 0, y = 0;
  Back<double>(column, row, source_height, source_width, capture, orientation, &x, &y);
  out[0] = y;
  out[1] = x;
}

void ImOrientCornerBox(ImRect* out, int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t source_height,
                       int32_t source_width, int capture, int orientation) {
  // Two opposite corners are enough because the orientations keep edges parallel to the axes.
  // Mirroring can reverse their order, so minimum and maximum are taken again.
  int32_t x1, y1, x2, y2;
  ImOrientPointInt(left, top, source_height, source_width, capture, orientation, &x1, &y1);
  ImOrientPointInt(right, bottom, source_height, source_width, capture, orientation, &x2, &y2);
  *out = {std::min(y1, y2), std::max(y1, y2), std::min(x1, x2), std::max(x1, x2)};
}
