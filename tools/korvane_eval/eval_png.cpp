/*
 * Decodes a PNG held in memory into 8-bit grey or RGB pixels, dropping any alpha channel.
 * DecodePng first walks the chunks, checking each CRC and collecting header, palette and
 * compressed data. It then works out the exact unpacked size, inflates into a buffer of that size,
 * and for each pass undoes the row filters before it spreads the samples over the picture. The
 * sizing loop and the output loop must agree on the passes and their dimensions, since the second
 * walks the buffer the first measured. LoadPng only reads the file and hands over its bytes.
 */
#include "eval_png.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace korvane::eval {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Larger pictures than this are no photographs of cars; it also bounds the memory a
// forged header can ask for.
constexpr int64_t kMaxPixels = int64_t(1) << 26;
// Deflate cannot expand by more than about 1032 to 1: a larger claim is a corrupt file.
constexpr int64_t kMaxInflation = 1032;

// PNG stores its integers with the high byte first. The casts come before the shifts so that a top
// byte of 128 or more does not shift into the sign of an int.
uint32_t Big32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Picks whichever of left (a), up (b) and corner (c) lies closest to a + b - c. For 10, 20, 12 the
// estimate is 18 and the distances are 8, 2 and 6, so 20 is returned. Ties must go to left, then
// up, then corner, or the decoded bytes differ from the encoder's.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the row filters of one (sub-)image in place; `rows` holds each row's filter byte
// followed by its `stride` bytes. `bpp` is the byte distance of the left neighbour.
bool Unfilter(uint8_t* rows, int64_t height, int64_t stride, int bpp, std::string* error) {
  const uint8_t* previous = nullptr;
  for (int64_t y = 0; y < height; ++y) {
    uint8_t* row = rows + y * (stride + 1);
    const uint8_t filter = row[0];
    uint8_t* x = row + 1;
    for (int64_t i = 0; i < stride; ++i) {
      // Neighbours are read after they have been restored, so the bytes must be handled from left
      // to right and the rows from top to bottom. Those beyond the left or top edge count as 0.
      const int left = i >= bpp ? x[i - bpp] : 0;
      const int up = previous ? previous[i] : 0;
      const int corner = previous && i >= bpp ? previous[i - bpp] : 0;
      switch (filter) {
        case 0: break;
        case 1: x[i] = uint8_t(x[i] + left); break;
        case 2: x[i] = uint8_t(x[i] + up); break;
        // The sum is taken in int, so it keeps its ninth bit before the halving.
        case 3: x[i] = uint8_t(x[i] + ((left + up) >> 1)); break;
        case 4: x[i] = uint8_t(x[i] + Paeth(left, up, corner)); break;
        default: *error = "unknown row filter " + std::to_string(filter); return false;
      }
    }
    previous = x;
  }
  return true;
}

struct Header {
  int64_t width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  int samples() const { return colour == 0 ? 1 : colour == 2 ? 3 : colour == 3 ? 1 : colour == 4 ? 2 : 4; }
  // Bytes in a row of w pixels, rounded up because each row starts on a new byte: 3 grey pixels of
  // 4 bits are 12 bits and take 2 bytes.
  int64_t Stride(int64_t w) const { return (w * samples() * depth + 7) / 8; }
};

bool ValidHeader(const Header& h, std::string* error) {
  // The depths are ORed into a mask, each depth being its own bit. A depth of 3 would also hit the
  // bits 1 and 2, hence the power-of-two test in the loop.
  static const struct { int colour; int depths; } kAllowed[] = {
      {0, 1 | 2 | 4 | 8 | 16}, {2, 8 | 16}, {3, 1 | 2 | 4 | 8}, {4, 8 | 16}, {6, 8 | 16}};
  bool allowed = false;
  for (const auto& a : kAllowed)
    if (a.colour == h.colour && (a.depths & h.depth) && (h.depth & (h.depth - 1)) == 0) allowed = true;
  if (!allowed) {
    *error = "colour type " + std::to_string(h.colour) + " with bit depth " + std::to_string(h.depth) +
             " is not a PNG combination";
    return false;
  }
  if (h.width <= 0 || h.height <= 0 || h.width * h.height > kMaxPixels) {
    *error = "picture size " + std::to_string(h.width) + " x " + std::to_string(h.height) + " refused";
    return false;
  }
  if (h.interlace > 1) {
    *error = "unknown interlace method";
    return false;
  }
  return true;
}

