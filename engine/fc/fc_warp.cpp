// Several grey images warped through one transform: the sampling positions (a division per
// pixel) are computed once and every image is sampled as the image library's bilinear warp
// with extended edges samples it.
#include <cstdlib>

#include "../image/im_transform.h"
#include "fc_internal.h"

namespace {

constexpr int32_t kFar = 1 << 30;
int32_t Trunc(double v) {
  if (!(v > -kFar && v < kFar)) return -kFar;
  return static_cast<int32_t>(v);
}
double Lerp(double a, double b, double f) { return a + f * (b - a); }
double Bilinear(const uint8_t* top, const uint8_t* bottom, double fx, double fy) {
  return Lerp(Lerp(top[0], top[1], fx), Lerp(bottom[0], bottom[1], fx), fy);
}
uint8_t ClampByte(double v) { return v >= 255 ? 255 : v <= 0 ? 0 : static_cast<uint8_t>(v); }

bool GridApplies(const ImTransform* t, const ImageArray& source) {
  return t && source.kind == 1 && ImArrayValid(source) && !t->tables &&
         (t->interpolation == kImWarpBilinear || t->interpolation == kImWarpBilinearNoTables);
}

}  // namespace

int FcMakeWarpGrid(const ImTransform* t, FcWarpGrid* grid) {
  grid->width = grid->height = 0;
  grid->x.clear(), grid->y.clear();
  if (!t || t->canvas_width <= 0 || t->canvas_height <= 0) return 1;
  size_t n = static_cast<size_t>(t->canvas_width) * t->canvas_height;
  grid->x.resize(n), grid->y.resize(n);
  for (int32_t i = 0; i < t->canvas_height; ++i)
    for (int32_t j = 0; j < t->canvas_width; ++j) {
      size_t k = static_cast<size_t>(i) * t->canvas_width + j;
      grid->x[k] = j, grid->y[k] = i;
    }
  ImTransformPointsInverse(t, grid->x.data(), grid->y.data(), static_cast<int32_t>(n));
  grid->width = t->canvas_width, grid->height = t->canvas_height;
  return 0;
}

ImageArray FcWarpWithGrid(const ImTransform* t, const FcWarpGrid& grid, const ImageArray& s) {
  if (!GridApplies(t, s) || grid.width != t->canvas_width || grid.height != t->canvas_height)
    return ImWarpArray(t, s, nullptr);
  ImageArray out = ImCreateArray(t->canvas_height, t->canvas_width, 1);
  if (!ImArrayValid(out)) return out;
  if (t->inner_width < 2 || t->inner_height < 2) {
    ImClearArray(out);
    return out;
  }
  uint8_t** in = s.grey8;
  const int32_t last_col = s.width - 1, last_row = s.height - 1;
  for (int32_t i = 0; i < grid.height; ++i) {
    uint8_t* o = out.grey8[i];
    const double* xs = grid.x.data() + static_cast<size_t>(i) * grid.width;
    const double* ys = grid.y.data() + static_cast<size_t>(i) * grid.width;
    for (int32_t j = 0; j < grid.width; ++j) {
      const double x = xs[j], y = ys[j];
      const int32_t ix = Trunc(x), iy = Trunc(y);
      const double fx = x - ix, fy = y - iy;
      const bool left = ix < 0, right = !left && ix + 1 >= s.width;
      const bool above = iy < 0, below = !above && iy + 1 >= s.height;
      if (left || right) {
        const int32_t col = left ? 0 : last_col;
        if (above) o[j] = in[0][col];
        else if (below) o[j] = in[last_row][col];
        else o[j] = ClampByte(Lerp(in[iy][col], in[iy + 1][col], fy));
      } else if (above || below) {
        const uint8_t* row = in[above ? 0 : last_row];
        o[j] = ClampByte(Lerp(row[ix], row[ix + 1], fx));
      } else {
        o[j] = ClampByte(Bilinear(in[iy] + ix, in[iy + 1] + ix, fx, fy));
      }
    }
  }
  return out;
}
