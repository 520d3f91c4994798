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
inline bool ImKindValid(int kind) { return kind >= 1 && kind <= 6; }
inline bool ImKindIsColour(int kind) { return kind == 2 || kind == 4 || kind == 6; }
inline bool ImKindIs8Bit(int kind) { return kind == 1 || kind == 2; }

// Largest side and sample count the library accepts; sizes are checked in 64-bit first.
constexpr int64_t kImMaxSide = 1 << 16;
constexpr int64_t kImMaxSamples = int64_t{1} << 28;

// The weighted colour-to-grey sum; >> 16 gives grey of the samples' own depth.
inline uint32_t ImWeightedSum(uint32_t r, uint32_t g, uint32_t b) {
  return 19595u * r + 38470u * g + 7471u * b + 32768u;
}
inline uint32_t ImGreyOf(uint32_t r, uint32_t g, uint32_t b) { return ImWeightedSum(r, g, b) >> 16; }
// Grey of a 0xRRGGBB colour.
inline uint32_t ImGreyOfColour(uint32_t colour) {
  return ImGreyOf((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}

// True when height x width of the kind fits the library's limits (checked in 64 bits).
bool ImSizeAcceptable(int64_t height, int64_t width);

ImageArray ImCreateArray(int32_t height, int32_t width, int kind);
// Sets block and the kind's row tables of an array whose width, height and kind are set; 1 or 0.
int ImAllocArrayMemory(ImageArray* array);
ImageArray ImCreateClearedArray(int32_t height, int32_t width, int kind);
// A new copy of source; the invalid array on failure.
ImageArray ImCopyArray(const ImageArray& source);
// Copies into *destination when it has the source's kind and size (else the invalid array and
// nothing copied); a null destination makes a new array.
ImageArray ImCopyArray(const ImageArray* destination, const ImageArray& source);
// Frees the block (when there is one) and leaves the record invalid; null is accepted.
void ImFreeArray(ImageArray* array);
ImageArray ImConvertArray(const ImageArray& source, int kind);
ImageArray ImConvertTo8Bit(const ImageArray& source);
ImageArray ImConvertToGrey(const ImageArray& source);
// Every sample of every plane the kind uses becomes 0.
void ImClearArray(const ImageArray& array);
// Fills with a 0xRRGGBB colour at the kind's depth (grey kinds take its weighted grey).
void ImFillArray(const ImageArray& array, uint32_t colour);

// Integer and real matrices: rows x columns elements in one block, plus a row table.
struct ImIntMatrix {
  int32_t rows;
  int32_t columns;
  int32_t** row;
};
struct ImRealMatrix {
  int32_t rows;
  int32_t columns;
  double** row;
};
// Out of memory (or a bad size) gives an empty matrix: 0 rows, 0 columns, no row table.
ImIntMatrix ImAllocIntMatrix(int32_t rows, int32_t columns);
ImIntMatrix ImAllocIntMatrixZero(int32_t rows, int32_t columns);
ImRealMatrix ImAllocRealMatrix(int32_t rows, int32_t columns);
void ImFreeMatrix(ImIntMatrix* matrix);
void ImFreeMatrix(ImRealMatrix* matrix);

// Connected components (the first seven fields are the ImBox layout).
struct ImageComponent {
  int32_t count;
  int32_t width;
  int32_t height;
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t* pixels;  // count (column, row) pairs in raster order, or null
};
struct ImComponentList {
  int32_t count;  // -1 when the labelling failed
  ImageComponent* components;
};
ImComponentList ImEmptyList();
void FreeImageComponents(int32_t count, ImageComponent* components);
