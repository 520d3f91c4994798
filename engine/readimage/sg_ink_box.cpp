/*
 * Moves the left and right sides of a character's box to fit the image: outwards over connected
 * ink, or inwards past grey columns at its edges. Both functions turn the box into inclusive pixel
 * ranges clamped to the image, decide in whole pixels and write a side back in hundredths. They
 * share no state, and an early return leaves the box untouched.
 */
#include "sg_ink_box.h"

#include <algorithm>
#include <vector>

namespace {

// Rounds down below zero too, where plain division would round towards zero: 250 gives 2, -50
// gives -1 and -100 gives -1.
int32_t FloorPixel(int32_t hundredths) { return hundredths >= 0 ? hundredths / 100 : -((-hundredths + 99) / 100); }

}  // namespace

void SgWidenBoxToInk(const ImageArray& piece, int32_t box_top, int32_t box_bottom, int32_t* box_left,
                     int32_t* box_right) {
  if (!ImArrayValid(piece) || piece.kind != 1 || !piece.grey8 || piece.width <= 0 || piece.height <= 0) return;
  if (*box_right <= *box_left || box_bottom <= box_top) return;
  // Inclusive pixel ranges of the box (right and bottom exclusive in hundredths).
  const int32_t r0 = std::max(0, FloorPixel(box_top));
  const int32_t r1 = std::min(piece.height - 1, FloorPixel(box_bottom - 1));
  const int32_t c0 = std::max(0, FloorPixel(*box_left));
  const int32_t c1 = std::min(piece.width - 1, FloorPixel(*box_right - 1));
  if (r0 > r1 || c0 > c1) return;
  // With 40 rows the window reaches 10 columns beyond either side, and the fill does not follow
  // ink past it.
  const int32_t reach = std::max(1, (r1 - r0 + 1) / 4);
  const int32_t w0 = std::max(0, c0 - reach), w1 = std::min(piece.width - 1, c1 + reach);
  const int32_t ww = w1 - w0 + 1, wh = r1 - r0 + 1;
  std::vector<uint8_t> seen(static_cast<size_t>(ww) * wh, 0);
  std::vector<int32_t> stack;
  auto ink = [&](int32_t y, int32_t x) { return piece.grey8[y][x] < 128; };
  auto push = [&](int32_t y, int32_t x) {
    uint8_t& s = seen[static_cast<size_t>(y - r0) * ww + (x - w0)];
    if (s || !ink(y, x)) return;
    s = 1;
    stack.push_back((y - r0) * ww + (x - w0));
  };
  for (int32_t y = r0; y <= r1; ++y)
    for (int32_t x = c0; x <= c1; ++x) push(y, x);
  int32_t lo = c0, hi = c1;
  bool any = false;
  while (!stack.empty()) {
    const int32_t i = stack.back();
    stack.pop_back();
    const int32_t y = r0 + i / ww, x = w0 + i % ww;
    any = true;
    lo = std::min(lo, x);
    hi = std::max(hi, x);
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const int32_t ny = y + dy, nx = x + dx;
        if (ny >= r0 && ny <= r1 && nx >= w0 && nx <= w1) push(ny, nx);
      }
  }
  if (!any) return;
  // A pixel of blur or of the template's placement is no stroke of its own.
  const int32_t slack = std::max(1, wh / 40);
  // With 40 rows slack is 1: from c0 = 10, ink reaching column 9 changes nothing, and ink reaching
  // column 8 sets the left side to 800. The right side adds one column because it is exclusive.
  if (c0 - lo > slack) *box_left = std::min(*box_left, lo * 100);
  if (hi - c1 > slack) *box_right = std::max(*box_right, (hi + 1) * 100);
}

void SgTrimBoxToCore(const ImageArray& grey, int32_t row_top, int32_t row_bottom, int32_t* box_left,
                     int32_t* box_right) {
  constexpr int32_t kMinContrast = 24;
  if (!ImArrayValid(grey) || grey.kind != 1 || !grey.grey8 || grey.width <= 0 || grey.height <= 0) return;
  if (*box_right <= *box_left || row_bottom < row_top) return;
  const int32_t r0 = std::max(0, row_top), r1 = std::min(grey.height - 1, row_bottom);
  const int32_t c0 = std::max(0, FloorPixel(*box_left));
  const int32_t c1 = std::min(grey.width - 1, FloorPixel(*box_right - 1));
  if (r0 > r1 || c1 - c0 + 1 < 3) return;
  int32_t histogram[256] = {};
  std::vector<int32_t> darkest(static_cast<size_t>(c1 - c0 + 1), 255);
  for (int32_t y = r0; y <= r1; ++y)
    for (int32_t x = c0; x <= c1; ++x) {
      const uint8_t g = grey.grey8[y][x];
      ++histogram[g];
      darkest[static_cast<size_t>(x - c0)] = std::min<int32_t>(darkest[static_cast<size_t>(x - c0)], g);
    }
  const int64_t n = int64_t{c1 - c0 + 1} * (r1 - r0 + 1);
  auto level = [&](int64_t rank) {
    int64_t seen = 0;
    for (int32_t g = 0; g < 256; ++g) {
      seen += histogram[g];
      if (seen > rank) return g;
    }
    return 255;
  };
  const int32_t low = level(n * 5 / 100), high = level(n * 95 / 100);
  if (high - low < kMinContrast) return;
  const int32_t mid = low + (high - low) / 2;
  // Smear is grey: a side standing on paper already is left alone.
  const int32_t paper = high - (high - low) / 8;
  // With levels 40 and 200, mid is 120 and paper 180: a column whose darkest pixel is 150 is
  // smear, while 120 or 180 ends the run.
  auto smear = [&](int32_t x) {
    const int32_t d = darkest[static_cast<size_t>(x - c0)];
    return d > mid && d < paper;
  };
  int32_t first = c0, last = c1;
  while (first <= c1 && smear(first)) ++first;
  while (last >= first && smear(last)) --last;
  // When nearly every column is smear there is no core to trim to, so the box stays.
  if (last - first + 1 < 2) return;
  const int32_t rows = r1 - r0 + 1;
  const int32_t slack = std::max(1, rows / 40), most = std::max(1, rows / 8);
  // With 80 rows slack is 2 and most is 10, so 15 smear columns move a side by 10 only. The outer
  // max and min keep a side from moving outwards.
  if (first - c0 > slack) *box_left = std::max(*box_left, std::min(first, c0 + most) * 100);
  if (c1 - last > slack) *box_right = std::min(*box_right, (std::max(last, c1 - most) + 1) * 100);
}
