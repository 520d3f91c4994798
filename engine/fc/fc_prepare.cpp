// Image preparation: the artificial-region test, the colour filter of raw sensor regions,
// and the contrast estimation with its grey table.
#include <algorithm>
#include <cstring>

#include "fc_internal.h"

namespace {

// Red pixel position (row parity, column parity) of each pattern.
const int kRedRow[5] = {0, 0, 1, 0, 1};
// Entry 0 is a filler so that patterns 1 to 4 index directly. Together the four cover each
// combination of parities, so PatternOf finds a match for any pair of 0 and 1.
const int kRedColumn[5] = {0, 0, 1, 1, 0};

int PatternOf(int red_row, int red_column) {
  for (int p = 1; p <= 4; ++p)
    if (kRedRow[p] == red_row && kRedColumn[p] == red_column) return p;
  return 1;
}

}  // namespace

// An odd offset swaps the parity of the red position, an even one leaves it. Pattern 1 with row
// offset 1 and column offset 0 moves red to (1, 0), which is pattern 4. Values outside 1 to 4 come
// back unchanged.
int FcAdjustPattern(int pattern, int32_t row_offset, int32_t column_offset) {
  if (pattern < 1 || pattern > 4) return pattern;
  return PatternOf(kRedRow[pattern] ^ (row_offset & 1), kRedColumn[pattern] ^ (column_offset & 1));
}

// Fills in the two missing colours of each pixel from the mean of its neighbours. The outermost
// rows and columns lack neighbours and stay at the cleared value.
ImageArray FcDemosaic(const ImageArray& source, int pattern) {
  if (pattern < 1 || pattern > 4 || source.kind != 1) return kImInvalidArray;
  int32_t w = source.width, h = source.height;
  ImageArray out = ImCreateClearedArray(h, w, 2);
  if (!ImArrayValid(out)) return out;
  int rr = kRedRow[pattern], rc = kRedColumn[pattern];
  uint8_t** s = source.grey8;
  for (int32_t y = 1; y + 1 < h; ++y) {
    bool red_row = (y & 1) == rr;
    for (int32_t x = 1; x + 1 < w; ++x) {
      int own = s[y][x];
      int sides = (s[y - 1][x] + s[y + 1][x] + s[y][x - 1] + s[y][x + 1]) / 4;
      int diagonals = (s[y - 1][x - 1] + s[y - 1][x + 1] + s[y + 1][x - 1] + s[y + 1][x + 1]) / 4;
      int horizontal = (s[y][x - 1] + s[y][x + 1]) / 2;
      int vertical = (s[y - 1][x] + s[y + 1][x]) / 2;
      bool red_column = (x & 1) == rc;
      int r, g, b;
      // Red and blue sit diagonally to each other with green at their sides. A green pixel on a
      // red row has red to the left and right and blue above and below; on the other rows it is
      // the reverse.
      if (red_row && red_column) {
        r = own, g = sides, b = diagonals;
      } else if (!red_row && !red_column) {
        b = own, g = sides, r = diagonals;
      } else if (red_row) {
        g = own, r = horizontal, b = vertical;
      } else {
        g = own, b = horizontal, r = vertical;
      }
      out.red8[y][x] = static_cast<uint8_t>(r);
      out.green8[y][x] = static_cast<uint8_t>(g);
      out.blue8[y][x] = static_cast<uint8_t>(b);
    }
  }
  return out;
}

