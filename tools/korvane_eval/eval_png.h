// PNG pictures for the evaluation: the engine's image library reads BMP, TIFF and JPEG
// only, and annotated photograph folders often hold PNG files too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::eval {

// Decoded picture: `channels` 1 (grey) or 3 (interleaved R G B), 8 bits, rows without
// padding. Alpha is dropped (photographs are opaque); 16-bit samples keep their high byte.
struct PngPicture {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<uint8_t> pixels;
};

// Decodes a whole PNG file held in memory: every colour type and bit depth of the format,
// Adam7 interlacing, checked chunk CRCs. False with a one-line reason on anything else.
bool DecodePng(const std::vector<uint8_t>& file, PngPicture* picture, std::string* error);

// Reads and decodes a file.
bool LoadPng(const std::string& path, PngPicture* picture, std::string* error);

}  // namespace korvane::eval
