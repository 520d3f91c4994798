// Combed regions: found, lined up again, or shown from one field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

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
