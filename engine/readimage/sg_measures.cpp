// Measures of a piece's grey appearance for the non-character rules.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "../image/im_components.h"
#include "sg_nonchar.h"

namespace {

bool Grey8(const ImageArray& a) { return ImArrayValid(a) && a.kind == 1 && a.width > 0 && a.height > 0; }

// Coordinates outside the image are pulled back to the nearest edge pixel, so a window hanging
// over the border continues the border's grey and gains no artificial contrast there.
uint8_t Clamped(const ImageArray& g, int32_t y, int32_t x) {
  y = std::clamp(y, 0, g.height - 1);
  x = std::clamp(x, 0, g.width - 1);
  return g.grey8[y][x];
}

uint8_t OrZero(const ImageArray& g, int32_t y, int32_t x) {
  return (y >= 0 && x >= 0 && y < g.height && x < g.width) ? g.grey8[y][x] : 0;
}

// The image rows top..bottom and columns left..right, pixels outside 0.
ImageArray CropWindow(const ImageArray& grey, int32_t top, int32_t bottom, int32_t left, int32_t right) {
  ImageArray w = ImCreateArray(bottom - top + 1, right - left + 1, 1);
  if (!ImArrayValid(w)) return w;
  for (int32_t y = 0; y < w.height; ++y)
    for (int32_t x = 0; x < w.width; ++x) w.grey8[y][x] = OrZero(grey, top + y, left + x);
  return w;
}

// Contrast across the columns: each column is summed over the rows that lie inside the window, and
// the gap between the brightest and darkest sum is divided by the row count, giving grey levels
// per pixel. 0 when no row is left after clipping.
int32_t ColumnContrast(const ImageArray& w, int32_t first_row, int32_t last_row) {
  first_row = std::max(first_row, 0);
  last_row = std::min(last_row, w.height - 1);
  const int32_t rows = last_row - first_row + 1;
  if (rows <= 0) return 0;
  int64_t lo = INT64_MAX, hi = INT64_MIN;
  for (int32_t x = 0; x < w.width; ++x) {
    int64_t s = 0;
    for (int32_t y = first_row; y <= last_row; ++y) s += w.grey8[y][x];
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  }
  return static_cast<int32_t>((hi - lo) / rows);
}

// Contrast along the rows of a narrow strip. The divisor is fixed at 3, so the result is in grey
// levels per pixel only for a strip three columns wide, which is what SgPieceStrokeEnds passes.
int32_t RowContrast(const ImageArray& w, int32_t first_row, int32_t last_row, int32_t first_column,
                    int32_t last_column) {
  first_row = std::max(first_row, 0);
  last_row = std::min(last_row, w.height - 1);
  first_column = std::max(first_column, 0);
  last_column = std::min(last_column, w.width - 1);
  if (first_row > last_row || first_column > last_column) return 0;
  int64_t lo = INT64_MAX, hi = INT64_MIN;
  for (int32_t y = first_row; y <= last_row; ++y) {
    int64_t s = 0;
    for (int32_t x = first_column; x <= last_column; ++x) s += w.grey8[y][x];
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  }
  return static_cast<int32_t>((hi - lo) / 3);
}

}  // namespace

// Mean of a grey histogram with outliers left out: the plain mean and the mean absolute deviation
// come first, then only bins within that deviation are averaged. With 9 pixels at 100 and 1 at 200
// the mean is 110 and the deviation 18, so bins 92..128 count and the result is 100. An empty
// histogram gives 128.
int32_t SgRobustMean(const int64_t h[256]) {
  int64_t total = 0, sum = 0;
  for (int i = 0; i < 256; ++i) {
    total += h[i];
    sum += i * h[i];
  }
  if (total == 0) return 128;
  const int64_t mean = sum / total;
  int64_t spread = 0;
  for (int i = 0; i < 256; ++i) spread += std::llabs(i - mean) * h[i];
  spread /= total;
  int64_t t = 0, s = 0;
  for (int64_t i = std::max<int64_t>(0, mean - spread); i <= std::min<int64_t>(255, mean + spread); ++i) {
    t += h[i];
    s += i * h[i];
  }
  return static_cast<int32_t>(t == 0 ? mean : s / t);
}

