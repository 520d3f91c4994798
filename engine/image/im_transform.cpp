/*
 * Resamples a source quadrangle onto an upright rectangle set with margins in a canvas, and maps
 * points in both directions through the same projective mapping. ImCreateTransform solves the
 * mapping from four corners and can precompute tables of positions, weights or indexes.
 * ImWarpArray then chooses a loop by image kind, tables and interpolation; the loop walks the
 * canvas and takes each source position from RowPosition or from the tables built with it.
 * ImQuadMapPoints solves the opposite direction, from source to rectangle. Warps only read the
 * transform, so one can serve many images until ImDestroyTransform releases it.
 */
#include "im_transform.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kDegenerate = 1e-10;

// Maps the unit square to the quadrangle: with d = g u + h v + 1, the column is (aX u + bX v +
// x[0]) / d and the row is (dY u + eY v + y[0]) / d. Here u runs from the left to the right edge
// and v from the top to the bottom.
struct Coefficients {
  double aX, bX, dY, eY, g, h;
};

// Corners run top-left, top-right, bottom-right, bottom-left. sx and sy measure how far the
// quadrangle is from a parallelogram; for a parallelogram both are 0, so g and h are 0 and the
// mapping is affine. The result is false when no usable mapping exists, and k must then be ignored
// even though it may have been written.
bool ComputeCoefficients(const double x[4], const double y[4], Coefficients* k) {
  const double dx1 = x[1] - x[2], dx2 = x[3] - x[2], sx = x[0] - x[1] + x[2] - x[3];
  const double dy1 = y[1] - y[2], dy2 = y[3] - y[2], sy = y[0] - y[1] + y[2] - y[3];
  const double den = dx1 * dy2 - dy1 * dx2;
  // den is the cross product of the two edges that meet at the bottom-right corner, near 0 when
  // they are parallel or one has no length. A den that is not a number passes this test and is
  // caught by the finiteness check at the end.
  if (den > -kDegenerate && den < kDegenerate) return false;
  k->g = (sx * dy2 - sy * dx2) / den;
  k->h = (dx1 * sy - dy1 * sx) / den;
  k->aX = x[1] - x[0] + k->g * x[1];
  k->bX = x[3] - x[0] + k->h * x[3];
  k->dY = y[1] - y[0] + k->g * y[1];
  k->eY = y[3] - y[0] + k->h * y[3];
  return std::isfinite(k->g) && std::isfinite(k->h);
}

// Truncation toward zero that stays defined for positions far outside (or not numbers):
// those land well outside every image.
constexpr int32_t kFar = 1 << 30;
// A position that is not a number fails the comparison and becomes -kFar. Callers add at most 2 to
// the result before their bounds tests, which cannot overflow from there. Since -0.5 gives 0,
// positions between -1 and 0 count as column or row 0 with a negative fraction.
int32_t Trunc(double v) {
  if (!(v > -kFar && v < kFar)) return -kFar;
  return static_cast<int32_t>(v);
}

