#include "im_resample.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Target column j samples source column j (Ws - 1) / (Wt - 1); the corners stay pinned.
double Scale(int32_t source, int32_t target) {
  return target > 1 ? static_cast<double>(source - 1) / static_cast<double>(target - 1) : 0.0;
}

template <class T>
T** PlaneRows(const ImageArray& a, int plane);
template <>
uint8_t** PlaneRows<uint8_t>(const ImageArray& a, int plane) {
  return plane == 0 ? (ImKindIsColour(a.kind) ? a.red8 : a.grey8) : plane == 1 ? a.green8 : a.blue8;
}
template <>
uint16_t** PlaneRows<uint16_t>(const ImageArray& a, int plane) {
  return plane == 0 ? (ImKindIsColour(a.kind) ? a.red16 : a.grey16) : plane == 1 ? a.green16 : a.blue16;
}

int Planes(const ImageArray& a) { return ImKindIsColour(a.kind) ? 3 : 1; }

template <class T>
struct Plane {
  T** src;
  T** dst;
};

// malloc-backed table that frees itself; null when allocation failed.
template <class T>
struct Table {
  explicit Table(size_t n) : p(static_cast<T*>(std::malloc(sizeof(T) * (n ? n : 1)))) {}
  ~Table() { std::free(p); }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  T* p;
};

// ---- Methods 1 and 11: nearest; `row_of` gives the source row of a target row ----
template <class T, class RowOf>
void Nearest(const ImageArray& s, const ImageArray& t, const int32_t* cols, RowOf row_of) {
  for (int p = 0; p < Planes(s); ++p) {
    T** src = PlaneRows<T>(s, p);
    T** dst = PlaneRows<T>(t, p);
    for (int32_t i = 0; i < t.height; ++i) {
      const T* in = src[row_of(i)];
      T* out = dst[i];
      for (int32_t j = 0; j < t.width; ++j) out[j] = in[cols[j]];
    }
  }
}

// ---- Method 2: bilinear, floating point ----
struct LinearColumn {
  int32_t ix, ix2;
  double fx;
};

void LinearColumns(int32_t source, int32_t target, LinearColumn* cols) {
  const double sx = Scale(source, target);
  for (int32_t j = 0; j < target; ++j) {
    const double x = j * sx;
    const int32_t ix = static_cast<int32_t>(x);
    cols[j] = {ix, ix == source - 1 ? ix - 1 : ix + 1, x - ix};
  }
}

// Two horizontally interpolated source rows: consecutive target rows mostly share theirs, so
// each source row is interpolated once and the vertical step runs over contiguous values.
template <class V>
class RowPair {
 public:
  explicit RowPair(int32_t width) : buffer_(2 * static_cast<size_t>(width)), width_(width) {}
  bool ok() const { return buffer_.p != nullptr; }
  void Reset() { tag_[0] = tag_[1] = -1; }
  // The interpolated row `row`, made with make(row, out) unless it is at hand; the slot of
  // `keep` (the other row the caller needs now) is not reused.
  template <class Make>
  const V* Get(int32_t row, int32_t keep, Make make) {
    for (int k = 0; k < 2; ++k)
      if (tag_[k] == row) return buffer_.p + k * width_;
    const int k = tag_[0] == keep ? 1 : 0;
    tag_[k] = row;
    make(row, buffer_.p + k * width_);
    return buffer_.p + k * width_;
  }

 private:
  Table<V> buffer_;
  int64_t width_;
  int32_t tag_[2] = {-1, -1};
};

template <class T>
bool Bilinear(const ImageArray& s, const ImageArray& t, const LinearColumn* cols) {
  const double sy = Scale(s.height, t.height);
  RowPair<double> rows(t.width);
  if (!rows.ok()) return false;
  for (int p = 0; p < Planes(s); ++p) {
    T** src = PlaneRows<T>(s, p);
    T** dst = PlaneRows<T>(t, p);
    rows.Reset();
    // Interpolated as a + f (b - a): equal neighbours give exactly their value, so flat
    // areas stay flat under the truncation.
    auto horizontal = [&](int32_t r, double* out) {
      const T* in = src[r];
      for (int32_t j = 0; j < t.width; ++j) {
        const LinearColumn& c = cols[j];
        out[j] = in[c.ix] + c.fx * (double(in[c.ix2]) - in[c.ix]);
      }
    };
    for (int32_t i = 0; i < t.height; ++i) {
      const double y = i * sy;
      const int32_t iy = static_cast<int32_t>(y), iy2 = iy == s.height - 1 ? iy - 1 : iy + 1;
      const double fy = y - iy;
      const double* top = rows.Get(iy, iy2, horizontal);
      const double* bottom = rows.Get(iy2, iy, horizontal);
      T* out = dst[i];
      for (int32_t j = 0; j < t.width; ++j) out[j] = static_cast<T>(top[j] + fy * (bottom[j] - top[j]));
    }
  }
  return true;
}

