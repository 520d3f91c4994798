// Search areas: the caller's area of interest as a rectangle of the working image, or as a
// mask (a caller mask, or any area seen through the reference-frame transform).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "../image/im_transform.h"
#include "segment.h"

namespace {

SegmentSearchArea* NewArea(int32_t kind) {
  auto* a = static_cast<SegmentSearchArea*>(std::calloc(1, sizeof(SegmentSearchArea)));
  if (!a) return nullptr;
  a->kind = kind;
  a->top = a->bottom = a->left = a->right = -1;
  a->mask = nullptr;
  a->min_row = a->max_row = a->min_column = a->max_column = -1;
  return a;
}

// Mask area over a kind-1 array whose inside samples are `inside(value)`.
template <class Inside>
SegmentSearchArea* MaskArea(const ImageArray& cells, Inside inside) {
  SegmentSearchArea* a = NewArea(kSegmentAreaMask);
  if (!a) return nullptr;
  const size_t n = static_cast<size_t>(cells.height) * cells.width;
  a->mask = static_cast<uint8_t*>(std::malloc(n ? n : 1));
  if (!a->mask) {
    std::free(a);
    return nullptr;
  }
  a->mask_rows = cells.height;
  a->mask_columns = cells.width;
  for (int32_t r = 0; r < cells.height; ++r) {
    uint8_t* out = a->mask + static_cast<size_t>(r) * cells.width;
    for (int32_t c = 0; c < cells.width; ++c) {
      out[c] = inside(cells.grey8[r][c]) ? 1 : 0;
      if (!out[c]) continue;
      if (a->min_row < 0) a->min_row = r;
      a->max_row = r;
      a->min_column = a->min_column < 0 ? c : std::min(a->min_column, c);
      a->max_column = std::max(a->max_column, c);
    }
  }
  return a;
}

// The warped picture of an area (255 inside over the transform's source) as a mask area.
SegmentSearchArea* WarpedArea(const ImTransform* reference, ImageArray* picture) {
  ImageArray warped = ImWarpArray(reference, *picture, nullptr);
  ImFreeArray(picture);
  if (!ImArrayValid(warped)) return nullptr;
  SegmentSearchArea* a = MaskArea(warped, [](uint8_t v) { return (v & 0x80) != 0; });
  ImFreeArray(&warped);
  return a;
}

}  // namespace

SegmentSearchArea* SegmentCreateSearchArea(int32_t top, int32_t left, int32_t bottom, int32_t right,
                                           int32_t orientation, int32_t capture_type, const ImTransform* reference) {
  if (reference) {
    const int32_t H = reference->source_height, W = reference->source_width;
    ImageArray picture = ImCreateClearedArray(H, W, 1);
    if (!ImArrayValid(picture)) return nullptr;
    const int32_t last_row = bottom == -1 ? H - 1 : bottom, last_column = right == -1 ? W - 1 : right;
    // The rectangle as far as it lies on the source.
    const int32_t r0 = std::max(std::min(top, last_row), 0), r1 = std::min(std::max(top, last_row), H - 1);
    const int32_t c0 = std::max(std::min(left, last_column), 0), c1 = std::min(std::max(left, last_column), W - 1);
    for (int32_t r = r0; r <= r1; ++r)
      if (c0 <= c1) std::memset(picture.grey8[r] + c0, 255, static_cast<size_t>(c1 - c0 + 1));
    return WarpedArea(reference, &picture);
  }
  SegmentSearchArea* a = NewArea(kSegmentAreaRectangle);
  if (!a) return nullptr;
  // -1 is the far edge: distance 0 from the bottom or right of whatever image is searched.
  const int32_t bottom_flag = bottom == -1 ? 0 : 1, right_flag = right == -1 ? 0 : 1;
  ImOrientBox(&a->first, top, left, 1, 1, capture_type, orientation);
  ImOrientBox(&a->second, bottom == -1 ? 0 : bottom, right == -1 ? 0 : right, bottom_flag, right_flag, capture_type,
              orientation);
  return a;
}

SegmentSearchArea* SegmentCreateSearchAreaFromMask(const uint8_t* mask, int32_t rows, int32_t columns,
                                                   int32_t invert, int32_t orientation, int32_t capture_type,
                                                   const ImTransform* reference) {
  if (!mask || rows <= 0 || columns <= 0 || !ImSizeAcceptable(rows, columns)) return nullptr;
  const bool flip = invert != 0;
  if (reference) {
    const int32_t H = reference->source_height, W = reference->source_width;
    ImageArray picture = ImCreateArray(H, W, 1);
    if (!ImArrayValid(picture)) return nullptr;
    // Nearest caller cell of each source pixel.
    for (int32_t i = 0; i < H; ++i) {
      const uint8_t* in = mask + static_cast<size_t>(int64_t{i} * rows / H) * columns;
      for (int32_t j = 0; j < W; ++j) picture.grey8[i][j] = ((in[int64_t{j} * columns / W] != 0) != flip) ? 255 : 0;
    }
    return WarpedArea(reference, &picture);
  }
  ImageArray cells = ImCreateArray(rows, columns, 1);
  if (!ImArrayValid(cells)) return nullptr;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c)
      cells.grey8[r][c] = (mask[static_cast<size_t>(r) * columns + c] != 0) != flip ? 1 : 0;
  // Codes outside 1..8 never come from the settings; they leave the mask as it is.
  if (orientation >= 2 && orientation <= 8) {
    ImageArray turned = kImInvalidArray;
    const int rc = ImNormalizeArray(cells, kImCaptureNonInterlaced, orientation, 0, 0, &turned);
    ImFreeArray(&cells);
    if (rc != 0 || !ImArrayValid(turned)) return nullptr;
    cells = turned;
  }
  SegmentSearchArea* a = MaskArea(cells, [](uint8_t v) { return v != 0; });
  ImFreeArray(&cells);
  return a;
}

void SegmentDestroySearchArea(SegmentSearchArea* area) {
  if (!area) return;
  std::free(area->mask);
  std::free(area);
}
