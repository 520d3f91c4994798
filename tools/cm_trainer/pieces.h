// Character pieces harvested from the engine's own character finding on synthetic
// scenes (korvane-cm-harvest), in a text file the trainer reads (`pieces FILE`).
// One piece a line:
//   SYMBOL FONT WIDTH HEIGHT F12 (48 values) F13 (64 values)
// SYMBOL is the true character the piece covers, or '-' for a piece inside the plate
// that covers none (a border, a screw, dirt); FONT the typeface the plate was drawn in;
// WIDTH and HEIGHT the piece image's size. Lines starting with '#' are comments. A file
// whose name ends in ".gz" is gzip-compressed (the harvests are large).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace training {

struct HarvestedPiece {
  char symbol = 0;
  std::string font;
  int32_t width = 0, height = 0;
  int32_t f12[48] = {};
  int32_t f13[64] = {};
};

constexpr char kNonCharacter = '-';

// The piece's line, without the line end.
std::string FormatPiece(const HarvestedPiece& piece);
// Parses one line; false with *error set when it is no piece line.
bool ParsePiece(const std::string& line, HarvestedPiece* piece, std::string* error);
// Every piece of a file; throws std::runtime_error naming the file and line of a bad one.
std::vector<HarvestedPiece> ReadPieces(const std::string& path);
// Writes the text beside the path and renames it into place, compressed when the name ends
// in ".gz" (the same text gives the same bytes); false on failure, the old file kept.
bool WritePiecesFile(const std::string& path, const std::string& text);

}  // namespace training