// Looks for pictures made of near-black and near-white only. A row of the middle third counts if
// none of its pixels between one and four fifths of the width lies strictly between the two
// limits. With 11 rows and a limit of 50 percent, six such rows give 24 and five give 0.
int FcArtificialTest(FcConfig* config, FcRequest*, FcState* state) {
  const ImageArray& region = *state->region;
  int32_t h = region.height, w = region.width;
  int32_t y0 = h / 3, y1 = 2 * h / 3, x0 = w / 5, x1 = std::min(4 * w / 5, w - 1);
  int32_t rows = y1 - y0 + 1, bw_rows = 0;
  for (int32_t y = y0; y <= y1 && y < h; ++y) {
    bool bw = true;
    for (int32_t x = x0; x <= x1 && bw; ++x) {
      int v = region.grey8[y][x];
      if (v > config->detect_ai_min_pixel_value && v < config->detect_ai_max_pixel_value) bw = false;
    }
    if (bw) ++bw_rows;
  }
  int result = (bw_rows * 100 >= rows * config->detect_ai_min_nof_artificial_lines) ? 24 : 0;
  state->last_result = result;
  return result;
}

namespace {

// Finds dark and bright levels from the whole region and the contrast from its inner window, then
// builds the normalised picture. The state's images and levels are replaced only at the very end,
// so a failure leaves them as they were.
int EstimateContrast(FcConfig* config, FcState* state) {
  const ImageArray& region = *state->region;
  int32_t w = region.width, h = region.height;
  if (h < 9 || w < 20) return 38;

  ImageArray grey = kImInvalidArray;
  if (config->cfa_mask_used != -1) {
    config->cfa_mask_used =
        FcAdjustPattern(config->cfa_mask_used, state->region_row_offset, state->region_column_offset);
    ImageArray colour = FcDemosaic(region, config->cfa_mask_used);
    if (!ImArrayValid(colour)) return 1;
    grey = ImConvertToGrey(colour);
    ImFreeArray(&colour);
  } else {
    grey = ImCopyArray(region);
  }
  if (!ImArrayValid(grey)) return 1;

  // Margins that leave no proper window are replaced by the middle three fifths of the columns,
  // and below by the middle third of the rows.
  int32_t cl = state->left_margin, cr = w - state->right_margin - 1;
  if (cl < 0 || cr < cl || cr >= w || cr < 0) cl = w / 5, cr = 4 * w / 5;
  int32_t rt = state->top_margin, rb = h - state->bottom_margin - 1;
  if (rt < 0 || rb < rt || rb >= h || rb < 0) rt = h / 3, rb = 2 * h / 3;

  int64_t inner[256] = {0}, total[256] = {0};
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = grey.grey8[y];
    bool inner_row = y >= rt && y <= rb;
    for (int32_t x = 0; x < w; ++x) {
      ++total[row[x]];
      if (inner_row && x >= cl && x <= cr) ++inner[row[x]];
    }
  }
  int64_t n = int64_t{w} * h, f = 0;
  for (int k = 0; k < 256; ++k) f += inner[k];
  int lo = 0, hi = 255;
  while (lo < 255 && total[lo] == 0) ++lo;
  while (hi > 0 && total[hi] == 0) --hi;

  // The dark level is the grey value at which the darkest pixels reach the wanted share: at 2
  // percent of 10000 pixels, the first value with 200 pixels at or below it. It is raised to
  // must_be_black_gray_value if lower.
  int64_t dark_target = n * config->min_percentage_black_pixels / 100;
  int64_t acc = 0;
  int i = 1;
  for (; i <= 256; ++i) {
    acc += total[i - 1];
    if (acc >= dark_target) break;
  }
  int dark = std::max(config->must_be_black_gray_value, std::min(i, 256) - 1);
  int64_t bright_target = n * config->min_percentage_white_pixels / 100;
  acc = total[255];
  int j = 254;
  // Stops at bin 0 at the latest: a near-black region must not walk below the histogram.
  while (acc < bright_target && j > 0) {
    acc += total[j];
    --j;
  }
  // j has already moved past the last bin added, hence j + 1.
  int bright = std::min(config->must_be_white_gray_value, j + 1);

