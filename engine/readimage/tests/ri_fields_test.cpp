// Combed regions: found, lined up again, or shown from one field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "image/image_array.h"
#include "readimage/ri_fields.h"

namespace {

// Dark strokes of characters (bars of varied width and height, two slanted) on a light plate.
ImageArray Plate(int32_t height, int32_t width) {
  ImageArray a = ImCreateArray(height, width, 1);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const int32_t cell = x % 14;
      const bool slant = (x / 14) % 3 == 1;
      const int32_t left = slant ? 3 + (height - y) / 4 : 3;
      const bool ink = y >= height / 5 && y < height - height / 5 && cell >= left && cell < left + 2 + (x / 14) % 2;
      a.grey8[y][x] = static_cast<uint8_t>(ink ? 40 : 210);
    }
  return a;
}

// The camera's second field: every odd row taken `shift` columns to the right (edges repeat).
void Comb(const ImageArray& a, int32_t shift) {
  for (int32_t y = 1; y < a.height; y += 2) {
    std::vector<uint8_t> row(a.grey8[y], a.grey8[y] + a.width);
    for (int32_t x = 0; x < a.width; ++x) a.grey8[y][x] = row[std::clamp(x - shift, 0, a.width - 1)];
  }
}

// Pixels that differ, the columns within `margin` of either edge left out.
int32_t Differences(const ImageArray& a, const ImageArray& b, int32_t margin) {
  int32_t n = 0;
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = margin; x < a.width - margin; ++x) n += a.grey8[y][x] != b.grey8[y][x];
  return n;
}

}  // namespace

TEST(RiFields, CombedRegionsAreLinedUpAgain) {
  struct Case {
    int32_t shift;
    bool combed;
  } cases[] = {{0, false}, {2, true}, {3, true}, {4, true}, {-3, true}, {6, true}, {-8, true}};
  for (const Case& k : cases) {
    ImageArray original = Plate(40, 150);
    ImageArray region = ImCopyArray(original);
    Comb(region, k.shift);
    EXPECT_EQ(RiCombingShare(region) >= kRiCombedShare, k.combed) << k.shift << " " << RiCombingShare(region);
    if (k.combed) EXPECT_EQ(RiFieldShift(region, kRiFieldReach), k.shift);
    EXPECT_EQ(RiUndoFieldMotion(region), k.combed ? 1 : 0) << k.shift;
    // Lined up, the region is the plate again but for the columns the shift pushed out.
    EXPECT_EQ(Differences(region, original, std::abs(k.shift)), 0) << k.shift;
    EXPECT_LT(RiCombingShare(region), kRiCombedShare) << k.shift;
    ImFreeArray(&region);
    ImFreeArray(&original);
  }
}

TEST(RiFields, PlainRegionsAreLeftAlone) {
  // Characters, a plate edge, a one-pixel line, noise-free ground: nothing combs enough.
  ImageArray plate = Plate(33, 120);
  for (int32_t x = 0; x < plate.width; ++x) plate.grey8[0][x] = plate.grey8[1][x] = 20;
  for (int32_t x = 0; x < plate.width; ++x) plate.grey8[29][x] = 10;
  ImageArray copy = ImCopyArray(plate);
  EXPECT_LT(RiCombingShare(plate), kRiCombedShare);
  EXPECT_EQ(RiUndoFieldMotion(plate), 0);
  EXPECT_EQ(Differences(plate, copy, 0), 0);
  ImFreeArray(&plate);
  ImFreeArray(&copy);
  // Too small to tell, flat, or not grey 8-bit: no share.
  ImageArray tiny = Plate(6, 100);  // too low
  Comb(tiny, 3);
  EXPECT_EQ(RiCombingShare(tiny), 0);
  ImFreeArray(&tiny);
  ImageArray flat = ImCreateArray(20, 60, 1);
  for (int32_t y = 0; y < 20; ++y) std::fill(flat.grey8[y], flat.grey8[y] + 60, 128);
  EXPECT_EQ(RiCombingShare(flat), 0);
  ImFreeArray(&flat);
  EXPECT_EQ(RiCombingShare(kImInvalidArray), 0);
  EXPECT_EQ(RiUndoFieldMotion(kImInvalidArray), 0);
}

