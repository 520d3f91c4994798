/*
 * Paints grey test pictures on a float canvas and turns them into 8-bit image arrays as the last
 * step. Each entry point seeds one Random, lays down a ground, measures text with TextWidth to
 * place it, paints it with PaintText, blurs the canvas and converts it with ToArray. Both text
 * functions must get the same height, gap, space and width factor, or the text misses its computed
 * place. All choices share one random stream, so adding or removing a draw changes what is drawn
 * after it for the same seed.
 */
#include "scene_render.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "glyph_render.h"

namespace scene {
namespace {

// Draws from the standard engine only, so a seed gives the same picture with any library.
class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  // Both ends are included: Int(0, 2) takes the remainder by 3 and gives 0, 1 or 2. A range of one
  // value or none returns lo without a draw, so the engine does not advance.
  int32_t Int(int32_t lo, int32_t hi) {
    if (hi <= lo) return lo;
    return lo + static_cast<int32_t>(engine_() % static_cast<uint32_t>(hi - lo + 1));
  }
  double Real(double lo, double hi) { return lo + (hi - lo) * (engine_() / 4294967296.0); }
  bool Chance(double p) { return Real(0, 1) < p; }
  double Normal() {
    // Adding 1 keeps u above zero, where the logarithm would be infinite. Each call uses up two
    // draws, u first.
    const double u = (engine_() + 1.0) / 4294967297.0, v = engine_() / 4294967296.0;
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2 * M_PI * v);
  }

 private:
  std::mt19937 engine_;
};

struct Canvas {
  int32_t width, height;
  std::vector<float> v;
  Canvas(int32_t w, int32_t h, float fill) : width(w), height(h), v(static_cast<size_t>(w) * h, fill) {}
  float& at(int32_t x, int32_t y) { return v[static_cast<size_t>(y) * width + x]; }
  // Pixels outside the canvas are dropped, so text and lines may run over the edge. Alpha is the
  // share of the new level: 200 blended with 40 at 0.25 becomes 160.
  void Blend(int32_t x, int32_t y, float level, float alpha) {
    if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0) return;
    float& p = at(x, y);
    p = p * (1 - alpha) + level * alpha;
  }
  void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float level) {
    for (int32_t y = std::max(y0, 0); y <= std::min(y1, height - 1); ++y)
      for (int32_t x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x) at(x, y) = level;
  }
  void Line(double x0, double y0, double x1, double y1, double thickness, float level) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    // Two samples per pixel of length leave no holes along the line, and the minimum of 1 avoids a
    // division by zero when both ends coincide.
    const int steps = std::max(1, static_cast<int>(length * 2));
    for (int i = 0; i <= steps; ++i) {
      const double x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
      for (int dy = 0; dy < thickness; ++dy)
        for (int dx = 0; dx < thickness; ++dx) Blend(static_cast<int32_t>(x) + dx, static_cast<int32_t>(y) + dy, level, 1);
    }
  }
};