// Sample s (0-based, of `samples` per pixel) of pixel x in an unfiltered row, scaled to 8 bits
// for grey (palette indices stay as they are).
int Sample(const uint8_t* row, int64_t x, int s, const Header& h) {
  const int64_t index = x * h.samples() + s;
  if (h.depth == 8) return row[index];
  // The high byte comes first, so this keeps the upper 8 bits of the sample.
  if (h.depth == 16) return row[index * 2];
  const int64_t bit = index * h.depth;
  // Packed samples start at the high bits of a byte. At depth 2, pixel 1 of a grey row begins at
  // bit 2 and is shifted down by 4; a value of 2 then scales to 2 * 255 / 3 = 170.
  const int value = (row[bit / 8] >> (8 - h.depth - bit % 8)) & ((1 << h.depth) - 1);
  return h.colour == 3 ? value : value * 255 / ((1 << h.depth) - 1);
}

}  // namespace

// On failure the picture is left empty and *error says why.
bool DecodePng(const std::vector<uint8_t>& file, PngPicture* picture, std::string* error) {
  *picture = PngPicture();
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
    *error = "not a PNG file";
    return false;
  }
  Header h;
  bool have_header = false, have_end = false;
  std::vector<uint8_t> palette, compressed;
  size_t at = 8;
  while (!have_end) {
    // A chunk has 12 bytes besides its data: length, type and CRC. at never passes the end of the
    // file, so the subtraction cannot wrap; a file without an end chunk fails here too.
    if (file.size() - at < 12) {
      *error = "the file ends inside a chunk";
      return false;
    }
    const uint32_t length = Big32(&file[at]);
    if (length > file.size() - at - 12) {
      *error = "the file ends inside a chunk";
      return false;
    }
    const uint8_t* type = &file[at + 4];
    const uint8_t* data = type + 4;
    // The CRC covers the type and the data but not the length field.
    const uint32_t crc = uint32_t(crc32(0, type, length + 4));
    if (crc != Big32(data + length)) {
      *error = "chunk " + std::string(reinterpret_cast<const char*>(type), 4) + " fails its CRC";
      return false;
    }
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (name == "IHDR") {
      if (length != 13 || have_header) {
        *error = "malformed header chunk";
        return false;
      }
      h.width = Big32(data), h.height = Big32(data + 4), h.depth = data[8], h.colour = data[9];
      h.interlace = data[12];
      if (data[10] != 0 || data[11] != 0) {
        *error = "unknown compression or filter method";
        return false;
      }
      if (!ValidHeader(h, error)) return false;
      have_header = true;
    } else if (!have_header) {
      *error = "the header chunk is not first";
      return false;
    } else if (name == "PLTE") {
      if (length % 3 != 0 || length == 0 || length > 768) {
        *error = "malformed palette";
        return false;
      }
      palette.assign(data, data + length);
    } else if (name == "IDAT") {
      // The chunks' data forms one zlib stream that may be split at any byte, so it is joined
      // before inflating.
      compressed.insert(compressed.end(), data, data + length);
    } else if (name == "IEND") {
      have_end = true;
    } else if (!(type[0] & 0x20)) {
      *error = "unknown critical chunk " + name;
      return false;
    }
    // Chunks with a lower-case first letter (bit 0x20 set) are optional by the PNG rules and are
    // skipped unread, transparency among them.
    at += size_t(length) + 12;
  }
  if (h.colour == 3 && palette.empty()) {
    *error = "palette picture without a palette";
    return false;
  }
  // The passes of Adam7: origin and step in x and y; one pass covering all without interlace.
  struct Pass { int x0, y0, dx, dy; };
  static const Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static const Pass kWhole[1] = {{0, 0, 1, 1}};
  const Pass* passes = h.interlace ? kAdam7 : kWhole;
  const int pass_count = h.interlace ? 7 : 1;
  int64_t raw_size = 0;
  for (int p = 0; p < pass_count; ++p) {
    // Rounded up, so a partly filled step still counts: in the second pass (origin 4, step 8) a
    // width of 5 gives (5 - 4 + 7) / 8 = 1 column and a width of 4 gives none.
    const int64_t w = (h.width - passes[p].x0 + passes[p].dx - 1) / passes[p].dx;
    const int64_t rows = (h.height - passes[p].y0 + passes[p].dy - 1) / passes[p].dy;
    // An empty pass has no rows in the data, not even filter bytes; otherwise each row adds one
    // filter byte.
    if (w > 0 && rows > 0) raw_size += rows * (h.Stride(w) + 1);
  }
  if (raw_size > int64_t(compressed.size()) * kMaxInflation + 64) {
    *error = "the picture data is cut short or corrupt";
    return false;
  }
  std::vector<uint8_t> raw(static_cast<size_t>(raw_size));
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    *error = "the inflater does not start";
    return false;
  }
  z.next_in = compressed.data();
  z.avail_in = uInt(compressed.size());
  z.next_out = raw.data();
  z.avail_out = uInt(raw.size());
  const int status = inflate(&z, Z_FINISH);
  // What counts is that the buffer is full. Z_BUF_ERROR is accepted because inflate reports it
  // when the output fills before the stream has ended; a data error is refused even with a full
  // buffer.
  const bool complete = z.avail_out == 0 && (status == Z_STREAM_END || status == Z_OK || status == Z_BUF_ERROR);
  inflateEnd(&z);
  if (!complete) {
    *error = "the picture data is cut short or corrupt";
    return false;
  }

  const bool grey = h.colour == 0 || h.colour == 4;
  picture->width = int(h.width);
  picture->height = int(h.height);
  picture->channels = grey ? 1 : 3;
  picture->pixels.assign(size_t(h.width * h.height * picture->channels), 0);
  // Below 8 bits per pixel the filters work on the neighbouring byte, hence the minimum of 1;
  // 16-bit RGB gives 6.
  const int bpp = std::max(1, h.samples() * h.depth / 8);
  uint8_t* rows = raw.data();
  for (int p = 0; p < pass_count; ++p) {
    const Pass& pass = passes[p];
    const int64_t w = (h.width - pass.x0 + pass.dx - 1) / pass.dx;
    const int64_t n = (h.height - pass.y0 + pass.dy - 1) / pass.dy;
    if (w <= 0 || n <= 0) continue;
    const int64_t stride = h.Stride(w);
    // Each pass is filtered as a picture of its own, so its first row has no row above it.
    if (!Unfilter(rows, n, stride, bpp, error)) {
      *picture = PngPicture();
      return false;
    }
    for (int64_t r = 0; r < n; ++r) {
      const uint8_t* row = rows + r * (stride + 1) + 1;
      const int64_t y = pass.y0 + r * pass.dy;
      for (int64_t i = 0; i < w; ++i) {
        // Maps pixel i of the pass to its place in the full picture: in the second pass, i = 1
        // lands in column 4 + 1 * 8 = 12.
        uint8_t* out = &picture->pixels[size_t((y * h.width + pass.x0 + i * pass.dx) * picture->channels)];
        if (grey) {
          out[0] = uint8_t(Sample(row, i, 0, h));
        } else if (h.colour == 3) {
          const int index = Sample(row, i, 0, h);
          // All three bytes of the entry must exist: with 2 colours (6 bytes), index 2 would need
          // byte 8 and is refused.
          if (size_t(index) * 3 + 2 >= palette.size()) {
            *error = "palette index out of range";
            *picture = PngPicture();
            return false;
          }
          std::memcpy(out, &palette[size_t(index) * 3], 3);
        } else {
          for (int s = 0; s < 3; ++s) out[s] = uint8_t(Sample(row, i, s, h));
        }
      }
    }
    rows += n * (stride + 1);
  }
  return true;
}

// If the file does not open, the picture keeps its former content, as only DecodePng resets it.
bool LoadPng(const std::string& path, PngPicture* picture, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open the file";
    return false;
  }
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodePng(file, picture, error);
}

}  // namespace korvane::eval
