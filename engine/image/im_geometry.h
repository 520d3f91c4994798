// Orientation, boxes, quadrangles and the working image.
#pragma once

#include <cstdint>

#include "image_array.h"

// Four corners as (row, column) pairs, clockwise from the top-left.
struct ImQuadrangle {
  int32_t tl_y, tl_x, tr_y, tr_x, br_y, br_x, bl_y, bl_x;
};

// Inclusive bounds: width = right - left + 1, height = bottom - top + 1.
struct ImBox {
  int32_t count;  // or label; untouched by the operations here
  int32_t width, height, left, top, right, bottom;
};

// A flag of 1 counts the coordinate from the top (row) or left (column) edge, 0 from the far edge.
struct ImEdgePoint {
  int32_t row, column, row_flag, column_flag;
};

struct ImRect {
  int32_t top, bottom, left, right;
};

// Capture types and field selection of the working image.
enum ImCapture { kImCaptureNonInterlaced = 1, kImCaptureInterlacedFull = 2, kImCaptureInterlacedHalf = 3 };

// The working image: turned by the orientation (1..8), made grey on request, half-height
// fields doubled (capture 3), one field de-interlaced (capture 2, field 1 or 2; 0 keeps both).
// The fields are the source's rows (field 1 its rows 0, 2, 4 ...), whatever the orientation.
// 0, or 2 when an array cannot be made (out is then the invalid array).
int ImNormalizeArray(const ImageArray& source, int capture, int orientation, int grey, int field, ImageArray* out);
// 12- or 16-bit grey to 8 bits by a 5% histogram stretch; 0, 2, 9 or 14.
int ImStretchTo8Bit(const ImageArray& source, ImageArray* out);
ImageArray ImDeinterlaceEven(const ImageArray& source);
ImageArray ImDeinterlaceOdd(const ImageArray& source);

ImQuadrangle* ImQuadFromBox(ImQuadrangle* out, int32_t top, int32_t left, int32_t bottom, int32_t right);
void ImQuadBoundingBox(ImQuadrangle* quad);
void ImBoxFromCorners(int32_t y1, int32_t x1, int32_t y2, int32_t x2, int32_t y3, int32_t x3, int32_t y4, int32_t x4,
                      ImBox* out);
void ImQuadDivide(ImQuadrangle* quad, int32_t divisor);
void ImBoxClip(ImBox* box, const ImageArray& array);
void ImQuadClip(ImQuadrangle* quad, const ImageArray& array);
void ImBoxShift(ImBox* box, int32_t row_offset, int32_t column_offset);
void ImMakeBox(ImEdgePoint* out, int32_t row, int32_t row_flag, int32_t column, int32_t column_flag);
void ImOrientPoint(int32_t row, int32_t column, int32_t row_flag, int32_t column_flag, int32_t height, int32_t width,
                   int32_t* out_row, int32_t* out_column);
void ImOrientBox(ImEdgePoint* out, int32_t row, int32_t column, int32_t row_flag, int32_t column_flag, int capture,
                 int orientation);
void ImOrientPointForward(int32_t x, int32_t y, int32_t frame_height, int32_t frame_width, int capture,
                          int orientation, int32_t* out_x, int32_t* out_y);
// A working-image point back in the source image.
void ImOrientPointInt(int32_t x, int32_t y, int32_t source_height, int32_t source_width, int capture,
                      int orientation, int32_t* out_x, int32_t* out_y);
void ImOrientPointF(double out[2], double row, double column, int32_t source_height, int32_t source_width,
                    int capture, int orientation);
void ImOrientCornerBox(ImRect* out, int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t source_height,
                       int32_t source_width, int capture, int orientation);
// The inverse orientation: the same code, except that 2 and 4 swap.
inline int ImInverseOrientation(int orientation) {
  return orientation == 2 ? 4 : orientation == 4 ? 2 : orientation;
}
