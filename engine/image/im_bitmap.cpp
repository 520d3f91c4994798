// Bitmap import through a packed DIB, with small stand-ins for the two GDI calls it needs:
// reading the bitmap's record and copying its bits out at a chosen depth.
#include "im_bitmap.h"

#include <cstdlib>
#include <cstring>

namespace {

// Turns a bitmap handle into a grey image by way of a packed DIB, a single heap block holding
// header, colour table and bottom-up rows. GetBitmapRecord checks the source, GetDibBits runs once
// to size the block and once to fill it, and ImDibToGreyArray flips the rows and reduces them to
// grey. ImBitmapToArray chains these steps and frees the block in between.
struct BitmapRecord {
  int64_t width, height;  // height > 0
  uint32_t planes, bits;
  bool top_down;
};

// Rows are padded to whole 32-bit words: ten pixels of 24 bits are 240 bits, giving 32 bytes. The
// 64-bit arithmetic keeps wide rows from overflowing.
int64_t RowBytes(int64_t bits, int64_t width) { return (bits * width + 31) / 32 * 4; }

// Stand-in for GetObject: the bitmap's size and depth, refused when it cannot be a bitmap.
bool GetBitmapRecord(KorvaneBitmapHandle bm, BitmapRecord* out) {
  if (!bm || !bm->bits || bm->header.biSize < 40) return false;
  const KorvaneBitmapInfoHeader& h = bm->header;
  // INT32_MIN is refused because it has no positive 32-bit counterpart, and the height is later
  // stored as a positive int32_t.
  if (h.biWidth < 1 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1 || h.biCompression != 0)
    return false;
  const uint32_t b = h.biBitCount;
  if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) return false;
  if (b <= 8 && !bm->colors) return false;
  out->width = h.biWidth;
  out->height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
  out->planes = h.biPlanes;
  out->bits = b;
  out->top_down = h.biHeight < 0;
  return ImSizeAcceptable(out->height, out->width);
}

// Palette depths keep their size; 16, 24 and 32 bits all become 24.
uint32_t DibDepth(uint32_t b) { return b <= 1 ? 1 : b <= 4 ? 4 : b <= 8 ? 8 : 24; }

// Stand-in for GetDIBits: completes the header and, with a bits buffer, writes the rows
// bottom-up at the header's depth (palette depths are copied as they are, deeper ones
// become blue, green, red triples) together with the colour table.
bool GetDibBits(KorvaneBitmapHandle bm, const BitmapRecord& rec, KorvaneBitmapInfoHeader* dib, uint8_t* bits) {
  const uint32_t depth = dib->biBitCount;
  const int64_t out_row = RowBytes(depth, rec.width);
  if (dib->biSizeImage == 0) dib->biSizeImage = static_cast<uint32_t>(out_row * rec.height);
  // Without a buffer the call only fills in the image size, which the caller needs to enlarge the
  // block.
  if (!bits) return true;
  const int64_t in_row = RowBytes(rec.bits, rec.width);
  const uint8_t* src = static_cast<const uint8_t*>(bm->bits);
  if (depth <= 8) {
    uint32_t entries = ImDibColorTableEntries(dib);
    const uint32_t given = ImDibColorTableEntries(&bm->header);
    // Takes the smaller of the two table sizes, so the copy cannot run past the space reserved in
    // the DIB. Entries not supplied stay zero from calloc.
    if (given < entries) entries = given;
    std::memcpy(reinterpret_cast<uint8_t*>(dib) + dib->biSize, bm->colors, size_t{entries} * 4);
  }
  for (int64_t r = 0; r < rec.height; ++r) {
    // DIB row r is the r-th row from the bottom.
    const int64_t src_row = rec.top_down ? rec.height - 1 - r : r;
    const uint8_t* in = src + src_row * in_row;
    uint8_t* out = bits + r * out_row;
    if (depth <= 8) {
      // Source and target depth are equal here, so both row lengths are the same.
      std::memcpy(out, in, static_cast<size_t>(in_row));
      continue;
    }
    for (int64_t c = 0; c < rec.width; ++c) {
      uint8_t b, g, rr;
      if (rec.bits == 16) {
        const uint32_t v = in[2 * c] | (uint32_t{in[2 * c + 1]} << 8);
        const uint32_t r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
        // Repeats the top bits in the low ones so that the full range is reached: 31 becomes 255
        // and 16 becomes 132.
        rr = static_cast<uint8_t>(r5 << 3 | r5 >> 2);
        g = static_cast<uint8_t>(g5 << 3 | g5 >> 2);
        b = static_cast<uint8_t>(b5 << 3 | b5 >> 2);
      } else {
        // The fourth byte of a 32-bit pixel is skipped.
        const int step = rec.bits == 24 ? 3 : 4;
        b = in[step * c];
        g = in[step * c + 1];
        rr = in[step * c + 2];
      }
      out[3 * c] = b;
      out[3 * c + 1] = g;
      out[3 * c + 2] = rr;
    }
  }
  return true;
}

}  // namespace

