// Typefaces drawn by our own code: centre lines of the digits and capitals stroked with a
// pen of the face's width, for plate alphabets that no packaged font has (upright-stemmed
// M and W, heavy condensed strokes whose counters nearly close).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glyphs {

struct DrawnFace {
  std::string name;
  double pen = 9.0;      // half the stroke width in grid units (the grid is 100 high)
  double width = 1.0;    // horizontal scale of the grid
  bool round = false;    // round caps and joins; otherwise square caps, mitred joins
};

const std::vector<DrawnFace>& DrawnFaces();
const DrawnFace* FindDrawnFace(const std::string& name);
// The centre lines of a character, or null when the face has none.
const char* DrawnSkeleton(const DrawnFace& face, uint32_t character);

}  // namespace glyphs