// k-means on the grey histogram, so a round costs the same however large the window is. The
// centres come out in rising order with their shares in thousandths of the pixels. Returns 1 with
// *out untouched when an argument is out of range, else 0.
int SgGreyClusters(const ImageArray& window, int32_t k, int32_t low, int32_t high, int32_t step, SgClusters* out) {
  if (k < 3 || k > 10 || low > high || step < 0 || step > 99 || !Grey8(window)) return 1;
  int64_t hist[256] = {};
  for (int32_t y = 0; y < window.height; ++y)
    for (int32_t x = 0; x < window.width; ++x) ++hist[window.grey8[y][x]];
  const int64_t pixels = int64_t{window.width} * window.height;
  for (;;) {
    int32_t c[10];
    // Starting centres are evenly spaced from low and stop short of high: low 60, high 160 and k
    // 10 give 60, 70, ... 150.
    for (int32_t i = 0; i < k; ++i) c[i] = std::clamp(low + i * (high - low) / k, 0, 255);
    int64_t members[10] = {};
    for (int round = 0; round < 1000; ++round) {
      int64_t sums[10] = {};
      std::fill(members, members + 10, 0);
      for (int g = 0; g < 256; ++g) {
        if (!hist[g]) continue;
        int32_t best = 0;
        for (int32_t i = 1; i < k; ++i)
          if (std::abs(g - c[i]) < std::abs(g - c[best])) best = i;
        sums[best] += g * hist[g];
        members[best] += hist[g];
      }
      bool moved = false;
      for (int32_t i = 0; i < k; ++i) {
        // A centre that won no pixels goes to 0, where it may still pick up dark greys in the next
        // round. Centres that end at 0 are dropped when the result is written.
        const int32_t next = members[i] ? static_cast<int32_t>(sums[i] / members[i]) : 0;
        moved |= next != c[i];
        c[i] = next;
      }
      if (!moved) break;
    }
    int32_t share[10];
    for (int32_t i = 0; i < k; ++i) {
      c[i] = std::clamp(c[i], 0, 255);
      share[i] = static_cast<int32_t>(1000 * members[i] / pixels);
    }
    for (int32_t pass = 0; pass < k; ++pass)
      for (int32_t i = 0; i + 1 < k; ++i)
        if (c[i] > c[i + 1]) {
          std::swap(c[i], c[i + 1]);
          std::swap(share[i], share[i + 1]);
        }
    int32_t n = 0;
    for (int32_t i = 0; i < k; ++i)
      if (c[i] != 0) {
        out->centres[n] = c[i];
        out->shares[n] = share[i];
        ++n;
      }
    out->count = n;
    out->contrast = n > 0 ? std::abs(out->centres[n - 1] - out->centres[0]) : 0;
    if (n < 4) return 0;
    bool close = false;
    for (int32_t i = 0; i + 1 < n; ++i) close |= out->shares[i + 1] - out->shares[i] < step;
    if (!close) return 0;
    // n never exceeds k, so the next attempt has fewer centres and the loop must end; n is at
    // least 4 here, so k stays at 3 or more.
    k = n - 1;
  }
}

// Repaints the region of greys low..high connected to the start pixel through its four sides, and
// returns the number of pixels painted. It writes into the caller's pixels although the array is
// passed as const. Pixels already holding `paint` stop the fill, which keeps it finite even when
// `paint` lies within low..high.
int64_t SgFillRegion(const ImageArray& w, int32_t column, int32_t row, int32_t low, int32_t high, int32_t paint) {
  // The fill's nesting, kept on an explicit stack: children are pushed in reverse so they run
  // in the order a recursive fill would run them.
  struct Call {
    int32_t x, y, depth;
  };
  std::vector<Call> stack{{column, row, 1}};
  int64_t painted = 0;
  auto fillable = [&](int32_t x, int32_t y) {
    if (y < 0 || x < 0 || y >= w.height || x >= w.width) return false;
    const int v = w.grey8[y][x];
    return v >= low && v <= high && v != paint;
  };
  while (!stack.empty()) {
    const Call c = stack.back();
    stack.pop_back();
    // The pixel is tested again when popped, because a run painted since it was pushed may have
    // covered it. Calls nested deeper than 1000 are dropped, so a very winding region can stay
    // partly unpainted.
    if (c.depth > 1000 || !fillable(c.x, c.y)) continue;
    int32_t a = c.x, b = c.x;
    while (fillable(a - 1, c.y)) --a;
    while (fillable(b + 1, c.y)) ++b;
    for (int32_t x = a; x <= b; ++x) w.grey8[c.y][x] = static_cast<uint8_t>(paint);
    painted += b - a + 1;
    for (int32_t x = b; x >= a; --x) {
      stack.push_back({x, c.y + 1, c.depth + 1});
      stack.push_back({x, c.y - 1, c.depth + 1});
    }
  }
  return painted;
}