// Source positions along one canvas row; margins extrapolate the same mapping. With
// u = c / Du and v = r / Dv, numerators and denominator are multiplied by Du Dv, which leaves
// one division per coordinate and keeps whole-pixel positions of an affine mapping exact.
// Every path (warps, tables, inverse point mapping) samples through this one computation.
class RowPosition {
 public:
  RowPosition() = default;
  RowPosition(const ImTransform* t, double r) : has_u_(t->inner_width > 1) {
    // A side of one pixel has no extent to divide by: a factor of 0 would make numerators and
    // denominator all 0. It is taken as 1 and the coordinate is pinned to 0, so that side samples
    // the quadrangle's left or top edge.
    const double du = has_u_ ? t->inner_width - 1 : 1.0;
    const double dv = t->inner_height > 1 ? t->inner_height - 1 : 1.0;
    if (t->inner_height <= 1) r = 0;
    ax_ = t->aX * dv;
    dy_ = t->dY * dv;
    g_ = t->g * dv;
    // The stored constants are negated, so subtracting them adds the corner and the 1 of the
    // denominator. With x[0] = 10, aX = 100, the other terms 0, du = 100 and dv = 50, column 30
    // gives (5000 * 30 + 50000) / 5000 = 40.
    x0_ = t->bX * r * du - t->column_constant * du * dv;
    y0_ = t->eY * r * du - t->row_constant * du * dv;
    w0_ = t->h * r * du - t->denominator_constant * du * dv;
  }
  void At(double c, double* x, double* y) const {
    if (!has_u_) c = 0;
    const double w = g_ * c + w0_;
    *x = (ax_ * c + x0_) / w;
    *y = (dy_ * c + y0_) / w;
  }
  // Positions of n pixels from column c0 on: a loop without stores to the picture, so the
  // divisions of neighbouring pixels overlap.
  void Fill(double c0, int32_t n, double* xs, double* ys) const {
    for (int32_t j = 0; j < n; ++j) At(c0 + j, &xs[j], &ys[j]);
  }

 private:
  bool has_u_ = false;
  double ax_ = 0, dy_ = 0, g_ = 0, x0_ = 0, y0_ = 0, w0_ = 1;
};

// One canvas row of sampling positions, computed ahead of the sampling loop; without memory
// for the row the positions are computed pixel by pixel.
class Positions {
 public:
  // One block holds all columns first and then all rows. A width of 0 is passed when tables supply
  // the positions; Row and Get are then not called.
  explicit Positions(int32_t width)
      : xs_(static_cast<double*>(std::malloc(sizeof(double) * 2 * static_cast<size_t>(width)))), width_(width) {}
  ~Positions() { std::free(xs_); }
  Positions(const Positions&) = delete;
  Positions& operator=(const Positions&) = delete;
  // Must run before Get for each canvas row. Canvas row i lies i - top below the inner rectangle's
  // first row, so margins give negative or overlong coordinates.
  void Row(const ImTransform* t, int32_t i) {
    row_ = RowPosition(t, i - t->top);
    left_ = t->left;
    if (xs_) row_.Fill(-left_, width_, xs_, xs_ + width_);
  }
  void Get(int32_t j, double* x, double* y) const {
    if (xs_) {
      *x = xs_[j];
      *y = xs_[width_ + j];
    } else {
      row_.At(j - left_, x, y);
    }
  }

 private:
  double* xs_;
  int32_t width_;
  int32_t left_ = 0;
  RowPosition row_{};
};

void SamplePosition(const ImTransform* t, double c, double r, double* x, double* y) {
  RowPosition(t, r).At(c, x, y);
}

// Linear interpolation as a + f (b - a): equal samples give exactly their value, so flat
// areas stay flat under the truncation that follows.
double Lerp(double a, double b, double f) { return a + f * (b - a); }
double Bilinear(const uint8_t* top, const uint8_t* bottom, double fx, double fy) {
  return Lerp(Lerp(top[0], top[1], fx), Lerp(bottom[0], bottom[1], fx), fy);
}

// Cubic convolution kernel, 1 at distance 0 and 0 at distances 1 and 2, so whole-pixel positions
// return the sample itself. Halfway between samples the four weights are -0.125, 0.625, 0.625 and
// -0.125, which add up to 1; the negative ones can push a result below 0 or above 255.
double CubicKernel(double t) {
  if (t < 0) t = -t;
  if (t <= 1) return t * t * t - 2 * t * t + 1;
  if (t < 2) return -t * t * t + 5 * t * t - 8 * t + 4;
  return 0;
}

// The distances run from the sample before the position to the second one after it. Entry 4 * a +
// b belongs to row iy - 1 + a and column ix - 1 + b, the order in which Bicubic16 reads them.
void BicubicWeights(double fx, double fy, double w[16]) {
  const double dy[4] = {1 + fy, fy, 1 - fy, 2 - fy}, dx[4] = {1 + fx, fx, 1 - fx, 2 - fx};
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) w[4 * a + b] = CubicKernel(dy[a]) * CubicKernel(dx[b]);
}

