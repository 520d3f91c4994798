// Drawn letters for the tail test: ink 0 on 255, rings with and without a 'Q' tail.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "cm_abi.h"

namespace usa_shape_test {

// A character image, ink 0 on 255.
struct Image {
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<uint8_t*> rows;
  CmImageArray array{};
  Image(int width, int height) : pixels(height, std::vector<uint8_t>(width, 255)) {
    for (auto& r : pixels) rows.push_back(r.data());
    array.width = width;
    array.height = height;
    array.kind = 1;
    array.grey8 = rows.data();
  }
  void Fill(int top, int bottom, int left, int right, uint8_t v = 0) {
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) pixels[y][x] = v;
  }
};

// An elliptic ring 14 x 30 (stroke about 3) at columns 3-16 of a 24 x 36 image, slanted by
// `slant` columns per row below the middle (negative: the bottom to the left); `tail` adds a
// stroke from inside the bowl down to the right, 3 rows below it.
inline Image Letter(double slant, bool tail) {
  Image im(24, 36);
  const double cx = 10, cy = 16, rx = 7, ry = 15;
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 24; ++x) {
      const double u = (x - slant * (y - cy) - cx) / rx, v = (y - cy) / ry;
      const double r = std::sqrt(u * u + v * v);
      const double inner = 1 - 3.0 / rx;
      bool ink = r <= 1.0 && r >= inner;
      if (tail) {
        // From (cx + 1, cy + 8) to (cx + 7, cy + 18), 3 columns wide.
        const double t = (y - (cy + 8)) / 10.0;
        const double along = cx + 1 + 6 * t + slant * (y - cy);
        ink = ink || (t >= 0 && t <= 1 && std::fabs(x - along) <= 1.5);
      }
      if (ink) im.pixels[y][x] = 0;
    }
  return im;
}

}  // namespace usa_shape_test