// ---- Methods 9 and 10: bilinear, integer ----
struct IntColumn {
  int32_t left_weight, col, right_weight, col2;
};

void IntColumns(int32_t source, int32_t target, IntColumn* cols) {
  const int64_t cw = target - 1;
  for (int32_t j = 0; j < target; ++j) {
    const int64_t sx = j * int64_t{source - 1};
    const int32_t col = static_cast<int32_t>(sx / cw);
    cols[j] = {static_cast<int32_t>(cw - sx % cw), col, static_cast<int32_t>(sx % cw),
               col == source - 1 ? col - 1 : col + 1};
  }
}

// Acc is wide enough for weight products times the largest sample.
template <class T, class Acc, bool kBinarise>
bool BilinearInt(const ImageArray& s, const ImageArray& t, const IntColumn* cols) {
  const int64_t cw = t.width - 1, ch = t.height - 1;
  const Acc divisor = static_cast<Acc>(cw * ch);
  RowPair<Acc> rows(t.width);
  if (!rows.ok()) return false;
  for (int p = 0; p < Planes(s); ++p) {
    T** src = PlaneRows<T>(s, p);
    T** dst = PlaneRows<T>(t, p);
    rows.Reset();
    auto horizontal = [&](int32_t r, Acc* out) {
      const T* in = src[r];
      for (int32_t j = 0; j < t.width; ++j) {
        const IntColumn& c = cols[j];
        out[j] = static_cast<Acc>(c.left_weight) * in[c.col] + static_cast<Acc>(c.right_weight) * in[c.col2];
      }
    };
    for (int32_t i = 0; i < t.height; ++i) {
      const int64_t sy = i * int64_t{s.height - 1};
      const int32_t row = static_cast<int32_t>(sy / ch), row2 = row == s.height - 1 ? row - 1 : row + 1;
      const Acc bottom_weight = static_cast<Acc>(sy % ch), top_weight = static_cast<Acc>(ch - sy % ch);
      const Acc* top = rows.Get(row, row2, horizontal);
      const Acc* bottom = rows.Get(row2, row, horizontal);
      T* out = dst[i];
      for (int32_t j = 0; j < t.width; ++j) {
        const Acc v = (top_weight * top[j] + bottom_weight * bottom[j]) / divisor;
        if constexpr (kBinarise)
          out[j] = v >= 128 ? 255 : 0;
        else
          out[j] = static_cast<T>(v);
      }
    }
  }
  return true;
}

// ---- Methods 3 to 8: grey 8-bit kernels over a folded neighbourhood ----
uint8_t MagnitudeByte(double v) {
  const double m = std::fabs(v);
  return m >= 255.0 ? 255 : static_cast<uint8_t>(m);
}

// Neighbours k-1 .. k+2 mirrored at the borders without repeating the edge sample.
void CubicIndices(int32_t k, int32_t last, int32_t idx[4]) {
  idx[0] = k == 0 ? 1 : k - 1;
  idx[1] = k;
  idx[2] = k == last ? last - 1 : k + 1;
  idx[3] = k == last - 1 ? k : k == last ? k - 2 : k + 2;
}

void CubicWeights(double t, bool half, double w[4]) {
  const double t2 = t * t, t3 = t2 * t;
  if (!half) {
    w[0] = -t3 + 2 * t2 - t;
    w[1] = t3 - 2 * t2 + 1;
    w[2] = -t3 + t2 + t;
    w[3] = t3 - t2;
  } else {
    w[0] = (-t3 + 2 * t2 - t) / 2;
    w[1] = (3 * t3 - 5 * t2 + 2) / 2;
    w[2] = (-3 * t3 + 4 * t2 + t) / 2;
    w[3] = (t3 - t2) / 2;
  }
}

struct KernelColumn {
  int32_t idx[6];
  double w[6];
};

