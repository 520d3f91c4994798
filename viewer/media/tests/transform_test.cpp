// Flip, crop, resize, quarter turn and field split.
#include <gtest/gtest.h>

#include "media/ImageColorFormatConvert.h"
#include "media/ImageTransformations.h"
#include "media/StaticImageAllocator.h"
#include "media_test_util.h"

using namespace NmMediaProcessing;
using media_test::ImageFromRgb;
using media_test::MakePicture;
using media_test::RgbOf;

namespace {
// Goes through the format converter because ImageFromRgb starts from RGB bytes. The result has
// subsampled colour planes, so odd sizes and origins matter to the tests that use it.
CmImage Planar(std::uint32_t w, std::uint32_t h) {
    CmImage out;
    CmImageColorFormatConvert(4, 0).Execute(ImageFromRgb(MakePicture(w, h), w, h, 1), out);
    return out;
}

// Returns the message of the CmIntegrityError that f throws, or an empty string when f returns
// normally. Exceptions of other types escape and fail the test. The code is written only on a
// throw, so callers preset it to a value the expected error does not use.
template <class F>
std::string IntegrityMessage(F&& f, std::int32_t* code = nullptr) {
    try {
        f();
    } catch (const CmIntegrityError& e) {
        if (code) *code = e.GetErrorCode();
        return e.GetMessage();
    }
    return "";
}
}  // namespace

TEST(Flip, Twice_RestoresRowsAndFlag) {
    const std::vector<std::uint8_t> rgb = MakePicture(7, 5);
    CmImage image = ImageFromRgb(rgb, 7, 5, 1), once, twice;
    CmImageFlipVertically flip;
    flip.Execute(image, once);
    EXPECT_TRUE(once.GetStandardAttributes().m_Orientation.m_FlippedVertically);
    const std::vector<std::uint8_t> flipped = RgbOf(once);
    // A row is 7 pixels of 3 bytes, so 21 bytes: the first row after the flip must equal the last
    // row of the source.
    EXPECT_TRUE(std::equal(flipped.begin(), flipped.begin() + 21, rgb.end() - 21));
    flip.Execute(once, twice);
    EXPECT_EQ(RgbOf(twice), rgb);
    // The flag toggles with each flip rather than being set, so a second flip clears it.
    EXPECT_FALSE(twice.GetStandardAttributes().m_Orientation.m_FlippedVertically);
    // Execute left image untouched, so flipping it in place now has to give the same pixels as the
    // first flip did.
    flip.ExecuteInPlace(image);
    EXPECT_EQ(RgbOf(image), flipped);
}

// Each chroma row serves two luma rows. With 5 rows the pairs are 0-1, 2-3 and a lone 4, and
// reversing the rows would pair 4 with 3, which no stored chroma row matches. Hence the result
// changes to format 1, while a height of 4 keeps format 4.
TEST(Flip, FourTwoZero_OddHeightBecomesBitmapOrder) {
    CmImage out;
    CmImageFlipVertically().Execute(Planar(4, 5), out);
    EXPECT_EQ(out.GetColorFormat(), 1u);
    CmImage even;
    CmImageFlipVertically().Execute(Planar(4, 4), even);
    EXPECT_EQ(even.GetColorFormat(), 4u);
}

TEST(Crop, FourTwoZero_OddOriginConverts) {
    CmImage odd, even;
    // An origin of x = 1 falls in the middle of a chroma sample, so the planes cannot simply be
    // offset and the result becomes format 1.
    CmImageCrop(1, 0, 2, 2).Execute(Planar(6, 6), odd);
    EXPECT_EQ(odd.GetColorFormat(), 1u);
    EXPECT_EQ(odd.GetWidth(), 2u);
    // An even origin and size stay on chroma sample borders: a 2x2 crop keeps format 4 with 1x1
    // chroma planes.
    CmImageCrop(2, 2, 2, 2).Execute(Planar(6, 6), even);
    EXPECT_EQ(even.GetColorFormat(), 4u);
    EXPECT_EQ(even.Allocator().GetPlane(1).m_Width, 1u);
    EXPECT_EQ(even.Allocator().GetPlane(2).m_Height, 1u);
}