uint32_t ImDibColorTableEntries(const KorvaneBitmapInfoHeader* h) {
  if (h->biClrUsed != 0) return h->biClrUsed;
  switch (h->biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

uint32_t ImDibColorTableBytes(const KorvaneBitmapInfoHeader* h) {
  // A 12-byte header is followed by three-byte colour entries, longer ones by four-byte entries.
  return ImDibColorTableEntries(h) * (h->biSize == 12 ? 3 : 4);
}

uint8_t* ImDibBits(KorvaneBitmapInfoHeader* dib) {
  // With a 40-byte header and 256 colours the pixels start at byte 1064.
  return reinterpret_cast<uint8_t*>(dib) + dib->biSize + ImDibColorTableBytes(dib);
}

// Returns a block the caller must release with free, or null when the bitmap is refused or memory
// runs out.
KorvaneBitmapInfoHeader* ImBitmapToDib(KorvaneBitmapHandle bm) {
  BitmapRecord rec;
  if (!GetBitmapRecord(bm, &rec)) return nullptr;
  KorvaneBitmapInfoHeader header{};
  header.biSize = 40;
  header.biWidth = static_cast<int32_t>(rec.width);
  header.biHeight = static_cast<int32_t>(rec.height);
  header.biPlanes = 1;
  header.biBitCount = static_cast<uint16_t>(DibDepth(rec.planes * rec.bits));
  const size_t head = sizeof header + ImDibColorTableBytes(&header);
  auto* dib = static_cast<KorvaneBitmapInfoHeader*>(std::calloc(1, head));
  if (!dib) return nullptr;
  *dib = header;
  GetDibBits(bm, rec, dib, nullptr);
  if (dib->biSizeImage == 0)
    dib->biSizeImage = static_cast<uint32_t>(RowBytes(dib->biBitCount, rec.width) * rec.height);
  // The block may move, so the pixel address is computed only afterwards. If growing fails, the
  // old block is still owned here and must be freed.
  auto* grown = static_cast<KorvaneBitmapInfoHeader*>(std::realloc(dib, head + dib->biSizeImage));
  if (!grown) {
    std::free(dib);
    return nullptr;
  }
  dib = grown;
  if (!GetDibBits(bm, rec, dib, ImDibBits(dib))) {
    std::free(dib);
    return nullptr;
  }
  return dib;
}

// Leaves the DIB to its caller, who still has to free it.
ImageArray ImDibToGreyArray(KorvaneBitmapInfoHeader* dib) {
  if (!dib) return kImInvalidArray;
  const int64_t width = dib->biWidth;
  const int64_t height = dib->biHeight < 0 ? -int64_t{dib->biHeight} : dib->biHeight;
  const uint32_t depth = dib->biBitCount;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return kImInvalidArray;
  ImageArray a = ImCreateArray(static_cast<int32_t>(height), static_cast<int32_t>(width), 1);
  if (!ImArrayValid(a)) return a;
  const int64_t row_bytes = RowBytes(depth, width);
  const uint8_t* bits = ImDibBits(dib);
  for (int64_t r = 0; r < height; ++r) {
    const uint8_t* in = bits + r * row_bytes;
    // The DIB's first row is the bottom one, while row 0 of the array is the top.
    uint8_t* out = a.grey8[height - 1 - r];
    for (int64_t c = 0; c < width; ++c) {
      switch (depth) {
        case 1: out[c] = ((in[c >> 3] >> (7 - (c & 7))) & 1) ? 255 : 0; break;
        // The even pixel sits in the high half of the byte. Multiplying by 17 spreads 0 to 15 over
        // 0 to 255.
        case 4: out[c] = static_cast<uint8_t>(17 * ((c & 1) ? in[c >> 1] & 0x0F : in[c >> 1] >> 4)); break;
        case 8: out[c] = in[c]; break;
        // Pixels are stored blue, green, red, so the indices run backwards to pass red first.
        default: out[c] = static_cast<uint8_t>(ImGreyOf(in[3 * c + 2], in[3 * c + 1], in[3 * c])); break;
      }
    }
  }
  return a;
}

ImageArray ImBitmapToArray(KorvaneBitmapHandle bitmap) {
  KorvaneBitmapInfoHeader* dib = ImBitmapToDib(bitmap);
  if (!dib) return kImInvalidArray;
  ImageArray a = ImDibToGreyArray(dib);
  std::free(dib);
  return a;
}
