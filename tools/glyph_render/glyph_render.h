// Glyph rendering for the data tools: characters of Debian fonts rendered with
// FreeType at a given ink height and width factor, optionally slanted and with
// thicker or thinner strokes, as exact anti-aliased coverage; plus the degradations
// (contrast, blur, noise, binarisation) that turn a glyph into a character piece
// as the engine's character finding cuts it.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace glyphs {

// Grey or coverage picture, row after row.
template <typename T>
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<T> pixels;
  T& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const T& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
using Coverage = Picture<float>;  // 0 background .. 1 ink
using Grey = Picture<uint8_t>;    // 0 black .. 255 white

struct FontFace {
  std::string name;  // short name used in data files
  std::string path;
};

// The fonts the suite renders with (Debian packages in scripts/bootstrap).
const std::vector<FontFace>& StandardFonts();
// Further faces, used only to measure how the networks do on fonts they never saw.
const std::vector<FontFace>& UnseenFonts();
// Faces drawn by our own code (drawn_faces.h): the plate alphabets no packaged font has.
const std::vector<FontFace>& DrawnFonts();
inline constexpr char kDrawnPrefix[] = "drawn:";  // the path of a drawn face: prefix and name
const FontFace& FontByName(const std::string& name);

struct GlyphStyle {
  double width_factor = 1.0;  // horizontal scale of the typeface
  double slant = 0.0;         // columns of shear per row (positive leans right)
  double stroke = 0.0;        // stroke growth as a share of the ink height (negative thins)
  double phase_x = 0.0;       // sub-pixel offset of the ink box, 0 .. 1 (adds a column and a row)
  double phase_y = 0.0;
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The character's ink box spans exactly `height` rows (one more with a phase);
  // columns follow the glyph.
  // Throws std::runtime_error when the font or the character is missing.
  Coverage Render(const FontFace& font, uint32_t character, int height, const GlyphStyle& style);
  // Whether the font has a glyph of its own for the character.
  bool HasCharacter(const FontFace& font, uint32_t character);
  // The width the ink box takes at this height, in pixels (fractional).
  double InkWidth(const FontFace& font, uint32_t character, int height, const GlyphStyle& style);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Places a coverage picture with margins of background around it.
Coverage Pad(const Coverage& c, int left, int top, int right, int bottom);

// The strokes' cores, `rim` pixels in from every edge, lightened by `depth` (0 .. 1 of the
// coverage): a bright core inside a dark rim.
Coverage HollowStrokes(const Coverage& c, int rim, double depth);

struct Degradation {
  int background = 245;     // grey level of the plate
  int ink = 20;             // grey level of the characters
  double blur = 0.0;        // Gaussian sigma in pixels
  double noise = 0.0;       // Gaussian noise sigma in grey levels
  // A moving camera's smear: the picture averaged along a line of this length (pixels) at
  // this angle (radians from the rows), after the focus blur; 0 none.
  double motion = 0.0;
  double motion_angle = 0.0;
};

// Grey picture of the glyph under the degradation.
Grey Degrade(const Coverage& c, const Degradation& d, std::mt19937& random);
// Binarises at the middle between ink and background and cuts the picture to the box of
// its ink (specks of fewer than `min_speck` pixels dropped): ink 0, background 255.
// Empty when no ink is left.
Grey CutPiece(const Grey& g, int threshold, int min_speck = 3);
// The picture after a JPEG compression at this quality (1..100) and back.
Grey JpegRoundTrip(const Grey& g, int quality);
// Nearest-neighbour resampling (for the example pictures).
Grey Resample(const Grey& g, int width, int height);

// Writes a picture as PGM (for looking at samples).
bool WritePgm(const Grey& g, const std::string& path);

}  // namespace glyphs
