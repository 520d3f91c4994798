// Ink of a character cut by a region's side.
#include "na_side_ink.h"

#include <algorithm>

#include "result_records.h"

namespace {

// Share (in percent) of rows y0..y1 holding a pixel darker than threshold in columns x0..x1;
// -1 when there are no such rows.
int32_t DarkRowShare(const ImageArray& a, int32_t y0, int32_t y1, int32_t x0, int32_t x1, int32_t threshold) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, a.height - 1);
  if (y0 > y1) return -1;
  int32_t dark = 0;
  for (int32_t y = y0; y <= y1; ++y) {
    const uint8_t* row = a.grey8[y];
    for (int32_t x = x0; x <= x1; ++x)
      if (row[x] < threshold) {
        ++dark;
        break;
      }
  }
  return dark * 100 / (y1 - y0 + 1);
}

// 1 when one of rows y0..y1 holds no pixel darker than threshold in columns x0..x1, 0 when
// every row does, -1 when there are no such rows.
int32_t LightRowIn(const ImageArray& a, int32_t y0, int32_t y1, int32_t x0, int32_t x1, int32_t threshold) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, a.height - 1);
  if (y0 > y1) return -1;
  for (int32_t y = y0; y <= y1; ++y) {
    const uint8_t* row = a.grey8[y];
    int32_t x = x0;
    while (x <= x1 && row[x] >= threshold) ++x;
    if (x > x1) return 1;
  }
  return 0;
}

}  // namespace

int NaInkAtSides(const ImageArray& region, int32_t band_top, int32_t band_bottom) {
  if (region.kind != 1 || !region.grey8 || region.width <= 0 || region.height <= 0) return 0;
  const int32_t top = std::max(band_top, 0), bottom = std::min(band_bottom, region.height - 1);
  const int32_t h = bottom - top + 1;
  if (h < 8) return 0;
  const int32_t strip = std::max(2, h / 10);
  if (region.width < 4 * strip) return 0;

  // Ink and paper levels of the band: its darkest and brightest tenths.
  int64_t histogram[256] = {};
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = 0; x < region.width; ++x) ++histogram[region.grey8[y][x]];
  const int64_t total = int64_t{h} * region.width;
  int32_t ink = 0, paper = 255;
  for (int64_t seen = 0; ink < 255 && (seen += histogram[ink]) < total / 10;) ++ink;
  for (int64_t seen = 0; paper > 0 && (seen += histogram[paper]) < total / 10;) --paper;
  if (paper - ink < 40) return 0;
  const int32_t threshold = (ink + paper) / 2;

  // The rows a character's ink may reach beyond the band (a slant, a loose band), and the
  // few beyond those: a character's ink ends at some row near each edge of the band, while a
  // frame, a dark body or a shadow at the side runs on. Further off a plate may print a
  // dark band (a city's or state's name) or have its rim, which say nothing of the character.
  const int32_t slack = std::max(1, h / 8), reach = slack + std::max(2, h / 8);
  int result = 0;
  for (int side = 0; side < 2; ++side) {
    const int32_t x0 = side == 0 ? 0 : region.width - strip, x1 = x0 + strip - 1;
    if (DarkRowShare(region, top + slack, bottom - slack, x0, x1, threshold) < 40) continue;
    const int32_t above = LightRowIn(region, top - reach, top + slack, x0, x1, threshold);
    const int32_t below = LightRowIn(region, bottom - slack, bottom + reach, x0, x1, threshold);
    // A side without rows above and below the band cannot tell a character from a frame.
    if (above < 0 && below < 0) continue;
    if (above == 0 || below == 0) continue;
    result |= side == 0 ? kNaInkAtLeft : kNaInkAtRight;
  }
  return result;
}

int NaWidenTowardInk(const RecognitionCandidate* candidate, int32_t image_width, int sides, int32_t columns,
                     int32_t* left, int32_t* right) {
  *left = candidate->left;
  *right = candidate->right;
  const int32_t dw = std::min(columns, (candidate->right - candidate->left + 1) * 30 / 100);
  if (dw <= 0 || image_width <= 0) return 0;
  if (sides & kNaInkAtLeft) *left = std::max(candidate->left - dw, 0);
  if (sides & kNaInkAtRight) *right = std::min(candidate->right + dw, image_width - 1);
  return *left < candidate->left || *right > candidate->right ? 1 : 0;
}