void Cubic(const ImageArray& s, const ImageArray& t, bool half) {
  const double sx = Scale(s.width, t.width), sy = Scale(s.height, t.height);
  Table<KernelColumn> cols(static_cast<size_t>(t.width));
  for (int32_t j = 0; j < t.width; ++j) {
    const double x = j * sx;
    const int32_t k = static_cast<int32_t>(x);
    if (cols.p) {
      CubicIndices(k, s.width - 1, cols.p[j].idx);
      CubicWeights(x - k, half, cols.p[j].w);
    }
  }
  for (int32_t i = 0; i < t.height; ++i) {
    const double y = i * sy;
    const int32_t k = static_cast<int32_t>(y);
    int32_t ry[4];
    double wy[4];
    CubicIndices(k, s.height - 1, ry);
    CubicWeights(y - k, half, wy);
    uint8_t* out = t.grey8[i];
    for (int32_t j = 0; j < t.width; ++j) {
      KernelColumn c;
      if (cols.p) {
        c = cols.p[j];
      } else {
        const double x = j * sx;
        const int32_t kx = static_cast<int32_t>(x);
        CubicIndices(kx, s.width - 1, c.idx);
        CubicWeights(x - kx, half, c.w);
      }
      double v = 0;
      for (int a = 0; a < 4; ++a) {
        const uint8_t* in = s.grey8[ry[a]];
        double row = 0;
        for (int b = 0; b < 4; ++b) row += c.w[b] * in[c.idx[b]];
        v += wy[a] * row;
      }
      out[j] = MagnitudeByte(v);
    }
  }
}

// B-spline interpolation (Thévenaz, Blu and Unser, "Interpolation Revisited", 2000).
int Poles(int degree, double z[2]) {
  switch (degree) {
    case 2: z[0] = std::sqrt(8.0) - 3.0; return 1;
    case 3: z[0] = std::sqrt(3.0) - 2.0; return 1;
    case 4:
      z[0] = std::sqrt(664.0 - std::sqrt(438976.0)) + std::sqrt(304.0) - 19.0;
      z[1] = std::sqrt(664.0 + std::sqrt(438976.0)) - std::sqrt(304.0) - 19.0;
      return 2;
    default:
      z[0] = std::sqrt(67.5 - std::sqrt(4436.25)) + std::sqrt(26.25) - 6.5;
      z[1] = std::sqrt(67.5 + std::sqrt(4436.25)) - std::sqrt(26.25) - 6.5;
      return 2;
  }
}

double InitialCausal(const double* c, int64_t n, int64_t stride, double z) {
  constexpr double kTolerance = 2.220446049250313e-16;
  const int64_t horizon = static_cast<int64_t>(std::ceil(std::log(kTolerance) / std::log(std::fabs(z))));
  if (horizon < n) {
    double zn = z, sum = c[0];
    for (int64_t k = 1; k < horizon; ++k) {
      sum += zn * c[k * stride];
      zn *= z;
    }
    return sum;
  }
  const double iz = 1.0 / z;
  double zn = z, z2n = std::pow(z, static_cast<double>(n - 1));
  double sum = c[0] + z2n * c[(n - 1) * stride];
  z2n *= z2n * iz;
  for (int64_t k = 1; k <= n - 2; ++k) {
    sum += (zn + z2n) * c[k * stride];
    zn *= z;
    z2n *= iz;
  }
  return sum / (1.0 - zn * zn);
}

void ToCoefficients(double* c, int64_t n, int64_t stride, const double* z, int poles) {
  if (n == 1) return;
  double gain = 1.0;
  for (int k = 0; k < poles; ++k) gain *= (1.0 - z[k]) * (1.0 - 1.0 / z[k]);
  for (int64_t k = 0; k < n; ++k) c[k * stride] *= gain;
  for (int p = 0; p < poles; ++p) {
    const double zp = z[p];
    c[0] = InitialCausal(c, n, stride, zp);
    for (int64_t k = 1; k < n; ++k) c[k * stride] += zp * c[(k - 1) * stride];
    c[(n - 1) * stride] = zp / (zp * zp - 1.0) * (zp * c[(n - 2) * stride] + c[(n - 1) * stride]);
    for (int64_t k = n - 2; k >= 0; --k) c[k * stride] = zp * (c[(k + 1) * stride] - c[k * stride]);
  }
}