TEST(Crop, SharesPixels_WritingTheCropLeavesSource) {
    const std::vector<std::uint8_t> rgb = MakePicture(8, 6);
    const CmImage source = ImageFromRgb(rgb, 8, 6, 0);
    CmImage crop;
    CmImageCrop(2, 1, 3, 4).Execute(source, crop);
    // The crop refers to the source's pixels instead of copying them, which is why the source
    // plane now reports itself as shared.
    EXPECT_TRUE(source.Allocator().IsSharedPlane(0));
    const std::vector<std::uint8_t> cropped = RgbOf(crop);
    // Crop row y is source row y + 1. A source row is 8 * 3 = 24 bytes, the left edge of 2 pixels
    // skips 6 bytes, and a crop row is 3 * 3 = 9 bytes.
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 9; ++x) ASSERT_EQ(cropped[y * 9 + x], rgb[(y + 1) * 24 + 6 + x]);
    // Asking for a writeable plane has to detach the crop from the shared pixels first; otherwise
    // the memset would also blacken the source.
    CmPlane w = crop.Allocator().GetWriteablePlane(0);
    std::memset(w.m_Data, 0, 9);
    EXPECT_EQ(RgbOf(source), rgb);
}

TEST(Crop, BadRectangles_LeaveDestinationAsItWas) {
    const CmImage source = ImageFromRgb(MakePicture(8, 6), 8, 6, 0);
    const std::vector<std::uint8_t> keep = MakePicture(3, 3, 99);
    CmImage destination = ImageFromRgb(keep, 3, 3, 1);
    destination.GetStandardAttributes().m_Aspect = 3.0;
    // The rectangles cover negative origins, a right edge of 7 + 2 = 9 beyond width 8, a bottom
    // edge of 5 + 2 = 7 beyond height 6, and the smallest 32-bit x. That last one is spelled as a
    // subtraction because 2147483648 does not fit an int literal.
    struct Case {
        std::int32_t x, y;
        std::uint32_t w, h;
    } cases[] = {{-1, 0, 2, 2}, {0, -4, 2, 2}, {7, 0, 2, 2}, {0, 5, 1, 2}, {-2147483647 - 1, 0, 4, 4}};
    for (const Case& c : cases) {
        std::int32_t code = 0;
        EXPECT_EQ(IntegrityMessage([&] { CmImageCrop(c.x, c.y, c.w, c.h).Execute(source, destination); }, &code),
                  "Clipping region is outside plane")
            << c.x << "," << c.y;
        EXPECT_EQ(code, 3);
        // The destination had its own pixels and aspect before the call, so these checks show that
        // a refused crop changes neither.
        EXPECT_EQ(RgbOf(destination), keep);
        EXPECT_EQ(destination.GetStandardAttributes().m_Aspect, 3.0);
        // A fresh copy for each case, so that the in-place refusal is also seen to leave the width
        // at 8.
        CmImage inPlace = source;
        EXPECT_THROW(CmImageCrop(c.x, c.y, c.w, c.h).ExecuteInPlace(inPlace), CmIntegrityError);
        EXPECT_EQ(inPlace.GetWidth(), 8u);
    }
    // Sizes are checked in the constructor, before there is an image to compare with, so no
    // Execute call is needed to get the error.
    EXPECT_EQ(IntegrityMessage([] { CmImageCrop(0, 0, 0, 1); }), "Cropping area width out of range");
    EXPECT_EQ(IntegrityMessage([] { CmImageCrop(0, 0, 1, 32768); }), "Cropping area height out of range");
}

TEST(Crop, StaticImage_InPlaceKeepsCallerMemory) {
    std::vector<std::uint8_t> buffer(12 * 4);
    // Each byte holds its own offset, so a pixel value read later tells where in the buffer it
    // came from.
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i);
    CmImage image(std::make_unique<CmStaticImageAllocator>(4, 4, 1, 12, buffer.data(), buffer.size()));
    CmImageCrop(1, 2, 2, 2).ExecuteInPlace(image);
    EXPECT_EQ(image.GetWidth(), 2u);
    // The crop only moves the plane pointer: one pixel right is 3 bytes and two rows down are 2 *
    // 12 = 24, giving offset 27 inside the caller's buffer.
    EXPECT_EQ(image.Allocator().GetPlane(0).m_Data, buffer.data() + 3 + 24);
    CmImage copy;
    CmImageCrop(0, 0, 1, 1).Execute(image, copy);
    EXPECT_EQ(copy.Allocator().GetPlane(0).m_Data[0], 27);
}