// The working window passes through stages whose order matters: raw grey for the means and
// clusters, then ink whitened for dark_rest, then white regions repainted while they are counted.
// Returns 1 for unusable input and 3 when memory runs out, in both cases before any field of the
// piece is written.
int SgPieceGreyMeasures(SgPiece* piece, const ImageArray& grey) {
  const ImageArray& ink = piece->image;
  if (!Grey8(grey) || !Grey8(ink) || ink.width < 3) return 1;
  const int32_t h = ink.height, w = ink.width;
  ImageArray win = ImCreateArray(h + 6, w + 6, 1);
  if (!ImArrayValid(win)) return 3;
  int64_t ink_sum = 0, ink_count = 0, bg_sum = 0, bg_count = 0;
  for (int32_t y = 0; y < h + 6; ++y)
    for (int32_t x = 0; x < w + 6; ++x) {
      const uint8_t v = Clamped(grey, piece->top - 3 + y, piece->left - 3 + x);
      win.grey8[y][x] = v;
      // The three-pixel margin takes part in the clustering but not in the ink and background
      // means.
      if (y < 3 || x < 3 || y >= h + 3 || x >= w + 3) continue;
      if (ink.grey8[y - 3][x - 3] == 0) {
        ink_sum += v;
        ++ink_count;
      } else {
        bg_sum += v;
        ++bg_count;
      }
    }
  const int32_t ink_mean = static_cast<int32_t>(ink_sum / std::max<int64_t>(ink_count, 1));
  const int32_t bg_mean = static_cast<int32_t>(bg_sum / std::max<int64_t>(bg_count, 1));
  int32_t low = ink_mean, high = bg_mean;
  // Means closer than 50, or a background darker than the ink, would give too narrow or a reversed
  // range, so the centres start 25 either side of the midpoint: ink 120 and background 140 give
  // 105..155.
  if (bg_mean - ink_mean < 50) {
    const int32_t m = (ink_mean + bg_mean) / 2;
    low = std::max(0, m - 25);
    high = std::min(255, m + 25);
  }
  const int64_t n = std::max<int64_t>(ink_count + bg_count, 1);
  SgClusters clusters{};
  if (SgGreyClusters(win, 10, low, high, 20, &clusters)) {
    ImFreeArray(&win);
    return 1;
  }
  const int32_t c0 = clusters.count > 0 ? clusters.centres[0] : 0;
  const int32_t c1 = clusters.count > 0 ? clusters.centres[clusters.count - 1] : 0;
  const int32_t k = std::abs(c1 - c0);
  piece->contrast = 4 * k;
  // 125/8192 is 1000/65536: contrast and brightest centre, each as a share of 256, multiplied and
  // put in thousandths. k 128 and c1 192 give 375.
  piece->contrast_pm = k * c1 * 125 / 8192;
  piece->dark_fraction = clusters.count > 0 ? clusters.shares[0] : 0;
  piece->bright_centre_pm = c1 * 125 / 32;
  piece->darkest_centre = c0;
  piece->brightest_centre = c1;
  // Whitens the ink and a one-pixel ring around it, so that dark_rest counts only pixels of the
  // ink's mean grey lying apart from the strokes. The margin keeps the ring inside the window.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (ink.grey8[y][x] == 0)
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) win.grey8[y + 3 + dy][x + 3 + dx] = 255;
  int64_t equal = 0;
  for (int32_t y = 3; y <= h + 2; ++y)
    for (int32_t x = 3; x <= w + 2; ++x) equal += win.grey8[y][x] == static_cast<uint8_t>(ink_mean);
  piece->dark_rest = std::clamp(static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(equal)) * 1000.0 / n)),
                                1, 1000);
  int64_t contour = 0;
  for (int32_t y = 0; y < h; ++y) contour += (ink.grey8[y][0] != 0) + (ink.grey8[y][w - 1] != 0);
  for (int32_t x = 0; x < w; ++x) contour += (ink.grey8[0][x] != 0) + (ink.grey8[h - 1][x] != 0);
  for (int32_t y = 1; y <= h - 2; ++y)
    for (int32_t x = 1; x <= w - 2; ++x) {
      if (ink.grey8[y][x] != 0) continue;
      bool edge = false;
      for (int32_t dy = -1; dy <= 1 && !edge; ++dy)
        for (int32_t dx = -1; dx <= 1 && !edge; ++dx) edge = ink.grey8[y + dy][x + dx] != 0;
      if (edge) {
        ++contour;
        win.grey8[y + 3][x + 3] = 255;
      }
    }
  piece->contour = static_cast<int32_t>(contour * 1000 / n);
  int32_t regions = 0;
  for (int32_t y = 3; y <= h + 2; ++y)
    for (int32_t x = 3; x <= w + 2; ++x) {
      if (win.grey8[y][x] != 255) continue;
      // The paint must stay outside 254..255, or the scan would count the same region again.
      // Multiples of 10 modulo 256 are even, so only 254 can occur, first at region 51 (510 -
      // 256), and it becomes 253.
      int32_t paint = (10 * regions) % 256;
      if (paint == 254) paint = 253;
      SgFillRegion(win, x, y, 254, 255, paint);
      ++regions;
    }
  piece->piece_count = regions;
  piece->grey_done = 1;
  ImFreeArray(&win);
  return 0;
}