void SplineWeights(int degree, double p, int32_t first, double* w) {
  if (degree == 2) {
    const double d = p - (first + 1);
    w[1] = 0.75 - d * d;
    w[2] = 0.5 * (d - w[1] + 1.0);
    w[0] = 1.0 - w[1] - w[2];
  } else if (degree == 3) {
    const double d = p - (first + 1);
    w[3] = (1.0 / 6.0) * d * d * d;
    w[0] = (1.0 / 6.0) + 0.5 * d * (d - 1.0) - w[3];
    w[2] = d + w[0] - 2.0 * w[3];
    w[1] = 1.0 - w[0] - w[2] - w[3];
  } else if (degree == 4) {
    const double d = p - (first + 2), d2 = d * d, t = (1.0 / 6.0) * d2;
    w[0] = 0.5 - d;
    w[0] *= w[0];
    w[0] *= (1.0 / 24.0) * w[0];
    const double t0 = d * (t - 11.0 / 24.0), t1 = 19.0 / 96.0 + d2 * (0.25 - t);
    w[1] = t1 + t0;
    w[3] = t1 - t0;
    w[4] = w[0] + t0 + 0.5 * d;
    w[2] = 1.0 - w[0] - w[1] - w[3] - w[4];
  } else {
    double d = p - (first + 2), d2 = d * d;
    w[5] = (1.0 / 120.0) * d * d2 * d2;
    d2 -= d;
    const double d4 = d2 * d2;
    d -= 0.5;
    const double t = d2 * (d2 - 3.0);
    w[0] = (1.0 / 24.0) * (1.0 / 5.0 + d2 + d4) - w[5];
    double t0 = (1.0 / 24.0) * (d2 * (d2 - 5.0) + 46.0 / 5.0), t1 = (-1.0 / 12.0) * d * (t + 4.0);
    w[2] = t0 + t1;
    w[3] = t0 - t1;
    t0 = (1.0 / 16.0) * (9.0 / 5.0 - t);
    t1 = (1.0 / 24.0) * d * (d4 - d2 - 5.0);
    w[1] = t0 + t1;
    w[4] = t0 - t1;
  }
}

void SplineColumn(int degree, double p, int32_t n, KernelColumn* c) {
  const int32_t first = static_cast<int32_t>(degree & 1 ? std::floor(p) : std::floor(p + 0.5)) - degree / 2;
  const int64_t period = 2 * int64_t{n} - 2;
  for (int k = 0; k <= degree; ++k) {
    int64_t idx = first + k;
    if (n == 1) {
      idx = 0;
    } else {
      if (idx < 0) idx = -idx;
      idx %= period;
      if (idx >= n) idx = period - idx;
    }
    c->idx[k] = static_cast<int32_t>(idx);
  }
  SplineWeights(degree, p, first, c->w);
}

bool Spline(const ImageArray& s, const ImageArray& t, int degree) {
  const int64_t w = s.width, h = s.height;
  Table<double> coef(static_cast<size_t>(w * h));
  Table<KernelColumn> cols(static_cast<size_t>(t.width));
  if (!coef.p || !cols.p) return false;
  for (int64_t r = 0; r < h; ++r)
    for (int64_t c = 0; c < w; ++c) coef.p[r * w + c] = s.grey8[r][c];
  double z[2];
  const int poles = Poles(degree, z);
  for (int64_t r = 0; r < h; ++r) ToCoefficients(coef.p + r * w, w, 1, z, poles);
  for (int64_t c = 0; c < w; ++c) ToCoefficients(coef.p + c, h, w, z, poles);
  const double sx = Scale(s.width, t.width), sy = Scale(s.height, t.height);
  for (int32_t j = 0; j < t.width; ++j) SplineColumn(degree, j * sx, s.width, &cols.p[j]);
  for (int32_t i = 0; i < t.height; ++i) {
    KernelColumn ry;
    SplineColumn(degree, i * sy, s.height, &ry);
    uint8_t* out = t.grey8[i];
    for (int32_t j = 0; j < t.width; ++j) {
      const KernelColumn& cx = cols.p[j];
      double v = 0;
      for (int a = 0; a <= degree; ++a) {
        const double* row = coef.p + int64_t{ry.idx[a]} * w;
        double sum = 0;
        for (int b = 0; b <= degree; ++b) sum += cx.w[b] * row[cx.idx[b]];
        v += ry.w[a] * sum;
      }
      out[j] = MagnitudeByte(v);
    }
  }
  return true;
}

bool TooSmall(const ImageArray& s, const ImageArray& t, int method) {
  switch (method) {
    case kImBilinear:
    case kImBilinearInt:
    case kImBinarisedInt:
    case kImNearestInt:
      return s.width < 2 || s.height < 2 || t.width < 2 || t.height < 2;
    case kImNearest:
      return false;
    default:
      return s.width < 4 || s.height < 4;
  }
}

// The integer bilinear method gives up its tables above this product of the reduced sizes.
constexpr int64_t kIntBilinearLimit = 8421504;

