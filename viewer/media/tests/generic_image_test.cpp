// The generic image: flat view, copies in and out, row alignment finding,
// and reading pixels safely while another thread replaces the picture.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "media/GenericImage.h"
#include "media/ImageColorFormatConvert.h"
#include "media_test_util.h"

using namespace NmGenericImage;
using namespace NmMediaProcessing;

// An image without a picture answers size queries with 0 and reports pixel format 3, while each
// call that would hand out or copy pixels returns false.
TEST(GenericImage, New_IsEmpty) {
    CmGenericImage image;
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), 0u);
    EXPECT_EQ(image.GetHeight(), 0u);
    EXPECT_EQ(image.GetPixelFormat(), 3);
    EXPECT_FALSE(image.IsFlippedVertically());
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0, w, h, bpp, stride;
    bool flipped;
    std::int32_t format;
    EXPECT_FALSE(image.GetData(data, size));
    EXPECT_FALSE(image.GetImageInfo(w, h, bpp, stride, flipped, format));
    EXPECT_FALSE(image.GetImageData(data, size, w, h, bpp, stride, flipped, format));
    std::uint8_t buffer[16];
    EXPECT_FALSE(image.CopyTo(buffer, 16, 4, false));
}

// Five pixels take 15 bytes, and a stride is accepted when rounding 15 up to some power of two
// gives it: 1 gives 15, 2 gives 16, 32 and 64 give themselves. Strides 17, 20 and 48 come from no
// power of two and are refused.
TEST(GenericImage, SetImageData_FindsTheRowAlignment) {
    struct Case {
        std::uint32_t stride;
        bool ok;
        std::uint32_t alignment;
    } cases[] = {{15, true, 1}, {16, true, 2}, {32, true, 32}, {64, true, 64},
                 {17, false, 0}, {20, false, 0}, {48, false, 0}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> pixels(c.stride * 3);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
        CmGenericImage image;
        // The object holds a picture before the call, so IsValid being false after a refusal shows
        // that the old picture is dropped, not kept.
        ASSERT_TRUE(image.Allocate(2, 2, false, 3));
        EXPECT_EQ(image.SetImageData(pixels.data(), static_cast<std::uint32_t>(pixels.size()), 5, 3, c.stride, true, 3), c.ok)
            << c.stride;
        EXPECT_EQ(image.IsValid(), c.ok);
        if (!c.ok) continue;
        EXPECT_TRUE(image.IsFlippedVertically());
        const CmImage held = image.GetImage();
        EXPECT_TRUE(held.GetStandardAttributes().m_Orientation.m_FlippedVertically);
        std::vector<std::uint8_t> out(15 * 3);
        // The image is flipped and the copy is asked for flipped as well, so rows come out in
        // stored order. Only 15 bytes per row are compared, because the output has no padding.
        ASSERT_TRUE(image.CopyTo(out.data(), 45, 15, true));
        for (std::uint32_t y = 0; y < 3; ++y)
            EXPECT_TRUE(std::equal(out.begin() + y * 15, out.begin() + y * 15 + 15, pixels.begin() + y * c.stride)) << c.stride;
    }
    std::vector<std::uint8_t> pixels(16 * 3);
    CmGenericImage image;
    // The size must cover full strides: 47 bytes would hold the last row's pixels, 16 + 16 + 15,
    // but three rows of 16 need 48.
    EXPECT_FALSE(image.SetImageData(pixels.data(), 16 * 3 - 1, 5, 3, 16, false, 3));
    EXPECT_FALSE(image.SetImageData(pixels.data(), 48, 5, 3, 16, false, 1));
    EXPECT_FALSE(image.SetImageData(nullptr, 48, 5, 3, 16, false, 3));
    // Width 32767 at alignment 65536 has stride 131072; times 32768 rows
    // that wraps 32 bits to 0: refused, not read past the buffer.
    EXPECT_FALSE(image.SetImageData(pixels.data(), 48, 0x7FFF, 0x8000, 131072, false, 3));
}

TEST(GenericImage, SetImage_FormatsAndConversion) {
    CmGenericImage image;
    image.SetImage(media_test::ImageFromRgb(media_test::MakePicture(6, 4), 6, 4, 0));
    EXPECT_EQ(image.GetPixelFormat(), 2);
    CmImage planar;
    CmImageColorFormatConvert(4, 0).Execute(media_test::ImageFromRgb(media_test::MakePicture(7, 5), 7, 5, 0), planar);
    // A planar picture is converted on the way in, so the stored image is packed and reports 3.
    image.SetImage(planar);
    EXPECT_EQ(image.GetPixelFormat(), 3);
    EXPECT_EQ(image.GetWidth(), 7u);
    EXPECT_EQ(planar.GetColorFormat(), 4u);  // the source is left alone
    // A four-byte picture ends up as 3 as well, although its three-byte partner, format 0, is
    // reported as 2 above.
    image.SetImage(media_test::ImageFromRgb(media_test::MakePicture(3, 3), 3, 3, 2));
    EXPECT_EQ(image.GetPixelFormat(), 3);
}