  int contrast = -1, high_mean = 0, threshold = 0;
  if (f >= 1) {
    int low_mean;
    int64_t restricted = 0;
    if (bright >= dark)
      for (int k = std::max(dark, 0); k <= std::min(bright, 255); ++k) restricted += inner[k];
    // With the levels crossed or no inner pixel between them there is nothing to split, so the
    // levels themselves serve as the two means.
    if (bright < dark || restricted == 0) {
      threshold = (bright + dark) / 2;
      low_mean = dark;
      high_mean = bright;
    } else {
      // Tries each threshold between the levels and keeps the one with the largest variance
      // between the two classes. Pixels below t form the dark class, so each step moves bin t - 1
      // over to it.
      int d0 = std::max(dark, 0), b0 = std::min(bright, 255);
      double m = 0;
      for (int k = d0; k <= b0; ++k) m += k * (static_cast<double>(inner[k]) / restricted);
      double w0 = 0, m0 = 0, best = -1;
      threshold = d0;
      for (int t = d0; t <= b0; ++t) {
        if (t > d0) {
          double p = static_cast<double>(inner[t - 1]) / restricted;
          w0 += p;
          m0 += (t - 1) * p;
        }
        // An empty class would mean a division by zero; its score is 0 either way.
        double a = w0 == 0 ? m0 : m0 / w0;
        double b = w0 == 1 ? m - m0 : (m - m0) / (1 - w0);
        double score = (1 - w0) * w0 * (b - a) * (b - a);
        // Equal scores move the threshold up to the last of them.
        if (score >= best) best = score, threshold = t;
      }
      int64_t s0 = 0, c0 = 0, s1 = 0, c1 = 0;
      for (int k = d0; k < threshold; ++k) s0 += k * inner[k], c0 += inner[k];
      for (int k = threshold; k <= b0; ++k) s1 += k * inner[k], c1 += inner[k];
      low_mean = c0 ? static_cast<int>(s0 / c0) : 0;
      high_mean = c1 ? static_cast<int>(s1 / c1) : 0;
    }
    // The distance of the levels caps the contrast.
    contrast = std::min(high_mean - low_mean, bright - dark);
    // -1 means "not estimated"; a reversed pair of levels has no contrast at all.
    if (contrast < 0) contrast = 0;
  }

  uint8_t table[256];
  for (int k = 0; k < 256; ++k) table[k] = static_cast<uint8_t>(k);
  bool identity = true;
  if (contrast >= 21) {
    identity = false;
    // Stretches the occupied range to 0 to 255: with lo 50 and hi 150, grey 100 becomes 127. The
    // division is reached only for k strictly between the two, so hi - lo is not zero there.
    for (int k = 0; k < 256; ++k)
      table[k] = k <= lo ? 0 : k >= hi ? 255 : static_cast<uint8_t>((k - lo) * 255 / (hi - lo));
  } else if (contrast != -1 && high_mean < 127) {
    identity = false;
    // Faint and dark: a fourfold gain centred on the threshold. With threshold 60, grey 60 becomes
    // 127 and 70 becomes 167, while 28 and below fall to 0.
    for (int k = 0; k < 256; ++k) table[k] = static_cast<uint8_t>(std::clamp(127 - 4 * threshold + 4 * k, 0, 255));
  }
  ImageArray normalised = ImCopyArray(grey);
  if (!ImArrayValid(normalised)) {
    ImFreeArray(&grey);
    return 1;
  }
  if (!identity)
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = normalised.grey8[y];
      for (int32_t x = 0; x < w; ++x) row[x] = table[row[x]];
    }
  // Both new images exist by now, so the old ones can go.
  if (ImArrayValid(state->grey_region)) ImFreeArray(&state->grey_region);
  if (ImArrayValid(state->normalised_region)) ImFreeArray(&state->normalised_region);
  state->grey_region = grey;
  state->normalised_region = normalised;
  std::memcpy(state->grey_table, table, 256);
  state->grey_table_valid = 1;
  state->dark_level = dark;
  state->bright_level = bright;
  state->contrast = contrast;
  return 0;
}

}  // namespace

int FcEstimateContrast(FcConfig* config, FcRequest*, FcState* state) {
  int result = EstimateContrast(config, state);
  state->last_result = result;
  return result;
}