template <class T>
bool RunOn(const ImageArray& s, const ImageArray& t, int method) {
  switch (method) {
    case kImNearest:
    case kImNearestInt: {
      Table<int32_t> cols(static_cast<size_t>(t.width));
      if (!cols.p) return false;
      if (method == kImNearestInt) {
        const int64_t cw = t.width - 1, ch = t.height - 1;
        for (int32_t j = 0; j < t.width; ++j)
          cols.p[j] = static_cast<int32_t>((j * int64_t{s.width - 1} + cw / 2) / cw);
        Nearest<T>(s, t, cols.p, [&](int32_t i) { return (i * int64_t{s.height - 1} + ch / 2) / ch; });
        return true;
      }
      const double sx = Scale(s.width, t.width), sy = Scale(s.height, t.height);
      for (int32_t j = 0; j < t.width; ++j) cols.p[j] = static_cast<int32_t>(j * sx + 0.5);
      Nearest<T>(s, t, cols.p, [&](int32_t i) { return static_cast<int32_t>(i * sy + 0.5); });
      return true;
    }
    case kImBilinearInt:
      if (int64_t{t.width - 1} * (t.height - 1) <= kIntBilinearLimit) {
        Table<IntColumn> cols(static_cast<size_t>(t.width));
        if (cols.p) {
          IntColumns(s.width, t.width, cols.p);
          if (sizeof(T) == 1 ? BilinearInt<T, uint32_t, false>(s, t, cols.p)
                             : BilinearInt<T, uint64_t, false>(s, t, cols.p))
            return true;
        }
      }
      [[fallthrough]];
    case kImBilinear: {
      Table<LinearColumn> cols(static_cast<size_t>(t.width));
      if (!cols.p) return false;
      LinearColumns(s.width, t.width, cols.p);
      return Bilinear<T>(s, t, cols.p);
    }
    default:
      return false;
  }
}

bool RunGrey(const ImageArray& s, const ImageArray& t, int method) {
  switch (method) {
    case kImCubic1: Cubic(s, t, false); return true;
    case kImCubicHalf: Cubic(s, t, true); return true;
    case kImBSpline2:
    case kImBSpline3:
    case kImBSpline4:
    case kImBSpline5: return Spline(s, t, method - kImBSpline2 + 2);
    case kImBinarisedInt: {
      Table<IntColumn> cols(static_cast<size_t>(t.width));
      if (!cols.p) return false;
      IntColumns(s.width, t.width, cols.p);
      return BilinearInt<uint8_t, uint64_t, true>(s, t, cols.p);
    }
    default:
      return false;
  }
}

}  // namespace

ImageArray ImResampleArray(const ImageArray& source, int32_t height, int32_t width, int method) {
  if (!ImArrayValid(source) || !ImKindValid(source.kind) || method < 1 || method > 11) return kImInvalidArray;
  if (height < 1) height = source.height;
  if (width < 1) width = source.width;
  if (height == source.height && width == source.width) return ImCopyArray(source);
  const bool any_kind = method == kImNearest || method == kImBilinear || method == kImBilinearInt ||
                        method == kImNearestInt;
  ImageArray target = ImCreateArray(height, width, any_kind ? source.kind : 1);
  if (!ImArrayValid(target)) return target;
  ImageArray grey = kImInvalidArray;
  const ImageArray* s = &source;
  if (!any_kind && source.kind != 1) {
    grey = ImConvertArray(source, 1);
    if (!ImArrayValid(grey)) {
      ImFreeArray(&target);
      return kImInvalidArray;
    }
    s = &grey;
  }
  bool ok = true;
  if (TooSmall(*s, target, method))
    ImClearArray(target);
  else if (any_kind)
    ok = ImKindIs8Bit(s->kind) ? RunOn<uint8_t>(*s, target, method) : RunOn<uint16_t>(*s, target, method);
  else
    ok = RunGrey(*s, target, method);
  ImFreeArray(&grey);
  if (!ok) ImFreeArray(&target);
  return target;
}

namespace {

template <class T>
void ReduceByFour(T** dst, T** src, int32_t height, int32_t width) {
  for (int32_t i = 0; i < height; ++i) {
    const T* r0 = src[4 * i];
    const T* r1 = src[4 * i + 1];
    const T* r2 = src[4 * i + 2];
    const T* r3 = src[4 * i + 3];
    T* out = dst[i];
    for (int32_t j = 0; j < width; ++j) {
      uint32_t sum = 0;
      for (int k = 4 * j; k < 4 * j + 4; ++k) sum += uint32_t{r0[k]} + r1[k] + r2[k] + r3[k];
      out[j] = static_cast<T>(sum >> 4);
    }
  }
}

}  // namespace

void ImReduceByFour8(const ImageArray& target, const ImageArray& source) {
  ReduceByFour(target.grey8, source.grey8, target.height, target.width);
}

void ImReduceByFour16(const ImageArray& target, const ImageArray& source) {
  ReduceByFour(target.grey16, source.grey16, target.height, target.width);
}