TEST(RiFields, FieldsThatMovedUpAndDownShowOneField) {
  // Odd rows from further down the plate: no horizontal shift lines them up.
  ImageArray region = Plate(40, 150);
  for (int32_t y = 1; y + 6 < region.height; y += 2)
    for (int32_t x = 0; x < region.width; ++x) region.grey8[y][x] = static_cast<uint8_t>(255 - region.grey8[y + 6][x]);
  ASSERT_GE(RiCombingShare(region), kRiCombedShare);
  ImageArray before = ImCopyArray(region);
  EXPECT_EQ(RiUndoFieldMotion(region), 1);
  for (int32_t y = 0; y < region.height; ++y)
    for (int32_t x = 0; x < region.width; ++x) {
      if (y % 2 == 0) {
        ASSERT_EQ(region.grey8[y][x], before.grey8[y][x]) << y << " " << x;  // the kept field
      } else {
        const int32_t below = y + 1 < region.height ? before.grey8[y + 1][x] : before.grey8[y - 1][x];
        ASSERT_EQ(region.grey8[y][x], (before.grey8[y - 1][x] + below + 1) / 2) << y << " " << x;
      }
    }
  ImFreeArray(&region);
  ImFreeArray(&before);
}

namespace {

// What compression does to a combed frame: the row-to-row flicker is damped by `damp` per
// cent while smooth detail stays (each row moves toward the mean of its neighbours).
void Damp(const ImageArray& a, int32_t damp) {
  ImageArray before = ImCopyArray(a);
  for (int32_t y = 1; y + 1 < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x) {
      const int32_t flicker = 2 * before.grey8[y][x] - before.grey8[y - 1][x] - before.grey8[y + 1][x];
      a.grey8[y][x] = static_cast<uint8_t>(std::clamp(before.grey8[y][x] - flicker * damp / 400, 0, 255));
    }
  ImFreeArray(&before);
}

// Mean absolute difference per pixel, the columns within `margin` of either edge and the
// first and last rows left out.
double MeanDifference(const ImageArray& a, const ImageArray& b, int32_t margin) {
  int64_t sum = 0, n = 0;
  for (int32_t y = 1; y + 1 < a.height; ++y)
    for (int32_t x = margin; x < a.width - margin; ++x, ++n) sum += std::abs(a.grey8[y][x] - b.grey8[y][x]);
  return n ? static_cast<double>(sum) / n : 0;
}

// Odd-row pixels more than 2 levels off the mean of the rows above and below: none when the
// region shows one field.
int32_t OffTheOtherField(const ImageArray& a) {
  int32_t n = 0;
  for (int32_t y = 1; y + 1 < a.height; y += 2)
    for (int32_t x = 0; x < a.width; ++x) n += std::abs(2 * a.grey8[y][x] - a.grey8[y - 1][x] - a.grey8[y + 1][x]) > 4;
  return n;
}

// Deterministic noise of +-amplitude.
void Noise(const ImageArray& a, int32_t amplitude, uint32_t seed) {
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int32_t n = static_cast<int32_t>(seed >> 16) % (2 * amplitude + 1) - amplitude;
      a.grey8[y][x] = static_cast<uint8_t>(std::clamp(a.grey8[y][x] + n, 0, 255));
    }
}

}  // namespace

TEST(RiFields, SmallAndCompressedCombsAreFoundAndEvenedOut) {
  // A shift of a pixel or two combs few strong changes, and compression damps the comb: the
  // fields are still found, lined up and evened out.
  struct Case {
    int32_t shift, damp;
  } cases[] = {{1, 0}, {1, 50}, {1, 70}, {-1, 60}, {2, 60}, {-2, 70}, {4, 60}, {3, 70}, {-6, 50}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "shift " << k.shift << " damp " << k.damp);
    ImageArray original = Plate(40, 150);
    // The best a repair can give back: the plate compressed and smoothed, never combed.
    ImageArray reference = ImCopyArray(original);
    Damp(reference, k.damp);
    RiSmoothRows(reference);
    ImageArray region = ImCopyArray(original);
    Comb(region, k.shift);
    Damp(region, k.damp);
    const double combed = MeanDifference(region, reference, 2 * kRiFieldReach);
    EXPECT_GE(RiCombAlternation(region), kRiCombAlternating) << RiCombAlternation(region);
    EXPECT_EQ(RiFieldShift(region, kRiFieldReach), k.shift);
    EXPECT_EQ(RiUndoFieldMotion(region), 1);
    EXPECT_LT(RiCombAlternation(region), kRiCombLeft);
    EXPECT_LT(RiCombingShare(region), kRiCombedShare);
    const double repaired = MeanDifference(region, reference, 2 * kRiFieldReach);
    // Fields moved sideways keep both fields, however much compression mixed them: one field
    // would halve the height of small characters.
    EXPECT_GT(OffTheOtherField(region), region.width / 2) << OffTheOtherField(region);
    // Damped fields keep a faint ghost of each other at the shift; clean ones come back whole.
    EXPECT_LT(repaired, combed * (k.damp == 0 ? 0.25 : 0.8)) << combed << " " << repaired;
    ImFreeArray(&region);
    ImFreeArray(&reference);
    ImFreeArray(&original);
  }
}

