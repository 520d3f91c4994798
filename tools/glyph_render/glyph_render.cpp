/*
 * Draws single characters from font files or from the drawn faces' centre lines, at an exact ink
 * height, and wears the result down into grey test images. A Renderer fetches the outline, styles
 * it in font units, scales its ink box to the wanted height and rasterises it to coverage between
 * 0 and 1. Pad and HollowStrokes alter that coverage; Degrade turns it into grey levels, which
 * JpegRoundTrip, CutPiece, Resample and WritePgm take further. The Renderer keeps one FreeType
 * library with opened faces and stroked outlines cached beside it. An outline it hands out
 * internally is changed in place and lasts only until the next one is fetched.
 */
#include "glyph_render.h"

#include <jpeglib.h>
#include <cstdlib>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_STROKER_H

#include <sstream>

#include "drawn_faces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace glyphs {

// The list is built on the first call and lives until the program ends, so references to its
// entries, such as those FontByName returns, stay valid.
const std::vector<FontFace>& StandardFonts() {
  static const std::vector<FontFace> fonts = {
      {"OSP-DIN", "/usr/share/fonts/truetype/opendin/OSP-DIN.ttf"},
      {"DejaVuSansCondensed-Bold", "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"},
      {"LiberationSansNarrow-Bold", "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf"},
      {"NimbusSansNarrow-Bold", "/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Bold.otf"},
      {"DejaVuSansCondensed", "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf"},
      {"LiberationSansNarrow-Regular", "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf"},
      {"NimbusSansNarrow-Regular", "/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Regular.otf"},
  };
  return fonts;
}