const char kLetters[] = "ABCDEFGHJKLMNPRSTUVWXYZ";
const char kDigits[] = "0123456789";
const char kAny[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";

const glyphs::FontFace& PlateFont(Random& r) {
  static const char* names[] = {"OSP-DIN", "DejaVuSansCondensed-Bold", "LiberationSansNarrow-Bold"};
  return glyphs::FontByName(names[r.Int(0, 2)]);
}

const glyphs::FontFace& ClutterFont(Random& r) {
  static const char* names[] = {"DejaVuSansCondensed", "LiberationSansNarrow-Regular", "LiberationSans-Bold",
                                "DejaVuSans-Bold", "OSP-DIN"};
  return glyphs::FontByName(names[r.Int(0, 4)]);
}

struct Glyph {
  glyphs::Coverage coverage;
  double advance;  // ink width plus the gap after it
};

// Paints a text line whose ink box starts at (x, top); `gap` between characters, `space`
// for a blank; width factor scales every glyph. Returns the ink box's right edge.
int32_t PaintText(Canvas& c, glyphs::Renderer& renderer, const glyphs::FontFace& font, const std::string& text,
                  int32_t x, int32_t top, int32_t height, double width_factor, double gap, double space, float ink) {
  glyphs::GlyphStyle style;
  style.width_factor = width_factor;
  // The pen stays fractional and only each glyph's position is rounded, so errors do not add up.
  // With glyphs 10 wide and a gap of 2.4, the pen goes 0, 12.4, 24.8 and the glyphs start at 0, 12
  // and 25.
  double pen = x;
  int32_t right = x;
  for (char ch : text) {
    if (ch == ' ') {
      pen += space;
      continue;
    }
    const glyphs::Coverage g = renderer.Render(font, static_cast<unsigned char>(ch), height, style);
    // Small letters and punctuation keep the capitals' height scale only roughly; fine for clutter.
    const int32_t left = static_cast<int32_t>(std::lround(pen));
    for (int32_t yy = 0; yy < g.height; ++yy)
      for (int32_t xx = 0; xx < g.width; ++xx) c.Blend(left + xx, top + yy, ink, g.at(xx, yy));
    // Taken before the gap is added, so the last gap and trailing blanks stay out of the ink box.
    // Text without a glyph returns x.
    right = left + g.width - 1;
    pen += g.width + gap;
  }
  return right;
}

// Follows PaintText's advance without drawing, less the gap after the last glyph: four glyphs 10
// wide with one blank, gap 2 and space 9, measure 40 + 6 + 9 = 55.
double TextWidth(glyphs::Renderer& renderer, const glyphs::FontFace& font, const std::string& text, int32_t height,
                 double width_factor, double gap, double space) {
  glyphs::GlyphStyle style;
  style.width_factor = width_factor;
  double w = 0;
  bool first = true;
  for (char ch : text) {
    if (ch == ' ') {
      w += space;
      continue;
    }
    if (!first) w += gap;
    // Widths count in whole pixels; the small subtraction keeps a rounding error such as
    // 12.0000001 from becoming 13.
    w += std::ceil(renderer.InkWidth(font, static_cast<unsigned char>(ch), height, style) - 1e-6);
    first = false;
  }
  return w;
}

// Edges are inclusive and a distance of exactly the margin still counts as overlap: in the same
// rows, with b.left 100 and margin 34, a box ending at column 66 overlaps and one ending at 65
// does not.
bool Overlaps(int32_t l0, int32_t t0, int32_t r0, int32_t b0, const ImBox& b, int32_t margin) {
  return !(r0 < b.left - margin || l0 > b.right + margin || b0 < b.top - margin || t0 > b.bottom + margin);
}

void Blur(Canvas& c, double sigma) {
  if (sigma <= 0.05) return;
  const int r = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
  std::vector<float> k(2 * r + 1);
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += k[i + r] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
  for (float& x : k) x = static_cast<float>(x / sum);
  std::vector<float> t(c.v.size());
  // Rows are blurred into t, then columns from t back into the canvas, because a pass in place
  // would read neighbours it had already blurred. Clamped coordinates repeat the edge pixels, so
  // the borders do not darken.
  for (int32_t y = 0; y < c.height; ++y)
    for (int32_t x = 0; x < c.width; ++x) {
      float s = 0;
      for (int i = -r; i <= r; ++i) s += k[i + r] * c.at(std::clamp(x + i, 0, c.width - 1), y);
      t[static_cast<size_t>(y) * c.width + x] = s;
    }
  for (int32_t y = 0; y < c.height; ++y)
    for (int32_t x = 0; x < c.width; ++x) {
      float s = 0;
      for (int i = -r; i <= r; ++i) s += k[i + r] * t[static_cast<size_t>(std::clamp(y + i, 0, c.height - 1)) * c.width + x];
      c.at(x, y) = s;
    }
}

ImageArray ToArray(const Canvas& c, double noise, Random& r) {
  ImageArray a = ImCreateArray(c.height, c.width, 1);
  if (!ImArrayValid(a)) throw std::runtime_error("no memory for the scene");
  for (int32_t y = 0; y < c.height; ++y)
    for (int32_t x = 0; x < c.width; ++x) {
      const double value = c.v[static_cast<size_t>(y) * c.width + x] + (noise > 0 ? noise * r.Normal() : 0.0);
      // Bright ground plus noise can leave the byte range; without the clamp 257 would wrap to 1.
      a.grey8[y][x] = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
    }
  return a;
}

std::string PlateCharacters(Random& r) {
  // Two letters, three digits, two letters: three groups with blanks between them.
  std::string s;
  // sizeof counts the closing null, so the last index is sizeof minus 2: 23 letters give 24 - 2 =
  // 22.
  for (int i = 0; i < 2; ++i) s += kLetters[r.Int(0, sizeof kLetters - 2)];
  s += ' ';
  for (int i = 0; i < 3; ++i) s += kDigits[r.Int(0, 9)];
  s += ' ';
  for (int i = 0; i < 2; ++i) s += kLetters[r.Int(0, sizeof kLetters - 2)];
  return s;
}

}  // namespace

