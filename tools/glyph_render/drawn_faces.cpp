#include "drawn_faces.h"

#include <map>

namespace glyphs {

namespace {

// Centre lines on a grid 100 high (y up, baseline 0), most letters 50 wide. Commands:
// M x y (a new stroke), L x y, C x1 y1 x2 y2 x y (cubic), Z (closes the stroke).
// The plate faces set M and W with upright stems and O and 0 as rounded rectangles: the
// shapes of the DIN-like and state plate alphabets that the packaged fonts draw otherwise.
// They draw no G: a heavy plate G and a plate 6 differ in details finer than a drawn face
// shows, and the packaged fonts teach G.
const std::map<char, const char*>& CommonSkeletons() {
  static const std::map<char, const char*> s = {
      {'0', "M 25 100 C 44 100 50 86 50 68 L 50 32 C 50 14 44 0 25 0 C 6 0 0 14 0 32 L 0 68 C 0 86 6 100 25 100 Z"},
      {'1', "M 6 78 L 26 100 L 26 0"},
      {'2', "M 1 80 C 3 94 12 100 25 100 C 40 100 50 92 50 76 C 50 62 44 54 34 44 L 0 0 L 50 0"},
      {'3', "M 1 86 C 5 96 14 100 25 100 C 40 100 49 92 49 78 C 49 64 40 56 24 56 "
            "M 24 56 C 42 56 50 46 50 28 C 50 10 40 0 25 0 C 12 0 3 5 0 15"},
      {'4', "M 38 0 L 38 100 L 0 30 L 0 26 L 52 26"},
      {'5', "M 48 100 L 4 100 L 2 56 C 8 61 16 63 25 63 C 42 63 50 50 50 32 C 50 12 40 0 25 0 "
            "C 12 0 3 5 0 15"},
      {'6', "M 46 90 C 41 97 34 100 25 100 C 8 100 0 86 0 60 L 0 30 C 0 10 10 0 25 0 C 40 0 50 10 50 30 "
            "C 50 50 40 60 25 60 C 10 60 0 50 0 36"},
      {'7', "M 0 100 L 50 100 L 50 94 L 16 0"},
      {'8', "M 25 100 C 40 100 47 92 47 78 C 47 64 40 56 25 56 C 10 56 3 64 3 78 C 3 92 10 100 25 100 Z "
            "M 25 56 C 42 56 50 46 50 28 C 50 10 42 0 25 0 C 8 0 0 10 0 28 C 0 46 8 56 25 56 Z"},
      {'9', "M 4 10 C 9 3 16 0 25 0 C 42 0 50 14 50 40 L 50 70 C 50 90 40 100 25 100 C 10 100 0 90 0 70 "
            "C 0 50 10 40 25 40 C 40 40 50 50 50 64"},
      {'A', "M 0 0 L 19 100 L 31 100 L 50 0 M 8 34 L 42 34"},
      {'B', "M 28 56 L 0 56 M 0 0 L 0 100 L 28 100 C 42 100 48 92 48 78 C 48 64 42 56 28 56 "
            "C 44 56 50 46 50 28 C 50 10 42 0 28 0 L 0 0"},
      {'C', "M 50 84 C 46 95 37 100 25 100 C 8 100 0 88 0 66 L 0 34 C 0 12 8 0 25 0 C 37 0 46 5 50 16"},
      {'D', "M 0 0 L 0 100 L 22 100 C 42 100 50 88 50 66 L 50 34 C 50 12 42 0 22 0 Z"},
      {'E', "M 48 100 L 0 100 L 0 0 L 48 0 M 0 52 L 40 52"},
      {'F', "M 48 100 L 0 100 L 0 0 M 0 52 L 40 52"},
      {'H', "M 0 0 L 0 100 M 50 0 L 50 100 M 0 52 L 50 52"},
      {'I', "M 0 0 L 0 100"},
      {'J', "M 50 100 L 50 28 C 50 8 40 0 25 0 C 10 0 0 8 0 24"},
      {'K', "M 0 0 L 0 100 M 50 100 L 0 38 M 16 58 L 50 0"},
      {'L', "M 0 100 L 0 0 L 48 0"},
      {'M', "M 0 0 L 0 100 L 30 36 L 60 100 L 60 0"},
      {'N', "M 0 0 L 0 100 L 50 0 L 50 100"},
      {'O', "M 28 100 C 48 100 56 86 56 68 L 56 32 C 56 14 48 0 28 0 C 8 0 0 14 0 32 L 0 68 C 0 86 8 100 28 100 Z"},
      {'P', "M 0 0 L 0 100 L 28 100 C 44 100 50 90 50 74 C 50 58 44 48 28 48 L 0 48"},
      {'Q', "M 28 100 C 48 100 56 86 56 68 L 56 32 C 56 14 48 0 28 0 C 8 0 0 14 0 32 L 0 68 C 0 86 8 100 28 100 Z "
            "M 30 26 L 60 -8"},
      {'R', "M 0 0 L 0 100 L 28 100 C 44 100 50 90 50 74 C 50 58 44 48 28 48 L 0 48 M 26 48 L 50 0"},
      {'S', "M 48 86 C 43 96 35 100 25 100 C 10 100 2 92 2 76 C 2 60 14 56 25 52 C 38 48 50 42 50 24 "
            "C 50 8 40 0 25 0 C 12 0 4 6 0 16"},
      {'T', "M 0 100 L 50 100 M 25 100 L 25 0"},
      {'U', "M 0 100 L 0 30 C 0 10 10 0 25 0 C 40 0 50 10 50 30 L 50 100"},
      {'V', "M 0 100 L 25 0 L 50 100"},
      {'W', "M 0 100 L 0 0 L 30 64 L 60 0 L 60 100"},
      {'X', "M 0 100 L 50 0 M 50 100 L 0 0"},
      {'Y', "M 0 100 L 25 48 L 50 100 M 25 48 L 25 0"},
      {'Z', "M 2 100 L 50 100 L 50 96 L 0 4 L 0 0 L 50 0"},
  };
  return s;
}

// The rounded face keeps the grotesque M and W (slanted stems, vertices near the line's
// ends), so that the two faces differ where plate alphabets differ most.
const std::map<char, const char*>& RoundSkeletons() {
  static const std::map<char, const char*> s = {
      {'M', "M 0 0 L 6 100 L 30 18 L 54 100 L 60 0"},
      {'W', "M 0 100 L 14 0 L 30 82 L 46 0 L 60 100"},
      {'1', "M 26 100 L 26 0"},
  };
  return s;
}

}  // namespace

const std::vector<DrawnFace>& DrawnFaces() {
  // Half stroke widths in grid units: the heavy plate strokes (a seventh of the height) before
  // the training thickens them further.
  static const std::vector<DrawnFace> faces = {
      {"KvPlateSquare", 7.0, 0.9, false},
      {"KvPlateRound", 6.0, 1.1, true},
  };
  return faces;
}

const DrawnFace* FindDrawnFace(const std::string& name) {
  for (const DrawnFace& f : DrawnFaces())
    if (f.name == name) return &f;
  return nullptr;
}

const char* DrawnSkeleton(const DrawnFace& face, uint32_t character) {
  if (character > 127) return nullptr;
  const char c = static_cast<char>(character);
  if (face.round) {
    const auto it = RoundSkeletons().find(c);
    if (it != RoundSkeletons().end()) return it->second;
  }
  const auto it = CommonSkeletons().find(c);
  return it == CommonSkeletons().end() ? nullptr : it->second;
}

}  // namespace glyphs
