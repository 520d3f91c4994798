// Rendered grey street scenes with one licence plate among clutter (other text, grilles,
// edges), for tests and benchmarks of the plate search. Everything follows from the seed.
#pragma once

#include <cstdint>
#include <string>

#include "image/im_geometry.h"
#include "image/image_array.h"

namespace scene {

struct Options {
  int32_t width = 640;
  int32_t height = 480;
  int32_t plate_width = 160;     // pixels, border included
  bool light_on_dark = false;    // light characters on a dark plate
  uint32_t seed = 1;
  int32_t clutter_texts = 3;     // text lines elsewhere in the picture (signs, stickers, labels)
  bool grille = true;            // a bar grille above the plate
  int32_t edges = 12;            // rectangles and lines of the background
  double blur = 0.7;             // Gaussian sigma
  double noise = 3.0;            // Gaussian noise sigma, grey levels
};

struct Scene {
  ImageArray image = kImInvalidArray;  // grey 8-bit; the caller frees it with ImFreeArray
  ImBox plate{};                        // the plate's outer box, border included
  ImBox text{};                         // the box of its characters' ink
  int32_t char_height = 0;              // ink height of the plate's characters
  std::string characters;               // the seven characters
};

// Throws std::runtime_error when a font is missing or the plate does not fit the picture.
Scene Render(const Options& options);

// A grey 8-bit picture of text lines only: `line_count` lines of seven characters of this
// height, dark on light (for small fixtures).
ImageArray RenderTextPicture(int32_t height, int32_t width, int32_t char_height, int32_t line_count, uint32_t seed,
                             bool light_on_dark = false);

// Lines of seven characters, each of its own height, centred on the given rows: a small
// city or dealer line over a registration, for instance.
struct Line {
  int32_t char_height;
  int32_t centre_row;
};
ImageArray RenderLines(int32_t height, int32_t width, const Line* lines, int32_t line_count, uint32_t seed);

// One line of the given text (blanks leave a gap) in the named font, its glyphs' widths
// scaled by the factor, dark on light, centred in the picture; *ink receives the box of its ink.
ImageArray RenderWord(int32_t height, int32_t width, const std::string& text, int32_t char_height, const char* font,
                      ImBox* ink, double width_factor = 1.0);

}  // namespace scene
