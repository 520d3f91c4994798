// Character samples for training and measuring a module's neural model: glyphs
// rendered and degraded, cut as the engine's character finding cuts a piece, and
// measured with the engine's own feature code (sets 12 and 13).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glyph_render.h"

namespace training {

struct Sample {
  int32_t f12[48];
  int32_t f13[64];
  int label;       // network output
  char character;  // the rendered character
  int font;        // index into the request's fonts
};

// How the glyphs of a set vary.
struct Variation {
  int min_height = 16, max_height = 44;
  double min_width_factor = 0.8, max_width_factor = 1.3;
  double max_slant = 0.0;
  double min_stroke = 0.0, max_stroke = 0.0;
  double min_blur = 0.0, max_blur = 0.0;  // sigma per 20 rows of ink height
  double min_noise = 0.0, max_noise = 0.0;
  int min_contrast = 200;                 // background minus ink level
  bool phase = true;
  int min_jpeg = 0, max_jpeg = 0;         // JPEG quality of a round trip before the cut; 0 none
  // Blank rows set above (min .. max) and below (min - 1 .. max - 1) the cut piece: a small
  // symbol amid the blank rows of its cell; 0 none.
  int min_pad_rows = 0, max_pad_rows = 0;
  // The binarisation level between ink (0) and background (1); 0.5 .. 0.5 cuts at the middle.
  // Blurred strokes cut nearer the background come out heavier, their counters closing.
  double min_threshold = 0.5, max_threshold = 0.5;
  // Per cent of the pieces whose strokes have a bright core (the light an embossed or
  // reflective stroke throws back), which binarisation may leave as outlines.
  int hollow_percent = 0;
  // Per cent of the pieces smeared along a line at a random angle (a moving car), up to
  // `max_motion` of the glyph's height long.
  int motion_percent = 0;
  double max_motion = 0.0;
};

// The training mixture: mostly degraded, down to 9 rows.
Variation TrainingVariation(bool degraded);
// The measuring sets: clean glyphs, and degraded ones at 10 rows (blur, noise, JPEG at 40).
Variation CleanVariation();
Variation DegradedVariation();

struct Request {
  std::vector<std::string> fonts;
  std::string characters;       // one per label entry character, in class order
  std::vector<int> labels;      // output of each character
  // Per font (when not empty): the output of each character in that font, where a
  // font's glyph is a second shape with an output of its own.
  std::vector<std::vector<int>> font_labels;
  // Per character (when not empty): the code point rendered for it, where a class stands
  // for a symbol that is no letter of the fonts (the wheelchair of handicapped plates).
  std::vector<uint32_t> code_points;
  int per_character_and_font = 100;
  uint64_t seed = 1;
  Variation variation;
};

// Renders and measures the set; deterministic for a request, whatever the thread count.
std::vector<Sample> MakeSamples(const Request& request, int threads);

// One piece as the engine would cut it, or an empty picture when nothing is left.
glyphs::Grey MakePiece(glyphs::Renderer& renderer, const glyphs::FontFace& font, uint32_t character,
                       const Variation& v, uint64_t seed);

// The engine's features of a piece; false when the engine refuses it.
bool Features(const glyphs::Grey& piece, int32_t* f12, int32_t* f13);

}  // namespace training