// No name here repeats one in StandardFonts; FontByName takes the first match, so a repeated name
// would hide the later entry.
const std::vector<FontFace>& UnseenFonts() {
  static const std::vector<FontFace> fonts = {
      {"LiberationSans-Bold", "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"},
      {"NimbusSans-Regular", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"},
      {"DejaVuSans-Bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
      {"URWGothic-Demi", "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf"},
      {"RobotoCondensed-Bold", "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf"},
      {"OpenSans-CondBold", "/usr/share/fonts/truetype/open-sans/OpenSans-CondBold.ttf"},
  };
  return fonts;
}

// Lists the drawn faces in the same form as font files. The path is no file but kDrawnPrefix
// followed by the face's name, which DrawnFaceOf takes apart again.
const std::vector<FontFace>& DrawnFonts() {
  static const std::vector<FontFace> fonts = [] {
    std::vector<FontFace> list;
    for (const DrawnFace& f : DrawnFaces()) list.push_back({f.name, kDrawnPrefix + f.name});
    return list;
  }();
  return fonts;
}

// Searches the three lists in order and throws on an unknown name, so the result needs no check.
const FontFace& FontByName(const std::string& name) {
  for (const auto* list : {&StandardFonts(), &UnseenFonts(), &DrawnFonts()})
    for (const FontFace& f : *list)
      if (f.name == name) return f;
  throw std::runtime_error("unknown font " + name);
}

namespace {

// Returns null for an ordinary font file, and also when the prefix is followed by an unknown face
// name; Outline then treats the path as a file to open.
const DrawnFace* DrawnFaceOf(const FontFace& font) {
  const std::string prefix = kDrawnPrefix;
  return font.path.compare(0, prefix.size(), prefix) == 0 ? FindDrawnFace(font.path.substr(prefix.size())) : nullptr;
}

// A stroked character: points, tags and contour ends of an outline, every stroke's
// contours turned the same way so that the non-zero fill joins overlapping strokes.
struct DrawnOutline {
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  // Each entry is the index of a contour's last point, as FreeType expects, not a count.
  std::vector<short> contours;
};

// FreeType outlines have whole-number coordinates, so this sets the precision: the 100-high grid
// becomes 1000 units, and positions are rounded to a tenth of a grid unit.
constexpr double kDrawnUnit = 10.0;  // outline units per grid unit

// One stroke of a skeleton: its start, its segments (2 values a line, 6 a cubic) and
// whether it closes on its start.
struct Stroke {
  double x = 0, y = 0;
  // The length of the inner vector, 2 or 6, is the only mark of a segment's kind; AppendStroke
  // chooses between line and cubic by it.
  std::vector<std::vector<double>> segments;
  bool closed = false;
};

// Reads the skeleton as words separated by blanks. Every segment needs its own letter: in "L 0 0
// 50 0" the second pair would be read as a command and throw. After Z only M may follow, since the
// stroke is finished.
std::vector<Stroke> ParseSkeleton(const DrawnFace& face, const char* skeleton) {
  std::vector<Stroke> strokes;
  std::istringstream path(skeleton);
  const auto values = [&](int n) {
    std::vector<double> v(n);
    for (double& d : v)
      if (!(path >> d)) throw std::runtime_error("bad skeleton of drawn face " + face.name);
    return v;
  };
  for (std::string command; path >> command;) {
    if (command == "M") {
      const std::vector<double> v = values(2);
      strokes.push_back({v[0], v[1], {}, false});
    } else if (strokes.empty() || strokes.back().closed) {
      throw std::runtime_error("bad skeleton of drawn face " + face.name);
    } else if (command == "L") {
      strokes.back().segments.push_back(values(2));
    } else if (command == "C") {
      strokes.back().segments.push_back(values(6));
    } else if (command == "Z") {
      strokes.back().closed = true;
    } else {
      throw std::runtime_error("bad skeleton of drawn face " + face.name);
    }
  }
  return strokes;
}

// Turns one centre line into the outline of the pen's trace and adds it to the character. The
// face's width scales only the centre line, not the pen: in a face of width 0.9 and pen 7, x = 50
// lands at 450 units, while the stroke stays 140 units thick in both directions.
void AppendStroke(FT_Library library, const DrawnFace& face, const Stroke& stroke, DrawnOutline* out) {
  FT_Stroker stroker = nullptr;
  if (FT_Stroker_New(library, &stroker) != 0) throw std::runtime_error("no stroker");
  const auto at = [&](double px, double py) {
    return FT_Vector{std::lround(px * face.width * kDrawnUnit), std::lround(py * kDrawnUnit)};
  };
  // FreeType takes the pen's radius, which is why the pen field holds half the stroke width. The
  // mitre limit is a 16.16 number, so 4 << 16 means 4.0; sharper corners are cut off.
  FT_Stroker_Set(stroker, std::lround(face.pen * kDrawnUnit),
                 face.round ? FT_STROKER_LINECAP_ROUND : FT_STROKER_LINECAP_SQUARE,
                 face.round ? FT_STROKER_LINEJOIN_ROUND : FT_STROKER_LINEJOIN_MITER_FIXED, 4 << 16);
  FT_Vector start = at(stroke.x, stroke.y);
  // The last argument is 1 for an open stroke, which gets caps at both ends. A closed one gets a
  // join at its start instead, and FT_Stroker_EndSubPath adds the line back to the start if the
  // last segment stops short of it, as in the D.
  FT_Stroker_BeginSubPath(stroker, &start, stroke.closed ? 0 : 1);
  for (const std::vector<double>& v : stroke.segments) {
    if (v.size() == 2) {
      FT_Vector p = at(v[0], v[1]);
      FT_Stroker_LineTo(stroker, &p);
    } else {
      FT_Vector c1 = at(v[0], v[1]), c2 = at(v[2], v[3]), p = at(v[4], v[5]);
      FT_Stroker_CubicTo(stroker, &c1, &c2, &p);
    }
  }
  FT_Stroker_EndSubPath(stroker);
  FT_UInt points = 0, contours = 0;
  FT_Stroker_GetCounts(stroker, &points, &contours);
  std::vector<FT_Vector> p(points);
  std::vector<char> t(points);
  std::vector<short> c(contours);
  // Export appends after the points and contours already counted in the outline, so the counts
  // must start at zero and the arrays must have the sizes just asked for.
  FT_Outline o{};
  o.points = p.data();
  o.tags = t.data();
  o.contours = c.data();
  FT_Stroker_Export(stroker, &o);
  FT_Stroker_Done(stroker);
  // The direction is judged for the stroke as a whole, so a closed stroke's inner and outer
  // contours are turned together and its hole survives. Without a common direction, the crossing
  // of an A's bar and leg could wind +1 and -1, sum to 0 and become a gap.
  if (FT_Outline_Get_Orientation(&o) == FT_ORIENTATION_FILL_LEFT) FT_Outline_Reverse(&o);
  // Contour ends count from the stroke's own first point and must be shifted past the points of
  // earlier strokes. If 40 points are already present, an end at 11 becomes 51. The indices are
  // short, which bounds the points one character may have.
  const short base = static_cast<short>(out->points.size());
  out->points.insert(out->points.end(), p.begin(), p.begin() + o.n_points);
  out->tags.insert(out->tags.end(), t.begin(), t.begin() + o.n_points);
  for (int i = 0; i < o.n_contours; ++i) out->contours.push_back(static_cast<short>(base + c[i]));
}

DrawnOutline StrokeSkeleton(FT_Library library, const DrawnFace& face, const char* skeleton) {
  DrawnOutline out;
  for (const Stroke& stroke : ParseSkeleton(face, skeleton)) AppendStroke(library, face, stroke, &out);
  return out;
}

}  // namespace

struct Renderer::Impl {
  FT_Library library = nullptr;
  // Open faces by font path; ~Renderer closes them.
  std::map<std::string, FT_Face> faces;
  // Unstyled outlines by face name and character, so that each skeleton is parsed and stroked
  // once.
  std::map<std::pair<std::string, uint32_t>, DrawnOutline> drawn;
  DrawnOutline working;  // the drawn outline being styled
  // Points into the vectors of working, so it must be set up again whenever working is assigned.
  FT_Outline working_outline{};

  FT_Outline* Drawn(const DrawnFace& face, uint32_t character) {
    const auto key = std::make_pair(face.name, character);
    auto it = drawn.find(key);
    if (it == drawn.end()) {
      const char* skeleton = DrawnSkeleton(face, character);
      if (!skeleton) throw std::runtime_error("no outline for character " + std::to_string(character) + " in " + face.name);
      it = drawn.emplace(key, StrokeSkeleton(library, face, skeleton)).first;
    }
    // Styling moves the points: a fresh copy each time.
    working = it->second;
    // Clearing the structure also clears its flags, which selects the non-zero fill that joins
    // overlapping strokes.
    working_outline = FT_Outline{};
    working_outline.n_points = static_cast<short>(working.points.size());
    working_outline.n_contours = static_cast<short>(working.contours.size());
    working_outline.points = working.points.data();
    working_outline.tags = working.tags.data();
    working_outline.contours = working.contours.data();
    return &working_outline;
  }

  // Opens a font file on first use. A failed open throws before anything is stored, so a later
  // call tries again.
  FT_Face Face(const FontFace& font) {
    auto it = faces.find(font.path);
    if (it != faces.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(library, font.path.c_str(), 0, &face) != 0) throw std::runtime_error("cannot open " + font.path);
    faces[font.path] = face;
    return face;
  }

  // Loads the outline in font units, styled: strokes grown, then slanted.
  FT_Outline* Outline(const FontFace& font, uint32_t character, const GlyphStyle& style, FT_BBox* box) {
    // Either source yields an outline that may be altered: the copy made by Drawn, or the face's
    // glyph slot, which is loaded afresh on each call. Styles therefore never add up from one call
    // to the next.
    FT_Outline* outline = nullptr;
    if (const DrawnFace* drawn_face = DrawnFaceOf(font)) {
      outline = Drawn(*drawn_face, character);
    } else {
      FT_Face face = Face(font);
      // FT_LOAD_NO_SCALE gives plain font units, unhinted, so the shape does not depend on a pixel
      // size. A glyph without points, such as a space, is refused because it has no ink box to
      // scale.
      if (FT_Set_Char_Size(face, 0, face->units_per_EM, 72, 72) != 0 ||
          FT_Load_Char(face, character, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING | FT_LOAD_NO_SCALE) != 0 ||
          face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0)
        throw std::runtime_error("no outline for character " + std::to_string(character) + " in " + font.name);
      outline = &face->glyph->outline;
    }
    FT_Outline_Get_BBox(outline, box);
    const double height = box->yMax - box->yMin;
    if (style.stroke != 0.0) {
      // The stroke style is a fraction of the unstyled height added to each edge, hence the factor
      // 2. With 0.02 and a height of 700 units the strength is 28, about 14 units an edge.
      const FT_Pos strength = static_cast<FT_Pos>(std::lround(style.stroke * height * 2));
      FT_Outline_EmboldenXY(outline, strength, strength);
    }
    if (style.slant != 0.0) {
      // The matrix adds slant times y to x and leaves y alone, so the height is kept. At a slant
      // of 0.1 a point 700 units up moves 70 units right.
      FT_Matrix shear = {0x10000, static_cast<FT_Fixed>(std::lround(style.slant * 0x10000)), 0, 0x10000};
      FT_Outline_Transform(outline, &shear);
    }
    // Emboldening and slanting move the edges, so the box is measured again. Callers scale by this
    // one, which makes the requested height that of the styled glyph.
    FT_Outline_Get_BBox(outline, box);
    return outline;
  }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&impl_->library) != 0) throw std::runtime_error("FreeType does not start");
}

