// PNG decoding: files written here with every row filter, colour type and bit depth, and
// broken files that must be refused.
#include "eval_png.h"
#include "eval_run.h"

#include "korvane.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace korvane::eval {
namespace {

// Writes PNG files in memory from known samples and checks that DecodePng gives those samples
// back, or refuses the file with a reason and leaves no pixels. Make invents a picture, Write
// packs and filters its rows, compresses them and frames them in chunks, and Expected derives the
// right answer from the same samples, so the decoder is never compared with itself. The broken
// files are changed copies of written ones or are put together by hand. The last test sends a
// written PNG through a whole evaluation in a temporary folder.
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(uint8_t(v >> s));
}

// The length field counts the data alone, but the CRC covers the type and the data, so the two are
// joined in body before it is taken. Empty data, as for IEND, gives length 0 and a CRC over the
// four type bytes.
void Chunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, uint32_t(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out->insert(out->end(), body.begin(), body.end());
  Put32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// Here a is the byte to the left, b the one above and c the one above left. Ties must go to a,
// then b, then c, as in the decoder. With a=6, b=12, c=10, p is 8 and the distances are 2, 4 and
// 2, so a wins the tie with c and 6 is returned; choosing c would spoil the row.
int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Packed samples of one picture (already at the file's bit depth) -> a PNG file. Row r uses
// filter r % 5, so every filter is undone on every kind of picture. With `adam7` the picture
// is split into the seven passes.
struct Source {
  int width, height, colour, depth;
  // One entry per sample whatever the depth, row by row, with a pixel's channels side by side. For
  // colour 3 an entry is a palette index.
  std::vector<uint32_t> samples;  // width * height * samples-per-pixel values
  // Red, green and blue bytes in turn, so entry v starts at byte 3 * v. When it is empty, Write
  // leaves the PLTE chunk out.
  std::vector<uint8_t> palette;
  int SamplesPerPixel() const { return colour == 0 || colour == 3 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : 4; }
};

// Takes every dx-th pixel from column x0, so one function serves both whole rows and the thinned
// rows of an interlace pass.
std::vector<uint8_t> PackRow(const Source& s, int y, int x0, int dx) {
  const int n = s.SamplesPerPixel();
  std::vector<uint8_t> row;
  int bits = 0;
  uint32_t acc = 0;
  for (int x = x0; x < s.width; x += dx)
    for (int k = 0; k < n; ++k) {
      const uint32_t v = s.samples[size_t((y * s.width + x) * n + k)];
      if (s.depth == 16) {
        row.push_back(uint8_t(v >> 8));
        row.push_back(uint8_t(v));
      } else if (s.depth == 8) {
        row.push_back(uint8_t(v));
      } else {
        // The first sample ends up in the highest bits: at depth 4, samples 3 and 10 become 0x3A.
        // The value is not masked, so one too large for the depth would run into its neighbour.
        acc = (acc << s.depth) | v;
        bits += s.depth;
        // The test for exactly 8 works because depths 1, 2 and 4 divide a byte evenly.
        if (bits == 8) row.push_back(uint8_t(acc)), bits = 0, acc = 0;
      }
    }
  // A last partial byte is moved up to the high end and padded with zeros. Thirteen 1-bit samples
  // leave 5 bits over, which shift up by 3.
  if (bits) row.push_back(uint8_t(acc << (8 - bits)));
  return row;
}

// Predictions use the unfiltered bytes in rows, which are what a decoder has restored by the time
// it needs them. All rows in one call must have the same length, because the row above is read at
// the same index. The filter count starts again at 0 with each call, and so with each pass.
std::vector<uint8_t> Filtered(const std::vector<std::vector<uint8_t>>& rows, int bpp) {
  std::vector<uint8_t> out;
  for (size_t r = 0; r < rows.size(); ++r) {
    const int filter = int(r % 5);
    out.push_back(uint8_t(filter));
    const std::vector<uint8_t>& x = rows[r];
    for (size_t i = 0; i < x.size(); ++i) {
      // Neighbours outside the picture count as 0, so the first row and the first bpp bytes of a
      // row need no special case.
      const int a = i >= size_t(bpp) ? x[i - bpp] : 0, b = r ? rows[r - 1][i] : 0,
                c = r && i >= size_t(bpp) ? rows[r - 1][i - bpp] : 0;
      const int predicted = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : Paeth(a, b, c);
      // The difference wraps modulo 256: byte 5 with prediction 10 is stored as 251, and adding 10
      // back gives 5 again.
      out.push_back(uint8_t(x[i] - predicted));
    }
  }
  return out;
}

std::vector<uint8_t> Write(const Source& s, bool adam7) {
  // The filters look back whole bytes, at least one. 16-bit RGB gives 6, while 1-bit grey would
  // give 0 and is raised to 1.
  const int bpp = std::max(1, s.SamplesPerPixel() * s.depth / 8);
  std::vector<uint8_t> raw;
  // Each pass is first column, first row, column step and row step. On a 13 by 11 picture the
  // second pass takes columns 4 and 12 of rows 0 and 8.
  const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  for (int p = 0; p < (adam7 ? 7 : 1); ++p) {
    const int x0 = adam7 ? passes[p][0] : 0, y0 = adam7 ? passes[p][1] : 0;
    const int dx = adam7 ? passes[p][2] : 1, dy = adam7 ? passes[p][3] : 1;
    // A pass without columns must add nothing to the stream, but its empty rows would still get a
    // filter byte each. A pass without rows needs no check, since the loop below then adds none.
    if (x0 >= s.width) continue;
    std::vector<std::vector<uint8_t>> rows;
    for (int y = y0; y < s.height; y += dy) rows.push_back(PackRow(s, y, x0, dx));
    const std::vector<uint8_t> f = Filtered(rows, bpp);
    raw.insert(raw.end(), f.begin(), f.end());
  }
  // compressBound gives the worst case; compress then puts the real length in size, and the buffer
  // is trimmed to it.
  std::vector<uint8_t> z(compressBound(uLong(raw.size())));
  uLongf size = uLongf(z.size());
  EXPECT_EQ(compress(z.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
  z.resize(size);
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  Put32(&header, uint32_t(s.width));
  Put32(&header, uint32_t(s.height));
  // After depth and colour come the compression method, the filter method and the interlace flag.
  header.insert(header.end(), {uint8_t(s.depth), uint8_t(s.colour), 0, 0, uint8_t(adam7 ? 1 : 0)});
  Chunk(&file, "IHDR", header);
  Chunk(&file, "tEXt", {'a', 0, 'b'});  // ancillary chunks are skipped
  // The palette has to come before the first IDAT chunk.
  if (!s.palette.empty()) Chunk(&file, "PLTE", s.palette);
  // The data split over two chunks, as encoders do.
  const size_t half = z.size() / 2;
  // The cut falls at an arbitrary byte of one zlib stream, so a decoder has to carry on inflating
  // from one chunk into the next.
  Chunk(&file, "IDAT", std::vector<uint8_t>(z.begin(), z.begin() + long(half)));
  Chunk(&file, "IDAT", std::vector<uint8_t>(z.begin() + long(half), z.end()));
  Chunk(&file, "IEND", {});
  return file;
}

// The samples follow a fixed formula, so every run sees the same picture. The default 13 by 11 is
// no multiple of 8, which gives partly filled bytes and uneven interlace passes.
Source Make(int colour, int depth, int width = 13, int height = 11) {
  Source s{width, height, colour, depth, {}, {}};
  // Palette indexes stay within the six entries made below; other samples are kept to the range of
  // the depth, such as 0 to 15 at 4 bits.
  const uint32_t max = colour == 3 ? 5 : (uint32_t(1) << depth) - 1;
  const int n = s.SamplesPerPixel();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < n; ++k) s.samples.push_back(uint32_t(x * 37 + y * 101 + k * 59 + x * y * 7) % (max + 1));
  // Each channel has its own formula, so swapped channels show up: entry 2 is 80, 195, 14.
  if (colour == 3)
    for (int i = 0; i < 6; ++i) s.palette.insert(s.palette.end(), {uint8_t(40 * i), uint8_t(255 - 30 * i), uint8_t(7 * i)});
  return s;
}

// What the decoder must give for a pixel's channel.
int Expected(const Source& s, int x, int y, int channel) {
  const int n = s.SamplesPerPixel();
  const uint32_t v = s.samples[size_t((y * s.width + x) * n + (s.colour == 3 ? 0 : channel))];
  if (s.colour == 3) return s.palette[v * 3 + channel];
  // 16-bit samples are cut to their high byte, not rounded.
  if (s.depth == 16) return int(v >> 8);
  // Stretches the range to 0..255. It divides evenly at every depth up to 8: at 2 bits the value 2
  // gives 2 * 255 / 3 = 170.
  return int(v * 255 / ((1u << s.depth) - 1));
}

TEST(Png, EveryColourTypeDepthAndFilterDecodesToTheWrittenPixels) {
  const struct { int colour, depth; } kinds[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                                 {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  for (const auto& k : kinds)
    for (bool adam7 : {false, true}) {
      // A palette of 6 entries needs at least 4 bits; 1-bit palettes use the first two.
      Source s = Make(k.colour, k.depth);
      if (k.colour == 3 && k.depth == 1)
        for (uint32_t& v : s.samples) v &= 1;
      PngPicture p;
      std::string error;
      ASSERT_TRUE(DecodePng(Write(s, adam7), &p, &error)) << k.colour << "/" << k.depth << ": " << error;
      // Alpha is dropped and palette pictures become RGB, so colour 4 gives one channel and
      // colours 3 and 6 give three.
      const int channels = k.colour == 0 || k.colour == 4 ? 1 : 3;
      ASSERT_EQ(p.width, s.width);
      ASSERT_EQ(p.height, s.height);
      ASSERT_EQ(p.channels, channels);
      for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
          for (int c = 0; c < channels; ++c)
            ASSERT_EQ(p.pixels[size_t((y * s.width + x) * channels + c)], Expected(s, x, y, c))
                << "colour " << k.colour << " depth " << k.depth << (adam7 ? " adam7" : "") << " at " << x << ","
                << y << " channel " << c;
    }
}

TEST(Png, BrokenFilesAreRefusedWithAReason) {
  const std::vector<uint8_t> good = Write(Make(2, 8), false);
  // Changes one bit of a copy and leaves the stored CRCs alone. Offset 1 is in the signature;
  // offset 20 is the first height byte, inside the IHDR data.
  auto flip = [&](size_t at) {
    std::vector<uint8_t> f = good;
    f[at] ^= 0x40;
    return f;
  };
  // IEND takes 12 of these 30 bytes, so the cut reaches into the second IDAT chunk.
  std::vector<uint8_t> cut(good.begin(), good.end() - 30);
  std::vector<uint8_t> bad_combo = good;
  // The depth byte follows the 8-byte signature, the chunk's length and type, and the width and
  // height.
  bad_combo[8 + 8 + 8] = 4;  // RGB at 4 bits
  {
    // The CRC is made to match again, or the file would be refused for its CRC before the
    // combination was looked at. It covers 4 type bytes and 13 data bytes from offset 12, and is
    // stored from offset 29.
    const uint32_t crc = uint32_t(crc32(0, &bad_combo[12], 17));
    for (int i = 0; i < 4; ++i) bad_combo[29 + i] = uint8_t(crc >> (24 - 8 * i));
  }
  Source index = Make(3, 8);
  index.samples[7] = 9;  // beyond the six palette entries
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a PNG file"},
      {"signature", flip(1), "not a PNG file"},
      {"header CRC", flip(20), "fails its CRC"},
      {"cut short", cut, "ends inside a chunk"},
      {"colour and depth", bad_combo, "not a PNG combination"},
      {"palette index", Write(index, false), "palette index out of range"},
  };
  for (const auto& c : cases) {
    PngPicture p;
    p.width = 5;
    std::string error;
    EXPECT_FALSE(DecodePng(c.file, &p, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_TRUE(p.pixels.empty()) << c.what;
  }
}

TEST(Png, DataCutInsideTheStreamIsRefused) {
  // A valid chunk layout whose compressed stream ends early: the pixels must not be made up.
  Source s = Make(0, 8, 64, 64);
  std::vector<uint8_t> raw;
  for (int y = 0; y < s.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < s.width; ++x) raw.push_back(uint8_t(s.samples[size_t(y * s.width + x)]));
  }
  std::vector<uint8_t> z(compressBound(uLong(raw.size())));
  uLongf size = uLongf(z.size());
  ASSERT_EQ(compress(z.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
  // Half the stream goes into a chunk with a correct length and CRC, so the loss shows only when
  // the data is inflated.
  z.resize(size / 2);
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, header;
  Put32(&header, 64);
  Put32(&header, 64);
  header.insert(header.end(), {8, 0, 0, 0, 0});
  Chunk(&file, "IHDR", header);
  Chunk(&file, "IDAT", z);
  Chunk(&file, "IEND", {});
  PngPicture p;
  std::string error;
  EXPECT_FALSE(DecodePng(file, &p, &error));
  EXPECT_NE(error.find("cut short or corrupt"), std::string::npos) << error;
}

TEST(Png, AnEvaluationReadsAPngPhotograph) {
  // The shipped sample photograph, written as an RGB PNG, reads as its JPEG does.
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("korvane_eval_png_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  ASSERT_EQ(KorvaneInitLibrary("png-test", nullptr, nullptr), KORVANE_RETURN_OK);
  KorvaneImage* image = nullptr;
  ASSERT_EQ(KorvaneLoadImage(KORVANE_SAMPLE_PICTURE, 0, &image), KORVANE_RETURN_OK);
  int32_t height = 0, width = 0;
  ASSERT_EQ(KorvaneGetImageDimensions(image, &height, &width), KORVANE_RETURN_OK);
  std::vector<uint8_t> rgb(size_t(height) * size_t(width) * 3);
  ASSERT_EQ(KorvaneGetImageData(image, 3, rgb.data(), int32_t(rgb.size())), KORVANE_RETURN_OK);
  KorvaneDestroyImage(image);
  // The library is closed again before RunEvaluation, which the tests call without initialising it
  // themselves.
  KorvaneFinitLibrary();
  Source s{width, height, 2, 8, std::vector<uint32_t>(rgb.begin(), rgb.end()), {}};
  const std::vector<uint8_t> png = Write(s, false);
  std::ofstream(dir / "sample.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
  // The fields are image, x, y, width, height and plate, separated by tabs. The stream is a
  // temporary, so the file is closed before the run reads it.
  std::ofstream(dir / "sample.txt") << "sample.png\t358\t221\t154\t32\tPB5678TX\n";

  RunOptions options;
  options.countries = "BG";
  Report report;
  std::string error;
  ASSERT_TRUE(RunEvaluation(dir, options, &report, &error)) << error;
  fs::remove_all(dir);
  EXPECT_EQ(report.summary.bad_files, 0);
  ASSERT_EQ(report.images.size(), 1u);
  EXPECT_EQ(report.images[0].reading, "PB5678TX");
  EXPECT_TRUE(report.images[0].exact);
}

}  // namespace
}  // namespace korvane::eval
