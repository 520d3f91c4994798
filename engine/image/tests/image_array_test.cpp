/*
 * Checks pixel arrays of six kinds: odd kinds are grey and even ones colour, at 8 bits (1, 2), 12
 * bits (3, 4) and 16 bits (5, 6). The tests create or fill a source, pass it to a conversion, copy
 * or fill, and read single samples back through the row tables. Arrays are mostly held in
 * OwnedArray, which frees them at the end of the scope. Row-table matrices and the empty component
 * list are covered at the end.
 */
#include <gtest/gtest.h>

#include "image_array.h"
#include "image_test_util.h"

namespace {

TEST(ImageArray, CreateRefusesBadSizeOrKind) {
  // Kinds 0 and 7 lie just outside the range 1 to 6; the last case has a good kind but a negative
  // height.
  for (auto [h, w, kind] : {std::tuple{0, 5, 1}, {5, 0, 1}, {5, 5, 7}, {5, 5, 0}, {-3, 5, 2}}) {
    ImageArray a = ImCreateArray(h, w, kind);
    EXPECT_EQ(a.width, -1);
    EXPECT_EQ(a.height, -1);
    EXPECT_EQ(a.block, nullptr);
  }
}

TEST(ImageArray, CreateRefusesSizesBeyondTheLimitWithoutOverflow) {
  // The product is 2^60 pixels, which would wrap to 0 in 32-bit arithmetic and look acceptable.
  ImageArray a = ImCreateArray(1 << 30, 1 << 30, 6);
  EXPECT_FALSE(ImArrayValid(a));
  // 2^16 by 2^16 is 2^32 pixels, again 0 if cut to 32 bits.
  EXPECT_FALSE(ImSizeAcceptable(int64_t{1} << 16, int64_t{1} << 16));
}

TEST(ImageArray, ColourPixelHasThreePlanesAndGreySharesGreenTable) {
  OwnedArray a(ImCreateArray(1, 1, 2));
  ASSERT_TRUE(a.valid());
  // Because grey8 and green8 are one table, a write through grey8 of a colour array changes green.
  EXPECT_EQ(a->grey8, a->green8);
  a->red8[0][0] = 1;
  a->green8[0][0] = 2;
  a->blue8[0][0] = 3;
  EXPECT_EQ(a->red8[0][0], 1);
  EXPECT_EQ(a->green8[0][0], 2);
  EXPECT_EQ(a->blue8[0][0], 3);
  // Tables lie pointer-aligned after the samples, in the order green, red, blue.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a->grey8) % alignof(void*), 0u);
  // With a height of 1 each table holds a single pointer, so neighbouring tables start one element
  // apart.
  EXPECT_EQ(a->red8, a->green8 + 1);
  EXPECT_EQ(a->blue8, a->green8 + 2);
}

TEST(ImageArray, RowsOfAPlaneAreContiguous) {
  OwnedArray a(ImCreateArray(4, 7, 4));
  ASSERT_TRUE(a.valid());
  for (int r = 0; r < 4; ++r) {
    // The offset counts 16-bit samples, not bytes. Helpers rely on this layout when they walk a
    // whole plane from row 0.
    EXPECT_EQ(a->red16[r], a->red16[0] + 7 * r);
    EXPECT_EQ(a->blue16[r], a->blue16[0] + 7 * r);
  }
}

struct ColourCase {
  int r, g, b, grey;
};

TEST(ImageArray, ColourToGreyUsesTheWeightedSum) {
  // The usual weights 0.299, 0.587 and 0.114 give these values to the nearest integer; 76 + 150 +
  // 29 is 255, so white stays white.
  for (ColourCase c : {ColourCase{255, 255, 255, 255}, {255, 0, 0, 76}, {0, 255, 0, 150}, {0, 0, 255, 29},
                       {0, 0, 0, 0}}) {
    OwnedArray a(ImCreateArray(1, 1, 2));
    a->red8[0][0] = static_cast<uint8_t>(c.r);
    a->green8[0][0] = static_cast<uint8_t>(c.g);
    a->blue8[0][0] = static_cast<uint8_t>(c.b);
    OwnedArray grey(ImConvertArray(*a, 1));
    ASSERT_TRUE(grey.valid());
    EXPECT_EQ(grey->kind, 1);
    EXPECT_EQ(grey->grey8[0][0], c.grey) << c.r << "," << c.g << "," << c.b;
  }
}

struct ConvertCase {
  int from_kind, value, to_kind, expected;
};

TEST(ImageArray, ConversionShiftsBetweenDepths) {
  // A step between neighbouring depths is 4 bits: 0x1234 becomes 0x123 at 12 bits and 0x12 at 8,
  // while 200 becomes 200 * 16 = 3200 and 200 * 256 = 51200.
  for (ConvertCase c : {ConvertCase{5, 0x1234, 1, 0x12}, {5, 0x1234, 3, 0x123}, {1, 200, 3, 3200}, {1, 200, 5, 51200},
                        {3, 4095, 1, 255}, {3, 0x0ABC, 5, 0xABC0}, {1, 7, 1, 7}}) {
    OwnedArray a(FilledArray(2, 3, c.from_kind, c.value));
    OwnedArray b(ImConvertArray(*a, c.to_kind));
    ASSERT_TRUE(b.valid());
    const int got = c.to_kind <= 2 ? b->grey8[1][2] : b->grey16[1][2];
    EXPECT_EQ(got, c.expected) << c.from_kind << "->" << c.to_kind;
  }
}

TEST(ImageArray, ColourToColourShiftsEachPlaneAndGreyFillsAllThree) {
  OwnedArray a(ImCreateArray(1, 1, 6));
  a->red16[0][0] = 0xFF00;
  a->green16[0][0] = 0x0F00;
  a->blue16[0][0] = 0x00F0;
  OwnedArray b(ImConvertArray(*a, 2));
  EXPECT_EQ(b->red8[0][0], 0xFF);
  EXPECT_EQ(b->green8[0][0], 0x0F);
  // 0x00F0 >> 8 is 0: the low byte is dropped, not rounded.
  EXPECT_EQ(b->blue8[0][0], 0x00);
  OwnedArray c(ImConvertArray(*a, 3));  // 16-bit colour to 12-bit grey: W >> 20
  // Four of the 20 bits take 16-bit depth down to 12; the other 16 remove the scale of the
  // weights.
  EXPECT_EQ(c->grey16[0][0], ImWeightedSum(0xFF00, 0x0F00, 0x00F0) >> 20);
  OwnedArray g(FilledArray(1, 1, 1, 99));
  OwnedArray d(ImConvertArray(*g, 4));
  EXPECT_EQ(d->red16[0][0], 99 << 4);
  EXPECT_EQ(d->green16[0][0], 99 << 4);
  EXPECT_EQ(d->blue16[0][0], 99 << 4);
}

TEST(ImageArray, ConvertHelpersPickTheTargetKind) {
  // Each tuple is source kind, expected 8-bit kind, expected grey kind. The first conversion keeps
  // colour or grey, the second keeps the depth.
  for (auto [kind, to8, grey] : {std::tuple{1, 1, 1}, {2, 2, 1}, {3, 1, 3}, {4, 2, 3}, {5, 1, 5}, {6, 2, 5}}) {
    OwnedArray a(PatternArray(2, 2, kind));
    OwnedArray b(ImConvertTo8Bit(*a));
    OwnedArray c(ImConvertToGrey(*a));
    EXPECT_EQ(b->kind, to8);
    EXPECT_EQ(c->kind, grey);
  }
  EXPECT_FALSE(ImArrayValid(ImConvertTo8Bit(kImInvalidArray)));
}

TEST(ImageArray, CopyIntoADestinationOfAnotherSizeCopiesNothing) {
  OwnedArray src(PatternArray(3, 4, 2));
  OwnedArray dst(FilledArray(3, 5, 2, 9));
  ImageArray r = ImCopyArray(dst.get(), *src);
  EXPECT_FALSE(ImArrayValid(r));
  EXPECT_EQ(dst->red8[0][0], 9);
  OwnedArray same(FilledArray(3, 4, 2, 9));
  ImageArray ok = ImCopyArray(same.get(), *src);
  // On success the result refers to the destination's own block, so it must not be freed
  // separately.
  EXPECT_EQ(ok.block, same->block);
  EXPECT_TRUE(SamePixels(*same, *src));
}

TEST(ImageArray, FillWritesTheColourAtTheKindsDepth) {
  OwnedArray a(ImCreateArray(2, 2, 5));
  ImFillArray(*a, 0xFF0000);
  // Grey is weighted at 8 bits and shifted afterwards: 76 * 256 = 19456. Weighting 0xFF00 directly
  // would give a slightly different value.
  EXPECT_EQ(a->grey16[1][1], 76 * 256);
  OwnedArray b(ImCreateArray(2, 2, 4));
  ImFillArray(*b, 0x102030);
  EXPECT_EQ(b->red16[0][1], 0x10 * 16);
  EXPECT_EQ(b->green16[0][1], 0x20 * 16);
  EXPECT_EQ(b->blue16[0][1], 0x30 * 16);
  OwnedArray c(ImCreateClearedArray(3, 3, 6));
  EXPECT_EQ(c->blue16[2][2], 0);
}

TEST(ImageArray, MatricesHaveRowTablesAndZeroFill) {
  ImIntMatrix m = ImAllocIntMatrixZero(3, 4);
  ASSERT_NE(m.row, nullptr);
  // Two rows of four columns make 8 elements, so the rows are contiguous.
  EXPECT_EQ(m.row[2], m.row[0] + 8);
  EXPECT_EQ(m.row[2][3], 0);
  ImFreeMatrix(&m);
  EXPECT_EQ(m.row, nullptr);
  ImRealMatrix bad = ImAllocRealMatrix(0, 4);
  EXPECT_EQ(bad.row, nullptr);
  // Freeing must also accept a matrix whose allocation was refused.
  ImFreeMatrix(&bad);
}

TEST(ImageArray, FreeingAnEmptyComponentListFreesNothing) {
  ImComponentList empty = ImEmptyList();
  EXPECT_EQ(empty.count, 0);
  EXPECT_EQ(empty.components, nullptr);
  FreeImageComponents(empty.count, empty.components);
}

}  // namespace
