// Windows bitmap files: our own reader (1, 4, 8, 16, 24, 32 bits, uncompressed) and writer
// (8-bit grey with a grey table, 24-bit RGB).
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "im_files.h"

namespace {

// Converts between Windows bitmap streams and image arrays, in memory of kind 1 (grey) or kind 2
// (separate red, green and blue rows). Decoding runs in a fixed order: file header, info header,
// colour table, size checks, a seek to the pixel offset, then one file row at a time. Reader
// carries a failure flag through all of this, so the decoder can test it after a group of reads.
// Encoding builds the headers in a byte buffer and writes the rows bottom-up. The file-name
// functions wrap the stream functions, and writing goes through a temporary file that is committed
// only after a successful encode.
struct Bgr {
  uint8_t b, g, r;
};

// Little-endian reader over a stream; any short read marks the whole decode as failed.
class Reader {
 public:
  explicit Reader(std::FILE* f) : f_(f) {}
  // Failure is sticky: once a read comes up short, later calls return false without touching the
  // stream. Callers can therefore issue several reads and test failed() once. A zero-length read
  // succeeds.
  bool Read(void* p, size_t n) {
    if (failed_) return false;
    if (n && std::fread(p, 1, n, f_) != n) failed_ = true;
    return !failed_;
  }
  // Takes 1 to 4 bytes. The bytes not read stay zero, so U(2) over 42 4D gives 0x4D42. A failed
  // read also gives 0, and only failed() tells that from a stored zero.
  uint32_t U(int bytes) {
    uint8_t b[4] = {0, 0, 0, 0};
    if (!Read(b, static_cast<size_t>(bytes))) return 0;
    return b[0] | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
  }
  // Reads the bytes instead of seeking, because a seek past the end would succeed and hide a
  // truncated header. Zero or negative n skips nothing.
  bool Skip(int64_t n) {
    uint8_t scratch[256];
    while (n > 0 && !failed_) {
      const size_t step = static_cast<size_t>(n < 256 ? n : 256);
      Read(scratch, step);
      n -= static_cast<int64_t>(step);
    }
    return !failed_;
  }
  bool failed() const { return failed_; }

