// Drawn plate regions for the character-finding tests: a plate with a frame and a row (or two)
// of font glyphs, optionally sheared, light on dark or dark on light, with the glyph boxes.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../../image/image_array.h"
#include "glyph_render.h"

namespace fctest {

struct Box {
  int left, top, right, bottom;  // inclusive, region pixels; columns at the middle row
};

struct PlateLayout {
  int height = 64, width = 280;
  std::string text = "K7B4M29";
  std::string second_row;  // two-row plates
  int glyph_height = 30;
  int gap = 8;             // columns between glyphs
  int plate_grey = 205, ink_grey = 35, surround_grey = 90, frame_grey = 35;
  int frame = 2;           // frame width, 0 none
  int margin_x = 14, margin_y = 8;  // plate edge to text
  double stroke = 0.0;     // stroke growth as a share of the glyph height
  double shear = 0.0;      // columns per row, positive leans the top to the right
  double noise = 2.0;      // grey sigma
  unsigned seed = 7;
  const char* font = "DejaVuSansCondensed-Bold";
  int left_offset = -1;    // text start column; -1 centres the text
};

struct Plate {
  ImageArray image = kImInvalidArray;  // owned
  std::vector<Box> glyphs;             // row after row
  int plate_top = 0, plate_bottom = 0, plate_left = 0, plate_right = 0;
  Plate() = default;
  Plate(const Plate&) = delete;
  Plate& operator=(const Plate&) = delete;
  Plate(Plate&& o) noexcept : image(o.image), glyphs(std::move(o.glyphs)) {
    plate_top = o.plate_top, plate_bottom = o.plate_bottom, plate_left = o.plate_left, plate_right = o.plate_right;
    o.image = kImInvalidArray;
  }
  ~Plate() {
    if (ImArrayValid(image)) ImFreeArray(&image);
  }
};

inline glyphs::Renderer& SharedRenderer() {
  static glyphs::Renderer renderer;
  return renderer;
}

inline Plate DrawPlate(const PlateLayout& layout) {
  Plate plate;
  int h = layout.height, w = layout.width;
  std::vector<double> canvas(static_cast<size_t>(h) * w, layout.surround_grey);
  auto& renderer = SharedRenderer();
  const glyphs::FontFace& font = glyphs::FontByName(layout.font);
  std::vector<std::string> rows{layout.text};
  if (!layout.second_row.empty()) rows.push_back(layout.second_row);
  int row_gap = layout.glyph_height / 3;
  int text_height = static_cast<int>(rows.size()) * layout.glyph_height + (static_cast<int>(rows.size()) - 1) * row_gap;
  std::vector<std::vector<glyphs::Coverage>> pictures;
  int widest = 0;
  glyphs::GlyphStyle style;
  style.stroke = layout.stroke;
  for (const std::string& row : rows) {
    std::vector<glyphs::Coverage> pics;
    int width = 0;
    for (char ch : row) {
      pics.push_back(renderer.Render(font, static_cast<unsigned char>(ch), layout.glyph_height, style));
      width += pics.back().width + layout.gap;
    }
    width -= layout.gap;
    widest = std::max(widest, width);
    pictures.push_back(std::move(pics));
  }
  int text_left = layout.left_offset >= 0 ? layout.left_offset : (w - widest) / 2;
  int text_top = (h - text_height) / 2;
  plate.plate_left = text_left - layout.margin_x;
  plate.plate_right = text_left + widest - 1 + layout.margin_x;
  plate.plate_top = text_top - layout.margin_y;
  plate.plate_bottom = text_top + text_height - 1 + layout.margin_y;
  auto at = [&](int x, int y) -> double& { return canvas[static_cast<size_t>(y) * w + x]; };
  for (int y = std::max(0, plate.plate_top); y <= std::min(h - 1, plate.plate_bottom); ++y)
    for (int x = std::max(0, plate.plate_left); x <= std::min(w - 1, plate.plate_right); ++x) {
      bool in_frame = layout.frame > 0 && (y < plate.plate_top + layout.frame || y > plate.plate_bottom - layout.frame ||
                                         x < plate.plate_left + layout.frame || x > plate.plate_right - layout.frame);
      at(x, y) = in_frame ? layout.frame_grey : layout.plate_grey;
    }
  for (size_t r = 0; r < rows.size(); ++r) {
    int x0 = text_left + (widest - [&] {
      int width = 0;
      for (auto& p : pictures[r]) width += p.width + layout.gap;
      return width - layout.gap;
    }()) / 2;
    int y0 = text_top + static_cast<int>(r) * (layout.glyph_height + row_gap);
    for (const glyphs::Coverage& pic : pictures[r]) {
      int gl = w, gr = -1, gt = h, gb = -1;
      for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
          double c = pic.at(x, y);
          if (c <= 0) continue;
          int X = x0 + x, Y = y0 + y;
          if (X < 0 || X >= w || Y < 0 || Y >= h) continue;
          at(X, Y) = at(X, Y) * (1 - c) + layout.ink_grey * c;
          if (c >= 0.5) gl = std::min(gl, X), gr = std::max(gr, X), gt = std::min(gt, Y), gb = std::max(gb, Y);
        }
      plate.glyphs.push_back(Box{gl, gt, gr, gb});
      x0 += pic.width + layout.gap;
    }
  }
  // Shear about the middle row: the point (x, y) moves to x + shear (mid - y).
  double mid = (h - 1) / 2.0;
  std::vector<double> sheared(canvas.size(), layout.surround_grey);
  for (int y = 0; y < h; ++y) {
    double shift = layout.shear * (mid - y);
    for (int x = 0; x < w; ++x) {
      double sx = x - shift;
      int ix = static_cast<int>(std::floor(sx));
      double f = sx - ix;
      double a = (ix >= 0 && ix < w) ? at(ix, y) : layout.surround_grey;
      double b = (ix + 1 >= 0 && ix + 1 < w) ? at(ix + 1, y) : layout.surround_grey;
      sheared[static_cast<size_t>(y) * w + x] = a * (1 - f) + b * f;
    }
  }
  for (Box& b : plate.glyphs) {
    // Upright glyphs lean after the shear: their box is taken at the glyph's middle row.
    double shift = layout.shear * (mid - (b.top + b.bottom) / 2.0);
    b.left = static_cast<int>(std::lround(b.left + shift));
    b.right = static_cast<int>(std::lround(b.right + shift));
  }
  std::mt19937 random(layout.seed);
  std::normal_distribution<double> noise(0.0, layout.noise > 0 ? layout.noise : 1.0);
  plate.image = ImCreateArray(h, w, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double v = sheared[static_cast<size_t>(y) * w + x] + (layout.noise > 0 ? noise(random) : 0.0);
      plate.image.grey8[y][x] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    }
  return plate;
}

// A grey image filled by a function of (x, y).
template <typename F>
ImageArray MakeImage(int h, int w, F f) {
  ImageArray a = ImCreateArray(h, w, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) a.grey8[y][x] = static_cast<uint8_t>(f(x, y));
  return a;
}

// Same size and the same samples, row by row.
inline bool Same(const ImageArray& a, const ImageArray& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = 0; y < a.height; ++y)
    if (std::memcmp(a.grey8[y], b.grey8[y], static_cast<size_t>(a.width)) != 0) return false;
  return true;
}

}  // namespace fctest