// Folds negative results back instead of cutting them off: -10 becomes 10 here and 0 in ClampByte.
// Both drop the fraction and stop at 255.
uint8_t MagnitudeByte(double v) {
  const double m = std::fabs(v);
  return m >= 255 ? 255 : static_cast<uint8_t>(m);
}
uint8_t ClampByte(double v) { return v >= 255 ? 255 : v <= 0 ? 0 : static_cast<uint8_t>(v); }

// The exists flag tells ImDestroyTransform which matrices to free, so it must be set for every
// matrix, including after a failed allocation.
bool Allocate(ImTransformMatrix* m, int32_t rows, int32_t columns) {
  m->m = ImAllocRealMatrix(rows, columns);
  m->exists = m->m.row != nullptr;
  return m->exists;
}

// Number of weight tables per pixel. Any interpolation that gives 0 makes the table code use the
// nearest-sample indexes instead.
int WeightCount(int32_t interpolation) {
  return interpolation == kImWarpBilinear ? 4 : interpolation == kImWarpBicubic ? 16 : 0;
}

// On failure the tables allocated so far stay in the transform; the caller must release them with
// ImDestroyTransform.
bool BuildTables(ImTransform* t) {
  const int32_t ch = t->canvas_height, cw = t->canvas_width;
  const int weights = WeightCount(t->interpolation);
  if (!Allocate(&t->source_column, ch, cw) || !Allocate(&t->source_row, ch, cw)) return false;
  for (int k = 0; k < weights; ++k)
    if (!Allocate(&t->weights[k], ch, cw)) return false;
  if (!weights) {
    t->nearest = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(ch) * cw));
    if (!t->nearest) return false;
  }
  for (int32_t i = 0; i < ch; ++i) {
    const RowPosition row(t, i - t->top);
    for (int32_t j = 0; j < cw; ++j) {
      double x, y;
      row.At(j - t->left, &x, &y);
      // A reference into the table, so setting col to -1 below marks the pixel as outside. The row
      // table gets no mark, and readers must test the column before they use anything else.
      double& col = t->source_column.m.row[i][j];
      col = x;
      t->source_row.m.row[i][j] = y;
      const int32_t ix = Trunc(x), iy = Trunc(y);
      const double fx = x - ix, fy = y - iy;
      if (weights == 4) {
        t->weights[0].m.row[i][j] = (1 - fx) * (1 - fy);
        t->weights[1].m.row[i][j] = fx * (1 - fy);
        t->weights[2].m.row[i][j] = (1 - fx) * fy;
        t->weights[3].m.row[i][j] = fx * fy;
        // The right and lower neighbours must exist too, so in a source 100 wide a position at
        // column 99 is already outside. A column between -1 and 0 passes this test but is stored
        // negative, which readers also take as outside.
        if (ix < 0 || ix + 1 >= t->source_width || iy < 0 || iy + 1 >= t->source_height) col = -1;
      } else if (weights == 16) {
        double w[16];
        BicubicWeights(fx, fy, w);
        for (int k = 0; k < 16; ++k) t->weights[k].m.row[i][j] = w[k];
        // Bicubic needs one sample before and two after the position: in a source 100 wide, ix
        // must lie between 1 and 97.
        if (ix - 1 < 0 || ix + 2 >= t->source_width || iy - 1 < 0 || iy + 2 >= t->source_height) col = -1;
      } else {
        const int32_t nx = Trunc(x + 0.5), ny = Trunc(y + 0.5);
        const bool outside = ny < 0 || ny >= t->source_height || nx <= 0 || nx >= t->source_width;
        // The index counts samples from the start of the source, row after row, so it holds only
        // for a source of exactly source_width columns. 0 is reserved for outside.
        t->nearest[int64_t{i} * cw + j] = outside ? 0 : ny * t->source_width + nx;
      }
    }
  }
  return true;
}

// ---- warp paths ----

