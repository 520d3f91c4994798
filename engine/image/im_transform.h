// Projective transform between a source quadrangle and an upright inner rectangle placed
// with margins in a canvas, the warp through it, and the reference-frame view.
#pragma once

#include <cstdint>

#include "image_array.h"

// Interpolations of a transform.
enum ImInterpolation { kImWarpNearest = 1, kImWarpBilinear = 2, kImWarpBicubic = 3, kImWarpBilinearNoTables = 9 };

struct ImTransformMatrix {
  int32_t exists;
  ImRealMatrix m;
};

struct ImTransform {
  int32_t source_width, source_height;
  int32_t inner_width, inner_height;
  int32_t top, bottom, left, right;
  int32_t interpolation;
  int32_t tables;
  double x[4], y[4];  // corner columns and rows: top-left, top-right, bottom-right, bottom-left
  double aX, bX, dY, eY, g, h;
  double denominator_constant, column_constant, row_constant;  // -1, -X0, -Y0
  int32_t canvas_width, canvas_height;
  int32_t* nearest;  // canvas height x canvas width source indices, or null
  ImTransformMatrix source_column, source_row;
  ImTransformMatrix weights[16];  // 4 (bilinear) or 16 (bicubic) used
};

// None (null) when the quadrangle is degenerate, a size is out of range or memory runs out.
ImTransform* ImCreateTransform(const double x[4], const double y[4], int32_t source_width, int32_t source_height,
                               int32_t inner_width, int32_t inner_height, int32_t top, int32_t left, int32_t bottom,
                               int32_t right, int32_t interpolation, int32_t tables);
void ImDestroyTransform(ImTransform* transform);
// The canvas image; the target when one of canvas size and the source's kind is given.
// Kind 1 and kind 2 with bilinear interpolation are supported; other inputs give the invalid array.
ImageArray ImWarpArray(const ImTransform* transform, const ImageArray& source, const ImageArray* target);
void ImQuadMapPoints(const double x[4], const double y[4], int32_t width, int32_t height, double* px, double* py,
                     int32_t count);
void ImTransformPoints(const ImTransform* transform, double* px, double* py, int32_t count);
void ImTransformPointsInverse(const ImTransform* transform, double* px, double* py, int32_t count);
void ImTransformGetSize(const ImTransform* transform, int32_t* height, int32_t* width);
ImageArray ImReferenceFrameArray(const ImageArray& source, int32_t tl_y, int32_t tl_x, int32_t tr_y, int32_t tr_x,
                                 int32_t br_y, int32_t br_x, int32_t bl_y, int32_t bl_x, int32_t target_height,
                                 int32_t target_width);
