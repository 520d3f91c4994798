// Digit-group layout check: readings of three digit groups joined by inserted dashes,
// judged by tolerances in per cent of the reading's own mean character width.
#include <cstdint>
#include <cstring>

#include "syntax_check.h"

namespace {

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || c == 0xC4 || c == 0xD6 || c == 0xDC; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// x per cent of v, the product first (64 bits: never overflows).
int64_t Percent(int64_t x, int64_t v) { return x * v / 100; }

// A width or gap in box units, judged up to the box error.
bool Within(int64_t value, int64_t low, int64_t high, int64_t error) {
  return CmWithinBoxError(value, error, low, high, [](int64_t x) { return x; });
}

// One format: a first group of n digits and a middle group of m, then two digits.
int CheckGroups(const CmSyntaxCandidate& c, int32_t n, int32_t m) {
  const int32_t count = n + m + 4;
  // Every digit of the format must carry its box; a reading without them is not measured.
  for (int32_t i = 0; i < count; ++i)
    if (i != n && i != n + m + 1 && !CmItemBox(c, i)) return 0;
  auto width = [&](int32_t i) { return static_cast<int64_t>(CmItemBox(c, i)->right) - CmItemBox(c, i)->left; };
  auto gap = [&](int32_t a, int32_t b) {
    return static_cast<int64_t>(CmItemBox(c, b)->left) - CmItemBox(c, a)->right;
  };
  const int64_t error = CmBoxError(c);
  const int64_t first_boundary = gap(n - 1, n + 1);
  const int64_t second_boundary = gap(n + m, n + m + 2);
  int64_t close[7];
  int32_t closes = 0;
  for (int32_t i = 0; i + 1 < n; ++i) close[closes++] = gap(i, i + 1);
  for (int32_t i = n + 1; i < n + m; ++i) close[closes++] = gap(i, i + 1);
  close[closes++] = gap(n + m + 2, n + m + 3);
  int64_t sum_other = 0, sum_one = 0;
  int32_t others = 0, ones = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!CmItemBox(c, i)) continue;
    if (CmItemSymbol(c, i) == '1') {
      sum_one += width(i);
      ++ones;
    } else {
      sum_other += width(i);
      ++others;
    }
  }
  // A mean over one item is that item; over none it is 0 (no division by a zero count).
  const int64_t e = others >= 2 ? sum_other / others : sum_other;
  const int64_t f = ones >= 2 ? sum_one / ones : sum_one;
  for (int32_t i = 0; i < count; ++i) {
    if (!CmItemBox(c, i)) continue;
    if (CmItemSymbol(c, i) == '1') {
      if (!Within(f - width(i), Percent(-75, f), Percent(75, f), error)) return 0;
    } else if (!Within(e - width(i), Percent(-30, e), Percent(30, e), error)) {
      return 0;
    }
  }
  for (int32_t k = 0; k < closes; ++k)
    if (!Within(close[k], Percent(-20, e), Percent(75, e), error)) return 0;
  if (!Within(first_boundary, 0, Percent(250, e), error) || !Within(second_boundary, 0, Percent(250, e), error)) return 0;
  const int64_t difference = first_boundary > second_boundary ? first_boundary - second_boundary
                                                               : second_boundary - first_boundary;
  // A difference of two gaps carries the error of both.
  return difference <= Percent(100, e) + 2 * error ? 1 : 0;
}

int CheckMiddle(const CmSyntaxCandidate& c, int32_t m) {
  for (int32_t n = 1; n <= 5; ++n) {
    char pattern[16];
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) pattern[k++] = 'd';
    pattern[k++] = '-';
    for (int32_t i = 0; i < m; ++i) pattern[k++] = 'd';
    pattern[k++] = '-';
    pattern[k++] = 'd';
    pattern[k++] = 'd';
    pattern[k] = '\0';
    if (CmMatchMarkedPattern(c, pattern)) return CheckGroups(c, n, m);
  }
  return 0;
}

}  // namespace

int CmMatchMarkedPattern(const CmSyntaxCandidate& c, const char* pattern) {
  const int32_t n = c.list_count;
  if (n < 0 || n > CM_SYNTAX_MAX_LIST || static_cast<int32_t>(std::strlen(pattern)) != n) return 0;
  for (int32_t i = 0; i < n; ++i) {
    const unsigned char s = static_cast<unsigned char>(CmItemSymbol(c, i));
    const char p = pattern[i];
    bool fits;
    switch (p) {
      case 'l': fits = IsLetter(s); break;
      case 'd': fits = IsDigit(s); break;
      case 'x': fits = IsLetter(s) || IsDigit(s); break;
      case '!': fits = IsLetter(s) || IsDigit(s) || s == '_'; break;
      case '?': fits = true; break;
      default: fits = s == static_cast<unsigned char>(p);
    }
    if (!fits) return 0;
  }
  return 1;
}

int CmCheckSyntaxDigitGroups(const CmModuleDesc&, CmSyntaxCandidate* c) {
  if (!CheckMiddle(*c, 3) && !CheckMiddle(*c, 2)) return 0;
  CmWriteReadingBox(c);
  return 1;
}
