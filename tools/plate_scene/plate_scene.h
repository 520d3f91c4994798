// Rendered street scenes with one licence plate of a given text: the plate drawn flat
// with a plate typeface, then set into a cluttered background under a small rotation
// and perspective, blurred and noisy. Everything follows from the seed.
#pragma once

#include <cstdint>
#include <string>

#include "image/image_array.h"

namespace plate_scene {

struct Options {
  int32_t width = 640;
  int32_t height = 480;
  int32_t plate_width = 180;   // pixels along the plate's top edge; 0: no plate
  std::string text = "CA 1234 AB";
  bool colour = false;         // an RGB picture (kind 2) instead of grey (kind 1)
  double rotation = 2.0;       // degrees, clockwise
  double perspective = 0.06;   // the right edge is this share shorter than the left
  double noise = 4.0;          // Gaussian sigma, grey levels
  int32_t clutter = 8;         // background rectangles and bars
  uint32_t seed = 1;
};

struct Scene {
  ImageArray image = kImInvalidArray;  // the caller frees it with ImFreeArray
  // The plate's four corners (row, column), clockwise from the top-left.
  double rows[4] = {0, 0, 0, 0};
  double columns[4] = {0, 0, 0, 0};
  // The same for the box of the characters' ink, the part of the plate a reading covers.
  double text_rows[4] = {0, 0, 0, 0};
  double text_columns[4] = {0, 0, 0, 0};
};

// Throws std::runtime_error when the typeface is missing or the plate does not fit.
Scene Render(const Options& options);

// Writes an 8-bit array (kind 1 or 2) as a JPEG file of the given quality; false on failure.
bool WriteJpeg(const ImageArray& image, const std::string& path, int quality);

}  // namespace plate_scene