TEST(Resize, InterpolationChoice_AndAspect) {
    CmImageResize up(640, 480, false), down(320, 240, false);
    EXPECT_EQ(up.ChooseInterpolation(320, 240), kInterLinear);
    EXPECT_EQ(down.ChooseInterpolation(640, 480), kInterLinear);
    // Without options both directions use linear. The quality option separates them: enlarging
    // takes Lanczos and shrinking takes super sampling.
    up.SetOptions(kResizeForQuality);
    down.SetOptions(kResizeForQuality);
    EXPECT_EQ(up.ChooseInterpolation(320, 240), kInterLanczos);
    EXPECT_EQ(down.ChooseInterpolation(640, 480), kInterSuper);
    // The caller owns the clone, which must carry the options along with the target size.
    std::unique_ptr<ImImageTransformation> clone(up.Clone());
    EXPECT_EQ(static_cast<CmImageResize*>(clone.get())->ChooseInterpolation(320, 240), kInterLanczos);

    CmImage field = ImageFromRgb(MakePicture(72, 28), 72, 28, 1);
    // With the aspect not kept, it is rescaled for the new shape: the width stays at 72 and the
    // height doubles from 28 to 56, so 2.0 becomes 1.0. Passing true leaves the stored 2.0 alone.
    field.GetStandardAttributes().m_Aspect = 2.0;
    CmImage full, kept;
    CmImageResize(72, 56, false).Execute(field, full);
    EXPECT_DOUBLE_EQ(full.GetStandardAttributes().m_Aspect, 1.0);
    CmImageResize(72, 56, true).Execute(field, kept);
    EXPECT_DOUBLE_EQ(kept.GetStandardAttributes().m_Aspect, 2.0);
    EXPECT_EQ(full.GetHeight(), 56u);
    EXPECT_EQ(IntegrityMessage([] { CmImageResize(0, 5, false); }), "Resized width out of range");
    EXPECT_EQ(IntegrityMessage([] { CmImageResize(5, 32768, false); }), "Resized height out of range");
}

// The target size decides the format: 8x6 halves evenly into chroma planes 4 wide, while a width
// of 7 does not and gives format 1.
TEST(Resize, FourTwoZero_OddTargetBecomesBitmapOrder) {
    CmImage even, odd;
    CmImageResize(8, 6, false).Execute(Planar(16, 12), even);
    EXPECT_EQ(even.GetColorFormat(), 4u);
    EXPECT_EQ(even.Allocator().GetPlane(1).m_Width, 4u);
    CmImageResize(7, 6, false).Execute(Planar(16, 12), odd);
    EXPECT_EQ(odd.GetColorFormat(), 1u);
}

TEST(Rotate, QuarterTurns) {
    const std::vector<std::uint8_t> rgb = MakePicture(4, 2);
    CmImage image = ImageFromRgb(rgb, 4, 2, 1), turned;
    image.GetStandardAttributes().m_Aspect = 2.0;
    CmImageRotate90Right rotate;
    rotate.Execute(image, turned);
    EXPECT_EQ(turned.GetWidth(), 2u);
    EXPECT_EQ(turned.GetHeight(), 4u);
    EXPECT_EQ(turned.GetStandardAttributes().m_Orientation.m_Rotation, 1u);
    // Width and height swap, so the pixel aspect inverts: 1 / 2.0 = 0.5.
    EXPECT_DOUBLE_EQ(turned.GetStandardAttributes().m_Aspect, 0.5);
    // Source (0, 1), bottom left, lands at the top left.
    const std::vector<std::uint8_t> t = RgbOf(turned);
    // Row 1 of the source starts at byte 4 * 3 = 12.
    EXPECT_TRUE(std::equal(t.begin(), t.begin() + 3, rgb.begin() + 12));
    // Three more turns complete the circle, so the pixels return and the rotation count wraps from
    // 3 to 0.
    for (int i = 0; i < 3; ++i) rotate.ExecuteInPlace(turned);
    EXPECT_EQ(RgbOf(turned), rgb);
    EXPECT_EQ(turned.GetStandardAttributes().m_Orientation.m_Rotation, 0u);

    image.GetStandardAttributes().m_InterlacingFormat = 1;
    // The snapshot is taken before the refused call, to show that the destination keeps its
    // pixels.
    CmImage keep = ImageFromRgb(rgb, 4, 2, 1), before = keep;
    EXPECT_EQ(IntegrityMessage([&] { rotate.Execute(image, keep); }), "Cannot rotate interlaced images");
    EXPECT_EQ(RgbOf(keep), RgbOf(before));
}

