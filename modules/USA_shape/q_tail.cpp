#include "q_tail.h"

#include <algorithm>

namespace {
// Limits of the offset, per cent of the width: round letters stay within 6, the tail of the
// plate 'Q' puts its lowest rows 13 or more right of the centre line.
constexpr int32_t kTail = 13, kNoTail = 6;
}  // namespace

int32_t UsaQTailOffset(const CmImageArray* image) {
  if (!image || image->kind != 1 || !image->grey8 || image->width < 1 || image->height < 1) return kQTailNoMeasure;
  auto ink = [&](int32_t y, int32_t x) { return image->grey8[y][x] == 0; };
  int32_t top = -1, bottom = -1, left = image->width, right = -1;
  for (int32_t y = 0; y < image->height; ++y)
    for (int32_t x = 0; x < image->width; ++x)
      if (ink(y, x)) {
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, x);
        right = std::max(right, x);
      }
  if (top < 0) return kQTailNoMeasure;
  const int32_t H = bottom - top + 1, W = right - left + 1;
  if (H < 12 || W < 4) return kQTailNoMeasure;

  // Centre line x = a + b y through the middles of the outer ink of the middle rows.
  double n = 0, sy = 0, sc = 0, syy = 0, syc = 0;
  for (int32_t y = top + H / 4; y <= bottom - H / 4; ++y) {
    int32_t first = -1, last = -1;
    for (int32_t x = left; x <= right; ++x)
      if (ink(y, x)) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) continue;
    const double c = (first + last) / 2.0;
    n += 1, sy += y, sc += c, syy += double(y) * y, syc += double(y) * c;
  }
  if (n < 2) return kQTailNoMeasure;
  const double d = n * syy - sy * sy;
  const double b = d != 0 ? (n * syc - sy * sc) / d : 0, a = (sc - b * sy) / n;

  const int32_t rows = std::max<int32_t>(2, H / 10);
  double sum = 0;
  int32_t count = 0;
  for (int32_t y = bottom - rows + 1; y <= bottom; ++y)
    for (int32_t x = left; x <= right; ++x)
      if (ink(y, x)) sum += x - (a + b * y), ++count;
  if (count == 0) return kQTailNoMeasure;
  const double offset = sum / count * 100.0 / W;
  return static_cast<int32_t>(offset >= 0 ? offset + 0.5 : offset - 0.5);
}

int32_t UsaQTailVerdict(const CmImageArray* image) {
  const int32_t offset = UsaQTailOffset(image);
  if (offset == kQTailNoMeasure) return -1;
  return offset >= kTail ? 1 : offset <= kNoTail ? 0 : -1;
}