 private:
  std::FILE* f_;
  bool failed_ = false;
};

// Fields a short header does not hold keep the value 0. Width and height are 64-bit so that both
// the unsigned 16-bit and the signed 32-bit forms fit and a negative height can be negated.
struct InfoHeader {
  uint32_t size = 0;
  int64_t width = 0, height = 0;
  uint32_t planes = 0, bits = 0, compression = 0, colours_used = 0;
  uint32_t recording = 0, encoding = 0;
};

// Windows headers (40, 52, 56, 108, 124 bytes) share the first 40 bytes; only the OS/2 2.x
// header (16 to 64 bytes) carries the units, recording and colour-encoding fields there.
bool IsOs2Header(uint32_t size) { return size > 40 && size <= 64 && size != 52 && size != 56; }

bool ReadInfoHeader(Reader& in, InfoHeader* h) {
  h->size = in.U(4);
  if (in.failed() || h->size < 4) return false;
  // The size field counts itself, so 4 bytes are already used up.
  int64_t left = int64_t{h->size} - 4;
  auto field = [&](int bytes) -> uint32_t {
    // A field that no longer fits in the declared size reads as 0 and ends the header for the
    // fields after it. With size 16, the width, height, planes and bits use up the 12 remaining
    // bytes, so compression and the colour count become 0.
    if (left < bytes) {
      left = 0;
      return 0;
    }
    left -= bytes;
    return in.U(bytes);
  };
  // The short header stores unsigned 16-bit dimensions, so its height cannot be negative; the
  // longer ones store signed 32-bit values, where a negative height means top-down rows.
  if (h->size <= 12) {
    h->width = field(2);
    h->height = field(2);
    h->planes = field(2);
    h->bits = field(2);
  } else {
    h->width = static_cast<int32_t>(field(4));
    h->height = static_cast<int32_t>(field(4));
    h->planes = field(2);
    h->bits = field(2);
    h->compression = field(4);
    field(4);  // image size
    field(4);  // horizontal resolution
    field(4);  // vertical resolution
    h->colours_used = field(4);
    field(4);  // colours important
    if (IsOs2Header(h->size)) {
      field(2);  // units
      field(2);  // reserved
      h->recording = field(2);
      field(2);  // rendering
      field(4);
      field(4);
      h->encoding = field(4);
      field(4);  // identifier
    }
  }
  // Consumes whatever the named fields left over, because the colour table is read from the
  // current position.
  return in.Skip(left);
}

// Writes *out only on success; each failure after the array is created frees it first.
int Decode(std::FILE* file, int grey_flag, ImageArray* out) {
  Reader in(file);
  const uint32_t type = in.U(2);
  in.U(4);  // file size: not trusted
  in.U(2);
  in.U(2);
  const uint32_t offset = in.U(4);
  if (in.failed() || (type != 0x4D42 && type != 0x4943 && type != 0x5043)) return kImFileCannotDecode;
  InfoHeader h;
  if (!ReadInfoHeader(in, &h)) return kImFileCannotDecode;
  // INT32_MIN is refused because its negation does not fit the int32_t height passed to
  // ImCreateArray.
  if (int64_t{h.bits} * h.planes > 32 || h.compression > 4 || h.recording != 0 || h.encoding != 0 ||
      h.width < 1 || h.height == 0 || h.height == INT32_MIN)
    return kImFileCannotDecode;
  const bool top_down = h.height < 0;
  const int64_t height = top_down ? -h.height : h.height, width = h.width;
  const uint32_t bits = h.bits;
  if (h.planes > 1 || h.compression != 0 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return kImFileCannotDecode;
  if (!ImFileSizeAcceptable(height, width)) return kImFileCannotDecode;

  // Colour table of the palette depths: as many entries as the file says it uses, never more
  // than the depth can index nor more than fit before the pixels; missing entries are black.
  const int entry_bytes = h.size <= 12 ? 3 : 4;
  // The file header takes 14 bytes. With a 40-byte info header and pixels at 118, the gap is 118 -
  // 54 = 64 bytes, room for 16 four-byte entries.
  const int64_t header_end = 14 + int64_t{h.size};
  std::vector<Bgr> table;
  bool grey_table = false;
  if (bits <= 8) {
    int64_t entries = int64_t{1} << bits;
    if (h.colours_used > 0 && h.colours_used < entries) entries = h.colours_used;
    if (offset >= header_end && (offset - header_end) / entry_bytes < entries)
      entries = (offset - header_end) / entry_bytes;
    // The table gets its full size for the depth even when fewer entries are stored, so no pixel
    // index can fall outside it.
    table.assign(size_t{1} << bits, Bgr{0, 0, 0});
    for (int64_t i = 0; i < entries; ++i) {
      uint8_t e[4];
      if (!in.Read(e, static_cast<size_t>(entry_bytes))) return kImFileCannotDecode;
      table[static_cast<size_t>(i)] = Bgr{e[0], e[1], e[2]};
    }
    // A table whose entries all have equal blue, green and red yields a grey array even if the
    // caller did not ask for one.
    grey_table = true;
    for (const Bgr& e : table) grey_table = grey_table && e.b == e.g && e.g == e.r;
  }

  // Rows are padded to 4 bytes: 24 bits at width 3 gives (72 + 31) / 32 * 4 = 12 bytes for 9 bytes
  // of pixels.
  const int64_t row_bytes = (int64_t{bits} * width + 31) / 32 * 4;
  struct stat st;
  // The offset is compared first, so the subtraction after it cannot go negative. Streams that are
  // not regular files skip this test and rely on the row reads failing.
  if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) &&
      (offset > st.st_size || row_bytes * height > st.st_size - int64_t{offset}))
    return kImFileCannotDecode;  // truncated: refuse before allocating
  // Reader keeps no buffer of its own, so moving the stream beneath it is harmless. The seek also
  // passes over any gap after the colour table.
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return kImFileCannotDecode;

  const bool grey = grey_table || grey_flag;
  ImageArray a = ImCreateArray(static_cast<int32_t>(height), static_cast<int32_t>(width), grey ? 1 : 2);
  if (!ImArrayValid(a)) return kImFileNoMemory;
  uint8_t* row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(row_bytes)));
  if (!row) {
    ImFreeArray(&a);
    return kImFileNoMemory;
  }
  for (int64_t fr = 0; fr < height; ++fr) {
    if (!in.Read(row, static_cast<size_t>(row_bytes))) break;
    // The first file row of a bottom-up image is the last array row: with height 3, file rows 0,
    // 1, 2 go to 2, 1, 0.
    const int64_t r = top_down ? fr : height - 1 - fr;
    uint8_t* out_grey = grey ? a.grey8[r] : nullptr;
    uint8_t *out_r = grey ? nullptr : a.red8[r], *out_g = grey ? nullptr : a.green8[r],
            *out_b = grey ? nullptr : a.blue8[r];
    auto put = [&](int64_t c, uint8_t b, uint8_t g, uint8_t rr) {
      if (grey) {
        // With a grey table the three channels are equal, so one is taken as it is and the
        // weighting is skipped.
        out_grey[c] = grey_table ? rr : static_cast<uint8_t>(ImGreyOf(rr, g, b));
      } else {
        out_r[c] = rr;
        out_g[c] = g;
        out_b[c] = b;
      }
    };
    for (int64_t c = 0; c < width; ++c) {
      switch (bits) {
        case 1: {
          // The leftmost pixel is the highest bit: column 10 is in byte 1, shifted right by 5.
          const Bgr& e = table[(row[c >> 3] >> (7 - (c & 7))) & 1];
          put(c, e.b, e.g, e.r);
          break;
        }
        case 4: {
          // Even columns use the high four bits of the byte, odd columns the low four.
          const Bgr& e = table[(c & 1) ? row[c >> 1] & 0x0F : row[c >> 1] >> 4];
          put(c, e.b, e.g, e.r);
          break;
        }
        case 8: {
          const Bgr& e = table[row[c]];
          put(c, e.b, e.g, e.r);
          break;
        }
        case 16: {  // 5-5-5, little-endian words
          const uint32_t v = row[2 * c] | (uint32_t{row[2 * c + 1]} << 8);
          const uint32_t r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
          // The top bits are repeated below to stretch 5 bits over the full range: 31 becomes 248
          // | 7 = 255, and 16 becomes 128 | 4 = 132.
          put(c, static_cast<uint8_t>(b5 << 3 | b5 >> 2), static_cast<uint8_t>(g5 << 3 | g5 >> 2),
              static_cast<uint8_t>(r5 << 3 | r5 >> 2));
          break;
        }
        case 24: put(c, row[3 * c], row[3 * c + 1], row[3 * c + 2]); break;
        default: put(c, row[4 * c], row[4 * c + 1], row[4 * c + 2]); break;
      }
    }
  }
  std::free(row);
  // A short row only breaks the loop, so the partly filled array is discarded here.
  if (in.failed()) {
    ImFreeArray(&a);
    return kImFileCannotDecode;
  }
  *out = a;
  return kImFileOk;
}

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

}  // namespace