namespace {

// A lens a little out of focus: every pixel the mean of itself and its neighbours along the
// row, then along the column.
void Soften(const ImageArray& a) {
  for (int32_t y = 0; y < a.height; ++y) {
    std::vector<uint8_t> row(a.grey8[y], a.grey8[y] + a.width);
    for (int32_t x = 0; x < a.width; ++x)
      a.grey8[y][x] = static_cast<uint8_t>(
          (row[std::max(x - 1, 0)] + row[x] + row[std::min(x + 1, a.width - 1)]) / 3);
  }
  ImageArray before = ImCopyArray(a);
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x)
      a.grey8[y][x] = static_cast<uint8_t>(
          (before.grey8[std::max(y - 1, 0)][x] + before.grey8[y][x] + before.grey8[std::min(y + 1, a.height - 1)][x]) / 3);
  ImFreeArray(&before);
}

// How far the odd rows stand off the rows around them, summed.
int64_t Flicker(const ImageArray& a) {
  int64_t sum = 0;
  for (int32_t y = 1; y + 1 < a.height; y += 2)
    for (int32_t x = 0; x < a.width; ++x) sum += std::abs(2 * a.grey8[y][x] - a.grey8[y - 1][x] - a.grey8[y + 1][x]);
  return sum;
}

}  // namespace

TEST(RiFields, NoiseLeftOnLinedUpFieldsIsEvenedOut) {
  // Fields taken under noise and lined up again still flicker about as faintly as noise does;
  // that flicker is evened out rather than read.
  struct Case {
    int32_t shift, noise;
  } cases[] = {{2, 6}, {3, 6}, {-3, 6}, {2, 8}, {3, 8}, {-3, 8}, {-2, 10}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "shift " << k.shift << " noise " << k.noise);
    ImageArray region = Plate(40, 150);
    Soften(region);
    Comb(region, k.shift);
    Noise(region, k.noise, 3u + static_cast<uint32_t>(k.noise + k.shift));
    ImageArray lined_up = ImCopyArray(region);
    RiShiftOddRows(lined_up, k.shift);
    EXPECT_EQ(RiUndoFieldMotion(region), 1);
    EXPECT_LT(Flicker(region) * 2, Flicker(lined_up)) << Flicker(region) << " " << Flicker(lined_up);
    ImFreeArray(&lined_up);
    ImFreeArray(&region);
  }
}

TEST(RiFields, NoisyAndSmoothedPlainRegionsDoNotAlternate) {
  // Sensor noise, and noise after a vertical blur, flicker from row to row without a comb.
  for (const int32_t amplitude : {8, 20, 40}) {
    ImageArray plate = Plate(36, 130);
    Noise(plate, amplitude, 7u + static_cast<uint32_t>(amplitude));
    ImageArray copy = ImCopyArray(plate);
    EXPECT_LT(RiCombAlternation(plate), kRiCombAlternating) << amplitude;
    EXPECT_EQ(RiUndoFieldMotion(plate), 0) << amplitude;
    EXPECT_EQ(Differences(plate, copy, 0), 0) << amplitude;
    RiSmoothRows(plate);
    EXPECT_LT(RiCombAlternation(plate), kRiCombAlternating) << amplitude;
    ImFreeArray(&plate);
    ImFreeArray(&copy);
  }
  ImageArray flat = ImCreateArray(20, 60, 1);
  for (int32_t y = 0; y < 20; ++y) std::fill(flat.grey8[y], flat.grey8[y] + 60, 90);
  EXPECT_EQ(RiCombAlternation(flat), 0);
  ImFreeArray(&flat);
  EXPECT_EQ(RiCombAlternation(kImInvalidArray), 0);
  ImageArray tiny = Plate(6, 100);
  Comb(tiny, 2);
  EXPECT_EQ(RiCombAlternation(tiny), 0);
  ImFreeArray(&tiny);
}

