// KorvaneImage: the opaque image handle behind the image exports, and the
// internal calls other engine code uses to make and free such handles.
#pragma once

#include <cstdint>

#include "image_array.h"
#include "korvane.h"

// Fields in this order; `self` holds the handle's own address while it is alive.
struct KorvaneImage {
  KorvaneImage* self;
  int32_t ownsArray8;  // 0: array8 lies over caller memory (only its row tables are ours)
  ImageArray array8;   // kind 1 or 2; always valid in a live handle
  int32_t ownsArray16;
  ImageArray array16;  // kind 3 or 4, or the invalid array for 8-bit images
};

// A handle with both arrays invalid, nothing owned and `self` set; null when out of memory.
// Callers fill array8 (and array16) before handing it out.
KorvaneImage* ImAllocImageHandle();

// A live handle that owns array8 (kind 1 or 2) and array16 (kind 3 or 4, or invalid).
// Ownership passes to the call: when the handle cannot be made, both arrays are freed
// and the result is null. An invalid array8 with a valid array16 is derived from
// array16 (samples shifted right by 4).
KorvaneImage* ImNewImageHandle(ImageArray array8, ImageArray array16);

// A live handle's serial number (each handle made gets a new one), 0 for a destroyed or
// unknown pointer. Holders of handles they do not own test it before use.
uint64_t ImImageHandleSerial(const KorvaneImage* image);

// Frees what the handle owns (its arrays, or only the row tables of arrays over caller
// memory), clears `self` and frees the handle. Null is accepted.
void ImFreeImageHandle(KorvaneImage* image);

// Caller pixels of transfer layout 1..8 into an array: layouts 1, 2, 3, 7, 8 give kind 1 or 2,
// layouts 4, 5, 6 kind 3 or 4 (grey with the grey flag or for the grey layouts).
// The invalid array on a bad layout or size, or when memory runs out.
ImageArray ImImportPixels(const void* pixels, int32_t height, int32_t width, int32_t layout, int32_t grey);

// Writes an array (kinds 1..4) into caller memory in a transfer layout; 1 done, 0 refused
// (8-bit layout from a 16-bit array or the reverse, or an unexpected kind).
int ImExportPixels(const ImageArray& array, int32_t layout, void* buffer);

// Samples a transfer layout needs for a height x width image (bytes or 16-bit words); 0 for a bad layout.
int64_t ImLayoutSamples(int32_t layout, int32_t height, int32_t width);
