// ImageArray: the two-dimensional pixel array every image operation takes and gives.
#pragma once

#include <cstdint>

struct ImageArray {
  int32_t width;
  int32_t height;
  int16_t kind;  // 1 grey8, 2 colour8, 3 grey12, 4 colour12, 5 grey16, 6 colour16; 0 invalid
  void* block;   // owned memory, or null over caller memory
  uint8_t** grey8;
  uint8_t** red8;
  uint8_t** green8;
  uint8_t** blue8;
  uint16_t** grey16;
  uint16_t** red16;
  uint16_t** green16;
  uint16_t** blue16;
};

constexpr ImageArray kImInvalidArray = {-1, -1, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr};

inline bool ImArrayValid(const ImageArray& a) { return a.width != -1; }

// Largest side and sample count the library accepts; sizes are checked in 64-bit first.
constexpr int64_t kImMaxSide = 1 << 16;
constexpr int64_t kImMaxSamples = int64_t{1} << 28;

ImageArray ImCreateArray(int32_t height, int32_t width, int kind);
ImageArray ImCopyArray(const ImageArray& source);
void ImFreeArray(ImageArray* array);