void ColourBilinear(const ImTransform* t, const ImageArray& s, const ImageArray& out) {
  uint8_t** in[3] = {s.red8, s.green8, s.blue8};
  uint8_t** o[3] = {out.red8, out.green8, out.blue8};
  Positions positions(t->tables ? 0 : t->canvas_width);
  for (int32_t i = 0; i < t->canvas_height; ++i) {
    if (!t->tables) positions.Row(t, i);
    for (int32_t j = 0; j < t->canvas_width; ++j) {
      int32_t ix, iy;
      double fx, fy;
      if (t->tables) {
        if (t->source_column.m.row[i][j] < 0) {
          for (auto* p : o) p[i][j] = 0;
          continue;
        }
        const double x = t->source_column.m.row[i][j], y = t->source_row.m.row[i][j];
        ix = Trunc(x);
        iy = Trunc(y);
        for (int p = 0; p < 3; ++p) {
          const double v = t->weights[0].m.row[i][j] * in[p][iy][ix] + t->weights[1].m.row[i][j] * in[p][iy][ix + 1] +
                           t->weights[2].m.row[i][j] * in[p][iy + 1][ix] +
                           t->weights[3].m.row[i][j] * in[p][iy + 1][ix + 1];
          o[p][i][j] = ClampByte(v);
        }
        continue;
      }
      double x, y;
      positions.Get(j, &x, &y);
      ix = Trunc(x);
      iy = Trunc(y);
      fx = x - ix;
      fy = y - iy;
      if (ix < 0 || ix + 1 >= s.width || iy < 0 || iy + 1 >= s.height) {
        for (auto* p : o) p[i][j] = 0;
        continue;
      }
      // The bounds test above covers ix + 1 and iy + 1, because Bilinear reads two neighbouring
      // samples from each of two rows.
      for (int p = 0; p < 3; ++p) {
        o[p][i][j] = MagnitudeByte(Bilinear(in[p][iy] + ix, in[p][iy + 1] + ix, fx, fy));
      }
    }
  }
}