// Compares the brightness on the left and right of the strokes, relative to their depth. Each row
// gives the brightest pixel of either side band and the darkest one inside the ink, and robust
// means over the rows settle the three levels. The piece's box must match its image's size, since
// window and mask are indexed alike.
int SgPieceSideAsymmetry(SgPiece* piece, const ImageArray& grey, char symbol, int32_t* value) {
  (void)symbol;
  (void)value;
  const ImageArray& ink = piece->image;
  if (!Grey8(grey) || !Grey8(ink) || ink.width < 3) return 1;
  const int32_t h = ink.height, w = ink.width + 8;
  ImageArray win = CropWindow(grey, piece->top, piece->bottom, piece->left - 4, piece->right + 4);
  ImageArray mask = ImCreateArray(h, w, 1);
  ImageArray left = ImCreateClearedArray(h, w, 1);
  ImageArray right = ImCreateClearedArray(h, w, 1);
  auto release = [&]() {
    ImFreeArray(&win);
    ImFreeArray(&mask);
    ImFreeArray(&left);
    ImFreeArray(&right);
  };
  if (!ImArrayValid(win) || !ImArrayValid(mask) || !ImArrayValid(left) || !ImArrayValid(right)) {
    release();
    return 3;
  }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) mask.grey8[y][x] = (x < 4 || x >= w - 4) ? 255 : ink.grey8[y][x - 4];
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w;) {
      if (mask.grey8[y][x] != 0) {
        ++x;
        continue;
      }
      const int32_t s = x;
      while (x < w && mask.grey8[y][x] == 0) ++x;
      const int32_t e = x;
      // The pixel touching the run is skipped on both sides and the next three are marked: a run
      // in columns 10..12 marks 6..8 on the left and 14..16 on the right.
      for (int32_t c = s - 4; c <= s - 2; ++c)
        if (c >= 0 && c < w) left.grey8[y][c] = 1;
      for (int32_t c = e + 1; c <= e + 3; ++c)
        if (c >= 0 && c < w) right.grey8[y][c] = 1;
    }
  ImageArray inner = ImErodeNonWhite(mask, 3, 3);
  if (!ImArrayValid(inner)) {
    release();
    return 3;
  }
  ImInvertArray(inner);
  int64_t hl[256] = {}, hd[256] = {}, hr[256] = {};
  for (int32_t y = 0; y < h; ++y) {
    // A row without marked pixels enters the histograms with these start values; SgRobustMean
    // leaves them out as long as such rows are few.
    int32_t bl = 0, dk = 255, br = 0;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t v = win.grey8[y][x];
      if (left.grey8[y][x]) bl = std::max(bl, v);
      if (inner.grey8[y][x] == 255) dk = std::min(dk, v);
      if (right.grey8[y][x]) br = std::max(br, v);
    }
    ++hl[bl];
    ++hd[dk];
    ++hr[br];
  }
  ImFreeArray(&inner);
  release();
  const int32_t l = SgRobustMean(hl), d = SgRobustMean(hd), r = SgRobustMean(hr);
  const int32_t spread = std::max(std::abs(r - d), std::abs(l - d));
  // With levels 200 left, 160 right and 40 in the ink, the spread is 160 and the result 250. A
  // spread of 0 means all three levels are equal, so that branch gives 0 without dividing.
  piece->lr_contrast = spread == 0 ? 1000 * std::abs(l - r) : 1000 * std::abs(l - r) / spread;
  piece->side_done = 1;
  return 0;
}