Renderer::~Renderer() {
  // The faces must go first: FT_Done_FreeType destroys any face still open, and closing one
  // afterwards would touch freed memory.
  for (auto& [path, face] : impl_->faces) FT_Done_Face(face);
  FT_Done_FreeType(impl_->library);
}

// For a font file, index 0 means the character is not mapped. Outline would load the font's
// substitute glyph in that case without an error, whereas a drawn face throws.
bool Renderer::HasCharacter(const FontFace& font, uint32_t character) {
  if (const DrawnFace* face = DrawnFaceOf(font)) return DrawnSkeleton(*face, character) != nullptr;
  return FT_Get_Char_Index(impl_->Face(font), character) != 0;
}

// Gives the unrounded width in pixels without rasterising. A styled box of 420 by 700 units at
// height 35 and width factor 0.9 gives 420 * 0.05 * 0.9 = 18.9; Render makes that 19 columns.
double Renderer::InkWidth(const FontFace& font, uint32_t character, int height, const GlyphStyle& style) {
  FT_BBox box;
  impl_->Outline(font, character, style, &box);
  const double scale = static_cast<double>(height) / (box.yMax - box.yMin);
  return (box.xMax - box.xMin) * scale * style.width_factor;
}

Coverage Renderer::Render(const FontFace& font, uint32_t character, int height, const GlyphStyle& style) {
  FT_BBox box;
  FT_Outline* outline = impl_->Outline(font, character, style, &box);
  // Font units to 26.6 pixels, the ink box's bottom-left at the origin.
  const double scale = static_cast<double>(height) / (box.yMax - box.yMin);
  const double sx = scale * style.width_factor;
  FT_Outline_Translate(outline, -box.xMin, -box.yMin);
  // The factors are 16.16 numbers and include the 64 subpixels per pixel. For 700 units at height
  // 35 the scale is 0.05, so the factor is 3.2 and the top edge lands at 2240 = 35 * 64.
  FT_Matrix m = {static_cast<FT_Fixed>(std::lround(sx * 64 * 0x10000)), 0, 0,
                 static_cast<FT_Fixed>(std::lround(scale * 64 * 0x10000))};
  FT_Outline_Transform(outline, &m);
  const bool phased = style.phase_x > 0 || style.phase_y > 0;
  // The phases, fractions of a pixel from 0 to 1, move the ink right and down within one extra
  // column and row. As y points up here, a downward shift of 0.25 is drawn as an upward one of
  // 0.75 in a bitmap one row taller, leaving a quarter row above the ink.
  if (phased) FT_Outline_Translate(outline, std::lround(style.phase_x * 64), std::lround((1 - style.phase_y) * 64));
  // The small subtraction keeps a width that is whole except for rounding error from gaining an
  // empty column. A very thin glyph still gets one column.
  const int width =
      std::max(1, static_cast<int>(std::ceil((box.xMax - box.xMin) * sx - 1e-6))) + (phased ? 1 : 0);
  height += phased ? 1 : 0;

  // The rasteriser writes only where there is ink, so the background must already be zero.
  std::vector<unsigned char> buffer(static_cast<size_t>(width) * height, 0);
  FT_Bitmap bitmap{};
  bitmap.rows = height;
  bitmap.width = width;
  bitmap.pitch = width;
  bitmap.buffer = buffer.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  if (FT_Outline_Get_Bitmap(impl_->library, outline, &bitmap) != 0) throw std::runtime_error("raster failed");
  Coverage c;
  c.width = width;
  c.height = height;
  c.pixels.resize(buffer.size());
  // FreeType rows run from the top; its y axis points up, so row 0 is the top of the ink box.
  for (size_t i = 0; i < buffer.size(); ++i) c.pixels[i] = buffer[i] / 255.0f;
  return c;
}