TEST(GenericImage, CopyTo_RowOrder) {
    const std::vector<std::uint8_t> rgb = media_test::MakePicture(4, 3);
    CmGenericImage image;
    image.SetImage(media_test::ImageFromRgb(rgb, 4, 3, 0));
    std::vector<std::uint8_t> same(12 * 3), other(16 * 3, 0xEE);
    ASSERT_TRUE(image.CopyTo(same.data(), 36, 12, false));
    EXPECT_EQ(same, rgb);
    // The image is not flipped, so asking for a flipped copy reverses the rows: the output starts
    // with row 2, at byte 2 * 12 = 24. The wider stride leaves 4 bytes after each row.
    ASSERT_TRUE(image.CopyTo(other.data(), 48, 16, true));
    EXPECT_TRUE(std::equal(other.begin(), other.begin() + 12, rgb.begin() + 24));
    EXPECT_EQ(other[12], 0xEE);  // padding untouched
    // Three rows of 12 need 36 bytes, so 35 is refused; so is a stride of 11, shorter than a row.
    EXPECT_FALSE(image.CopyTo(other.data(), 35, 12, false));
    EXPECT_FALSE(image.CopyTo(other.data(), 48, 11, false));
}

TEST(GenericImage, Copies_AndEmptySources) {
    CmGenericImage full;
    full.SetImage(media_test::ImageFromRgb(media_test::MakePicture(5, 5), 5, 5, 1));
    const CmGenericImage empty;
    // Assigning an empty image leaves the target's picture in place, whereas constructing from one
    // gives an empty object.
    full = empty;
    EXPECT_TRUE(full.IsValid());
    EXPECT_EQ(full.GetWidth(), 5u);
    const CmGenericImage fromEmpty(empty);
    EXPECT_FALSE(fromEmpty.IsValid());
    const CmGenericImage copy(full);
    const std::uint8_t *a = nullptr, *b = nullptr;
    std::uint32_t sa = 0, sb = 0;
    ASSERT_TRUE(full.GetData(a, sa));
    ASSERT_TRUE(copy.GetData(b, sb));
    // A copy has its own pixels at another address with equal content, which readers in other
    // threads rely on.
    EXPECT_NE(a, b);
    EXPECT_EQ(std::vector<std::uint8_t>(a, a + sa), std::vector<std::uint8_t>(b, b + sb));
}

TEST(GenericImage, DetachAndAdopt) {
    CmGenericImage image;
    image.SetImage(media_test::ImageFromRgb(media_test::MakePicture(5, 5), 5, 5, 1));
    CmImage detached = image.DetachImage();
    EXPECT_FALSE(image.IsValid());
    EXPECT_TRUE(detached.IsValid());
    // Adopting takes the picture over and leaves the source empty, the reverse of DetachImage, so
    // one side holds it at a time.
    image.AdoptImage(detached);
    EXPECT_FALSE(detached.IsValid());
    EXPECT_TRUE(image.IsValid());
    EXPECT_FALSE(image.Allocate(4, 4, false, 1));
    EXPECT_FALSE(image.IsValid());
    // The refused Allocate above dropped the picture. It is set again so that the next refusal,
    // with pixel format 4, has something to drop too.
    image.SetImage(media_test::ImageFromRgb(media_test::MakePicture(5, 5), 5, 5, 1));
    EXPECT_FALSE(image.Allocate(4, 4, false, 4));
    EXPECT_FALSE(image.IsValid());
    EXPECT_TRUE(image.Allocate(4, 4, true, 2));
    EXPECT_TRUE(image.IsFlippedVertically());
    EXPECT_EQ(image.GetPixelFormat(), 2);
}

// The safe use of the pixels while a producer keeps replacing the picture:
// readers take a copy of the object (or CopyTo) and read that; the copy's
// pixels stay as they were whatever the producer does.
TEST(GenericImage, ReadersCopy_WhileProducerReplaces) {
    CmGenericImage shared;
    std::vector<std::uint8_t> frame(12 * 4);
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        for (int i = 0; !stop; ++i) {
            // All bytes of a frame are equal, so a copy mixing two frames would show unequal
            // bytes. The buffer is touched by this thread alone once it runs; readers see the
            // pixels through shared.
            std::fill(frame.begin(), frame.end(), static_cast<std::uint8_t>(i));
            shared.SetImageData(frame.data(), static_cast<std::uint32_t>(frame.size()), 4, 4, 12, false, 3);
        }
    });
    for (int round = 0; round < 2000; ++round) {
        // The copy is taken once per round and all reads go to it, so the producer may replace the
        // picture in between without changing or freeing these bytes.
        const CmGenericImage mine(shared);
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        // Until the first frame arrives the copy is empty, and the round is passed over.
        if (!mine.GetData(data, size)) continue;
        const std::uint8_t first = data[0];
        for (std::uint32_t i = 0; i < size; ++i) ASSERT_EQ(data[i], first) << round;
    }
    // The producer loops until this flag is set, so joining first would wait forever.
    stop = true;
    producer.join();
}
