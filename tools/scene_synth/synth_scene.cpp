/*
 * Draws a plate flat, sets it into a made-up street in perspective and degrades the result as a
 * camera would, keeping the true place of every character. DrawPlate paints sheeting, frame, band,
 * fixings, lettering and dirt on a canvas of its own and notes the ink boxes. Render chooses the
 * view, paints the background, and uses one projective map both to resample the plate and to place
 * the truth. Light, blur, interlace and noise follow, and the pixels are clipped to bytes at the
 * very end. A single Random runs through all of this, so the order and number of draws are part of
 * the result.
 */
#include "synth_scene.h"

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "glyph_render.h"
#include "synth_typeface.h"

namespace synth {

namespace {

// Nominally 0 to 255, but light and gain may push values beyond that; they are clipped when Render
// fills the pixel bytes.
struct Rgb {
  double r = 0, g = 0, b = 0;
};

Rgb Mix(const Rgb& a, const Rgb& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(const Rgb& a, double k) { return {a.r * k, a.g * k, a.b * k}; }

struct Canvas {
  int w = 0, h = 0;
  std::vector<Rgb> p;
  Canvas(int width, int height, Rgb fill) : w(width), h(height), p(size_t(width) * height, fill) {}
  Rgb& at(int x, int y) { return p[size_t(y) * w + x]; }
  const Rgb& at(int x, int y) const { return p[size_t(y) * w + x]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  // Pixels outside the canvas and zero cover are ignored, and cover above 1 is capped, so the
  // drawing routines can pass on what they compute without checks.
  void Blend(int x, int y, const Rgb& c, double a) {
    if (Inside(x, y) && a > 0) at(x, y) = Mix(at(x, y), c, std::min(a, 1.0));
  }
  // Bilinear, with pixel values at whole coordinates; points outside take the nearest edge pixel.
  Rgb Sample(double x, double y) const {
    x = std::clamp(x, 0.0, w - 1.0);
    y = std::clamp(y, 0.0, h - 1.0);
    const int x0 = int(x), y0 = int(y), x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const double fx = x - x0, fy = y - y0;
    return Mix(Mix(at(x0, y0), at(x1, y0), fx), Mix(at(x0, y1), at(x1, y1), fx), fy);
  }
};

struct NamedRgb {
  const char* name;
  Rgb rgb;
};
// Gold sheeting is a dull yellow, well lighter than the blue or black it is set on.
constexpr NamedRgb kColours[] = {
    {"BLACK", {25, 25, 28}},   {"DARK", {25, 25, 28}},     {"WHITE", {236, 236, 230}}, {"LIGHT", {236, 236, 230}},
    {"BLUE", {25, 60, 150}},   {"RED", {180, 30, 30}},     {"YELLOW", {238, 196, 40}}, {"GOLD", {212, 170, 70}},
    {"GREEN", {30, 115, 60}},  {"ORANGE", {230, 120, 30}}, {"GREY", {150, 150, 150}},  {"GRAY", {150, 150, 150}},
    {"SILVER", {150, 150, 150}}, {"BROWN", {110, 70, 40}}};

// An unknown name falls back to near black for text and near white for the ground, which keeps the
// two apart.
Rgb Named(const std::string& name, bool text) {
  for (const NamedRgb& c : kColours)
    if (name == c.name) return c.rgb;
  return text ? Rgb{25, 25, 28} : Rgb{236, 236, 230};
}

double Grey(const Rgb& c) { return synth::Luma(c.r, c.g, c.b); }

}  // namespace

// Unlike Named it reports an unknown colour and leaves rgb alone, so a caller can keep the colour
// it had.
bool NamedColour(const std::string& name, double rgb[3]) {
  for (const NamedRgb& c : kColours)
    if (name == c.name) {
      rgb[0] = c.rgb.r, rgb[1] = c.rgb.g, rgb[2] = c.rgb.b;
      return true;
    }
  return false;
}

// The weights add up to 1, so a grey input keeps its value.
double Luma(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

namespace {

void FillRect(Canvas& c, double x0, double y0, double x1, double y1, const Rgb& colour, double alpha = 1) {
  for (int y = std::max(0, int(std::floor(y0))); y < std::min(c.h, int(std::ceil(y1))); ++y)
    for (int x = std::max(0, int(std::floor(x0))); x < std::min(c.w, int(std::ceil(x1))); ++x) {
      // Partial cover at the edges keeps thin strokes honest at every size.
      const double cx = std::clamp(std::min(x + 1.0, x1) - std::max(double(x), x0), 0.0, 1.0);
      // A rectangle from 2.25 to 5.5 covers pixel 2 by 0.75, pixels 3 and 4 fully and pixel 5 by
      // 0.5; the covers in x and y multiply.
      const double cy = std::clamp(std::min(y + 1.0, y1) - std::max(double(y), y0), 0.0, 1.0);
      c.Blend(x, y, colour, alpha * cx * cy);
    }
}

void FillEllipse(Canvas& c, double cx, double cy, double rx, double ry, const Rgb& colour, double alpha = 1,
                 double soft = 1) {
  if (rx <= 0 || ry <= 0) return;
  for (int y = std::max(0, int(cy - ry - soft - 1)); y < std::min(c.h, int(cy + ry + soft + 2)); ++y)
    for (int x = std::max(0, int(cx - rx - soft - 1)); x < std::min(c.w, int(cx + rx + soft + 2)); ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      // The scaled radius minus 1, times the smaller half-axis, is about the distance to the rim
      // in pixels, exact for a circle. Cover is one half on the rim and fades to none soft / 2
      // outside, so a large soft gives a blotch.
      const double d = (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
      c.Blend(x, y, colour, alpha * std::clamp(0.5 - d / soft, 0.0, 1.0));
    }
}

void FillRoundRect(Canvas& c, double x0, double y0, double x1, double y1, double radius, const Rgb& colour) {
  for (int y = std::max(0, int(y0)); y < std::min(c.h, int(std::ceil(y1))); ++y)
    for (int x = std::max(0, int(x0)); x < std::min(c.w, int(std::ceil(x1))); ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // Measures how far the pixel centre lies outside the rectangle shrunk by the radius; both
      // parts are zero inside it. Taking the radius off gives the distance to the rounded outline,
      // negative within.
      const double qx = std::max({x0 + radius - px, px - (x1 - radius), 0.0});
      const double qy = std::max({y0 + radius - py, py - (y1 - radius), 0.0});
      const double d = std::sqrt(qx * qx + qy * qy) - radius;
      c.Blend(x, y, colour, std::clamp(0.5 - d, 0.0, 1.0));
    }
}

void Line(Canvas& c, double xa, double ya, double xb, double yb, double thickness, const Rgb& colour) {
  const double length = std::hypot(xb - xa, yb - ya);
  // A segment shorter than a pixel is dropped, which also keeps the division by length squared
  // below from meeting zero.
  if (length < 1) return;
  const int x0 = std::max(0, int(std::min(xa, xb) - thickness - 1)), x1 = std::min(c.w, int(std::max(xa, xb) + thickness + 2));
  const int y0 = std::max(0, int(std::min(ya, yb) - thickness - 1)), y1 = std::min(c.h, int(std::max(ya, yb) + thickness + 2));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const double px = x + 0.5 - xa, py = y + 0.5 - ya;
      // t is the nearest point on the segment, 0 at one end and 1 at the other; clamping it rounds
      // the ends. With thickness 3, cover is full up to 1 pixel from the centre line and gone at
      // 2.
      const double t = std::clamp((px * (xb - xa) + py * (yb - ya)) / (length * length), 0.0, 1.0);
      const double d = std::hypot(px - t * (xb - xa), py - t * (yb - ya));
      c.Blend(x, y, colour, std::clamp(thickness / 2 + 0.5 - d, 0.0, 1.0));
    }
}

// Projective map of the plane, x' = (a x + b y + c) / (g x + h y + 1) and likewise y'.
struct Homography {
  double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Divides by w with m[8] included instead of a fixed 1, because the matrices from Inverse do not
  // have 1 there.
  Point Apply(Point p) const {
    const double w = m[6] * p.x + m[7] * p.y + m[8];
    return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
  }
  // This is the adjugate, without the division by the determinant: a common factor cancels when
  // Apply divides by w.
  Homography Inverse() const {
    const double* a = m;
    Homography r;
    r.m[0] = a[4] * a[8] - a[5] * a[7];
    r.m[1] = a[2] * a[7] - a[1] * a[8];
    r.m[2] = a[1] * a[5] - a[2] * a[4];
    r.m[3] = a[5] * a[6] - a[3] * a[8];
    r.m[4] = a[0] * a[8] - a[2] * a[6];
    r.m[5] = a[2] * a[3] - a[0] * a[5];
    r.m[6] = a[3] * a[7] - a[4] * a[6];
    r.m[7] = a[1] * a[6] - a[0] * a[7];
    r.m[8] = a[0] * a[4] - a[1] * a[3];
    return r;
  }
};

// The map taking (0,0) (w,0) (w,h) (0,h) onto the four corners.
Homography RectangleToQuad(double w, double h, const Point q[4]) {
  const Point src[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  // Eight equations for the eight unknown entries, two per corner, with the ninth column as the
  // right side.
  double a[8][9] = {};
  for (int i = 0; i < 4; ++i) {
    const double x = src[i].x, y = src[i].y, u = q[i].x, v = q[i].y;
    double* r1 = a[2 * i];
    double* r2 = a[2 * i + 1];
    // From u = (a x + b y + c) / (g x + h y + 1), multiplied out: a x + b y + c - u x g - u y h =
    // u.
    r1[0] = x, r1[1] = y, r1[2] = 1, r1[6] = -u * x, r1[7] = -u * y, r1[8] = u;
    r2[3] = x, r2[4] = y, r2[5] = 1, r2[6] = -v * x, r2[7] = -v * y, r2[8] = v;
  }
  for (int col = 0; col < 8; ++col) {
    // The row with the largest entry is swapped up first. This is needed from the start: the first
    // corner is (0, 0), so the first row has a zero in column 0.
    int pivot = col;
    for (int r = col + 1; r < 8; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    for (int k = 0; k < 9; ++k) std::swap(a[col][k], a[pivot][k]);
    for (int r = 0; r < 8; ++r) {
      if (r == col) continue;
      const double f = a[r][col] / a[col][col];
      for (int k = col; k < 9; ++k) a[r][k] -= f * a[col][k];
    }
  }
  Homography hm;
  // Elimination cleared the entries above and below the diagonal, so one division per row gives
  // the solution.
  for (int i = 0; i < 8; ++i) hm.m[i] = a[i][8] / a[i][i];
  hm.m[8] = 1;
  return hm;
}

struct FlatChar {
  char symbol;
  int line;
  double left, top, right, bottom;  // ink box in flat-plate pixels
};

struct FlatPlate {
  // Canvas has no default constructor, so a single pixel holds the place until DrawPlate puts the
  // real canvas in.
  Canvas canvas{1, 1, {}};
  std::vector<FlatChar> chars;
  BandTruth band;
};

// There is at least one line, even for empty text; "AB/1234" gives "AB" and "1234".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text)
    if (c == '/') lines.emplace_back();
    else lines.back() += c;
  return lines;
}

// Draws one glyph's coverage into the canvas and returns its ink box.
void PutGlyph(Canvas& c, const glyphs::Coverage& g, int x0, int y0, const Rgb& ink, double strength,
              double* box) {
  // The box starts inside out and stays so for a glyph without ink, which callers can tell by
  // right being below left. Cover of 0.25 or less is painted but not counted, so soft edges do not
  // widen the box. The box is not cut to the canvas.
  box[0] = 1e9, box[1] = 1e9, box[2] = -1e9, box[3] = -1e9;
  for (int gy = 0; gy < g.height; ++gy)
    for (int gx = 0; gx < g.width; ++gx) {
      const double a = g.at(gx, gy);
      if (a <= 0) continue;
      if (a > 0.25) {
        box[0] = std::min(box[0], double(x0 + gx));
        box[1] = std::min(box[1], double(y0 + gy));
        box[2] = std::max(box[2], x0 + gx + 1.0);
        box[3] = std::max(box[3], y0 + gy + 1.0);
      }
      c.Blend(x0 + gx, y0 + gy, ink, a * strength);
    }
}

// A line set as the country's plates are: each character at its width and place in the
// typeface, the whole line narrowed (never below the face's least condensed width, 60 % as a
// rule) when it is still too long, the characters set lower beyond that.
void SetFacedLine(Canvas& c, const PlateTypeface& face, const std::string& line, int li, double cell_top,
                  double cell, int lines, double left, double right, const glyphs::FontFace& font, double stroke,
                  bool good_light, const Rgb& ink, Random& rnd, glyphs::Renderer& renderer,
                  std::vector<FlatChar>* chars, double* line_share) {
  double share = lines == 1 ? rnd.Uniform(0.68, 0.78) : rnd.Uniform(0.74, 0.82);
  // The draw is made all the same, so that the rest of the scene stays as it was.
  if (face.equal_lines && line_share) {
    // The first line stores its share of the cell height and later ones take it over, so the lines
    // of such a face start from the same height.
    if (*line_share > 0) share = *line_share;
    else *line_share = share;
  }
  double char_height = cell * share;
  const double room = (right - left) * rnd.Uniform(0.88, 0.97);
  double unit = face.regular * char_height;  // W in pixels
  // The room is handed over in multiples of the unit, the measure in which the layout gives its
  // places and lengths.
  const SetLine set = LayoutLine(face, line, room / unit, li > 0);
  // If the layout is still too long, the unit shrinks until it just fills the room. Below the
  // narrowest allowed width the height drops too. With regular and least_condensed both 0.6 and a
  // height of 50, the unit starts at 30 and may fall to 18; a line that needs 15 gets the height
  // 15 / 0.36 = 41.
  if (set.length * unit > room) unit = room / std::max(set.length, 1e-9);
  if (unit < face.least_condensed * face.regular * char_height)
    char_height = unit / (face.least_condensed * face.regular);
  const int height = std::max(6, int(char_height));
  // Taken again from the whole-pixel height, since rounding changed the proportion.
  const double condensed = unit / (face.regular * height);
  const double x0 = left + (right - left - set.length * unit) / 2;
  const int top = int(std::lround(cell_top + (cell - height) / 2));
  const double wear = good_light ? rnd.Uniform(0.85, 1.0) : rnd.Uniform(0.6, 1.0);
  for (const SetChar& sc : set.chars) {
    glyphs::GlyphStyle gs;
    gs.stroke = stroke;
    const double natural = renderer.InkWidth(font, uint8_t(sc.symbol), height, gs);
    // A natural character keeps its own proportions, narrowed like the line and capped at its
    // place; others are stretched or squeezed to fill the place. The width factor then turns the
    // wanted ink width into a scale of the natural one.
    const double ink_width = sc.natural ? std::min(natural * condensed, sc.width * unit) : sc.width * unit;
    gs.width_factor = ink_width / std::max(natural, 1e-9);
    gs.phase_x = rnd.Uniform(0, 1);
    const glyphs::Coverage g = renderer.Render(font, uint8_t(sc.symbol), height, gs);
    // Centres the ink in its place, which matters for characters narrower than it.
    const double x = x0 + sc.left * unit + (sc.width * unit - ink_width) / 2;
    double box[4];
    PutGlyph(c, g, int(std::lround(x)), top, ink, wear, box);
    chars->push_back({sc.symbol, li, box[0], box[1], box[2], box[3]});
  }
  // Printed hyphens between the groups: ink, but no symbol of the registration.
  const double thickness = std::max(1.0, 0.12 * height);
  for (double centre : set.hyphens) {
    const double cx = x0 + centre * unit, half = face.hyphen * unit / 2, cy = top + height / 2.0;
    FillRect(c, cx - half, cy - thickness / 2, cx + half, cy + thickness / 2, ink, wear);
  }
}

// Paints from the back to the front. left and right hold the room for lettering: the band and the
// fixings push them inwards before the text is set, and dirt goes on last, over the letters.
// Fixings and dirt are noted in record, while character boxes and band go into the result.
FlatPlate DrawPlate(const Style& style, const std::string& text, int width, bool good_light, Random& rnd,
                    glyphs::Renderer& renderer, Scene* record) {
  const int height = std::max(16, int(std::lround(double(width) * style.rows / style.columns)));
  const auto jitter = [&](Rgb c, double amount) {
    // One factor changes the brightness of the whole colour, then small separate shifts tint its
    // channels.
    const double k = rnd.Uniform(1 - amount, 1 + amount);
    return Rgb{std::clamp(c.r * k + rnd.Uniform(-6, 6), 0.0, 255.0), std::clamp(c.g * k + rnd.Uniform(-6, 6), 0.0, 255.0),
               std::clamp(c.b * k + rnd.Uniform(-6, 6), 0.0, 255.0)};
  };
  const Rgb ground = jitter(Named(style.background, false), 0.05);
  const Rgb ink = jitter(Named(style.text_colour, true), 0.1);
  FlatPlate plate;
  plate.canvas = Canvas(width, height, ground);
  Canvas& c = plate.canvas;
  // Retroreflective sheeting is rarely even: a faint gradient from top to bottom.
  const double sheen = rnd.Uniform(-0.06, 0.06);
  // The factor runs from 1 - sheen at the top to about 1 + sheen at the bottom; a negative sheen
  // turns it round.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) c.at(x, y) = Scale(c.at(x, y), 1 + sheen * (2.0 * y / height - 1));

  // The smaller of the two scales counts, so frame and margins stay in proportion on plates that
  // are not long: 360 x 300 gives 360 / 520 = 0.69, not 300 / 110.
  const double unit = std::min(width / 520.0, height / 110.0);  // scale of a long plate's millimetre
  if (rnd.Chance(0.75)) {
    const double t = std::max(1.0, rnd.Uniform(4, 9) * unit), inset = rnd.Uniform(0, 5) * unit;
    FillRect(c, inset, inset, width - inset, inset + t, ink);
    FillRect(c, inset, height - inset - t, width - inset, height - inset, ink);
    FillRect(c, inset, inset, inset + t, height - inset, ink);
    FillRect(c, width - inset - t, inset, width - inset, height - inset, ink);
  }
  double left = rnd.Uniform(14, 26) * unit, right = width - rnd.Uniform(14, 26) * unit;
  if (style.band) {
    // The band is 45 of 520 parts of the width, but at most 42 % of the height.
    const double band = std::min(width * 45.0 / 520.0, height * 0.42);
    FillRect(c, 2 * unit, 2 * unit, band, height - 2 * unit, Rgb{20, 55, 150});
    const double cx = band / 2 + unit, cy = height * 0.33, r = band * 0.3;
    // Twelve yellow dots on a circle, 30 degrees apart.
    for (int i = 0; i < 12; ++i)
      FillEllipse(c, cx + r * std::cos(i * M_PI / 6), cy + r * std::sin(i * M_PI / 6), band * 0.045, band * 0.045,
                  {240, 200, 30});
    std::string code;
    // Takes the first three letters of the country and passes over other signs.
    for (char ch : style.country)
      if (std::isalpha(static_cast<unsigned char>(ch)) && code.size() < 3) code += ch;
    int code_height = std::max(4, int(height * 0.2));
    const auto render_code = [&](int h) {
      std::vector<glyphs::Coverage> gs;
      for (char ch : code)
        gs.push_back(renderer.Render(glyphs::FontByName("DejaVuSansCondensed-Bold"), uint8_t(ch), h,
                                     glyphs::GlyphStyle{}));
      return gs;
    };
    const auto code_width = [&](const std::vector<glyphs::Coverage>& gs, int h) {
      double w = 0;
      for (const glyphs::Coverage& g : gs) w += g.width;
      // Adds a gap of 0.12 of the height between letters. The test for an empty list is needed
      // because size() - 1 is unsigned and would wrap round at zero.
      return w + h * 0.12 * (gs.empty() ? 0 : gs.size() - 1);
    };
    std::vector<glyphs::Coverage> glyphs_of_code = render_code(code_height);
    // A real band holds its code: on a square plate's narrow band the letters are smaller.
    const double room = band - 2 * unit - 2;
    if (code_width(glyphs_of_code, code_height) > room && room > 0) {
      // Tries smaller heights one by one down to 3 and stops at the first that fits. Letters still
      // too wide are dropped, and code_height 0 then records a band without a code.
      for (int h = code_height - 1; h >= 3; --h) {
        glyphs_of_code = render_code(h);
        code_height = h;
        if (code_width(glyphs_of_code, h) <= room) break;
      }
      // Too small to hold letters: the band shows none.
      if (code_width(glyphs_of_code, code_height) > room) {
        glyphs_of_code.clear();
        code_height = 0;
      }
    }
    double x = (band - code_width(glyphs_of_code, code_height)) / 2 + unit;
    plate.band.right = band;
    plate.band.code_left = plate.band.code_right = 0;
    bool inked = false;
    for (const glyphs::Coverage& g : glyphs_of_code) {
      double box[4];
      PutGlyph(c, g, int(x), int(height * 0.62), {240, 240, 240}, 1.0, box);
      if (box[2] > box[0]) {
        // The first inked letter sets both limits. The flag is needed because they start at 0,
        // which a plain minimum would never leave.
        plate.band.code_left = inked ? std::min(plate.band.code_left, box[0]) : box[0];
        plate.band.code_right = inked ? std::max(plate.band.code_right, box[2]) : box[2];
        inked = true;
      }
      x += g.width + code_height * 0.12;
    }
    plate.band.code_height = code_height;
    left = band + rnd.Uniform(8, 16) * unit;
  }
  // Screws or rivets, outside the lettering.
  const int fixings = rnd.Chance(0.3) ? 0 : rnd.Chance(0.5) ? 2 : 4;
  record->fixings = fixings;
  if (fixings > 0) {
    const double r = rnd.Uniform(3, 5) * unit;
    const Rgb metal = jitter({160, 160, 155}, 0.15);
    const double xs[2] = {left + r, right - r};
    const std::vector<double> ys = fixings == 2 ? std::vector<double>{height * 0.5}
                                                : std::vector<double>{height * 0.2, height * 0.8};
    for (double fx : xs)
      for (double fy : ys) {
        FillEllipse(c, fx, fy, r * 1.25, r * 1.25, Scale(metal, 0.5));
        FillEllipse(c, fx, fy, r, r, metal);
        Line(c, fx - r * 0.7, fy, fx + r * 0.7, fy, std::max(1.0, r * 0.25), Scale(metal, 0.4));
      }
    // A fixing reaches 2.25 r inwards, one r to its centre and 1.25 r of dark rim, so moving the
    // limit by 2.5 r leaves the lettering clear of it.
    left += 2.5 * r;
    right -= 2.5 * r;
  }

  // Lettering: equal character heights, the style's typeface narrowed until every line fits.
  const std::vector<std::string> lines = SplitLines(text);
  const int n = int(lines.size());
  const double top_margin = rnd.Uniform(0.08, 0.12) * height, bottom_margin = rnd.Uniform(0.08, 0.12) * height;
  const double cell = (height - top_margin - bottom_margin) / n;
  const glyphs::FontFace& font = glyphs::FontByName(style.font);
  const double stroke = rnd.Uniform(-0.01, 0.02);
  const PlateTypeface* face = TypefaceOf(style);
  // Kept outside the loop so that the first line can pass its share of the height on to the next
  // ones.
  double line_share = 0;
  for (int li = 0; li < n; ++li) {
    const std::string& line = lines[size_t(li)];
    if (face) {
      SetFacedLine(c, *face, line, li, cell * li + top_margin, cell, n, left, right, font, stroke, good_light, ink,
                   rnd, renderer, &plate.chars, &line_share);
      continue;
    }
    int char_height = int(cell * (n == 1 ? rnd.Uniform(0.68, 0.78) : rnd.Uniform(0.74, 0.82)));
    double factor = 1.0;
    std::vector<double> natural;
    double gaps = 0, inks = 0;
    // Narrows the line first and lowers it only when that is not enough: as long as the factor
    // stays under 0.6, the height drops by 7 % and the widths are measured anew. It ends at a
    // height of 6 or after 30 tries.
    for (int attempt = 0; attempt < 30; ++attempt) {
      glyphs::GlyphStyle gs;
      gs.stroke = stroke;
      natural.clear();
      gaps = inks = 0;
      for (size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        natural.push_back(ch == ' ' ? 0.0 : renderer.InkWidth(font, uint8_t(ch), char_height, gs));
        inks += natural.back();
        // A blank has no width of its own but 0.22 of the height on both sides, so groups stand
        // 0.44 apart and letters 0.1.
        if (i + 1 < line.size()) gaps += (ch == ' ' || line[i + 1] == ' ') ? 0.22 * char_height : 0.1 * char_height;
      }
      const double room = (right - left) * rnd.Uniform(0.88, 0.97) - gaps;
      // The gaps were taken off the room already, so the factor applies to ink alone, and a short
      // line grows by 25 % at most.
      factor = std::min(1.25, room / std::max(inks, 1.0));
      if (factor >= 0.6 || char_height <= 6) break;
      char_height = int(char_height * 0.93);
    }
    factor = std::max(factor, 0.6);
    const double total = inks * factor + gaps;
    double x = left + (right - left - total) / 2;
    const int top = int(std::lround(top_margin + cell * li + (cell - char_height) / 2));
    const double wear = good_light ? rnd.Uniform(0.85, 1.0) : rnd.Uniform(0.6, 1.0);
    for (size_t i = 0; i < line.size(); ++i) {
      const char ch = line[i];
      if (ch != ' ') {
        glyphs::GlyphStyle gs;
        gs.stroke = stroke;
        gs.width_factor = factor;
        gs.phase_x = rnd.Uniform(0, 1);
        const glyphs::Coverage g = renderer.Render(font, uint8_t(ch), char_height, gs);
        double box[4];
        PutGlyph(c, g, int(std::lround(x)), top, ink, wear, box);
        plate.chars.push_back({ch, li, box[0], box[1], box[2], box[3]});
        // Advances by the measured width rather than the rendered one, and the gap rule below
        // repeats the one above, so that the line ends where total said and stays centred.
        x += natural[i] * factor;
      }
      if (i + 1 < line.size()) x += (ch == ' ' || line[i + 1] == ' ') ? 0.22 * char_height : 0.1 * char_height;
    }
  }

  // Dirt and wear: soft brownish blotches and specks over everything.
  record->dirt = rnd.Chance(good_light ? 0.3 : 0.6);
  if (record->dirt) {
    const int blotches = rnd.Int(2, 10);
    for (int i = 0; i < blotches; ++i)
      FillEllipse(c, rnd.Uniform(0, width), rnd.Uniform(0, height), rnd.Uniform(0.02, 0.12) * width,
                  rnd.Uniform(0.05, 0.3) * height, {rnd.Uniform(70, 120), rnd.Uniform(60, 95), rnd.Uniform(40, 70)},
                  rnd.Uniform(0.05, good_light ? 0.15 : 0.35), std::max(2.0, 0.05 * height));
    const int specks = rnd.Int(10, 80);
    for (int i = 0; i < specks; ++i)
      FillEllipse(c, rnd.Uniform(0, width), rnd.Uniform(0, height), rnd.Uniform(0.5, 2) * unit,
                  rnd.Uniform(0.5, 2) * unit, {rnd.Uniform(40, 110), rnd.Uniform(40, 90), rnd.Uniform(30, 70)},
                  rnd.Uniform(0.2, 0.7));
  }
  return plate;
}

void GaussianBlur(Canvas& c, double sigma) {
  // So small a sigma would hardly change a pixel, so the work is saved.
  if (sigma < 0.3) return;
  const int r = int(std::ceil(3 * sigma));
  std::vector<double> k(size_t(2 * r + 1));
  double sum = 0;
  // -i * i is minus i squared, as wanted. A radius of three sigma cuts off very little of the
  // curve (sigma 1 gives 7 weights), and dividing by the sum keeps the brightness.
  for (int i = -r; i <= r; ++i) sum += k[size_t(i + r)] = std::exp(-i * i / (2 * sigma * sigma));
  for (double& v : k) v /= sum;
  // Rows go from c into tmp and columns from tmp back into c, so no pass reads what it has already
  // blurred.
  Canvas tmp = c;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      Rgb s;
      for (int i = -r; i <= r; ++i) {
        const Rgb& v = c.at(std::clamp(x + i, 0, c.w - 1), y);
        const double w = k[size_t(i + r)];
        s.r += v.r * w, s.g += v.g * w, s.b += v.b * w;
      }
      tmp.at(x, y) = s;
    }
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      Rgb s;
      for (int i = -r; i <= r; ++i) {
        const Rgb& v = tmp.at(x, std::clamp(y + i, 0, c.h - 1));
        const double w = k[size_t(i + r)];
        s.r += v.r * w, s.g += v.g * w, s.b += v.b * w;
      }
      c.at(x, y) = s;
    }
}

void MotionBlur(Canvas& c, double length, double angle) {
  if (length < 1) return;
  // Evenly spaced samples, centred on the pixel so that nothing shifts: length 4 takes five, at
  // -2, -1, 0, 1 and 2. Lengths under 1 returned above, so there are at least two and taps - 1 is
  // not zero.
  const int taps = int(std::ceil(length)) + 1;
  const double dx = std::cos(angle), dy = std::sin(angle);
  Canvas out = c;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      Rgb s;
      for (int t = 0; t < taps; ++t) {
        const double d = length * (double(t) / (taps - 1) - 0.5);
        const Rgb v = c.Sample(x + d * dx, y + d * dy);
        s.r += v.r, s.g += v.g, s.b += v.b;
      }
      out.at(x, y) = Scale(s, 1.0 / taps);
    }
  c = std::move(out);
}

// Needs at least one standard font, as the last index is the size minus 1.
const glyphs::FontFace& AnyFont(Random& rnd) {
  const auto& fonts = glyphs::StandardFonts();
  return fonts[size_t(rnd.Int(0, int(fonts.size()) - 1))];
}

// Writing that is not the plate: stickers, badges, shop signs.
void OtherText(Canvas& c, Random& rnd, glyphs::Renderer& renderer, int char_height, double avoid[4]) {
  const int strings = rnd.Int(1, 5);
  static const char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int s = 0; s < strings; ++s) {
    const int h = std::max(6, int(char_height * rnd.Uniform(0.3, 1.6)));
    const int count = rnd.Int(2, 9);
    const double x0 = rnd.Uniform(0, c.w - 10), y0 = rnd.Uniform(0, c.h - h - 2);
    // The real width is known only after rendering, so the overlap test and the panel use 0.7 of
    // the height per symbol. avoid holds left, top, right and bottom; a string that would touch it
    // is left out, not moved.
    const double approx = count * h * 0.7;
    if (x0 < avoid[2] && x0 + approx > avoid[0] && y0 < avoid[3] && y0 + h > avoid[1]) continue;
    const Rgb colour = {rnd.Uniform(0, 255), rnd.Uniform(0, 255), rnd.Uniform(0, 255)};
    if (rnd.Chance(0.5))
      FillRect(c, x0 - h * 0.3, y0 - h * 0.3, x0 + approx + h * 0.3, y0 + h * 1.3,
               {255 - colour.r, 255 - colour.g, 255 - colour.b});
    const glyphs::FontFace& font = AnyFont(rnd);
    double x = x0;
    for (int i = 0; i < count; ++i) {
      const glyphs::Coverage g = renderer.Render(font, uint8_t(kSymbols[rnd.Int(0, 35)]), h, glyphs::GlyphStyle{});
      double box[4];
      PutGlyph(c, g, int(x), int(y0), colour, 1.0, box);
      x += g.width + h * 0.12;
    }
  }
}

}  // namespace

// Draws the plate alone, in good light and without a scene, and reports character boxes in flat
// pixels. The corners of the results are not filled in.
std::vector<CharTruth> FlatCharacters(const Style& style, const std::string& text, int width, uint64_t seed) {
  Random rnd(seed);
  glyphs::Renderer renderer;
  Scene record;
  const FlatPlate plate = DrawPlate(style, text, width, true, rnd, renderer, &record);
  std::vector<CharTruth> out;
  for (const FlatChar& fc : plate.chars) {
    CharTruth t;
    t.symbol = fc.symbol;
    t.line = fc.line;
    t.left = int(std::floor(fc.left));
    t.top = int(std::floor(fc.top));
    t.right = int(std::ceil(fc.right));
    t.bottom = int(std::ceil(fc.bottom));
    out.push_back(t);
  }
  return out;
}

// Makes the same draws as FlatCharacters, so equal arguments describe the same plate.
BandTruth FlatBand(const Style& style, const std::string& text, int width, uint64_t seed) {
  Random rnd(seed);
  glyphs::Renderer renderer;
  Scene record;
  return DrawPlate(style, text, width, true, rnd, renderer, &record).band;
}

// The view is settled first, because background, plate and light all refer to its centre and size.
// Truth is taken right after the plate is set in, before light and camera effects touch the
// pixels.
Scene Render(const Style& style, const std::string& text, const Conditions& cond, uint64_t seed) {
  Random rnd(seed);
  glyphs::Renderer renderer;
  Scene s;
  const bool good = cond.good_light;

  // Plate size, picture size, view.
  const double lo = std::max(20, cond.min_plate_width), hi = std::max(lo, double(cond.max_plate_width));
  // Uniform in the logarithm, so small plates are as common as large ones: from 50 to 200, half of
  // the widths lie below 100. The tiny addition keeps the upper end above the lower one when both
  // are equal.
  const double pw = std::exp(rnd.Uniform(std::log(lo), std::log(hi + 1e-9)));
  const double aspect = double(style.rows) / style.columns;
  static const int kSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 960}, {1600, 900}, {1920, 1080}};
  std::vector<int> fitting;
  for (int i = 0; i < 7; ++i)
    if (kSizes[i][0] >= pw * 1.6 && kSizes[i][1] >= pw * aspect * 3.5) fitting.push_back(i);
  const int size = fitting.empty() ? 6 : fitting[size_t(rnd.Int(0, int(fitting.size()) - 1))];
  s.width = kSizes[size][0];
  s.height = kSizes[size][1];
  s.yaw = rnd.Uniform(-1, 1) * (good ? 20 : 35);
  s.pitch = rnd.Uniform(-1, 1) * (good ? 6 : 10);
  s.roll = rnd.Uniform(-1, 1) * (good ? 6 : 10);

  // The plate in space, seen through a pinhole: rotated, projected, then scaled so that its
  // top edge is pw long.
  const double ph = pw * aspect, f = pw * rnd.Uniform(2.5, 8), dist = f;
  const double yaw = s.yaw * M_PI / 180, pitch = s.pitch * M_PI / 180, roll = s.roll * M_PI / 180;
  const double flat[4][2] = {{-pw / 2, -ph / 2}, {pw / 2, -ph / 2}, {pw / 2, ph / 2}, {-pw / 2, ph / 2}};
  Point q[4];
  for (int i = 0; i < 4; ++i) {
    double x = flat[i][0], y = flat[i][1], z = 0;
    double x1 = x * std::cos(yaw) + z * std::sin(yaw), z1 = -x * std::sin(yaw) + z * std::cos(yaw);  // yaw
    double y2 = y * std::cos(pitch) - z1 * std::sin(pitch), z2 = y * std::sin(pitch) + z1 * std::cos(pitch);
    double x3 = x1 * std::cos(roll) - y2 * std::sin(roll), y3 = x1 * std::sin(roll) + y2 * std::cos(roll);
    q[i] = {f * x3 / (z2 + dist), f * y3 / (z2 + dist)};
  }
  // Turning changes the projected length of the top edge, so the corners are scaled back to give
  // it pw. The bounding box is taken afterwards and is relative to the plate's centre.
  const double top = std::hypot(q[1].x - q[0].x, q[1].y - q[0].y);
  double bx0 = 1e9, by0 = 1e9, bx1 = -1e9, by1 = -1e9;
  for (Point& p : q) {
    p.x *= pw / top, p.y *= pw / top;
    bx0 = std::min(bx0, p.x), bx1 = std::max(bx1, p.x), by0 = std::min(by0, p.y), by1 = std::max(by1, p.y);
  }
  // Keeps the plate 6 pixels inside the picture. The inner max stops the range from turning round
  // when the plate has no room to move.
  const double cx = rnd.Uniform(-bx0 + 6, std::max(-bx0 + 6, s.width - bx1 - 6));
  const double cy = rnd.Uniform(-by0 + 6, std::max(-by0 + 6, s.height - by1 - 6));
  for (int i = 0; i < 4; ++i) s.corners[i] = {q[i].x + cx, q[i].y + cy};
  s.plate_width = pw;

  // Background: ground, a car front around the plate, grille, lamps, other writing, edges.
  Canvas scene(s.width, s.height, {});
  const Rgb sky = {rnd.Uniform(60, 220), rnd.Uniform(60, 220), rnd.Uniform(60, 220)};
  const Rgb road = {rnd.Uniform(30, 140), rnd.Uniform(30, 140), rnd.Uniform(30, 140)};
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) scene.at(x, y) = Mix(sky, road, double(y) / s.height);
  const int clutter = rnd.Int(3, 12);
  for (int i = 0; i < clutter; ++i) {
    const double x = rnd.Uniform(0, s.width), y = rnd.Uniform(0, s.height);
    FillRect(scene, x, y, x + rnd.Uniform(20, s.width / 3.0), y + rnd.Uniform(20, s.height / 3.0),
             {rnd.Uniform(20, 235), rnd.Uniform(20, 235), rnd.Uniform(20, 235)}, rnd.Uniform(0.4, 1));
  }
  const Rgb body = {rnd.Uniform(10, 230), rnd.Uniform(10, 230), rnd.Uniform(10, 230)};
  const double car_w = pw * rnd.Uniform(2.8, 4.5), car_h = ph * rnd.Uniform(5, 9);
  const double car_top = cy - car_h * rnd.Uniform(0.55, 0.75);
  FillRoundRect(scene, cx - car_w / 2, car_top, cx + car_w / 2, car_top + car_h, car_w * 0.08, body);
  FillRect(scene, cx - car_w / 2, cy + ph * rnd.Uniform(0.8, 1.4), cx + car_w / 2, cy + ph * rnd.Uniform(1.6, 2.4),
           Scale(body, 0.55));
  const double grille_w = pw * rnd.Uniform(1.0, 2.0), grille_top = cy - ph * rnd.Uniform(2.5, 3.5);
  const double grille_h = ph * rnd.Uniform(1.0, 1.8);
  FillRect(scene, cx - grille_w / 2, grille_top, cx + grille_w / 2, grille_top + grille_h, {25, 25, 28});
  const bool vertical = rnd.Chance(0.4);
  const int slats = rnd.Int(3, 12);
  for (int i = 0; i < slats; ++i) {
    // Slats sit in the middle of equal shares: four of them stand at 0.125, 0.375, 0.625 and
    // 0.875.
    const double t = (i + 0.5) / slats;
    if (vertical)
      Line(scene, cx - grille_w / 2 + t * grille_w, grille_top, cx - grille_w / 2 + t * grille_w, grille_top + grille_h,
           std::max(1.0, grille_w / slats * 0.3), {150, 150, 155});
    else
      Line(scene, cx - grille_w / 2, grille_top + t * grille_h, cx + grille_w / 2, grille_top + t * grille_h,
           std::max(1.0, grille_h / slats * 0.3), {150, 150, 155});
  }
  // The lamps' place and size are used again further down for the glare at night.
  const double lamp_y = grille_top + grille_h / 2, lamp_dx = car_w * rnd.Uniform(0.33, 0.42);
  const double lamp_rx = pw * rnd.Uniform(0.2, 0.4), lamp_ry = ph * rnd.Uniform(0.5, 1.0);
  const Rgb lamp = rnd.Chance(0.5) ? Rgb{245, 245, 230} : Rgb{220, 60, 40};
  FillEllipse(scene, cx - lamp_dx, lamp_y, lamp_rx, lamp_ry, lamp);
  FillEllipse(scene, cx + lamp_dx, lamp_y, lamp_rx, lamp_ry, lamp);
  const int edges = rnd.Int(2, 8);
  for (int i = 0; i < edges; ++i)
    Line(scene, rnd.Uniform(0, s.width), rnd.Uniform(0, s.height), rnd.Uniform(0, s.width), rnd.Uniform(0, s.height),
         rnd.Uniform(1, 4), {rnd.Uniform(0, 255), rnd.Uniform(0, 255), rnd.Uniform(0, 255)});
  // The plate's bounding box with a margin, so that other writing neither lies under the plate nor
  // reads as part of it.
  double avoid[4] = {cx + bx0 - pw * 0.2, cy + by0 - ph * 0.3, cx + bx1 + pw * 0.2, cy + by1 + ph * 0.3};
  OtherText(scene, rnd, renderer, int(ph * 0.6), avoid);

  // The plate, drawn flat at twice its size and resampled 2 x 2 per pixel.
  const int flat_width = std::max(160, int(std::lround(pw * 2)));
  FlatPlate plate = DrawPlate(style, text, flat_width, good, rnd, renderer, &s);
  const Homography to_scene = RectangleToQuad(plate.canvas.w, plate.canvas.h, s.corners);
  const Homography to_plate = to_scene.Inverse();
  // The share of a pixel that the plate covers, kept for the night and infrared light, which
  // brightens the plate apart from the street.
  std::vector<float> on_plate(size_t(s.width) * s.height, 0.0f);
  bx0 = 1e9, by0 = 1e9, bx1 = -1e9, by1 = -1e9;
  for (const Point& p : s.corners)
    bx0 = std::min(bx0, p.x), bx1 = std::max(bx1, p.x), by0 = std::min(by0, p.y), by1 = std::max(by1, p.y);
  for (int y = std::max(0, int(by0) - 1); y < std::min(s.height, int(by1) + 2); ++y)
    for (int x = std::max(0, int(bx0) - 1); x < std::min(s.width, int(bx1) + 2); ++x) {
      Rgb sum;
      int hits = 0;
      for (int sy = 0; sy < 2; ++sy)
        for (int sx = 0; sx < 2; ++sx) {
          // Sample points lie a quarter and three quarters into the pixel. Going from scene to
          // plate leaves no holes, which mapping plate pixels forward could.
          const Point p = to_plate.Apply({x + 0.25 + 0.5 * sx, y + 0.25 + 0.5 * sy});
          if (p.x < 0 || p.y < 0 || p.x >= plate.canvas.w || p.y >= plate.canvas.h) continue;
          // In plate coordinates a pixel's centre lies at one half, while Sample has it at a whole
          // number, hence the shift.
          const Rgb v = plate.canvas.Sample(p.x - 0.5, p.y - 0.5);
          sum.r += v.r, sum.g += v.g, sum.b += v.b;
          ++hits;
        }
      if (!hits) continue;
      on_plate[size_t(y) * s.width + x] = hits / 4.0f;
      // The colour is the mean of the samples that hit, and their share is the cover: three of
      // four hits blend the plate in at 75 %.
      scene.Blend(x, y, Scale(sum, 1.0 / hits), hits / 4.0);
    }

  // Truth: every point through the same map.
  auto box_of = [&](const Point* c, int* l, int* t, int* r, int* b) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int i = 0; i < 4; ++i)
      x0 = std::min(x0, c[i].x), x1 = std::max(x1, c[i].x), y0 = std::min(y0, c[i].y), y1 = std::max(y1, c[i].y);
    *l = std::max(0, int(std::floor(x0)));
    *t = std::max(0, int(std::floor(y0)));
    *r = std::min(s.width, int(std::ceil(x1)));
    *b = std::min(s.height, int(std::ceil(y1)));
  };
  box_of(s.corners, &s.left, &s.top, &s.right, &s.bottom);
  for (const FlatChar& fc : plate.chars) {
    CharTruth t;
    t.symbol = fc.symbol;
    t.line = fc.line;
    const Point flat_corners[4] = {{fc.left, fc.top}, {fc.right, fc.top}, {fc.right, fc.bottom}, {fc.left, fc.bottom}};
    // Corners keep their exact place, even outside the picture, whereas the box made from them is
    // rounded outwards and cut to it.
    for (int i = 0; i < 4; ++i) t.corners[i] = to_scene.Apply(flat_corners[i]);
    box_of(t.corners, &t.left, &t.top, &t.right, &t.bottom);
    s.characters.push_back(t);
  }

  // Light.
  s.shadow = rnd.Chance(good ? 0.15 : 0.35);
  if (s.shadow) {
    const double angle = rnd.Uniform(0, 2 * M_PI), nx = std::cos(angle), ny = std::sin(angle);
    const double offset = rnd.Uniform(-pw, pw), depth = good ? rnd.Uniform(0.75, 0.9) : rnd.Uniform(0.4, 0.75);
    const double soft = rnd.Uniform(1, 15);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        // Signed distance from a straight shadow edge near the plate. The light falls from 1 to
        // depth over soft pixels, so depth 0.4 leaves 40 % on the dark side.
        const double d = (x - cx) * nx + (y - cy) * ny - offset;
        scene.at(x, y) = Scale(scene.at(x, y), 1 - (1 - depth) * std::clamp(0.5 + d / soft, 0.0, 1.0));
      }
  }
  const double ga = rnd.Uniform(0, 2 * M_PI), gs = rnd.Uniform(0, good ? 0.15 : 0.35);
  // Dividing by half the diagonal limits the change to gs: the factor stays between 1 - gs and 1 +
  // gs even in the corners.
  const double diag = std::hypot(s.width, s.height);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      scene.at(x, y) = Scale(scene.at(x, y), 1 + gs * ((x - s.width / 2.0) * std::cos(ga) + (y - s.height / 2.0) * std::sin(ga)) / diag * 2);
  s.light = "day";
  if (!good) {
    // Day takes 55 % of the scenes, the three harder lights 15 % each; good light is day without a
    // draw.
    const double pick = rnd.Uniform(0, 1);
    s.light = pick < 0.55 ? "day" : pick < 0.7 ? "overexposed" : pick < 0.85 ? "night" : "infrared";
  }
  if (s.light == "overexposed") {
    // Bright areas run past 255 here (150 * 2 + 20 = 320) and turn white when they are clipped at
    // the end.
    const double gain = rnd.Uniform(1.4, 2.2), lift = rnd.Uniform(0, 40);
    for (Rgb& v : scene.p) v = {v.r * gain + lift, v.g * gain + lift, v.b * gain + lift};
  } else if (s.light == "night" || s.light == "infrared") {
    const double dark = rnd.Uniform(0.1, 0.3), lit = rnd.Uniform(0.55, 0.95);
    const bool ir = s.light == "infrared";
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        Rgb& v = scene.at(x, y);
        if (ir) {
          const double g = Grey(v);
          v = {g, g, g};
        }
        // With dark 0.2 and lit 0.8 the street keeps 20 % of its light and the plate 0.2 + 0.8 *
        // 0.8 = 84 %, or 100 % in infrared. Partly covered edge pixels lie in between.
        const double a = on_plate[size_t(y) * s.width + x];
        // The plate's sheeting throws the lamp or flash back; the rest of the street stays dark.
        v = Scale(v, dark + (ir ? 1.25 * lit : lit) * a * (1 - dark));
      }
    if (!ir) {
      FillEllipse(scene, cx - lamp_dx, lamp_y, lamp_rx * 2.5, lamp_ry * 2.5, {255, 250, 230}, 0.6, lamp_rx);
      FillEllipse(scene, cx + lamp_dx, lamp_y, lamp_rx * 2.5, lamp_ry * 2.5, {255, 250, 230}, 0.6, lamp_rx);
    }
  }

  // The camera.
  s.focus_blur = rnd.Uniform(0, good ? 0.8 : 1.8) * std::clamp(pw / 150, 0.5, 1.5);
  GaussianBlur(scene, s.focus_blur);
  const double longest = good ? 2 : 6;
  if (cond.min_motion_blur > 0)
    s.motion_blur = rnd.Uniform(std::min(cond.min_motion_blur, longest), longest);
  else
    s.motion_blur = rnd.Chance(0.5) ? rnd.Uniform(0, longest) : 0;
  // The angle is drawn even when the length is too short to blur, so it does not shift later
  // draws.
  MotionBlur(scene, s.motion_blur, rnd.Uniform(0, M_PI));
  s.interlace = !good && rnd.Chance(0.15) ? rnd.Int(1, 4) : 0;
  if (s.interlace)
    for (int y = 1; y < s.height; y += 2) {
      // Odd rows move right by the offset, with their first pixel repeated at the left. They are
      // copied first because shifting in place would read pixels already overwritten.
      std::vector<Rgb> row(scene.p.begin() + size_t(y) * s.width, scene.p.begin() + size_t(y + 1) * s.width);
      for (int x = 0; x < s.width; ++x) scene.at(x, y) = row[size_t(std::clamp(x - s.interlace, 0, s.width - 1))];
    }
  s.noise = good ? rnd.Uniform(0.5, 3) : rnd.Uniform(1, 8) * (s.light == "night" ? 1.5 : 1);
  // Infrared pictures are stored as grey, without a draw.
  s.colour = s.light != "infrared" && rnd.Chance(0.5);
  s.quality = good ? rnd.Int(70, 95) : rnd.Int(20, 95);
  const int channels = s.colour ? 3 : 1;
  s.pixels.resize(size_t(s.width) * s.height * channels);
  auto clip = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
  size_t k = 0;
  // Runs through the canvas in storage order, so pixels come out row by row, with red, green and
  // blue side by side in colour pictures.
  for (const Rgb& v : scene.p) {
    if (s.colour) {
      s.pixels[k++] = clip(v.r + s.noise * rnd.Normal());
      s.pixels[k++] = clip(v.g + s.noise * rnd.Normal());
      s.pixels[k++] = clip(v.b + s.noise * rnd.Normal());
    } else {
      s.pixels[k++] = clip(Grey(v) + s.noise * rnd.Normal());
    }
  }
  return s;
}

// Checks the buffer size against the picture before opening the file, because the rows below are
// read straight from the buffer. The quality is the one Render drew.
bool WriteJpeg(const Scene& scene, const std::string& path) {
  const int channels = scene.colour ? 3 : 1;
  if (scene.width <= 0 || scene.height <= 0 || scene.pixels.size() != size_t(scene.width) * scene.height * channels)
    return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = JDIMENSION(scene.width);
  cinfo.image_height = JDIMENSION(scene.height);
  cinfo.input_components = channels;
  cinfo.in_color_space = scene.colour ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, scene.quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg takes rows through a non-const pointer though compression just reads them, hence the
    // cast. next_scanline is moved on by the library.
    JSAMPROW row = const_cast<JSAMPROW>(scene.pixels.data() + size_t(cinfo.next_scanline) * scene.width * channels);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(file) == 0;
}

}  // namespace synth
