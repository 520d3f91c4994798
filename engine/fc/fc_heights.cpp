// Character heights that the region checks after line grouping can accept.
//
// Those checks turn a line away when its mean character height is below a sixth of the
// height per line, or (with the height test) above half of it. A plate's small print (a city
// or state line, a slogan) often has more letters than the registration: left to a plain
// majority, the height gathering picks that print and the run ends on the region check
// instead of reading the registration beside it.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "fc_internal.h"

namespace {

// Lines a run can end with: one for a one-row request, two or three otherwise.
int32_t FewestLines(int32_t rows) { return rows <= 1 ? 1 : 2; }
int32_t MostLines(int32_t rows) { return rows <= 1 ? 1 : 3; }

}  // namespace

FcHeightRange FcAcceptableHeights(int32_t stack_height, int32_t rows, int32_t tolerance, int height_test) {
  FcHeightRange r{};
  const int64_t t = std::clamp(tolerance, 0, 99);
  // The accepted members of a gathering lie within t percent of its mean, and so does their
  // mean: a gathering below the lowest per line height / 6 (or above the largest / 2) fails
  // whatever members are accepted.
  const int64_t low_line = stack_height / MostLines(rows);
  const int64_t high_line = stack_height / FewestLines(rows);
  // Smallest mean d with 6 d (100 + t) >= 100 low_line.
  const int64_t low_den = 6 * (100 + t);
  r.lowest_mean = static_cast<int32_t>((100 * low_line + low_den - 1) / low_den);
  // Largest mean d with 2 d (100 - t) <= 100 high_line.
  r.highest_mean = height_test ? static_cast<int32_t>(100 * high_line / (2 * (100 - t))) : INT32_MAX;
  // A component lower than (100 - t) percent of the lowest mean is never within t percent of
  // an acceptable gathering.
  r.lowest_component = static_cast<int32_t>(int64_t{r.lowest_mean} * (100 - t) / 100);
  return r;
}

int FcDominantHeightWithin(int32_t count, const FcComponentInfo* infos, int32_t tolerance, FcHeightRange range,
                           int32_t* height) {
  std::vector<int32_t> heights;
  for (int32_t i = 0; i < count; ++i)
    if (infos[i].status == 0) heights.push_back(infos[i].height);
  std::sort(heights.begin(), heights.end());
  int32_t best = 0;
  int64_t best_sum = 0;
  for (int32_t c : heights) {
    int32_t members = 0;
    int64_t sum = 0;
    for (int32_t d : heights)
      if (int64_t{std::abs(d - c)} * 100 < int64_t{tolerance} * c) ++members, sum += d;
    if (members == 0) continue;
    const int64_t mean = sum / members;
    if (mean < range.lowest_mean || mean > range.highest_mean) continue;
    // A later (taller) gathering wins ties, as in the plain choice.
    if (members >= best) best = members, best_sum = sum;
  }
  if (best <= 2) return 10;
  if (height) *height = static_cast<int32_t>(best_sum / best);
  return 0;
}

FcHeightSums FcSumHeights(const FcComponentInfo* infos, int32_t count, bool accepted_only) {
  FcHeightSums t;
  double sxx = 0, sxy = 0, syy = 0;
  int32_t first = INT32_MAX, last = INT32_MIN;
  for (int32_t i = 0; i < count; ++i) {
    if (accepted_only && infos[i].status != 1) continue;
    const double x = infos[i].centre_x, y = infos[i].height;
    t.sx += x, t.sy += y, sxx += x * x, sxy += x * y, syy += y * y, ++t.count;
    first = std::min(first, infos[i].centre_x), last = std::max(last, infos[i].centre_x);
  }
  if (t.count == 0) return t;
  const double n = t.count;
  t.first = first, t.last = last;
  t.vx = sxx - t.sx * t.sx / n, t.vy = syy - t.sy * t.sy / n, t.cxy = sxy - t.sx * t.sy / n;
  return t;
}

int32_t FcAcceptAlongHeightTrend(int32_t count, FcComponentInfo* infos, int32_t dominant, FcTrendRule rule) {
  if (dominant <= 0) return 0;
  const FcHeightSums t = FcSumHeights(infos, count, true);
  const int32_t n = t.count, first = t.first, last = t.last;
  if (n < std::max(rule.least_members, 2)) return 0;
  if (t.vx <= 0) return 0;
  if (rule.least_fit_percent > 0 && !t.FitsAtLeast(rule.least_fit_percent)) return 0;
  const double slope = t.cxy / t.vx, intercept = (t.sy - slope * t.sx) / n;
  // Without a clear change of height along the members the plain test stands.
  if (std::abs(slope) * (last - first) * 100 < static_cast<double>(dominant) * kFcSlopedLeastChangePercent) return 0;
  // The trend is trusted a character or two beyond the members, where the ends stand.
  const int32_t reach = 2 * dominant;
  int32_t added = 0;
  for (int32_t i = 0; i < count; ++i) {
    FcComponentInfo& f = infos[i];
    if (f.status != -3 || f.centre_x < first - reach || f.centre_x > last + reach) continue;
    const double expected = intercept + slope * f.centre_x;
    if (expected <= 0 || std::abs(expected - dominant) * 100 > static_cast<double>(dominant) * kFcSlopedMostChangePercent) continue;
    if (std::abs(f.height - expected) * 100 >= expected * kFcSlopedTolerancePercent) continue;
    if (f.width >= 4 * f.height) continue;
    f.status = 1;
    ++added;
  }
  return added;
}
