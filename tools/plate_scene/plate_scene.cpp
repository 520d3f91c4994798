// Plate scenes: flat plate, projective placement, background clutter, blur and noise.
#include "plate_scene.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include "glyph_render.h"
#include "image/im_transform.h"

namespace plate_scene {

namespace {

// Channels stay doubles on a nominal 0 to 255 scale and may run past 255 while the scene is built;
// rounding and clipping wait for the final copy into the image array.
struct Rgb {
  double r, g, b;
};

// Pixels lie row by row in one vector, so (x, y) is p[y * w + x]. The ink box starts inside out,
// so that the first inked pixel sets it through min and max; FlatPlate fills it and Render reads
// it for the text corners.
struct Canvas {
  int w, h;
  double ink_left = 1e9, ink_right = -1e9, ink_top = 1e9, ink_bottom = -1e9;
  std::vector<Rgb> p;
  Canvas(int width, int height, Rgb fill) : w(width), h(height), p(size_t(width) * height, fill) {}
  Rgb& at(int x, int y) { return p[size_t(y) * w + x]; }
  // Bilinear reading with pixel values at whole coordinates: x = 2.25 mixes columns 2 and 3 as 75
  // % to 25 %. Clamping the point and capping x1 and y1 keeps the four reads inside the picture at
  // its right and bottom edges.
  Rgb Sample(double x, double y) const {
    x = std::clamp(x, 0.0, w - 1.0);
    y = std::clamp(y, 0.0, h - 1.0);
    const int x0 = int(x), y0 = int(y), x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const double fx = x - x0, fy = y - y0;
    auto mix = [&](const Rgb& a, const Rgb& b, double t) {
      return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
    };
    const Rgb top = mix(p[size_t(y0) * w + x0], p[size_t(y0) * w + x1], fx);
    const Rgb bottom = mix(p[size_t(y1) * w + x0], p[size_t(y1) * w + x1], fx);
    return mix(top, bottom, fy);
  }
};

// The right and bottom edges are exclusive. The rectangle is cut to the canvas, so a caller may
// pass one that hangs over the edge, and an empty one draws nothing.
void FillRect(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour) {
  for (int y = std::max(0, y0); y < std::min(c.h, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(c.w, x1); ++x) c.at(x, y) = colour;
}

// The flat plate: white ground, dark border, a blue band at the left, the text in
// the plate typeface filling the rest.
Canvas FlatPlate(const std::string& text, int width) {
  // Width 360 gives 360 * 110 / 520 = 76.15, so 76 rows, with a border of 360 / 110 = 3 pixels and
  // a band of 360 * 45 / 520 = 31.
  const int height = std::max(12, int(std::lround(width * 110.0 / 520.0)));
  Canvas c(width, height, {235, 235, 230});
  const int border = std::max(1, width / 110);
  FillRect(c, 0, 0, width, border, {30, 30, 30});
  FillRect(c, 0, height - border, width, height, {30, 30, 30});
  FillRect(c, 0, 0, border, height, {30, 30, 30});
  FillRect(c, width - border, 0, width, height, {30, 30, 30});
  const int band = width * 45 / 520;
  FillRect(c, border, border, border + band, height - border, {20, 60, 160});

  // Lettering as plates are made: 75 mm characters in cells of 43 mm (digits), 23 mm ('1')
  // and 47 mm (letters) with 3.5 mm on either side, and a 16 mm blank between groups.
  glyphs::Renderer renderer;
  const glyphs::FontFace& font = glyphs::FontByName("OSP-DIN");
  const double mm = width / 520.0;
  const int char_height = std::max(8, int(std::lround(75 * mm)));
  auto cell = [](char ch) { return ch == '1' ? 23.0 : (ch >= '0' && ch <= '9') ? 43.0 : 47.0; };
  double total = 0;
  // A '1' takes 23 + 27 = 50 mm, as much as another digit's 43 + 7, so a group's length does not
  // depend on its digits. "CA 1234 AB" comes to 4 * 54 + 4 * 50 + 2 * 16 = 448 mm.
  for (char ch : text) total += ch == ' ' ? 16.0 : cell(ch) + (ch == '1' ? 27.0 : 7.0);
  // Centres the text in the 475 mm right of the band: 448 mm of text starts at 45 + 27 / 2 = 58.5
  // mm. A total over 475 moves the start left instead of narrowing the letters.
  double x = (45 + (475 - total) / 2) * mm + border;
  const int top = (height - char_height) / 2;
  for (char ch : text) {
    if (ch == ' ') {
      x += 16 * mm;
      continue;
    }
    const double side = (ch == '1' ? 13.5 : 3.5) * mm, w = cell(ch) * mm;
    glyphs::GlyphStyle style;
    const double natural = renderer.InkWidth(font, uint8_t(ch), char_height, style);
    // The glyph is stretched or squeezed until its ink fills the cell, within limits that keep its
    // shape recognisable. The floor of 1 on the natural width prevents a division by zero for a
    // glyph without ink.
    style.width_factor = std::clamp(w / std::max(natural, 1.0), 0.6, 1.6);
    if (ch == '1') style.width_factor = 1.0;
    const glyphs::Coverage g = renderer.Render(font, uint8_t(ch), char_height, style);
    // Where the width factor was capped, the glyph does not fill its cell, so what is left over is
    // split evenly on both sides.
    const int x0 = int(std::lround(x + side + (w - g.width) / 2));
    for (int gy = 0; gy < g.height; ++gy)
      for (int gx = 0; gx < g.width; ++gx) {
        const int px = x0 + gx, py = top + gy;
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        const double a = g.at(gx, gy);
        // Faint edge pixels are drawn but do not widen the ink box. Its right and bottom are
        // exclusive edges, hence the + 1.
        if (a > 0.5) {
          c.ink_left = std::min(c.ink_left, double(px));
          c.ink_right = std::max(c.ink_right, px + 1.0);
          c.ink_top = std::min(c.ink_top, double(py));
          c.ink_bottom = std::max(c.ink_bottom, py + 1.0);
        }
        Rgb& o = c.at(px, py);
        o = {o.r + (20 - o.r) * a, o.g + (20 - o.g) * a, o.b + (20 - o.b) * a};
      }
    x += 2 * side + w;
  }
  return c;
}

// A 1-2-1 filter in two passes, rows into a copy and then columns back from it; working in place
// would feed blurred neighbours into the next pixel. The weights add up to 1, so even areas keep
// their tone, and edge pixels stand in for neighbours outside.
void Blur(Canvas& c) {
  Canvas out = c;
  const double k[3] = {0.25, 0.5, 0.25};
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      Rgb s{0, 0, 0};
      for (int d = -1; d <= 1; ++d) {
        const Rgb& v = c.at(std::clamp(x + d, 0, c.w - 1), y);
        s.r += v.r * k[d + 1];
        s.g += v.g * k[d + 1];
        s.b += v.b * k[d + 1];
      }
      out.at(x, y) = s;
    }
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      Rgb s{0, 0, 0};
      for (int d = -1; d <= 1; ++d) {
        const Rgb& v = out.at(x, std::clamp(y + d, 0, c.h - 1));
        s.r += v.r * k[d + 1];
        s.g += v.g * k[d + 1];
        s.b += v.b * k[d + 1];
      }
      c.at(x, y) = s;
    }
}

}  // namespace

