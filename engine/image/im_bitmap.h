// Bitmap import: a KorvaneBitmap (our stand-in for a GDI bitmap) becomes a packed
// device-independent bitmap and then a grey 8-bit array.
#pragma once

#include <cstdint>

#include "image_array.h"
#include "korvane.h"

// A packed DIB: the 40-byte header, the colour table and the rows (4-byte padded, bottom-up),
// in one allocation released with std::free.
KorvaneBitmapInfoHeader* ImBitmapToDib(KorvaneBitmapHandle bitmap);
uint32_t ImDibColorTableEntries(const KorvaneBitmapInfoHeader* header);
uint32_t ImDibColorTableBytes(const KorvaneBitmapInfoHeader* header);
uint8_t* ImDibBits(KorvaneBitmapInfoHeader* dib);
// Kind-1 array of |height| rows; the colour table is not consulted (1 bit: 0 or 255,
// 4 bits: index x 17, 8 bits: the index, 24 bits: weighted grey).
ImageArray ImDibToGreyArray(KorvaneBitmapInfoHeader* dib);
ImageArray ImBitmapToArray(KorvaneBitmapHandle bitmap);