// Adds margins of zero coverage. The four amounts must not be negative, or pixels would be copied
// outside the new picture.
Coverage Pad(const Coverage& c, int left, int top, int right, int bottom) {
  Coverage p;
  p.width = c.width + left + right;
  p.height = c.height + top + bottom;
  p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0.0f);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) p.at(x + left, y + top) = c.at(x, y);
  return p;
}

// Lightens the inside of strokes and leaves a rim of full ink. With rim 2 a stroke 7 pixels wide
// has a core of 3, which at depth 0.6 drops from 1 to 0.4. Strokes of at most 2 * rim pixels have
// no core and stay as they are.
Coverage HollowStrokes(const Coverage& c, int rim, double depth) {
  // The core is the coverage eroded by a square of side 2 rim + 1 (separable minimum).
  Coverage across = c, core = c;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      float m = 1.0f;
      // Outside the picture counts as no ink, so a stroke touching the border keeps a rim there
      // too.
      for (int i = -rim; i <= rim; ++i) m = std::min(m, (x + i < 0 || x + i >= c.width) ? 0.0f : c.at(x + i, y));
      across.at(x, y) = m;
    }
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      float m = 1.0f;
      for (int i = -rim; i <= rim; ++i) m = std::min(m, (y + i < 0 || y + i >= c.height) ? 0.0f : across.at(x, y + i));
      core.at(x, y) = m;
    }
  Coverage out = c;
  for (size_t i = 0; i < out.pixels.size(); ++i)
    out.pixels[i] = std::max(0.0f, c.pixels[i] - static_cast<float>(depth) * core.pixels[i]);
  return out;
}

