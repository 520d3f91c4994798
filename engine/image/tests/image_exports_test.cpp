// The image exports: handles from caller pixels, shadows, bitmaps and files; data out.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame.h"
#include "im_library.h"
#include "image_handle.h"
#include "image_test_util.h"
#include "korvane.h"

namespace {

// Starts the library for each test and destroys the handles registered with Keep afterwards. A
// handle that a test destroys itself must not be registered, or the teardown would destroy it a
// second time.
class ImageExports : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ImInitialize("7.3.21"), 0);
    KorvaneSetInitializedFlag(1);
  }
  void TearDown() override {
    // Handles go before the flag is cleared. A null left by a failed Create does no harm here,
    // since destroying null returns OK.
    for (KorvaneImage* h : made_) EXPECT_EQ(KorvaneDestroyImage(h), KORVANE_RETURN_OK);
    KorvaneSetInitializedFlag(0);
  }
  KorvaneImage* Keep(KorvaneImage* h) {
    made_.push_back(h);
    return h;
  }
  KorvaneImage* Create(const void* pixels, int h, int w, int layout, int grey) {
    KorvaneImage* image = nullptr;
    // An ASSERT cannot be used in a function that returns a value, so after a failure the test
    // goes on with a null image.
    EXPECT_EQ(KorvaneCreateImage(pixels, h, w, layout, grey, &image), KORVANE_RETURN_OK);
    return Keep(image);
  }
  struct Info {
    int32_t height, width, colour, depth;
  };
  static Info InfoOf(KorvaneImage* h) {
    // Zeroed first, so a failed query yields zeros rather than stray values.
    Info i{};
    EXPECT_EQ(KorvaneGetImageInfo(h, &i.height, &i.width, &i.colour, &i.depth), KORVANE_RETURN_OK);
    return i;
  }

 private:
  std::vector<KorvaneImage*> made_;
};

TEST_F(ImageExports, InterleavedColourKeepsColourUnlessGreyIsAsked) {
  // Two rows of two pixels: red and green above, blue and a dark mixed colour below.
  const uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
  KorvaneImage* colour = Create(rgb, 2, 2, 3, 0);
  Info i = InfoOf(colour);
  EXPECT_EQ(i.colour, 1);
  EXPECT_EQ(i.depth, 8);
  EXPECT_EQ(i.height, 2);
  EXPECT_EQ(i.width, 2);
  KorvaneImage* grey = Create(rgb, 2, 2, 3, 1);
  EXPECT_EQ(InfoOf(grey).colour, 0);
  EXPECT_EQ(grey->array8.grey8[0][0], 76);  // pure red
  EXPECT_EQ(grey->array8.grey8[0][1], 150);
  EXPECT_EQ(grey->array8.grey8[1][0], 29);
}

TEST_F(ImageExports, TwelveBitWordGivesBothArrays) {
  const uint16_t word = 0x0ABC;
  KorvaneImage* h = Create(&word, 1, 1, 4, 0);
  EXPECT_EQ(h->array16.kind, 3);
  EXPECT_EQ(h->array16.grey16[0][0], 0x0ABC);
  // The 8-bit array is derived by dropping four bits: 0xABC >> 4 is 0xAB.
  EXPECT_EQ(h->array8.grey8[0][0], 0xAB);
  EXPECT_EQ(InfoOf(h).depth, 12);
}

TEST_F(ImageExports, WordsAboveTwelveBitsKeepOnlyBitsFourToEleven) {
  const uint16_t word = 0xF123;
  KorvaneImage* h = Create(&word, 1, 1, 4, 0);
  EXPECT_EQ(h->array16.grey16[0][0], 0xF123);
  // 0xF123 >> 4 is 0xF12, and its low byte is 0x12. The top four bits are lost in the 8-bit array,
  // though the 16-bit array keeps the whole word.
  EXPECT_EQ(h->array8.grey8[0][0], 0x12);
}