// Paints the ground and clutter, sets the plate over them, then blurs and adds noise to the whole,
// so the plate's edges soften like the rest. One generator serves all the draws in turn: a draw
// added or removed changes what follows it.
Scene Render(const Options& o) {
  std::mt19937 random(o.seed);
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  Canvas scene(o.width, o.height, {0, 0, 0});
  // Ground: a soft vertical gradient of a random tone.
  const Rgb base{uniform(60, 160), uniform(60, 160), uniform(60, 160)};
  for (int y = 0; y < o.height; ++y)
    for (int x = 0; x < o.width; ++x) {
      // Brightness runs from 0.75 of the tone at the top to nearly 1.25 at the bottom, so the
      // brightest tone of 160 stays below 200.
      const double t = 0.75 + 0.5 * y / o.height;
      scene.at(x, y) = {base.r * t, base.g * t, base.b * t};
    }
  for (int i = 0; i < o.clutter; ++i) {
    const int x0 = int(uniform(0, o.width)), y0 = int(uniform(0, o.height));
    // Odd indices give long bars 3 to 7 pixels high, even ones give boxes, so the default of 8
    // makes four of both.
    const bool bar = i % 2 == 1;
    const int w = bar ? int(uniform(o.width / 4.0, o.width / 1.5)) : int(uniform(20, o.width / 3.0));
    const int h = bar ? int(uniform(3, 8)) : int(uniform(20, o.height / 3.0));
    const double tone = uniform(20, 235);
    FillRect(scene, x0, y0, x0 + w, y0 + h, {tone, tone * uniform(0.8, 1.2), tone * uniform(0.8, 1.2)});
  }

  Scene s;
  if (o.plate_width > 0) {
    // The flat plate is drawn at twice its final width, so that letters keep detail when they are
    // sampled down. A plate_width of 180 gives a 360 x 76 canvas and a height ph of 38.
    const Canvas plate = FlatPlate(o.text, o.plate_width * 2);
    const double pw = o.plate_width, ph = pw * plate.h / plate.w;
    // Keeps the range for cx from turning inside out: 180 + 20 fits in 640, which leaves centres
    // from 100 to 540.
    if (pw + 20 > o.width || ph * 3 > o.height) throw std::runtime_error("plate does not fit the picture");
    const double cx = uniform(pw / 2 + 10, o.width - pw / 2 - 10);
    const double cy = uniform(ph + 10, o.height - ph - 10);
    const double angle = o.rotation * M_PI / 180.0;
    const double lx[4] = {-pw / 2, pw / 2, pw / 2, -pw / 2};
    const double shrink = 1.0 - o.perspective;
    // Corners run clockwise from the top left, and the right edge is shortened about its middle:
    // at 0.06, a left edge of 38 pixels faces a right one of 35.72. Since rows grow downwards, a
    // positive angle in the loop below turns the plate clockwise.
    const double ly[4] = {-ph / 2, -ph / 2 * shrink, ph / 2 * shrink, ph / 2};
    for (int i = 0; i < 4; ++i) {
      s.columns[i] = cx + lx[i] * std::cos(angle) - ly[i] * std::sin(angle);
      s.rows[i] = cy + lx[i] * std::sin(angle) + ly[i] * std::cos(angle);
    }
    // Flat-plate points into the scene, bilinear between the corners (close enough for
    // the small perspective of these scenes).
    auto place = [&](double fx, double fy, double* row, double* column) {
      const double u = fx / plate.w, v = fy / plate.h;
      *column = (1 - v) * ((1 - u) * s.columns[0] + u * s.columns[1]) + v * ((1 - u) * s.columns[3] + u * s.columns[2]);
      *row = (1 - v) * ((1 - u) * s.rows[0] + u * s.rows[1]) + v * ((1 - u) * s.rows[3] + u * s.rows[2]);
    };
    place(plate.ink_left, plate.ink_top, &s.text_rows[0], &s.text_columns[0]);
    place(plate.ink_right, plate.ink_top, &s.text_rows[1], &s.text_columns[1]);
    place(plate.ink_right, plate.ink_bottom, &s.text_rows[2], &s.text_columns[2]);
    place(plate.ink_left, plate.ink_bottom, &s.text_rows[3], &s.text_columns[3]);
    // A darker car body around the plate.
    FillRect(scene, int(cx - pw), int(cy - 1.5 * ph), int(cx + pw), int(cy + 1.5 * ph), {40, 45, 50});
    // The plate's bounding box with a spare pixel around it, so that rounding cannot cut off an
    // edge. It may reach outside the picture; the copy loop skips those pixels.
    const int x0 = int(std::floor(*std::min_element(s.columns, s.columns + 4))) - 1;
    const int x1 = int(std::ceil(*std::max_element(s.columns, s.columns + 4))) + 1;
    const int y0 = int(std::floor(*std::min_element(s.rows, s.rows + 4))) - 1;
    const int y1 = int(std::ceil(*std::max_element(s.rows, s.rows + 4))) + 1;
    std::vector<double> px, py;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        px.push_back(x);
        py.push_back(y);
      }
    // Scene pixels into plate pixels: the map from the quadrangle to the flat plate.
    ImQuadMapPoints(s.columns, s.rows, plate.w, plate.h, px.data(), py.data(), int32_t(px.size()));
    // The mapping replaced the scene coordinates in px and py by plate coordinates. This loop must
    // visit pixels in the order of the one that filled them; k advances in the loop header, so a
    // skipped pixel still counts.
    size_t k = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x, ++k) {
        if (x < 0 || y < 0 || x >= o.width || y >= o.height) continue;
        if (px[k] < 0 || py[k] < 0 || px[k] > plate.w - 1 || py[k] > plate.h - 1) continue;
        scene.at(x, y) = plate.Sample(px[k], py[k]);
      }
  }
  Blur(scene);

  std::normal_distribution<double> noise(0.0, o.noise);
  s.image = ImCreateArray(o.height, o.width, o.colour ? 2 : 1);
  if (!ImArrayValid(s.image)) throw std::runtime_error("out of memory");
  auto clip = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
  for (int y = 0; y < o.height; ++y)
    for (int x = 0; x < o.width; ++x) {
      const Rgb& v = scene.at(x, y);
      if (o.colour) {
        s.image.red8[y][x] = clip(v.r + noise(random));
        s.image.green8[y][x] = clip(v.g + noise(random));
        s.image.blue8[y][x] = clip(v.b + noise(random));
      } else {
        // The grey picture takes one noise draw per pixel where the colour one takes three, and
        // its noise is added after the conversion to grey.
        s.image.grey8[y][x] = clip(ImGreyOf(clip(v.r), clip(v.g), clip(v.b)) + noise(random));
      }
    }
  return s;
}

// Accepts grey (kind 1) and RGB (kind 2) arrays. The result of fclose counts too, because buffered
// data may reach the disk only then.
bool WriteJpeg(const ImageArray& image, const std::string& path, int quality) {
  if (!ImArrayValid(image) || (image.kind != 1 && image.kind != 2)) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = image.width;
  cinfo.image_height = image.height;
  cinfo.input_components = image.kind == 2 ? 3 : 1;
  cinfo.in_color_space = image.kind == 2 ? JCS_RGB : JCS_GRAYSCALE;
  // The defaults are chosen from the input colour space, so they come after it is set, and before
  // the quality, whose tables they would otherwise overwrite.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // Three bytes per pixel serve both kinds; a grey row uses the first third.
  std::vector<uint8_t> row(size_t(image.width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = cinfo.next_scanline;
    if (image.kind == 2) {
      for (int x = 0; x < image.width; ++x) {
        row[3 * x] = image.red8[y][x];
        row[3 * x + 1] = image.green8[y][x];
        row[3 * x + 2] = image.blue8[y][x];
      }
    } else {
      std::copy(image.grey8[y], image.grey8[y] + image.width, row.begin());
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(file) == 0;
}

}  // namespace plate_scene