namespace {

// The weights reach three sigma to each side, at least one pixel, and are divided by their sum so
// that flat areas keep their level. A sigma of 1.2 gives a radius of 4 and 9 weights.
std::vector<float> GaussianKernel(double sigma) {
  const int r = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
  std::vector<float> k(2 * r + 1);
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += k[i + r] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
  for (float& v : k) v = static_cast<float>(v / sum);
  return k;
}

// Separable blur with the border value repeated.
void Blur(Picture<float>& p, double sigma) {
  // At such a small sigma the neighbours' weights are practically zero, and a sigma of zero would
  // divide by zero in the kernel.
  if (sigma <= 0.05) return;
  const std::vector<float> k = GaussianKernel(sigma);
  const int r = static_cast<int>(k.size() / 2);
  // The row pass writes to t and the column pass reads from it, so neither pass reads values it
  // has already blurred.
  Picture<float> t = p;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      float s = 0;
      for (int i = -r; i <= r; ++i) s += k[i + r] * p.at(std::clamp(x + i, 0, p.width - 1), y);
      t.at(x, y) = s;
    }
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      float s = 0;
      for (int i = -r; i <= r; ++i) s += k[i + r] * t.at(x, std::clamp(y + i, 0, p.height - 1));
      p.at(x, y) = s;
    }
}

