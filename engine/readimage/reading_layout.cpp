// The layout of a reading: groups of letters and digits parted by gaps or lines.
#include "reading_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "../modload/cs.h"
#include "../syntax/syntax.h"
#include "result_records.h"

namespace {

// More characters than any syntax takes: a longer reading is no registration.
constexpr size_t kMostCharacters = 32;

struct Box {
  int64_t left, right, top, bottom;
  bool digit;
};

// The lower median of the first n values, which it reorders.
int64_t LowerMedian(int64_t* v, size_t n) {
  std::sort(v, v + n);
  return v[(n - 1) / 2];
}

bool Digit(char s) { return s >= '0' && s <= '9'; }
bool Letter(char s) { return s >= 'A' && s <= 'Z'; }

}  // namespace

int RiLaidOutLikeAPlate(const PlateReading* r) {
  if (!r || !r->characters) return 0;
  // Fixed arrays: the ranking weighs every pair of areas and must not fail for memory.
  Box boxes[kMostCharacters];
  size_t n = 0;
  bool letters = false, digits = false;
  for (int32_t i = 0; i < r->position_count; ++i) {
    const PlateCharacter& c = r->characters[i];
    if (!c.position || c.position->record < 0 || !(Digit(c.symbol) || Letter(c.symbol))) continue;
    if (n == kMostCharacters) return 0;
    const ImQuadrangle& q = c.quad;
    const Box b{std::min(q.tl_x, q.bl_x), std::max(q.tr_x, q.br_x), std::min(q.tl_y, q.tr_y),
                std::max(q.bl_y, q.br_y), Digit(c.symbol)};
    if (b.right <= b.left || b.bottom <= b.top) return 0;
    boxes[n++] = b;
    (b.digit ? digits : letters) = true;
  }
  if (!letters || !digits) return 0;
  int64_t heights[kMostCharacters], widths[kMostCharacters];
  for (size_t i = 0; i < n; ++i) {
    heights[i] = boxes[i].bottom - boxes[i].top;
    widths[i] = boxes[i].right - boxes[i].left;
  }
  const int64_t height = LowerMedian(heights, n), width = LowerMedian(widths, n);
  // A bar ('1', 'I') in a cell as wide as the others leaves the rest of its cell as gap.
  auto margin = [width](const Box& b) {
    const int64_t w = b.right - b.left;
    return w * 100 < kRiNarrowPercent * width ? (width - w) / 2 : 0;
  };
  bool lower[kMostCharacters] = {};
  int64_t gap[kMostCharacters] = {}, gaps[kMostCharacters];
  size_t gap_count = 0;
  for (size_t i = 1; i < n; ++i) {
    const Box &a = boxes[i - 1], &b = boxes[i];
    lower[i] = 2 * b.top >= a.top + a.bottom;
    if (lower[i]) continue;
    gap[i] = b.left - a.right - margin(a) - margin(b);
    gaps[gap_count++] = gap[i];
  }
  const int64_t usual = gap_count == 0 ? 0 : LowerMedian(gaps, gap_count);
  for (size_t i = 1; i < n; ++i) {
    if (boxes[i].digit == boxes[i - 1].digit) continue;
    const bool parted = lower[i] || (gap[i] - usual) * 100 > kRiGroupGapPercent * height;
    if (!parted) return 0;
  }
  return 1;
}

int RiIsComplementaryCountry(int32_t country) {
  // By the code of the index: one look-up, where each code's index would take a search.
  const char* code = nullptr;
  if (country < 0 || CsCountryCode(country, &code) != 0 || !code) return 0;
  return std::strcmp(code, "X_XX") == 0 || std::strcmp(code, "X_EU") == 0 || std::strcmp(code, "X_USA") == 0 ? 1 : 0;
}
