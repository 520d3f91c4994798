/*
 * Compares plate texts by edit distance and plate boxes by overlap, and condenses lists of values
 * into percentiles. The text scores compare characters exactly, so both sides should pass through
 * NormalisePlate first, and through FoldOZero if O and 0 are to count as equal. Both box scores
 * rest on Intersection and rule out empty boxes before calling it.
 */
#include "eval_metrics.h"

#include <algorithm>
#include <cmath>

namespace korvane::eval {

std::string NormalisePlate(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

std::string FoldOZero(std::string_view normalised) {
  std::string out(normalised);
  std::replace(out.begin(), out.end(), 'O', '0');
  return out;
}

// Keeps one row of the usual distance table: row[j] is the cost of turning the part of a read so
// far into the first j characters of b. "AB1" against "A81" gives 1.
int EditDistance(std::string_view a, std::string_view b) {
  std::vector<int> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before row[j] is overwritten, because the next column needs it as its diagonal.
      const int above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = above;
    }
  }
  return row[b.size()];
}

double CharacterAccuracy(std::string_view reading, std::string_view truth) {
  if (truth.empty()) return reading.empty() ? 1.0 : 0.0;
  // Reading "AB123" for truth "AB12" costs 1 of 4, so 0.75. A reading much longer than the truth
  // would go negative without the clamp below.
  const double score = 1.0 - static_cast<double>(EditDistance(reading, truth)) / static_cast<double>(truth.size());
  return std::max(0.0, score);
}

namespace {

// Area of the intersection; the boxes are not empty.
double Intersection(const Box& a, const Box& b) {
  // Wide integers: an annotation may hold any int, and the sums must not overflow.
  const long long left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const long long right = std::min(static_cast<long long>(a.x) + a.width, static_cast<long long>(b.x) + b.width);
  const long long bottom =
      std::min(static_cast<long long>(a.y) + a.height, static_cast<long long>(b.y) + b.height);
  if (right <= left || bottom <= top) return 0.0;
  return static_cast<double>(right - left) * static_cast<double>(bottom - top);
}

}  // namespace

double BoxIoU(const Box& a, const Box& b) {
  if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0) return 0.0;
  const double inter = Intersection(a, b);
  const double area_a = static_cast<double>(a.width) * a.height, area_b = static_cast<double>(b.width) * b.height;
  // Two 10 x 10 boxes shifted by 5 columns share 50 pixels: 50 / (100 + 100 - 50) is one third.
  return inter / (area_a + area_b - inter);
}

double Coverage(const Box& a, const Box& b) {
  if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0) return 0.0;
  return Intersection(a, b) / (static_cast<double>(a.width) * a.height);
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  p = std::clamp(p, 0.0, 100.0);
  // For 10, 20, 30, 40 and p = 50 the position is 1.5, so the result is halfway from 20 to 30: 25.
  const double position = p / 100.0 * static_cast<double>(values.size() - 1);
  const size_t below = static_cast<size_t>(std::floor(position));
  const size_t above = std::min(below + 1, values.size() - 1);
  const double fraction = position - static_cast<double>(below);
  return values[below] + (values[above] - values[below]) * fraction;
}

double Median(std::vector<double> values) { return Percentile(std::move(values), 50.0); }

}  // namespace korvane::eval