// Averages each pixel over a line of `length` pixels centred on it at `angle`, sampled at
// whole-pixel steps with bilinear weights, the border value repeated.
void Smear(Picture<float>& p, double length, double angle) {
  if (length < 1.0) return;
  // A length of at least 1 gives at least two taps, so the division by taps - 1 below is defined.
  // Length 3 gives four taps at -1.5, -0.5, 0.5 and 1.5; for other lengths the step is a little
  // under a pixel.
  const int taps = static_cast<int>(std::ceil(length)) + 1;
  const double dx = std::cos(angle), dy = std::sin(angle);
  const auto at = [&](double x, double y) {
    // Clamping the position first keeps x0 and y0 inside the picture; x1 and y1 then only need a
    // limit at the far edge.
    x = std::clamp(x, 0.0, double(p.width - 1));
    y = std::clamp(y, 0.0, double(p.height - 1));
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
    const double fx = x - x0, fy = y - y0;
    return (1 - fy) * ((1 - fx) * p.at(x0, y0) + fx * p.at(x1, y0)) + fy * ((1 - fx) * p.at(x0, y1) + fx * p.at(x1, y1));
  };
  Picture<float> t = p;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      double s = 0;
      for (int i = 0; i < taps; ++i) {
        const double u = length * (double(i) / (taps - 1) - 0.5);
        s += at(x + u * dx, y + u * dy);
      }
      t.at(x, y) = static_cast<float>(s / taps);
    }
  p = t;
}

}  // namespace

// Maps coverage linearly between the two levels: background 200, ink 40 and coverage 0.25 give
// 160. Blur and smear come before the noise, so the grain stays independent from pixel to pixel.
Grey Degrade(const Coverage& c, const Degradation& d, std::mt19937& random) {
  Picture<float> level;
  level.width = c.width;
  level.height = c.height;
  level.pixels.resize(c.pixels.size());
  for (size_t i = 0; i < c.pixels.size(); ++i) level.pixels[i] = d.background + (d.ink - d.background) * c.pixels[i];
  Blur(level, d.blur);
  Smear(level, d.motion, d.motion_angle);
  // The distribution requires a positive deviation, so 1.0 fills in when there is no noise. It is
  // then never drawn from, and the caller's generator does not advance.
  std::normal_distribution<double> noise(0.0, d.noise > 0 ? d.noise : 1.0);
  Grey g;
  g.width = c.width;
  g.height = c.height;
  g.pixels.resize(c.pixels.size());
  for (size_t i = 0; i < c.pixels.size(); ++i) {
    const double v = level.pixels[i] + (d.noise > 0 ? noise(random) : 0.0);
    // Clamping comes before the narrowing, as 260 would otherwise wrap round to 4.
    g.pixels[i] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  }
  return g;
}

