#include "ri_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "../image/im_draw.h"
#include "../image/im_geometry.h"

namespace {

// A change smaller than this is noise or the smooth ground of a plate.
constexpr int32_t kStrongChange = 24;
// The agreement of the fields' mean and difference (-1..1) below which no horizontal shift
// explains a comb: clean or compressed fields moved sideways fit at 0.8 and more.
constexpr double kMinFieldFit = 0.3;
// A shift whose agreement is at least this share of the best one's fits about as well.
constexpr double kNearlyAsWell = 0.9;

}  // namespace

ImageArray RiRegionGrey8(const ImageArray& image, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  ImageArray cut = ImCropArray(image, top, left, bottom - top + 1, right - left + 1);
  if (!ImArrayValid(cut)) return cut;
  if (ImKindIsColour(cut.kind)) {
    ImageArray grey = ImConvertToGrey(cut);
    ImFreeArray(&cut);
    cut = grey;
    if (!ImArrayValid(cut)) return cut;
  }
  if (ImKindIs8Bit(cut.kind)) return cut;
  ImageArray narrow = kImInvalidArray;
  const int rc = ImStretchTo8Bit(cut, &narrow);
  ImFreeArray(&cut);
  if (rc == 0) return narrow;
  ImFreeArray(&narrow);
  return kImInvalidArray;
}