Scene Render(const Options& o) {
  Random r(o.seed * 2654435761u + 17u);
  glyphs::Renderer renderer;
  Canvas c(o.width, o.height, 0);
  // Background: a vertical gradient with a slow horizontal wave.
  const double top_level = r.Real(90, 190), bottom_level = r.Real(60, 160), wave = r.Real(0, 25);
  const double period = r.Real(200, 900);
  for (int32_t y = 0; y < o.height; ++y)
    for (int32_t x = 0; x < o.width; ++x)
      c.at(x, y) = static_cast<float>(top_level + (bottom_level - top_level) * y / o.height +
                                      wave * std::sin(2 * M_PI * x / period));

  Scene s;
  // A width of 160 gives 33.8, rounded to a height of 34; narrow plates stop at 11.
  const int32_t pw = o.plate_width, ph = std::max<int32_t>(11, static_cast<int32_t>(std::lround(pw * 110.0 / 520.0)));
  // Keeps the ranges for px and py below from being empty. Two plate heights and 10 rows stay free
  // above the plate, so a plate 34 high needs at least 122 rows.
  if (pw + 20 > o.width || 3 * ph + 20 > o.height) throw std::runtime_error("plate does not fit the picture");
  const int32_t px = r.Int(10, o.width - pw - 10), py = r.Int(2 * ph + 10, o.height - ph - 10);
  s.plate = {0, pw, ph, px, py, px + pw - 1, py + ph - 1};

  // Edges of the background: blocks (windows, walls) and lines (kerbs, poles).
  for (int32_t i = 0; i < o.edges; ++i) {
    const int32_t w = r.Int(20, o.width / 2), h = r.Int(20, o.height / 2);
    const int32_t x = r.Int(-w / 2, o.width - w / 2), y = r.Int(-h / 2, o.height - h / 2);
    if (r.Chance(0.6)) {
      c.Fill(x, y, x + w, y + h, static_cast<float>(r.Real(30, 220)));
    } else {
      c.Line(x, y, x + r.Int(-w, w), y + r.Int(-h, h), r.Int(1, 4), static_cast<float>(r.Real(20, 230)));
    }
  }
  // The car around the plate: body and bumper, then the grille above the plate.
  const float body = static_cast<float>(r.Real(40, 200));
  const int32_t body_w = pw * r.Int(30, 45) / 10, body_h = ph * r.Int(40, 70) / 10;
  const int32_t body_x = px + pw / 2 - body_w / 2, body_y = py - body_h / 2;
  c.Fill(body_x, body_y, body_x + body_w, body_y + body_h, body);
  c.Fill(body_x, py + ph + ph / 3, body_x + body_w, py + ph + ph / 3 + std::max(2, ph / 6),
         std::clamp(body + (r.Chance(0.5) ? 60.0f : -60.0f), 10.0f, 245.0f));
  if (o.grille) {
    const int32_t ch = static_cast<int32_t>(std::lround(ph * 0.68));
    const int32_t gw = pw * r.Int(12, 22) / 10, gh = std::max(ch * 5 / 2, ph * r.Int(13, 20) / 10);
    // The bumper keeps the grille at least half a plate height above the plate.
    const int32_t gx = px + pw / 2 - gw / 2, gy = py - ph * r.Int(5, 10) / 10 - gh;
    const float bar = static_cast<float>(std::clamp(body + (r.Chance(0.5) ? 70.0 : -70.0), 10.0, 245.0));
    const bool vertical = r.Chance(0.5);
    // At least 3, so the bars keep gaps between them and the loop below moves on to its break:
    // step 7 gives bars 3 thick with gaps of 4.
    const int32_t step = std::max(3, static_cast<int32_t>(ch * r.Real(0.3, 0.9)));
    const int32_t thick = std::max(1, step / 2);
    for (int32_t k = 0;; ++k) {
      const int32_t at = k * step;
      if (vertical) {
        if (at > gw) break;
        c.Fill(gx + at, gy, gx + at + thick - 1, gy + gh, bar);
      } else {
        if (at > gh) break;
        c.Fill(gx, gy + at, gx + gw, gy + at + thick - 1, bar);
      }
    }
  }
  // Other text: signs and labels of any size and polarity, away from the plate.
  for (int32_t i = 0, tries = 0; i < o.clutter_texts && tries < 200; ++tries) {
    const int32_t ch = r.Int(8, std::max(12, std::min(70, o.height / 8)));
    std::string text;
    const int32_t length = r.Int(3, 12);
    // The chance is drawn before k is tested, so the first character uses up that draw too, though
    // it is never blank. Swapping the operands would change the later choices.
    for (int32_t k = 0; k < length; ++k) text += r.Chance(0.15) && k > 0 ? ' ' : kAny[r.Int(0, sizeof kAny - 2)];
    const glyphs::FontFace& font = ClutterFont(r);
    const double gap = ch * r.Real(0.05, 0.3), space = ch * 0.5;
    const int32_t tw = static_cast<int32_t>(TextWidth(renderer, font, text, ch, 1.0, gap, space)) + 1;
    if (tw + 10 >= o.width || ch * 2 + 10 >= o.height) continue;
    const int32_t x = r.Int(5, o.width - tw - 5), y = r.Int(5, o.height - 2 * ch - 5);
    // Signs and labels stand apart from the plate, a plate height or more.
    if (Overlaps(x - ch / 2, y - ch / 2, x + tw + ch / 2, y + 3 * ch / 2, s.plate, ph)) continue;
    const bool light = r.Chance(0.4);
    const float ground = static_cast<float>(light ? r.Real(20, 90) : r.Real(170, 240));
    const float ink = static_cast<float>(light ? r.Real(180, 250) : r.Real(10, 80));
    if (r.Chance(0.7)) c.Fill(x - ch / 2, y - ch / 2, x + tw + ch / 2, y + 3 * ch / 2, ground);
    PaintText(c, renderer, font, text, x, y, ch, 1.0, gap, space, ink);
    // Only a painted line counts. Lines too large or too near the plate use up a try alone, so a
    // crowded picture can end after 200 tries with fewer texts than asked.
    ++i;
  }

  // The plate: ground, border, seven characters in three groups.
  const bool light = o.light_on_dark;
  const float ground = static_cast<float>(light ? r.Real(20, 70) : r.Real(180, 240));
  const float ink = static_cast<float>(light ? r.Real(190, 250) : r.Real(10, 60));
  // Painted after the scene and the clutter, so nothing covers the plate. The whole plate is
  // filled with ink first and its inside with ground next, which leaves the border: 2 pixels for a
  // width of 160.
  c.Fill(px, py, px + pw - 1, py + ph - 1, ink);
  const int32_t border = std::max(1, static_cast<int32_t>(std::lround(pw * 0.012)));
  c.Fill(px + border, py + border, px + pw - 1 - border, py + ph - 1 - border, ground);
  const int32_t ch = std::max(6, static_cast<int32_t>(std::lround(ph * 0.68)));
  const std::string characters = PlateCharacters(r);
  const glyphs::FontFace& font = PlateFont(r);
  const double gap = ch * 0.12, space = ch * 0.45;
  const double wanted = (pw - 2 * border) * 0.86;
  // Gaps and blanks do not scale, so the factor below takes them off the wanted width and divides
  // the rest by the bare glyph width. For a plate 160 wide, wanted is 134.2 and gaps and blanks
  // take 37.3; glyphs 110 wide would then get 96.9 / 110 = 0.88.
  const double natural = TextWidth(renderer, font, characters, ch, 1.0, gap, space);
  // Glyphs narrow or widen (within reason) so the text fills the plate as plate lettering does.
  const double factor = std::clamp((wanted - (natural - TextWidth(renderer, font, characters, ch, 1.0, 0, 0))) /
                                       TextWidth(renderer, font, characters, ch, 1.0, 0, 0),
                                   0.55, 1.3);
  // Measured again, since the clamp and the whole-pixel glyph widths can leave the text off the
  // wanted width; centring needs the real one.
  const double width = TextWidth(renderer, font, characters, ch, factor, gap, space);
  const int32_t tx = px + static_cast<int32_t>(std::lround((pw - width) / 2));
  const int32_t ty = py + (ph - ch) / 2;
  const int32_t right = PaintText(c, renderer, font, characters, tx, ty, ch, factor, gap, space, ink);
  s.text = {0, right - tx + 1, ch, tx, ty, right, ty + ch - 1};
  s.char_height = ch;
  for (char k : characters)
    if (k != ' ') s.characters += k;

  // Blurring comes before the noise, which would otherwise be smoothed away with the edges.
  Blur(c, o.blur);
  s.image = ToArray(c, o.noise, r);
  return s;
}