// Tells whether the stroke really ends at the piece's top and bottom. The grey change along the
// stroke across each end is set against the contrast between columns there, and the larger ratio
// is kept, at most 1000. A stroke that runs on past both ends changes little and scores low.
// Pieces under six rows get -1 and return 5.
int SgPieceStrokeEnds(SgPiece* piece, const ImageArray& grey) {
  const ImageArray& ink = piece->image;
  if (ImArrayValid(ink) && ink.height < 6) {
    piece->i_measure = -1;
    return 5;
  }
  if (!Grey8(grey) || !Grey8(ink) || ink.width < 3) return 1;
  const int32_t h = ink.height, w = ink.width;
  ImageArray win = CropWindow(grey, piece->top - 3, piece->bottom + 3, piece->left, piece->right);
  if (!ImArrayValid(win)) return 3;
  // The window starts three rows above the piece, so rows 3..8 are the piece's first six and h -
  // 3..h + 2 its last six.
  const int32_t top_spread = ColumnContrast(win, 3, 8);
  const int32_t bottom_spread = ColumnContrast(win, h - 3, h + 2);
  int64_t sum = 0;
  const int32_t rows = win.height;
  for (int32_t y = 0; y < rows; ++y) {
    int32_t best = -1;
    for (int32_t x = 0; x < w; ++x)
      if (win.grey8[y][x] < 255 && (best < 0 || win.grey8[y][x] < win.grey8[y][best])) best = x;
    sum += best < 0 ? w / 2 : best;
  }
  // Mean column of each row's darkest pixel, rounded; a row that is wholly 255 counts as the
  // middle. The clamp keeps the three-column strip around it inside the piece, which needs the
  // width of at least 3 checked above.
  const int32_t n = std::clamp(static_cast<int32_t>((rows / 2 + sum) / rows), 1, w - 2);
  // Seven rows across each end, four inside the piece and three beyond it.
  const int32_t t = RowContrast(win, 0, 6, n - 1, n + 1);
  const int32_t b = RowContrast(win, h - 1, h + 5, n - 1, n + 1);
  ImFreeArray(&win);
  piece->i_measure = std::min<int32_t>(1000, std::max(b * 1000 / std::max(bottom_spread, 1),
                                                       t * 1000 / std::max(top_spread, 1)));
  return 0;
}

bool SgBarLikeStroke(const SgCandidate* option, const SgHypothesis* h) {
  if (!option || !h || (option->symbol != 'I' && option->symbol != '1')) return false;
  const SgExpertRun* run = h->line ? h->line->run : nullptr;
  if (!run || option->piece_index < 0 || option->piece_index >= SgPieceCount(h)) return false;
  // Measured on a copy, so the hypothesis's own piece keeps its i_measure.
  SgPiece piece = *SgGetPiece(h, option->piece_index);
  if (SgPieceStrokeEnds(&piece, run->grey) != 0) return false;
  // Ratios of 300 at the top and 200 at the bottom give 300, a bar; one end that stops clearly, at
  // 700, is enough to refuse.
  return piece.i_measure >= 0 && piece.i_measure <= 550;
}