// The measures pixel by pixel as they are defined, to hold the faster forms to.
int32_t ShareByDefinition(const ImageArray& r) {
  if (r.height < 8 || r.width < 8 + 2 * kRiFieldReach) return 0;
  int64_t strong = 0, combed = 0;
  for (int32_t y = 1; y + 1 < r.height; ++y)
    for (int32_t x = kRiFieldReach; x < r.width - kRiFieldReach; ++x) {
      const int32_t up = r.grey8[y - 1][x], at = r.grey8[y][x], down = r.grey8[y + 1][x];
      const int32_t a = at - up, b = at - down;
      if (std::abs(a) < 24 && std::abs(b) < 24) continue;
      ++strong;
      if ((a > 0) == (b > 0) && std::abs(a) >= 24 && std::abs(b) >= 24 && std::abs(up - down) * 2 < std::min(std::abs(a), std::abs(b)))
        ++combed;
    }
  return strong > 0 ? static_cast<int32_t>(combed * 1000 / strong) : 0;
}

int32_t AlternationByDefinition(const ImageArray& r) {
  if (r.height < 8 || r.width < 8 + 2 * kRiFieldReach) return 0;
  auto second = [&](int32_t y, int32_t x) { return 2 * r.grey8[y][x] - r.grey8[y - 1][x] - r.grey8[y + 1][x]; };
  int64_t agree = 0, energy = 0;
  for (int32_t y = 1; y + 1 < r.height; ++y)
    for (int32_t x = kRiFieldReach; x < r.width - kRiFieldReach; ++x) {
      energy += int64_t{second(y, x)} * second(y, x);
      if (y >= 3) agree += int64_t{second(y, x)} * second(y - 2, x);
    }
  if (energy < int64_t{24 * 24} * (r.width - 2 * kRiFieldReach)) return 0;
  return static_cast<int32_t>(std::max<int64_t>(agree, 0) * 1000 / energy);
}

// Widths around the vector steps, extreme swings (black next to white, +-510 second
// differences), exact threshold values and combs of every kind must give the same figures.
TEST(RiFields, CombMeasuresEqualTheirPixelByPixelDefinitions) {
  struct Case {
    int32_t height, width;
    int pattern;  // 0 plate, 1 combed plate, 2 random, 3 black/white rows, 4 steps of 23..25
  };
  const Case cases[] = {{8, 24, 2},  {8, 25, 3},   {9, 31, 4},   {12, 33, 2},   {36, 130, 0}, {36, 130, 1},
                        {40, 131, 2}, {41, 137, 3}, {17, 100, 4}, {64, 257, 1}, {30, 4000, 3}, {7, 100, 2},
                        {50, 23, 2}};
  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 24;
  };
  for (const Case& c : cases) {
    ImageArray a = c.pattern <= 1 ? Plate(c.height, c.width) : ImCreateArray(c.height, c.width, 1);
    if (c.pattern == 1) Comb(a, 2);
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        uint8_t& v = a.grey8[y][x];
        if (c.pattern == 2) v = static_cast<uint8_t>(next());
        if (c.pattern == 3) v = ((y + (x / 5)) % 2 == 0) != (next() < 20) ? 255 : 0;
        if (c.pattern == 4) v = static_cast<uint8_t>(100 + (y % 2) * (23 + static_cast<int32_t>(next() % 3)) - (x % 3 == 0) * (next() % 2) * 48);
      }
    EXPECT_EQ(RiCombingShare(a), ShareByDefinition(a)) << c.height << " x " << c.width << " pattern " << c.pattern;
    EXPECT_EQ(RiCombAlternation(a), AlternationByDefinition(a))
        << c.height << " x " << c.width << " pattern " << c.pattern;
    ImFreeArray(&a);
  }
}

