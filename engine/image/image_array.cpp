#include "image_array.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsColour(int kind) { return kind == 2 || kind == 4 || kind == 6; }
int SampleBytes(int kind) { return kind <= 2 ? 1 : 2; }

}  // namespace

// One block: planes green, red, blue (or the single grey plane), then the row tables.
ImageArray ImCreateArray(int32_t height, int32_t width, int kind) {
  if (height < 1 || width < 1 || kind < 1 || kind > 6) return kImInvalidArray;
  if (height > kImMaxSide || width > kImMaxSide) return kImInvalidArray;
  const int64_t plane_samples = int64_t{height} * width;
  if (plane_samples > kImMaxSamples) return kImInvalidArray;
  const int planes = IsColour(kind) ? 3 : 1;
  const int64_t sample_bytes = plane_samples * SampleBytes(kind) * planes;
  const int64_t table_offset = (sample_bytes + alignof(void*) - 1) / alignof(void*) * alignof(void*);
  const int64_t total = table_offset + int64_t{planes} * height * static_cast<int64_t>(sizeof(void*));
  char* block = static_cast<char*>(std::malloc(static_cast<size_t>(total)));
  if (!block) return kImInvalidArray;

  ImageArray a = kImInvalidArray;
  a.width = width;
  a.height = height;
  a.kind = static_cast<int16_t>(kind);
  a.block = block;
  void** tables = reinterpret_cast<void**>(block + table_offset);
  const int64_t plane_bytes = plane_samples * SampleBytes(kind);
  for (int p = 0; p < planes; ++p) {
    char* plane = block + p * plane_bytes;
    void** table = tables + int64_t{p} * height;
    for (int32_t r = 0; r < height; ++r) table[r] = plane + int64_t{r} * width * SampleBytes(kind);
  }
  if (kind <= 2) {
    a.grey8 = a.green8 = reinterpret_cast<uint8_t**>(tables);
    if (planes == 3) {
      a.red8 = reinterpret_cast<uint8_t**>(tables + height);
      a.blue8 = reinterpret_cast<uint8_t**>(tables + 2 * int64_t{height});
    } else {
      a.green8 = nullptr;
    }
  } else {
    a.grey16 = a.green16 = reinterpret_cast<uint16_t**>(tables);
    if (planes == 3) {
      a.red16 = reinterpret_cast<uint16_t**>(tables + height);
      a.blue16 = reinterpret_cast<uint16_t**>(tables + 2 * int64_t{height});
    } else {
      a.green16 = nullptr;
    }
  }
  return a;
}

ImageArray ImCopyArray(const ImageArray& source) {
  if (!ImArrayValid(source) || source.kind < 1 || source.kind > 6) return kImInvalidArray;
  ImageArray copy = ImCreateArray(source.height, source.width, source.kind);
  if (!ImArrayValid(copy)) return copy;
  const size_t plane = static_cast<size_t>(source.height) * source.width * SampleBytes(source.kind);
  if (source.kind <= 2) {
    std::memcpy(copy.grey8[0], source.grey8[0], plane);
    if (IsColour(source.kind)) {
      std::memcpy(copy.red8[0], source.red8[0], plane);
      std::memcpy(copy.blue8[0], source.blue8[0], plane);
    }
  } else {
    std::memcpy(copy.grey16[0], source.grey16[0], plane);
    if (IsColour(source.kind)) {
      std::memcpy(copy.red16[0], source.red16[0], plane);
      std::memcpy(copy.blue16[0], source.blue16[0], plane);
    }
  }
  return copy;
}

void ImFreeArray(ImageArray* array) {
  if (!array) return;
  std::free(array->block);
  *array = kImInvalidArray;
}