int ImDecodeBmp(std::FILE* file, int grey, ImageArray* out) {
  if (!file || !out) return kImFileCannotOpen;
  return Decode(file, grey, out);
}

// The caller keeps ownership of the stream, which is left open.
int ImEncodeBmp(std::FILE* f, const ImageArray& a) {
  if (a.kind != 1 && a.kind != 2) return kImFileKindNotSupported;
  const bool grey = a.kind == 1;
  const uint32_t bits = grey ? 8 : 24, entries = grey ? 256 : 0;
  const uint32_t width = static_cast<uint32_t>(a.width), height = static_cast<uint32_t>(a.height);
  const uint32_t row_bytes = (bits * width + 31) / 32 * 4;
  uint8_t header[54] = {0x42, 0x4D};
  Put32(header + 2, height * row_bytes + 4 * entries + 54);
  // Grey pixels start after 54 header bytes and 256 entries of 4 bytes, 54 + 1024 = 1078.
  Put32(header + 10, grey ? 1078 : 54);
  Put32(header + 14, 40);
  Put32(header + 18, width);
  Put32(header + 22, height);
  Put16(header + 26, 1);
  Put16(header + 28, bits);
  Put32(header + 34, row_bytes * height);
  Put32(header + 38, 2925);
  Put32(header + 42, 2925);
  Put32(header + 46, entries);
  Put32(header + 50, entries);
  std::fwrite(header, 1, sizeof header, f);
  if (grey) {
    uint8_t table[1024];
    // Multiplying by 0x010101 copies the level into blue, green and red and leaves the fourth byte
    // 0.
    for (uint32_t i = 0; i < 256; ++i) Put32(table + 4 * i, i * 0x010101u);
    std::fwrite(table, 1, sizeof table, f);
  }
  // The buffer starts zeroed and the loops write only the pixel bytes, so the padding is zero in
  // every row.
  std::vector<uint8_t> row(row_bytes, 0);
  for (int32_t r = a.height - 1; r >= 0; --r) {
    if (grey) {
      std::memcpy(row.data(), a.grey8[r], width);
    } else {
      const uint8_t *pr = a.red8[r], *pg = a.green8[r], *pb = a.blue8[r];
      for (uint32_t c = 0; c < width; ++c) {
        row[3 * c] = pb[c];
        row[3 * c + 1] = pg[c];
        row[3 * c + 2] = pr[c];
      }
    }
    std::fwrite(row.data(), 1, row_bytes, f);
  }
  // The stream's error flag is sticky, so one test covers all the writes above.
  return std::ferror(f) ? kImFileWriteFailed : kImFileOk;
}

int ImReadBmp(const char* file_name, int grey, ImageArray* out) {
  std::FILE* f = std::fopen(file_name, "rb");
  if (!f) return kImFileCannotOpen;
  const int rc = Decode(f, grey, out);
  std::fclose(f);
  return rc;
}

int ImWriteBmp(const char* file_name, const ImageArray& a) {
  // Tested before the temporary file is set up, so an unsupported kind touches no file.
  if (a.kind != 1 && a.kind != 2) return kImFileKindNotSupported;
  ImTempFile temp(file_name);
  std::FILE* f = temp.OpenStream();
  if (!f) return kImFileCannotOpen;
  const int rc = ImEncodeBmp(f, a);
  if (rc != kImFileOk) return rc;
  // The commit's result counts as part of the write: a failure here is reported even though
  // encoding succeeded.
  return temp.Commit() ? kImFileOk : kImFileWriteFailed;
}