TEST(RiFields, SmoothedRowsTakeHalfOfThemselvesAndAQuarterOfEachNeighbour) {
  ImageArray a = ImCreateArray(4, 3, 1);
  const uint8_t values[4][3] = {{0, 100, 255}, {200, 100, 0}, {0, 100, 255}, {40, 41, 7}};
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 3; ++x) a.grey8[y][x] = values[y][x];
  RiSmoothRows(a);
  for (int32_t x = 0; x < 3; ++x) {
    EXPECT_EQ(a.grey8[0][x], values[0][x]);  // the edge rows stay
    EXPECT_EQ(a.grey8[3][x], values[3][x]);
    // From the rows as they were, not as already smoothed.
    EXPECT_EQ(a.grey8[1][x], (values[0][x] + 2 * values[1][x] + values[2][x] + 2) / 4) << x;
    EXPECT_EQ(a.grey8[2][x], (values[1][x] + 2 * values[2][x] + values[3][x] + 2) / 4) << x;
  }
  ImFreeArray(&a);
}

namespace {

// A vehicle moving while the shutter is open: every pixel the mean of `length` pixels along
// its row, so every edge becomes a ramp.
void Smear(const ImageArray& a, int32_t length) {
  for (int32_t y = 0; y < a.height; ++y) {
    std::vector<uint8_t> row(a.grey8[y], a.grey8[y] + a.width);
    for (int32_t x = 0; x < a.width; ++x) {
      int32_t sum = 0;
      for (int32_t i = 0; i < length; ++i) sum += row[std::clamp(x - length / 2 + i, 0, a.width - 1)];
      a.grey8[y][x] = static_cast<uint8_t>((sum + length / 2) / length);
    }
  }
}

// The region stored as a grey JPEG of the given quality and read back, as a camera's
// compressed frame reaches us.
void Compress(const ImageArray& a, int quality) {
  jpeg_compress_struct out;
  jpeg_error_mgr error;
  out.err = jpeg_std_error(&error);
  jpeg_create_compress(&out);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&out, &data, &size);
  out.image_width = static_cast<JDIMENSION>(a.width);
  out.image_height = static_cast<JDIMENSION>(a.height);
  out.input_components = 1;
  out.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&out);
  jpeg_set_quality(&out, quality, TRUE);
  jpeg_start_compress(&out, TRUE);
  for (int32_t y = 0; y < a.height; ++y) {
    JSAMPROW row = a.grey8[y];
    jpeg_write_scanlines(&out, &row, 1);
  }
  jpeg_finish_compress(&out);
  jpeg_destroy_compress(&out);
  jpeg_decompress_struct in;
  in.err = jpeg_std_error(&error);
  jpeg_create_decompress(&in);
  jpeg_mem_src(&in, data, size);
  jpeg_read_header(&in, TRUE);
  jpeg_start_decompress(&in);
  for (int32_t y = 0; y < a.height; ++y) {
    JSAMPROW row = a.grey8[y];
    jpeg_read_scanlines(&in, &row, 1);
  }
  jpeg_finish_decompress(&in);
  jpeg_destroy_decompress(&in);
  std::free(data);
}

}  // namespace

namespace {

// Motion along a slant: every pixel the mean of `length` pixels on a line of slope num / den.
void SmearDiag(const ImageArray& a, int32_t length, int32_t num, int32_t den) {
  ImageArray b = ImCopyArray(a);
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x) {
      int32_t sum = 0;
      for (int32_t i = 0; i < length; ++i) {
        const int32_t t = i - length / 2;
        sum += b.grey8[std::clamp(y + t * num / den, 0, a.height - 1)][std::clamp(x + t, 0, a.width - 1)];
      }
      a.grey8[y][x] = static_cast<uint8_t>(sum / length);
    }
  ImFreeArray(&b);
}

// Characters with horizontal strokes as well: outlined boxes, every other one with a bar
// across its middle.
ImageArray Boxes(int32_t height, int32_t width) {
  ImageArray a = ImCreateArray(height, width, 1);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const int32_t cell = x % 16, top = height / 5, bottom = height - height / 5;
      const bool in = y >= top && y < bottom && cell >= 3 && cell < 13;
      const bool bar = y >= height / 2 - 1 && y <= height / 2 && (x / 16) % 2 == 1;
      const bool stroke = in && (cell < 5 || cell >= 11 || y < top + 2 || y >= bottom - 2 || bar);
      a.grey8[y][x] = static_cast<uint8_t>(stroke ? 50 : 200);
    }
  return a;
}

}  // namespace