namespace {

// The strong and combed pixels of one row from column x on (see RiCombingShare).
void ShareTail(const uint8_t* up, const uint8_t* row, const uint8_t* down, int32_t x, int32_t end, int64_t* strong,
               int64_t* combed) {
  for (; x < end; ++x) {
    const int32_t a = row[x] - up[x];
    const int32_t b = row[x] - down[x];
    if (std::abs(a) < kStrongChange && std::abs(b) < kStrongChange) continue;
    ++*strong;
    if ((a > 0) == (b > 0) && std::abs(a) >= kStrongChange && std::abs(b) >= kStrongChange &&
        std::abs(int32_t{up[x]} - down[x]) * 2 < std::min(std::abs(a), std::abs(b)))
      ++*combed;
  }
}

#if defined(__SSE2__)
__m128i Widen8(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
__m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
int64_t LaneTotal16(__m128i counts) {
  // Lanes hold at most a row's eighth of a count each, so pairs of them fit 32 bits.
  __m128i v = _mm_madd_epi16(counts, _mm_set1_epi16(1));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(v);
}
#endif

}  // namespace

int32_t RiCombingShare(const ImageArray& region) {
  if (!ImArrayValid(region) || region.kind != 1 || region.height < 8 || region.width < 8 + 2 * kRiFieldReach) return 0;
  int64_t strong = 0, combed = 0;
  // Not the columns a field shift fills in from the edge.
  const int32_t end = region.width - kRiFieldReach;
  for (int32_t y = 1; y + 1 < region.height; ++y) {
    const uint8_t* up = region.grey8[y - 1];
    const uint8_t* row = region.grey8[y];
    const uint8_t* down = region.grey8[y + 1];
    int32_t x = kRiFieldReach;
#if defined(__SSE2__)
    // Eight pixels a step in 16-bit lanes, the same tests as the tail's; a lane's count of a
    // row stays far below 2^15.
    const __m128i zero = _mm_setzero_si128(), weak = _mm_set1_epi16(kStrongChange - 1);
    __m128i strong_lanes = zero, combed_lanes = zero;
    for (; x + 8 <= end; x += 8) {
      const __m128i u = Widen8(up + x), r = Widen8(row + x), d = Widen8(down + x);
      const __m128i a = _mm_sub_epi16(r, u), b = _mm_sub_epi16(r, d);
      const __m128i abs_a = Abs16(a), abs_b = Abs16(b);
      const __m128i strong_a = _mm_cmpgt_epi16(abs_a, weak), strong_b = _mm_cmpgt_epi16(abs_b, weak);
      const __m128i same_sign = _mm_cmpeq_epi16(_mm_cmpgt_epi16(a, zero), _mm_cmpgt_epi16(b, zero));
      const __m128i across = Abs16(_mm_sub_epi16(u, d));
      const __m128i flat = _mm_cmpgt_epi16(_mm_min_epi16(abs_a, abs_b), _mm_add_epi16(across, across));
      strong_lanes = _mm_sub_epi16(strong_lanes, _mm_or_si128(strong_a, strong_b));
      combed_lanes = _mm_sub_epi16(combed_lanes,
                                   _mm_and_si128(_mm_and_si128(strong_a, strong_b), _mm_and_si128(same_sign, flat)));
    }
    strong += LaneTotal16(strong_lanes);
    combed += LaneTotal16(combed_lanes);
#endif
    ShareTail(up, row, down, x, end, &strong, &combed);
  }
  return strong > 0 ? static_cast<int32_t>(combed * 1000 / strong) : 0;
}

void RiKeepOneField(const ImageArray& region) {
  if (!ImArrayValid(region) || region.kind != 1) return;
  for (int32_t y = 1; y < region.height; y += 2) {
    uint8_t* row = region.grey8[y];
    const uint8_t* up = region.grey8[y - 1];
    const uint8_t* down = y + 1 < region.height ? region.grey8[y + 1] : up;
    for (int32_t x = 0; x < region.width; ++x) row[x] = static_cast<uint8_t>((up[x] + down[x] + 1) / 2);
  }
}

namespace {

// The field shift and how well it fits, -1..1 (0 when none fits); every shift's agreement
// (0 where it does not fit) goes to agreements[d + reach] when given.
int32_t FitFields(const ImageArray& region, int32_t reach, double* fit, std::vector<double>* agreements = nullptr) {
  *fit = 0;
  if (agreements) agreements->assign(static_cast<size_t>(2 * reach + 1), 0.0);
  if (!ImArrayValid(region) || region.kind != 1 || region.height < 4 || region.width <= 4 * reach) return 0;
  // Per odd row, the mean of the two fields (4m) and half their difference (4n); where the
  // odd field is the even one moved by d, m(x + d) - m(x) = g (n(x + d) + n(x)), with g = 1 for
  // clean fields and above 1 where compression has damped the difference. The shift is the d
  // whose two sides agree best, whatever g.
  const int32_t width = region.width;
  std::vector<int32_t> m, n;
  for (int32_t y = 1; y + 1 < region.height; y += 2) {
    const uint8_t* up = region.grey8[y - 1];
    const uint8_t* row = region.grey8[y];
    const uint8_t* down = region.grey8[y + 1];
    for (int32_t x = 0; x < width; ++x) {
      m.push_back(2 * row[x] + up[x] + down[x]);
      n.push_back(up[x] + down[x] - 2 * row[x]);
    }
  }
  const size_t rows = m.size() / static_cast<size_t>(width);
  double best = 0;
  int32_t best_shift = 0;
  for (int32_t d = -reach; d <= reach; ++d) {
    if (d == 0) continue;
    double ds = 0, dd = 0, ss = 0;
    for (size_t r = 0; r < rows; ++r) {
      const int32_t* mr = m.data() + r * static_cast<size_t>(width);
      const int32_t* nr = n.data() + r * static_cast<size_t>(width);
      int64_t rds = 0, rdd = 0, rss = 0;
      for (int32_t x = reach; x < width - reach; ++x) {
        const int64_t dm = mr[x + d] - mr[x];
        const int64_t sn = nr[x + d] + nr[x];
        rds += dm * sn;
        rdd += dm * dm;
        rss += sn * sn;
      }
      ds += static_cast<double>(rds);
      dd += static_cast<double>(rdd);
      ss += static_cast<double>(rss);
    }
    if (ds <= 0 || dd <= 0 || ss <= 0) continue;
    const double agreement = ds / std::sqrt(dd * ss);
    if (agreements) (*agreements)[static_cast<size_t>(d + reach)] = agreement;
    // On equal agreement the smaller shift: no evidence, no move.
    if (agreement > best + 1e-9 || (agreement > best - 1e-9 && best > 0 && std::abs(d) < std::abs(best_shift))) {
      best = agreement;
      best_shift = d;
    }
  }
  *fit = best;
  return best_shift;
}

// The comb left after the odd rows are moved by d: the summed square of each odd row's
// difference from the mean of the even rows around it, over the columns every shift fills.
// Compression mixes each odd row with the even rows around it in place, so an odd row moved
// by d also holds a share of the even rows at x + d; that share, up to a half, is taken out
// before the comb is counted, else a shift smaller than the true one would leave less.
double CombLeft(const ImageArray& region, int32_t reach, int32_t d) {
  double left = 0, along = 0, mixed = 0;
  for (int32_t y = 1; y + 1 < region.height; y += 2) {
    const uint8_t* up = region.grey8[y - 1];
    const uint8_t* row = region.grey8[y];
    const uint8_t* down = region.grey8[y + 1];
    int64_t l = 0, a = 0, m = 0;
    for (int32_t x = reach; x < region.width - reach; ++x) {
      const int64_t v = 2 * row[x + d] - up[x] - down[x];
      const int64_t q = up[x + d] + down[x + d] - up[x] - down[x];
      l += v * v;
      a += v * q;
      m += q * q;
    }
    left += static_cast<double>(l);
    along += static_cast<double>(a);
    mixed += static_cast<double>(m);
  }
  const double share = mixed > 0 ? std::clamp(along / mixed, 0.0, 0.5) : 0.0;
  return left - 2 * share * along + share * share * mixed;
}

// On blurred or compressed edges a larger shift differs from the true one by little more
// than a gain, and the fields' difference fits it nearly as well: noise tipped a one-pixel
// comb to two or three. Among the shifts that fit about as well as the best, the one that
// leaves the least comb is taken; on sharp edges only the true shift fits that well.
int32_t ShiftAndFit(const ImageArray& region, int32_t reach, double* fit) {
  std::vector<double> agreements;
  const int32_t guess = FitFields(region, reach, fit, &agreements);
  if (guess == 0) return 0;
  int32_t best = guess;
  double least = CombLeft(region, reach, guess);
  for (int32_t d = -reach; d <= reach; ++d) {
    if (d == guess || agreements[static_cast<size_t>(d + reach)] < *fit * kNearlyAsWell) continue;
    const double left = CombLeft(region, reach, d);
    if (left < least || (left == least && std::abs(d) < std::abs(best))) {
      best = d;
      least = left;
    }
  }
  return best;
}

}  // namespace

int32_t RiFieldShift(const ImageArray& region, int32_t reach) {
  double fit = 0;
  return ShiftAndFit(region, reach, &fit);
}

void RiShiftOddRows(const ImageArray& region, int32_t shift) {
  if (!ImArrayValid(region) || region.kind != 1 || shift == 0) return;
  std::vector<uint8_t> copy(static_cast<size_t>(region.width));
  for (int32_t y = 1; y < region.height; y += 2) {
    uint8_t* row = region.grey8[y];
    std::copy(row, row + region.width, copy.begin());
    for (int32_t x = 0; x < region.width; ++x)
      row[x] = copy[static_cast<size_t>(std::clamp(x + shift, 0, region.width - 1))];
  }
}

namespace {

#if defined(__SSE2__)
int64_t LaneTotal32(__m128i v) {
  alignas(16) int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  return int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}
#endif

// Sum of products of two rows of second differences (each within +-510): eight a step by
// multiply-adds into 32-bit lanes, emptied into 64 bits every 2048 steps, long before a
// lane (at most 2 x 510^2 a step) could overflow.
int64_t RowDot(const int16_t* a, const int16_t* b, int32_t n) {
  int64_t total = 0;
  int32_t i = 0;
#if defined(__SSE2__)
  while (i + 8 <= n) {
    __m128i lanes = _mm_setzero_si128();
    for (const int32_t stop = std::min(n, i + 8 * 2048); i + 8 <= stop; i += 8)
      lanes = _mm_add_epi32(lanes, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
    total += LaneTotal32(lanes);
  }
#endif
  for (; i < n; ++i) total += int64_t{a[i]} * b[i];
  return total;
}

// 2 row - up - down from column `from` on, `n` values.
void SecondDifferences(const uint8_t* up, const uint8_t* row, const uint8_t* down, int32_t from, int32_t n,
                       int16_t* out) {
  int32_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    const __m128i r = Widen8(row + from + i);
    const __m128i v = _mm_sub_epi16(_mm_add_epi16(r, r), _mm_add_epi16(Widen8(up + from + i), Widen8(down + from + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
  }
#endif
  for (; i < n; ++i) out[i] = static_cast<int16_t>(2 * row[from + i] - up[from + i] - down[from + i]);
}

}  // namespace

int32_t RiCombAlternation(const ImageArray& region) {
  if (!ImArrayValid(region) || region.kind != 1 || region.height < 8 || region.width < 8 + 2 * kRiFieldReach) return 0;
  const int32_t width = region.width - 2 * kRiFieldReach;
  // Each row's second difference across its neighbours; a comb flips its sign row by row, so
  // rows two apart agree. Natural detail, edges and noise leave that agreement near zero.
  std::vector<int16_t> rows(3 * static_cast<size_t>(width));
  int64_t agree = 0, energy = 0;
  for (int32_t y = 1; y + 1 < region.height; ++y) {
    int16_t* now = rows.data() + static_cast<size_t>(y % 3) * width;
    SecondDifferences(region.grey8[y - 1], region.grey8[y], region.grey8[y + 1], kRiFieldReach, width, now);
    energy += RowDot(now, now, width);
    if (y < 3) continue;
    agree += RowDot(now, rows.data() + static_cast<size_t>((y - 2) % 3) * width, width);
  }
  // A flat region: no evidence either way.
  if (energy < int64_t{kStrongChange} * kStrongChange * width) return 0;
  return static_cast<int32_t>(std::max<int64_t>(agree, 0) * 1000 / energy);
}

void RiSmoothRows(const ImageArray& region) {
  if (!ImArrayValid(region) || region.kind != 1 || region.height < 3) return;
  std::vector<uint8_t> above(region.grey8[0], region.grey8[0] + region.width), here(static_cast<size_t>(region.width));
  for (int32_t y = 1; y + 1 < region.height; ++y) {
    uint8_t* row = region.grey8[y];
    const uint8_t* down = region.grey8[y + 1];
    std::copy(row, row + region.width, here.begin());
    for (int32_t x = 0; x < region.width; ++x)
      row[x] = static_cast<uint8_t>((above[static_cast<size_t>(x)] + 2 * here[static_cast<size_t>(x)] + down[x] + 2) / 4);
    above.swap(here);
  }
}

int RiRegionCombs(const ImageArray& region) {
  return RiCombingShare(region) >= kRiCombedShare || RiCombAlternation(region) >= kRiCombAlternating ? 1 : 0;
}

int RiUndoFieldMotion(const ImageArray& region) {
  if (!RiRegionCombs(region)) return 0;
  double fit = 0;
  const int32_t shift = ShiftAndFit(region, kRiFieldReach, &fit);
  RiShiftOddRows(region, shift);
  // No shift explains the comb (the vehicle moved up or down as well): one field. A good fit
  // whose rows still comb strongly is the mixing of compression, which smoothing evens out.
  if (fit < kMinFieldFit) {
    RiKeepOneField(region);
    return 1;
  }
  // Compressed frames mix the two fields a little: after the shift a faint comb is left,
  // and so is the comb of a shift of under a pixel.
  if (RiCombAlternation(region) >= kRiCombLeft) RiSmoothRows(region);
  return 1;
}