// Continues the source's edge samples outwards instead of writing 0 outside. Past a side it
// interpolates along that edge only, and past a corner it repeats the corner sample. A rectangle
// less than two pixels wide or high clears the canvas.
void GreyBilinearExtended(const ImTransform* t, const ImageArray& s, const ImageArray& out) {
  if (t->inner_width < 2 || t->inner_height < 2) {
    ImClearArray(out);
    return;
  }
  uint8_t** in = s.grey8;
  const int32_t last_col = s.width - 1, last_row = s.height - 1;
  Positions p(t->canvas_width);
  for (int32_t i = 0; i < t->canvas_height; ++i) {
    uint8_t* o = out.grey8[i];
    p.Row(t, i);
    for (int32_t j = 0; j < t->canvas_width; ++j) {
      double x, y;
      p.Get(j, &x, &y);
      const int32_t ix = Trunc(x), iy = Trunc(y);
      const double fx = x - ix, fy = y - iy;
      // The last column itself counts as right, because its neighbour does not exist: in a source
      // 100 wide, column 99 takes the edge sample, which is the exact value there. Positions
      // between -1 and 0 are not left; they extrapolate from the first two samples, and ClampByte
      // bounds the result.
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
}

double Bicubic16(uint8_t** in, int32_t ix, int32_t iy, const double w[16]) {
  double v = 0;
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) v += w[4 * a + b] * in[iy - 1 + a][ix - 1 + b];
  return v;
}

// Handles bicubic and nearest without tables. Bicubic gives 0 wherever its 4 by 4 neighbourhood is
// not complete, while nearest only needs the rounded position to lie in the source.
void GreyPerPixel(const ImTransform* t, const ImageArray& s, const ImageArray& out) {
  for (int32_t i = 0; i < t->canvas_height; ++i) {
    uint8_t* o = out.grey8[i];
    const RowPosition row(t, i - t->top);
    for (int32_t j = 0; j < t->canvas_width; ++j) {
      double x, y;
      row.At(j - t->left, &x, &y);
      if (t->interpolation == kImWarpBicubic) {
        const int32_t ix = Trunc(x), iy = Trunc(y);
        if (ix - 1 < 0 || ix + 2 >= s.width || iy - 1 < 0 || iy + 2 >= s.height) {
          o[j] = 0;
          continue;
        }
        double w[16];
        BicubicWeights(x - ix, y - iy, w);
        o[j] = MagnitudeByte(Bicubic16(s.grey8, ix, iy, w));
      } else {
        const int32_t ix = Trunc(x + 0.5), iy = Trunc(y + 0.5);
        o[j] = (ix < 0 || ix >= s.width || iy < 0 || iy >= s.height) ? 0 : s.grey8[iy][ix];
      }
    }
  }
}

void GreyFromTables(const ImTransform* t, const ImageArray& s, const ImageArray& out) {
  const int weights = WeightCount(t->interpolation);
  // One running index covers the whole canvas, which relies on the rows of both arrays following
  // each other without gaps from row 0.
  if (!weights) {
    // Index 0 marks outside (column 0 counts as outside), which gives 0 like the per-pixel path.
    const uint8_t* samples = s.grey8[0];
    uint8_t* o = out.grey8[0];
    const int64_t n = int64_t{t->canvas_width} * t->canvas_height;
    for (int64_t k = 0; k < n; ++k) o[k] = t->nearest[k] ? samples[t->nearest[k]] : 0;
    return;
  }
  for (int32_t i = 0; i < t->canvas_height; ++i) {
    uint8_t* o = out.grey8[i];
    for (int32_t j = 0; j < t->canvas_width; ++j) {
      if (t->source_column.m.row[i][j] < 0) {
        o[j] = 0;
        continue;
      }
      // No bounds test is needed here: BuildTables marked every pixel whose neighbourhood leaves
      // the source, and ImWarpArray admits only a source of the size the tables were built for.
      const int32_t ix = Trunc(t->source_column.m.row[i][j]), iy = Trunc(t->source_row.m.row[i][j]);
      if (weights == 4) {
        const double v = t->weights[0].m.row[i][j] * s.grey8[iy][ix] + t->weights[1].m.row[i][j] * s.grey8[iy][ix + 1] +
                         t->weights[2].m.row[i][j] * s.grey8[iy + 1][ix] +
                         t->weights[3].m.row[i][j] * s.grey8[iy + 1][ix + 1];
        o[j] = ClampByte(v);
      } else {
        double w[16];
        for (int k = 0; k < 16; ++k) w[k] = t->weights[k].m.row[i][j];
        o[j] = ClampByte(Bicubic16(s.grey8, ix, iy, w));
      }
    }
  }
}

}  // namespace

ImTransform* ImCreateTransform(const double x[4], const double y[4], int32_t source_width, int32_t source_height,
                               int32_t inner_width, int32_t inner_height, int32_t top, int32_t left, int32_t bottom,
                               int32_t right, int32_t interpolation, int32_t tables) {
  Coefficients k;
  if (!x || !y || !ComputeCoefficients(x, y, &k)) return nullptr;
  // Added in 64 bits so that large margins cannot wrap before the size is tested. A left margin of
  // 10, an inner width of 100 and a right margin of 10 give a canvas 120 wide.
  const int64_t cw = int64_t{left} + inner_width + right, ch = int64_t{top} + inner_height + bottom;
  if (inner_width < 1 || inner_height < 1 || !ImSizeAcceptable(ch, cw) || source_width < 1 || source_height < 1)
    return nullptr;
  // Zeroed memory leaves every exists flag at 0 and nearest null, so ImDestroyTransform also works
  // on a transform whose tables were only partly built.
  auto* t = static_cast<ImTransform*>(std::calloc(1, sizeof(ImTransform)));
  if (!t) return nullptr;
  t->source_width = source_width;
  t->source_height = source_height;
  t->inner_width = inner_width;
  t->inner_height = inner_height;
  t->top = top;
  t->bottom = bottom;
  t->left = left;
  t->right = right;
  t->interpolation = interpolation;
  t->tables = tables ? 1 : 0;
  std::memcpy(t->x, x, sizeof t->x);
  std::memcpy(t->y, y, sizeof t->y);
  t->aX = k.aX;
  t->bX = k.bX;
  t->dY = k.dY;
  t->eY = k.eY;
  t->g = k.g;
  t->h = k.h;
  t->denominator_constant = -1;
  t->column_constant = -x[0];
  t->row_constant = -y[0];
  t->canvas_width = static_cast<int32_t>(cw);
  t->canvas_height = static_cast<int32_t>(ch);
  if (t->tables && !BuildTables(t)) {
    ImDestroyTransform(t);
    return nullptr;
  }
  return t;
}