TEST_F(ImageExports, CreateChecksArgumentsInOrder) {
  const uint8_t p[4] = {};
  // Points at itself as a recognisable non-null value, so the test can tell whether a failing call
  // wrote to it.
  KorvaneImage* out = reinterpret_cast<KorvaneImage*>(&out);
  EXPECT_EQ(KorvaneCreateImage(p, 0, 2, 1, 0, &out), KORVANE_RETURN_ILLEGAL_IMAGE_SIZE);
  // Both the null pixels and layout 9 are wrong here; the pixel pointer is reported, so it is
  // checked before the layout.
  EXPECT_EQ(KorvaneCreateImage(nullptr, 2, 2, 9, 0, &out), KORVANE_RETURN_ILLEGAL_IMAGE_DATA);
  EXPECT_EQ(KorvaneCreateImage(p, 2, 2, 9, 0, &out), KORVANE_RETURN_ILLEGAL_IMAGE_DATA_FORMAT);
  EXPECT_EQ(KorvaneCreateImage(p, 2, 2, 1, 0, nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(out, reinterpret_cast<KorvaneImage*>(&out));  // not written on input failures
  // The request is for 2^40 pixels while p holds four bytes, so the size has to be refused before
  // any pixel is read. Unlike the input failures above, this one clears the output.
  EXPECT_EQ(KorvaneCreateImage(p, 1 << 20, 1 << 20, 1, 0, &out), KORVANE_RETURN_OUT_OF_MEMORY);
  EXPECT_EQ(out, nullptr);
}

TEST_F(ImageExports, NothingWorksBeforeStartUp) {
  KorvaneSetInitializedFlag(0);
  const uint8_t p = 1;
  KorvaneImage* out = nullptr;
  EXPECT_EQ(KorvaneCreateImage(&p, 1, 1, 1, 0, &out), KORVANE_RETURN_LIB_NOT_INITIALIZED);
  EXPECT_EQ(KorvaneLoadImage("x.bmp", 0, &out), KORVANE_RETURN_LIB_NOT_INITIALIZED);
  // The bitmap is null as well, yet the missing start-up is reported first.
  EXPECT_EQ(KorvaneBitmapToImage(nullptr, nullptr, &out), KORVANE_RETURN_LIB_NOT_INITIALIZED);
}

TEST_F(ImageExports, DataOutChecksLayoutAgainstTheImageDepth) {
  const uint16_t words[4] = {1, 2, 3, 4};
  const uint8_t bytes[4] = {1, 2, 3, 4};
  KorvaneImage* wide = Create(words, 2, 2, 4, 0);
  KorvaneImage* narrow = Create(bytes, 2, 2, 1, 0);
  uint16_t buffer[12];
  // A 12-bit image cannot be read through an 8-bit layout, nor an 8-bit image through a 12-bit one
  // in the next call. Layout 0 is no layout at all and gets a different code.
  EXPECT_EQ(KorvaneGetImageData(wide, 1, buffer, 12), KORVANE_RETURN_INCOMPATIBLE_PARAMETERS);
  EXPECT_EQ(KorvaneGetImageData(narrow, 4, buffer, 12), KORVANE_RETURN_INCOMPATIBLE_PARAMETERS);
  EXPECT_EQ(KorvaneGetImageData(narrow, 0, buffer, 12), KORVANE_RETURN_ILLEGAL_IMAGE_DATA_FORMAT);
  EXPECT_EQ(KorvaneGetImageData(narrow, 1, nullptr, 12), KORVANE_RETURN_ILLEGAL_CHAR_BUFFER);
  // Three samples for each of 2 * 2 pixels need 12 entries, so 11 is one short.
  EXPECT_EQ(KorvaneGetImageData(narrow, 3, buffer, 11), KORVANE_RETURN_BUFFER_SIZE_TOO_SMALL);
  EXPECT_EQ(KorvaneGetImageData(narrow, 3, buffer, 12), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneGetImageData(nullptr, 3, buffer, 12), KORVANE_RETURN_ILLEGAL_IMAGE);
}

TEST_F(ImageExports, PlanarLayoutsRoundTripWithTheirPlaneOrders) {
  // Layout 2: planes red, green, blue.
  const uint8_t planes[12] = {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24};
  KorvaneImage* h = Create(planes, 2, 2, 2, 0);
  uint8_t out[12];
  // Layout 7 is planar too, but in the order blue, green, red, so the first and last planes change
  // places.
  ASSERT_EQ(KorvaneGetImageData(h, 7, out, 12), KORVANE_RETURN_OK);
  const uint8_t bgr_planes[12] = {21, 22, 23, 24, 11, 12, 13, 14, 1, 2, 3, 4};
  EXPECT_EQ(0, std::memcmp(out, bgr_planes, 12));
  ASSERT_EQ(KorvaneGetImageData(h, 3, out, 12), KORVANE_RETURN_OK);
  const uint8_t interleaved[12] = {1, 11, 21, 2, 12, 22, 3, 13, 23, 4, 14, 24};
  EXPECT_EQ(0, std::memcmp(out, interleaved, 12));
}

TEST_F(ImageExports, BgrInterleavedSwapsFirstAndThirdByte) {
  const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
  KorvaneImage* h = Create(rgb, 1, 2, 3, 0);
  uint8_t out[6];
  // Layout 8 is interleaved blue, green, red: pixel 1 2 3 comes out as 3 2 1.
  ASSERT_EQ(KorvaneGetImageData(h, 8, out, 6), KORVANE_RETURN_OK);
  const uint8_t bgr[6] = {3, 2, 1, 6, 5, 4};
  EXPECT_EQ(0, std::memcmp(out, bgr, 6));
  // Reading the swapped bytes with the same layout restores the planes, so blue of the second
  // pixel is 6 again.
  KorvaneImage* back = Create(bgr, 1, 2, 8, 0);
  EXPECT_EQ(back->array8.red8[0][0], 1);
  EXPECT_EQ(back->array8.blue8[0][1], 6);
}

TEST_F(ImageExports, GreyImageRepeatsGreyInColourLayoutsAndColourGivesWeightedGrey) {
  const uint8_t grey[2] = {7, 9};
  KorvaneImage* g = Create(grey, 1, 2, 1, 0);
  uint8_t out[6];
  ASSERT_EQ(KorvaneGetImageData(g, 3, out, 6), KORVANE_RETURN_OK);
  const uint8_t expect[6] = {7, 7, 7, 9, 9, 9};
  EXPECT_EQ(0, std::memcmp(out, expect, 6));
  const uint8_t red[3] = {255, 0, 0};
  KorvaneImage* c = Create(red, 1, 1, 3, 0);
  // One byte is enough for a 1 x 1 colour image in a grey layout; pure red weighs in at 76.
  ASSERT_EQ(KorvaneGetImageData(c, 1, out, 1), KORVANE_RETURN_OK);
  EXPECT_EQ(out[0], 76);
}

TEST_F(ImageExports, TwelveBitColourPlanesComeOutPlaneByPlane) {
  const uint16_t interleaved[12] = {1, 101, 201, 2, 102, 202, 3, 103, 203, 4, 104, 204};
  KorvaneImage* h = Create(interleaved, 2, 2, 6, 0);
  EXPECT_EQ(InfoOf(h).colour, 1);
  uint16_t out[12];
  // The size argument counts samples, not bytes: 12 words are 24 bytes here. Layout 6 went in
  // interleaved and layout 5 comes out as red, green and blue planes.
  ASSERT_EQ(KorvaneGetImageData(h, 5, out, 12), KORVANE_RETURN_OK);
  const uint16_t planes[12] = {1, 2, 3, 4, 101, 102, 103, 104, 201, 202, 203, 204};
  EXPECT_EQ(0, std::memcmp(out, planes, sizeof planes));
}

TEST_F(ImageExports, DataRefOfGreyGivesOnePlaneThreeTimes) {
  const uint8_t grey[4] = {1, 2, 3, 4};
  KorvaneImage* h = Create(grey, 2, 2, 1, 0);
  void *r, *g, *b;
  int32_t layout = 0;
  ASSERT_EQ(KorvaneGetImageDataRef(h, &r, &g, &b, &layout), KORVANE_RETURN_OK);
  EXPECT_EQ(layout, 1);
  // A grey image has one plane, so the three pointers are equal; the reported layout 1 tells the
  // caller not to expect separate planes.
  EXPECT_EQ(r, g);
  EXPECT_EQ(g, b);
  // Index 3 is row 1, column 1, reached from the start of row 0 because the rows are contiguous.
  EXPECT_EQ(static_cast<uint8_t*>(r)[3], 4);
}

TEST_F(ImageExports, DataRefClearsPlanesEvenForABadHandle) {
  // The planes start out non-null so that the clearing is visible.
  void* r = &r;
  void* g = &g;
  void* b = &b;
  int32_t layout;
  KorvaneImage fake{};  // its first field does not hold its address
  EXPECT_EQ(KorvaneGetImageDataRefWide(&fake, &r, &g, &b, &layout),
            KORVANE_RETURN_ILLEGAL_IMAGE);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(g, nullptr);
  EXPECT_EQ(b, nullptr);
}

TEST_F(ImageExports, SixteenBitImageRoundTripsThroughItsDataReference) {
  std::vector<uint16_t> words(3 * 5 * 4);
  // 977 is odd and so shares no factor with 4096, which makes the 60 words distinct. A swapped row
  // or plane would therefore show, and the values stay within 12 bits.
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>((i * 977) % 4096);
  KorvaneImage* h = Create(words.data(), 5, 4, 5, 0);
  void *r, *g, *b;
  int32_t layout;
  ASSERT_EQ(KorvaneGetImageDataRefWide(h, &r, &g, &b, &layout), KORVANE_RETURN_OK);
  EXPECT_EQ(layout, 5);
  // Each plane is 5 * 4 = 20 words, or 40 bytes; the planes start at words 0, 20 and 40.
  EXPECT_EQ(0, std::memcmp(r, words.data(), 20 * 2));
  EXPECT_EQ(0, std::memcmp(g, words.data() + 20, 20 * 2));
  EXPECT_EQ(0, std::memcmp(b, words.data() + 40, 20 * 2));
  // A new image from those planes holds the same words.
  std::vector<uint16_t> again(60);
  // The lengths are in bytes, but the offsets added to again.data() are in words.
  std::memcpy(again.data(), r, 40);
  std::memcpy(again.data() + 20, g, 40);
  std::memcpy(again.data() + 40, b, 40);
  KorvaneImage* copy = Create(again.data(), 5, 4, 5, 0);
  std::vector<uint16_t> out(60);
  ASSERT_EQ(KorvaneGetImageData(copy, 5, out.data(), 60), KORVANE_RETURN_OK);
  EXPECT_EQ(out, words);
}

// A shadow borrows the caller's planes instead of copying them. The vectors here are gone by the
// time TearDown destroys the handles, so destroying a shadow must not touch the borrowed pixels.
TEST_F(ImageExports, ShadowSeesLaterChangesOfCallerMemory) {
  std::vector<uint8_t> planes = {1, 2, 3, 4, 5, 6};  // 1 x 2 colour: red, green, blue planes
  KorvaneImage* h = nullptr;
  ASSERT_EQ(KorvaneShadowImage(planes.data(), 1, 2, 2, &h), KORVANE_RETURN_OK);
  Keep(h);
  EXPECT_EQ(h->ownsArray8, 0);
  EXPECT_EQ(h->array8.red8[0][1], 2);
  EXPECT_EQ(h->array8.green8[0][0], 3);
  EXPECT_EQ(h->array8.blue8[0][1], 6);
  // Each plane has two samples, so index 4 is the first blue one.
  planes[4] = 99;
  EXPECT_EQ(h->array8.blue8[0][0], 99);
  std::vector<uint8_t> grey = {1, 2, 3, 4};
  KorvaneImage* g = nullptr;
  ASSERT_EQ(KorvaneShadowImage(grey.data(), 2, 2, 1, &g), KORVANE_RETURN_OK);
  Keep(g);
  grey[3] = 42;
  EXPECT_EQ(g->array8.grey8[1][1], 42);
  KorvaneImage* no = nullptr;
  // Interleaved pixels cannot be borrowed, because a row pointer steps through one plane sample by
  // sample.
  EXPECT_EQ(KorvaneShadowImage(grey.data(), 2, 2, 3, &no), KORVANE_RETURN_ILLEGAL_IMAGE_DATA_FORMAT);
}

TEST_F(ImageExports, TwelveBitShadowOwnsOnlyItsEightBitCopy) {
  std::vector<uint16_t> words = {0x100, 0x200, 0x300, 0x400};
  KorvaneImage* h = nullptr;
  ASSERT_EQ(KorvaneShadowImage(words.data(), 2, 2, 4, &h), KORVANE_RETURN_OK);
  Keep(h);
  EXPECT_EQ(h->ownsArray16, 0);
  // The 8-bit samples do not exist in the caller's words and need memory of their own: 0x400 >> 4
  // is 0x40. The 16-bit rows still point into the vector.
  EXPECT_EQ(h->ownsArray8, 1);
  EXPECT_EQ(h->array8.grey8[1][1], 0x40);
  EXPECT_EQ(h->array16.grey16[0], words.data());
}

TEST_F(ImageExports, OneBitBitmapGivesBlackAndWhiteTopRowFirst) {
  // 3 x 2 pixels, bottom-up: file row 0 is the image's bottom row.
  const uint8_t bits[8] = {0xA0, 0, 0, 0,   // bottom row: 1 0 1
                           0x40, 0, 0, 0};  // top row: 0 1 0
  const uint8_t colours[8] = {0, 0, 255, 0, 0, 255, 0, 0};  // red and green: not consulted
  KorvaneBitmap bm{};
  bm.header.biSize = 40;
  bm.header.biWidth = 3;
  // A positive height means that the rows are stored bottom-up.
  bm.header.biHeight = 2;
  bm.header.biPlanes = 1;
  bm.header.biBitCount = 1;
  bm.colors = colours;
  bm.bits = bits;
  KorvaneImage* h = nullptr;
  // Rows are padded to four bytes and the highest bit is the leftmost pixel, so 0xA0 gives 1 0 1.
  ASSERT_EQ(KorvaneBitmapToImage(&bm, nullptr, &h), KORVANE_RETURN_OK);
  Keep(h);
  const ImageArray& a = h->array8;
  EXPECT_EQ(a.kind, 1);
  // The top image row comes from the second stored row, 0x40, whose bits 0 1 0 become 0, 255, 0.
  EXPECT_EQ(a.grey8[0][0], 0);
  EXPECT_EQ(a.grey8[0][1], 255);
  EXPECT_EQ(a.grey8[1][0], 255);
  EXPECT_EQ(a.grey8[1][1], 0);
  EXPECT_EQ(a.grey8[1][2], 255);
}

TEST_F(ImageExports, DeepBitmapsBecomeWeightedGreyAndTopDownIsNotFlipped) {
  // 32-bit top-down: blue, green, red, unused.
  const uint8_t bits[8] = {0, 0, 255, 0, 255, 0, 0, 0};
  KorvaneBitmap bm{};
  // Width 1, height -2, one plane, 32 bits per pixel; the negative height marks rows stored
  // top-down.
  bm.header = {40, 1, -2, 1, 32, 0, 0, 0, 0, 0, 0};
  bm.bits = bits;
  KorvaneImage* h = nullptr;
  ASSERT_EQ(KorvaneBitmapToImage(&bm, nullptr, &h), KORVANE_RETURN_OK);
  Keep(h);
  // The first pixel has only its third byte set, which is red, hence 76; the second is pure blue,
  // hence 29.
  EXPECT_EQ(h->array8.grey8[0][0], 76);
  EXPECT_EQ(h->array8.grey8[1][0], 29);
  EXPECT_EQ(KorvaneBitmapToImage(nullptr, nullptr, &h), KORVANE_RETURN_ILLEGAL_BITMAP_HANDLE);
  KorvaneBitmap bad = bm;
  bad.header.biBitCount = 7;
  KorvaneImage* none = reinterpret_cast<KorvaneImage*>(&none);
  // An unsupported bit depth is reported with the out-of-memory code, and the output is cleared.
  EXPECT_EQ(KorvaneBitmapToImage(&bad, nullptr, &none), KORVANE_RETURN_OUT_OF_MEMORY);
  EXPECT_EQ(none, nullptr);
}

TEST_F(ImageExports, FourBitBitmapSpreadsItsIndexOverTheGreyRange) {
  // The high half of a byte is the left pixel, so the indexes are 15, 0 and 8.
  const uint8_t bits[4] = {0xF0, 0x80, 0, 0};
  // Sixteen entries of four bytes, all black, so the grey values expected below cannot come from
  // the colour table.
  uint8_t colours[64] = {};
  KorvaneBitmap bm{};
  bm.header = {40, 3, 1, 1, 4, 0, 0, 0, 0, 0, 0};
  bm.colors = colours;
  bm.bits = bits;
  KorvaneImage* h = nullptr;
  ASSERT_EQ(KorvaneBitmapToImage(&bm, nullptr, &h), KORVANE_RETURN_OK);
  Keep(h);
  EXPECT_EQ(h->array8.grey8[0][0], 255);
  EXPECT_EQ(h->array8.grey8[0][1], 0);
  // An index is multiplied by 17, which takes 15 to exactly 255 and 8 to 136.
  EXPECT_EQ(h->array8.grey8[0][2], 8 * 17);
}

TEST_F(ImageExports, CloneOfATwelveBitImageOutlivesItsSource) {
  const uint16_t words[4] = {0x111, 0x222, 0x333, 0x444};
  KorvaneImage* src = nullptr;
  // Created without the fixture's Create, since this test destroys the source itself.
  ASSERT_EQ(KorvaneCreateImage(words, 2, 2, 4, 0, &src), KORVANE_RETURN_OK);
  KorvaneImage* clone = nullptr;
  ASSERT_EQ(KorvaneCreateClonedImage(src, &clone), KORVANE_RETURN_OK);
  Keep(clone);
  EXPECT_EQ(clone->ownsArray8, 1);
  EXPECT_EQ(clone->ownsArray16, 1);
  // Separate blocks are what lets the clone be read after the source is destroyed.
  EXPECT_NE(clone->array16.block, src->array16.block);
  EXPECT_EQ(KorvaneDestroyImage(src), KORVANE_RETURN_OK);
  EXPECT_EQ(clone->array16.grey16[1][1], 0x444);
  EXPECT_EQ(clone->array8.grey8[1][1], 0x44);
}

TEST_F(ImageExports, DestroyAcceptsNullAndRefusesAStaleHandle) {
  EXPECT_EQ(KorvaneDestroyImage(nullptr), KORVANE_RETURN_OK);
  KorvaneImage fake{};
  // A zeroed structure does not hold its own address, so it is refused before anything in it is
  // freed.
  EXPECT_EQ(KorvaneDestroyImage(&fake), KORVANE_RETURN_ILLEGAL_IMAGE);
}

TEST_F(ImageExports, ResampledImageResamplesBothArraysBilinearly) {
  const uint16_t words[4] = {0, 1600, 1600, 3200};
  KorvaneImage* src = Create(words, 2, 2, 4, 0);
  KorvaneImage* big = nullptr;
  ASSERT_EQ(KorvaneCreateResampledImage(src, 3, 3, &big), KORVANE_RETURN_OK);
  Keep(big);
  // The centre lies midway between the four sources: (0 + 1600 + 1600 + 3200) / 4 = 1600. The top
  // middle averages 0 and 1600 to 800.
  EXPECT_EQ(big->array16.grey16[1][1], 1600);
  EXPECT_EQ(big->array16.grey16[0][1], 800);
  // The 8-bit sources are 0, 100, 100 and 200, with the mean 100.
  EXPECT_EQ(big->array8.grey8[1][1], 100);
  int32_t h, w;
  ASSERT_EQ(KorvaneGetImageDimensions(big, &h, &w), KORVANE_RETURN_OK);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(w, 3);
  KorvaneImage* none = nullptr;
  EXPECT_EQ(KorvaneCreateResampledImage(src, 0, 3, &none), KORVANE_RETURN_ILLEGAL_IMAGE_SIZE);
}

TEST_F(ImageExports, HandleMadeFromAGreyArrayForOtherLibraries) {
  KorvaneImage* h = ImNewImageHandle(FilledArray(3, 4, 1, 17), kImInvalidArray);
  ASSERT_NE(h, nullptr);
  Keep(h);
  EXPECT_TRUE(KorvaneHandleValid(h));
  int32_t height, width;
  ASSERT_EQ(KorvaneGetImageDimensions(h, &height, &width), KORVANE_RETURN_OK);
  EXPECT_EQ(height, 3);
  EXPECT_EQ(width, 4);
  KorvaneImage* wide = ImNewImageHandle(kImInvalidArray, FilledArray(2, 2, 3, 0x120));
  ASSERT_NE(wide, nullptr);
  Keep(wide);
  // Only a 12-bit array was given, so the 8-bit one is derived from it: 0x120 >> 4 is 0x12.
  EXPECT_EQ(wide->array8.grey8[0][0], 0x12);
  // With neither array valid there is nothing to hold, and the result is null.
  EXPECT_EQ(ImNewImageHandle(kImInvalidArray, kImInvalidArray), nullptr);
}

}  // namespace