TEST(RiFields, SmearedCompressedFieldsAreShiftedByTheirOwnShiftNotMore) {
  // Softened and smeared edges are ramps, on which a larger shift differs from a smaller one
  // by little more than a gain: how the fields differ hardly tells them apart, the comb each
  // leaves does. Sharp-edged fields keep their shift.
  struct Case {
    bool boxes;
    int32_t shift, smear, slope, quality;
  } cases[] = {{false, 1, 5, 0, 60}, {false, 1, 5, 2, 40}, {false, -1, 3, 0, 25}, {false, -1, 7, 1, 40},
               {false, -1, 5, 0, 60}, {true, 1, 7, 0, 60},  {true, 1, 7, 1, 40},   {true, 2, 3, 0, 40},
               {false, 2, 3, 0, 60},  {false, 3, 3, 1, 40}, {true, -3, 3, 0, 60},
               // Heavy compression mixes the fields in place: a smaller shift would leave less comb.
               {false, 2, 7, 0, 25},  {false, 2, 5, 2, 25}, {true, 2, 7, 1, 60}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << (k.boxes ? "boxes" : "bars") << " shift " << k.shift << " smear " << k.smear
                                    << " slope " << k.slope << "/2 quality " << k.quality);
    ImageArray region = k.boxes ? Boxes(40, 160) : Plate(40, 150);
    if (k.slope) SmearDiag(region, k.smear, k.slope, 2);
    else Smear(region, k.smear);
    Soften(region);
    Comb(region, k.shift);
    Noise(region, 3, 5u + static_cast<uint32_t>(k.smear + k.quality));
    Compress(region, k.quality);
    EXPECT_EQ(RiFieldShift(region, kRiFieldReach), k.shift);
    ImFreeArray(&region);
  }
}

TEST(RiFields, RegionsOfEveryKindAreCutOutAsGrey8Bit) {
  // A 3 x 4 image of every kind, with the same picture in each: grey 8-bit cut-outs of its
  // middle 2 x 2, colour made grey by the image library's weights, deeper samples stretched.
  struct Case {
    int kind;
  } cases[] = {{1}, {2}, {3}, {4}, {5}, {6}};
  for (const Case& c : cases) {
    ImageArray a = ImCreateArray(3, 4, c.kind);
    ASSERT_TRUE(ImArrayValid(a)) << c.kind;
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        const int32_t v = 30 * y + 50 * x;  // 0 .. 210
        const int32_t deep = c.kind <= 4 ? v * 16 : v * 257;
        switch (c.kind) {
          case 1: a.grey8[y][x] = static_cast<uint8_t>(v); break;
          case 2: a.red8[y][x] = static_cast<uint8_t>(v), a.green8[y][x] = static_cast<uint8_t>(v / 2), a.blue8[y][x] = 9; break;
          case 3:
          case 5: a.grey16[y][x] = static_cast<uint16_t>(deep); break;
          default: a.red16[y][x] = a.green16[y][x] = a.blue16[y][x] = static_cast<uint16_t>(deep); break;
        }
      }
    ImageArray cut = RiRegionGrey8(a, 1, 1, 2, 2);
    ASSERT_TRUE(ImArrayValid(cut)) << c.kind;
    EXPECT_EQ(cut.kind, 1) << c.kind;
    EXPECT_EQ(cut.height, 2) << c.kind;
    EXPECT_EQ(cut.width, 2) << c.kind;
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 2; ++x) {
        const int32_t v = 30 * (y + 1) + 50 * (x + 1);
        if (c.kind == 1) EXPECT_EQ(cut.grey8[y][x], v);
        if (c.kind == 2) EXPECT_EQ(cut.grey8[y][x], ImGreyOf(v, v / 2, 9)) << x << "," << y;
      }
    // Deeper samples keep their order: brighter to the right and down.
    EXPECT_LT(cut.grey8[0][0], cut.grey8[0][1]) << c.kind;
    EXPECT_LT(cut.grey8[0][1], cut.grey8[1][1]) << c.kind;
    ImFreeArray(&cut);
    ImFreeArray(&a);
  }
}