void ImDestroyTransform(ImTransform* t) {
  if (!t) return;
  if (t->source_column.exists) ImFreeMatrix(&t->source_column.m);
  if (t->source_row.exists) ImFreeMatrix(&t->source_row.m);
  for (ImTransformMatrix& m : t->weights)
    if (m.exists) ImFreeMatrix(&m.m);
  std::free(t->nearest);
  std::free(t);
}

// The order of the choices below matters: colour goes first because the grey loops read only
// grey8, and tables go before the interpolation tests because GreyFromTables makes its own choice
// by weight count.
ImageArray ImWarpArray(const ImTransform* t, const ImageArray& source, const ImageArray* target) {
  if (!t || !ImArrayValid(source)) return kImInvalidArray;
  const bool colour = source.kind == 2 && t->interpolation == kImWarpBilinear;
  if (source.kind != 1 && !colour) return kImInvalidArray;
  // Tables were built for one source size; a source of another size is read without them.
  if (t->tables && (source.width != t->source_width || source.height != t->source_height)) return kImInvalidArray;
  ImageArray out;
  if (target) {
    if (!ImArrayValid(*target) || target->kind != source.kind || target->width != t->canvas_width ||
        target->height != t->canvas_height)
      return kImInvalidArray;
    out = *target;
  } else {
    out = ImCreateArray(t->canvas_height, t->canvas_width, source.kind);
    if (!ImArrayValid(out)) return out;
  }
  if (colour) ColourBilinear(t, source, out);
  else if (t->tables) GreyFromTables(t, source, out);
  else if (t->interpolation == kImWarpBilinear || t->interpolation == kImWarpBilinearNoTables)
    GreyBilinearExtended(t, source, out);
  else GreyPerPixel(t, source, out);
  return out;
}

// Maps source points to the rectangle in place by solving two linear equations in u and v for each
// point. For corners (10, 10), (110, 10), (110, 60), (10, 60) and a rectangle 201 by 101, the
// point (60, 35) gives u = v = 0.5 and becomes (100, 50). A degenerate quadrangle leaves all
// points unchanged.
void ImQuadMapPoints(const double x[4], const double y[4], int32_t width, int32_t height, double* px, double* py,
                     int32_t count) {
  Coefficients k;
  if (!ComputeCoefficients(x, y, &k)) return;
  for (int32_t i = 0; i < count; ++i) {
    const double a11 = k.g * px[i] - k.aX, a12 = k.h * px[i] - k.bX, b1 = x[0] - px[i];
    const double a21 = k.g * py[i] - k.dY, a22 = k.h * py[i] - k.eY, b2 = y[0] - py[i];
    const double det = a22 * a11 - a12 * a21;
    // A point that cannot be solved this way gets the middle of the rectangle, in whole pixels: a
    // width of 101 gives 50.
    if (std::fabs(det) < kDegenerate || std::fabs(a11) < kDegenerate) {
      px[i] = width / 2;
      py[i] = height / 2;
      continue;
    }
    const double v = (b2 * a11 - b1 * a21) / det;
    const double u = (b1 - a12 * v) / a11;
    // u = 1 lands on the last pixel, width - 1, matching the scale RowPosition uses in the other
    // direction.
    px[i] = (width - 1) * u;
    py[i] = (height - 1) * v;
  }
}