// Cuts out the box around the dark regions of at least min_speck pixels and makes it pure black
// and white. Ink is strictly below the threshold: at 128, level 127 counts and 128 does not.
Grey CutPiece(const Grey& g, int threshold, int min_speck) {
  const int w = g.width, h = g.height;
  std::vector<int> label(static_cast<size_t>(w) * h, -1);
  std::vector<int> sizes;
  // 8-connected ink regions, so that specks of noise can be left out of the box.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (g.at(x, y) >= threshold || label[static_cast<size_t>(y) * w + x] >= 0) continue;
      const int id = static_cast<int>(sizes.size());
      sizes.push_back(0);
      std::vector<std::pair<int, int>> stack{{x, y}};
      label[static_cast<size_t>(y) * w + x] = id;
      while (!stack.empty()) {
        auto [cx, cy] = stack.back();
        stack.pop_back();
        ++sizes[id];
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = cx + dx, ny = cy + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            int& l = label[static_cast<size_t>(ny) * w + nx];
            if (l >= 0 || g.at(nx, ny) >= threshold) continue;
            // A pixel is labelled when it is pushed, not when it is popped, so it enters the stack
            // once and is counted once in its region's size.
            l = id;
            stack.push_back({nx, ny});
          }
      }
    }
  // The box starts inside out, so x1 is still -1 if no region was large enough, and the piece is
  // returned unfilled.
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int l = label[static_cast<size_t>(y) * w + x];
      if (l < 0 || sizes[l] < min_speck) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  Grey piece;
  if (x1 < 0) return piece;
  piece.width = x1 - x0 + 1;
  piece.height = y1 - y0 + 1;
  piece.pixels.resize(static_cast<size_t>(piece.width) * piece.height);
  for (int y = 0; y < piece.height; ++y)
    for (int x = 0; x < piece.width; ++x) {
      const int l = label[static_cast<size_t>(y + y0) * w + x + x0];
      // Specks that fall inside the box are painted white as well, not just ignored when the box
      // is measured.
      piece.at(x, y) = (l >= 0 && sizes[l] >= min_speck) ? 0 : 255;
    }
  return piece;
}

// Takes the nearest source pixel by rounding down, without averaging, so no new grey levels
// appear. Going from 10 columns to 4 picks columns 0, 2, 5 and 7.
Grey Resample(const Grey& g, int width, int height) {
  Grey r;
  r.width = width;
  r.height = height;
  r.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) r.at(x, y) = g.at(x * g.width / width, y * g.height / height);
  return r;
}

bool WritePgm(const Grey& g, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P5\n%d %d\n255\n", g.width, g.height);
  const bool ok = std::fwrite(g.pixels.data(), 1, g.pixels.size(), f) == g.pixels.size();
  // Closing comes first so that it happens even after a short write. Its result counts because
  // buffered bytes may reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace glyphs

namespace glyphs {

// Compresses the picture in memory and decodes it again, which leaves the size unchanged and adds
// JPEG's losses. libjpeg rejects empty pictures, and its standard error handler ends the process,
// so those are returned unchanged beforehand.
Grey JpegRoundTrip(const Grey& g, int quality) {
  if (g.width < 1 || g.height < 1) return g;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  {
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    // With a null buffer the library allocates one itself and grows it as needed; buffer and size
    // are final only after jpeg_finish_compress.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(g.width);
    c.image_height = static_cast<JDIMENSION>(g.height);
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on the input colour space, so that must be set before this call, and the
    // quality after it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      // The interface wants a non-const row although the compressor only reads it.
      JSAMPROW row = const_cast<JSAMPROW>(&g.pixels[static_cast<size_t>(c.next_scanline) * g.width]);
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
  }
  Grey out;
  out.width = g.width;
  out.height = g.height;
  out.pixels.resize(g.pixels.size());
  jpeg_decompress_struct d{};
  jpeg_error_mgr error{};
  d.err = jpeg_std_error(&error);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, buffer, size);
  jpeg_read_header(&d, TRUE);
  // The header read fills in a default output format, so this must come after it and before
  // decompression starts.
  d.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&d);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = &out.pixels[static_cast<size_t>(d.output_scanline) * out.width];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  // The decoder reads straight from this buffer, so it can be released only once decoding is over.
  std::free(buffer);
  return out;
}

}  // namespace glyphs