TEST(SplitFields, RowsAndOrder) {
    const std::vector<std::uint8_t> rgb = MakePicture(3, 5);
    CmImage image = ImageFromRgb(rgb, 3, 5, 1), first, second;
    image.GetStandardAttributes().m_InterlacingFormat = 1;
    // Format 1 puts the top field first: rows 0, 2 and 4 go to first, and rows 1 and 3 to second.
    image.SplitFields(first, second);
    EXPECT_EQ(first.GetHeight(), 3u);
    EXPECT_EQ(second.GetHeight(), 2u);
    EXPECT_EQ(first.GetStandardAttributes().m_InterlacingFormat, 5u);
    EXPECT_EQ(second.GetStandardAttributes().m_InterlacingFormat, 6u);
    const std::vector<std::uint8_t> top = RgbOf(first), bottom = RgbOf(second);
    for (std::uint32_t r = 0; r < 3; ++r) EXPECT_TRUE(std::equal(top.begin() + r * 9, top.begin() + r * 9 + 9, rgb.begin() + 2 * r * 9));
    for (std::uint32_t r = 0; r < 2; ++r)
        EXPECT_TRUE(std::equal(bottom.begin() + r * 9, bottom.begin() + r * 9 + 9, rgb.begin() + (2 * r + 1) * 9));
    // Format 2 reverses the order, so first now receives the two-row bottom field. Both outputs
    // are reused and must be replaced completely.
    image.GetStandardAttributes().m_InterlacingFormat = 2;
    image.SplitFields(first, second);
    EXPECT_EQ(first.GetHeight(), 2u);
    EXPECT_EQ(first.GetStandardAttributes().m_InterlacingFormat, 6u);
}

// Height 6 gives fields of 3 rows, which is odd, so they become format 1. Height 8 gives fields of
// 4 rows, which stay format 4 with chroma planes 2 rows high.
TEST(SplitFields, FourTwoZero) {
    CmImage six = Planar(4, 6), eight = Planar(4, 8), a, b;
    six.GetStandardAttributes().m_InterlacingFormat = 1;
    six.SplitFields(a, b);
    EXPECT_EQ(a.GetColorFormat(), 1u);
    eight.GetStandardAttributes().m_InterlacingFormat = 3;
    eight.SplitFields(a, b);
    EXPECT_EQ(a.GetColorFormat(), 4u);
    EXPECT_EQ(a.GetHeight(), 4u);
    EXPECT_EQ(b.Allocator().GetPlane(1).m_Height, 2u);
}

TEST(SplitFields, Refusals) {
    struct Case {
        std::uint32_t format, height;
        const char* message;
        std::int32_t code;
    } cases[] = {{7, 4, "Unknown interlacing format", 0},
                 {0, 4, "Cannot split fields in an image that is not interlaced", 2},
                 {5, 4, "Image doesn't contain a bottom field", 2},
                 {6, 4, "Image doesn't contain a top field", 2},
                 {1, 1, "An image of height 1 doesn't contain two fields", 1}};
    for (const Case& c : cases) {
        CmImage image = ImageFromRgb(MakePicture(3, c.height), 3, c.height, 1), a, b;
        image.GetStandardAttributes().m_InterlacingFormat = c.format;
        // Starts at -1 because 0 is an expected code in the first case.
        std::int32_t code = -1;
        EXPECT_EQ(IntegrityMessage([&] { image.SplitFields(a, b); }, &code), c.message);
        EXPECT_EQ(code, c.code);
        // The outputs are new in each pass, so an invalid one shows that nothing was stored before
        // the refusal.
        EXPECT_FALSE(a.IsValid());
    }
}