void ImTransformPoints(const ImTransform* t, double* px, double* py, int32_t count) {
  ImQuadMapPoints(t->x, t->y, t->inner_width, t->inner_height, px, py, count);
  for (int32_t i = 0; i < count; ++i) {
    px[i] += t->left;
    py[i] += t->top;
  }
}

// Canvas to source, in place, including points in the margins. The coordinates are passed by
// value, so writing the results does not disturb the input.
void ImTransformPointsInverse(const ImTransform* t, double* px, double* py, int32_t count) {
  for (int32_t i = 0; i < count; ++i) SamplePosition(t, px[i] - t->left, py[i] - t->top, &px[i], &py[i]);
}

// Gives the size of the source the transform was made for, not that of the canvas.
void ImTransformGetSize(const ImTransform* t, int32_t* height, int32_t* width) {
  *height = t->source_height;
  *width = t->source_width;
}

// Shows the whole source as seen from the quadrangle, in a canvas of exactly wt by ht. The
// source's corners are mapped into a full-size rectangle, and the margins are then chosen so that
// their bounding box, scaled down, fills the canvas.
ImageArray ImReferenceFrameArray(const ImageArray& source, int32_t tl_y, int32_t tl_x, int32_t tr_y, int32_t tr_x,
                                 int32_t br_y, int32_t br_x, int32_t bl_y, int32_t bl_x, int32_t ht, int32_t wt) {
  if (!ImArrayValid(source) || ht < 1 || wt < 1) return kImInvalidArray;
  const double x[4] = {double(tl_x), double(tr_x), double(br_x), double(bl_x)};
  const double y[4] = {double(tl_y), double(tr_y), double(br_y), double(bl_y)};
  const double w = source.width, h = source.height;
  double px[4] = {0, w - 1, w - 1, 0}, py[4] = {0, 0, h - 1, h - 1};
  ImQuadMapPoints(x, y, wt, ht, px, py, 4);
  double min_x = px[0], max_x = px[0], min_y = py[0], max_y = py[0];
  for (int i = 1; i < 4; ++i) {
    min_x = std::fmin(min_x, px[i]);
    max_x = std::fmax(max_x, px[i]);
    min_y = std::fmin(min_y, py[i]);
    max_y = std::fmax(max_y, py[i]);
  }
  // For a 200 by 200 source, a square quadrangle from 50 to 149 and a 100 by 100 target, the
  // columns span -50 to 149, so sx = 100 / 200 = 0.5. Left and right both become 25, which leaves
  // an inner width of 50.
  const double sx = wt / (max_x - min_x + 1), sy = ht / (max_y - min_y + 1);
  // Negative values and values that are not numbers give no margin, and the upper limit keeps the
  // conversion to 32 bits defined.
  auto margin = [](double v) {
    const double f = std::floor(v);
    return !(f > 0) ? 0 : f > kFar ? kFar : static_cast<int32_t>(f);
  };
  const int32_t top = margin(0.5 - min_y * sy), left = margin(0.5 - min_x * sx);
  const int32_t bottom = margin((max_y - ht + 1) * sy + 0.5), right = margin((max_x - wt + 1) * sx + 0.5);
  const int64_t inner_w = int64_t{wt} - left - right, inner_h = int64_t{ht} - top - bottom;
  if (inner_w < 1 || inner_h < 1) return kImInvalidArray;
  // The transform serves this one warp, so it is made without tables and destroyed before the
  // return.
  ImTransform* t = ImCreateTransform(x, y, source.width, source.height, static_cast<int32_t>(inner_w),
                                     static_cast<int32_t>(inner_h), top, left, bottom, right, kImWarpBilinear, 0);
  if (!t) return kImInvalidArray;
  ImageArray out = ImWarpArray(t, source, nullptr);
  ImDestroyTransform(t);
  return out;
}