ImageArray RenderTextPicture(int32_t height, int32_t width, int32_t char_height, int32_t line_count, uint32_t seed,
                             bool light_on_dark) {
  Random r(seed);
  glyphs::Renderer renderer;
  Canvas c(width, height, light_on_dark ? 40.0f : 220.0f);
  const float ink = light_on_dark ? 230.0f : 25.0f;
  const glyphs::FontFace& font = glyphs::FontByName("OSP-DIN");
  for (int32_t i = 0; i < line_count; ++i) {
    const std::string text = PlateCharacters(r);
    // Line i is centred in its own equal band of the picture: height 120 with 3 lines gives
    // centres 20, 60 and 100, so characters 20 high start at rows 10, 50 and 90.
    const int32_t top = (2 * i + 1) * height / (2 * line_count) - char_height / 2;
    const double gap = char_height * 0.12, space = char_height * 0.45;
    const int32_t x = std::max<int32_t>(
        2, (width - static_cast<int32_t>(TextWidth(renderer, font, text, char_height, 0.8, gap, space))) / 2);
    PaintText(c, renderer, font, text, x, top, char_height, 0.8, gap, space, ink);
  }
  Blur(c, 0.5);
  return ToArray(c, 0, r);
}

ImageArray RenderLines(int32_t height, int32_t width, const Line* lines, int32_t line_count, uint32_t seed) {
  Random r(seed);
  glyphs::Renderer renderer;
  Canvas c(width, height, 220.0f);
  const glyphs::FontFace& font = glyphs::FontByName("OSP-DIN");
  for (int32_t i = 0; i < line_count; ++i) {
    const std::string text = PlateCharacters(r);
    const int32_t h = lines[i].char_height;
    const double gap = h * 0.12, space = h * 0.45;
    const int32_t x =
        std::max<int32_t>(2, (width - static_cast<int32_t>(TextWidth(renderer, font, text, h, 0.8, gap, space))) / 2);
    // A centre row of 50 and a height of 20 cover rows 40 to 59. Lines are not kept apart, so the
    // caller must space the rows.
    PaintText(c, renderer, font, text, x, lines[i].centre_row - h / 2, h, 0.8, gap, space, 25.0f);
  }
  Blur(c, 0.5);
  return ToArray(c, 0, r);
}

ImageArray RenderWord(int32_t height, int32_t width, const std::string& text, int32_t char_height, const char* font,
                      ImBox* ink, double width_factor) {
  Random r(1);
  glyphs::Renderer renderer;
  Canvas c(width, height, 220.0f);
  const glyphs::FontFace& face = glyphs::FontByName(font);
  const double gap = char_height * 0.08, space = char_height * 0.45;
  const int32_t w = static_cast<int32_t>(TextWidth(renderer, face, text, char_height, width_factor, gap, space));
  const int32_t x = std::max<int32_t>(2, (width - w) / 2), top = (height - char_height) / 2;
  // The right edge comes from the glyphs as placed, before the blur spreads their ink a little
  // further, so the box describes the sharp text.
  const int32_t right = PaintText(c, renderer, face, text, x, top, char_height, width_factor, gap, space, 40.0f);
  *ink = {0, right - x + 1, char_height, x, top, right, top + char_height - 1};
  Blur(c, 0.7);
  return ToArray(c, 2.0, r);
}

}  // namespace scene
