// Colour format conversion against the BT.601 equations, sharing rules and
// the bytes of four-byte formats.
#include <gtest/gtest.h>

#include "media/ImageColorFormatConvert.h"
#include "media/ImagePrimitives.h"
#include "media_test_util.h"

using namespace NmMediaProcessing;
using media_test::MakePicture;

namespace {

// Converts into a fresh image, so no earlier content or buffer of the destination can affect the
// result.
CmImage Convert(const CmImage& source, std::uint32_t format, std::uint32_t alignment = 0) {
    CmImage out;
    CmImageColorFormatConvert(format, alignment).Execute(source, out);
    return out;
}

// Every pixel of a decoded 4:2:0 picture against the equations with the
// chroma of its (possibly half) block.
void ExpectDecodedWithinOne(const CmImage& planar, const CmImage& packed) {
    const CmPlane y = planar.Allocator().GetPlane(0), cb = planar.Allocator().GetPlane(1),
                  cr = planar.Allocator().GetPlane(2), d = packed.Allocator().GetPlane(0);
    // Format 1 stores blue first and format 0 red first. The flag swaps the two outer byte
    // positions below, and green stays in the middle.
    const bool bgr = packed.GetColorFormat() == 1;
    for (std::uint32_t r = 0; r < y.m_Height; ++r) {
        for (std::uint32_t c = 0; c < y.m_Width; ++c) {
            double R, G, B;
            // Halving row and column picks the chroma sample of the pixel's 2 by 2 block: column 5
            // of row 3 uses sample 2 of row 1. On an odd edge the last sample serves a narrower
            // block.
            media_test::RefToRgb(y.m_Data[r * y.m_RowStride + c], cb.m_Data[(r / 2) * cb.m_RowStride + c / 2],
                                 cr.m_Data[(r / 2) * cr.m_RowStride + c / 2], R, G, B);
            const std::uint8_t* p = d.m_Data + r * d.m_RowStride + c * 3;
            // The tolerance lets integer code differ by one level from the floating-point
            // reference, with a little room for floating-point error.
            ASSERT_NEAR(p[bgr ? 2 : 0], R, 1.01) << c << "," << r;
            ASSERT_NEAR(p[1], G, 1.01) << c << "," << r;
            ASSERT_NEAR(p[bgr ? 0 : 2], B, 1.01) << c << "," << r;
        }
    }
}

// Checks the 4:2:0 planes against the tightly packed RGB bytes they were made from: luma pixel by
// pixel, then chroma block by block. The input rows have no padding, so pixel (c, r) starts at (r
// * w + c) * 3.
void ExpectEncodedWithinOne(const std::vector<std::uint8_t>& rgb, std::uint32_t w, std::uint32_t h,
                            const CmImage& planar) {
    const CmPlane y = planar.Allocator().GetPlane(0), cb = planar.Allocator().GetPlane(1),
                  cr = planar.Allocator().GetPlane(2);
    for (std::uint32_t r = 0; r < h; ++r) {
        for (std::uint32_t c = 0; c < w; ++c) {
            const std::uint8_t* p = &rgb[(r * w + c) * 3];
            double Y, Cb, Cr;
            media_test::RefToYCbCr(p[0], p[1], p[2], Y, Cb, Cr);
            ASSERT_NEAR(y.m_Data[r * y.m_RowStride + c], Y, 1.01) << c << "," << r;
        }
    }
    // Chroma of each block from the mean of the pixels it covers.
    for (std::uint32_t br = 0; br < (h + 1) / 2; ++br) {
        for (std::uint32_t bc = 0; bc < (w + 1) / 2; ++bc) {
            double sr = 0, sg = 0, sb = 0;
            int n = 0;
            // The limits clip blocks at the right and bottom edges. With w = 3 the second block
            // covers column 2 alone, so n is 2, or 1 in the corner of an odd height, and the mean
            // divides by the pixels really there.
            for (std::uint32_t r = 2 * br; r < std::min(h, 2 * br + 2); ++r)
                for (std::uint32_t c = 2 * bc; c < std::min(w, 2 * bc + 2); ++c, ++n) {
                    const std::uint8_t* p = &rgb[(r * w + c) * 3];
                    sr += p[0], sg += p[1], sb += p[2];
                }
            double Y, Cb, Cr;
            // The colours are averaged first and converted once, so rounding of single pixels does
            // not add up in the reference.
            media_test::RefToYCbCr(sr / n, sg / n, sb / n, Y, Cb, Cr);
            ASSERT_NEAR(cb.m_Data[br * cb.m_RowStride + bc], Cb, 1.01) << bc << "," << br;
            ASSERT_NEAR(cr.m_Data[br * cr.m_RowStride + bc], Cr, 1.01) << bc << "," << br;
        }
    }
}

}  // namespace

TEST(ColorConvert, FourTwoZero_BothWays_AnySize) {
    // The sizes cover a single pixel, single rows and columns, odd and even sides in both
    // directions, and a larger picture that is odd both ways, where 317 columns need 159 chroma
    // samples.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {3, 3}, {2, 5}, {7, 4}, {1, 6}, {6, 1}, {317, 239}};
    for (auto [w, h] : sizes) {
        for (std::uint32_t packed : {0u, 1u}) {
            const std::vector<std::uint8_t> rgb = MakePicture(w, h, w * h);
            const CmImage source = media_test::ImageFromRgb(rgb, w, h, packed);
            const CmImage planar = Convert(source, 4);
            ASSERT_EQ(planar.GetColorFormat(), 4u);
            ASSERT_EQ(planar.Allocator().GetPlane(1).m_Width, (w + 1) / 2);
            // The encoder is checked against the source pixels and the decoder against the planes
            // it was given. Errors of the two directions therefore do not mix, and detail lost by
            // halving the chroma is not held against the decoder.
            ExpectEncodedWithinOne(rgb, w, h, planar);
            for (std::uint32_t target : {0u, 1u}) {
                const CmImage back = Convert(planar, target);
                ASSERT_EQ(back.GetColorFormat(), target);
                ExpectDecodedWithinOne(planar, back);
            }
        }
    }
}

TEST(ColorConvert, SinglePixel_RoundTrip) {
    const std::vector<std::uint8_t> rgb{200, 30, 90};
    const CmImage back = Convert(Convert(media_test::ImageFromRgb(rgb, 1, 1, 0), 4), 0);
    // With one pixel the chroma block has nothing to average, so only the rounding of two
    // conversions remains; hence a tolerance of 2.
    const std::vector<std::uint8_t> out = media_test::RgbOf(back);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], rgb[i], 2);
}

TEST(ColorConvert, PackedFormats_Table) {
    const std::vector<std::uint8_t> rgb = MakePicture(9, 5);
    for (std::uint32_t from = 0; from < 4; ++from) {
        const CmImage source = media_test::ImageFromRgb(rgb, 9, 5, from);
        for (std::uint32_t to = 0; to < 4; ++to) {
            const CmImage out = Convert(source, to);
            ASSERT_EQ(out.GetColorFormat(), to);
            // RgbOf yields the pixels in one order whatever the format, so every pair of packed
            // formats must give back the input exactly, with no tolerance.
            EXPECT_EQ(media_test::RgbOf(out), rgb) << from << "->" << to;
            // Equal formats are left out because the result may share the source's memory, and
            // then the fourth byte is whatever the source holds.
            if (to >= 2 && from != to) {
                // The fourth byte carries nothing, and is never left as old memory.
                const CmPlane p = out.Allocator().GetPlane(0);
                for (std::uint32_t y = 0; y < p.m_Height; ++y)
                    for (std::uint32_t x = 0; x < p.m_Width; ++x)
                        ASSERT_EQ(p.m_Data[y * p.m_RowStride + x * 4 + 3], 0) << from << "->" << to;
            }
        }
        // Four-byte formats reach 4:2:0 and come back through their
        // three-byte partners: the same pixels as the direct way.
        const CmImage planar = Convert(source, 4);
        // The low bit maps a format to its three-byte partner: 2 becomes 0, 3 becomes 1, and 0 and
        // 1 stay.
        const CmImage direct = Convert(Convert(source, from & 1u), 4);
        EXPECT_EQ(media_test::PlaneBytes(planar.Allocator().GetPlane(0)),
                  media_test::PlaneBytes(direct.Allocator().GetPlane(0)));
        EXPECT_EQ(media_test::PlaneBytes(planar.Allocator().GetPlane(2)),
                  media_test::PlaneBytes(direct.Allocator().GetPlane(2)));
        for (std::uint32_t to : {2u, 3u}) {
            const CmImage out = Convert(planar, to);
            EXPECT_EQ(out.GetColorFormat(), to);
            // Here to - 2 names the same partner, so formats 2 and 3 must decode to the same
            // pixels as 0 and 1.
            EXPECT_EQ(media_test::RgbOf(out), media_test::RgbOf(Convert(planar, to - 2)));
        }
    }
}

// Converting to the format an image already has copies nothing as long as its stride suits the
// requested alignment. Otherwise the rows are laid out anew with the same pixels.
TEST(ColorConvert, SameFormat_SharesWhenRowsFit) {
    const CmImage wide = media_test::ImageFromRgb(MakePicture(10, 3), 10, 3, 0);
    EXPECT_TRUE(Convert(wide, 0).Allocator().IsSharedPlane(0));
    EXPECT_TRUE(Convert(wide, 0, 16).Allocator().IsSharedPlane(0));  // stride 32 fits 16 too
    const CmImage narrow = media_test::ImageFromRgb(MakePicture(6, 3), 6, 3, 0);
    // Six pixels take 18 bytes, which round up to 32 at alignment 16. The source rows do not fit
    // that, so the result needs its own buffer.
    const CmImage copied = Convert(narrow, 0, 16);
    EXPECT_FALSE(copied.Allocator().IsSharedPlane(0));
    EXPECT_EQ(copied.Allocator().GetPlane(0).m_RowStride, 32);
    EXPECT_EQ(media_test::RgbOf(copied), media_test::RgbOf(narrow));
}

TEST(ColorConvert, InPlacePartnerSwap_OtherHolderKeepsOrder) {
    const std::vector<std::uint8_t> rgb = MakePicture(5, 4);
    CmImage image = media_test::ImageFromRgb(rgb, 5, 4, 1);
    image.GetStandardAttributes().m_Aspect = 1.25;
    // This second holder shares the pixels. Swapping red and blue in place must first give image
    // its own copy, or the swap would also change what other reads while its format still said 1.
    const CmImage other(image);
    const std::vector<std::uint8_t> otherBytes = media_test::PlaneBytes(other.Allocator().GetPlane(0));
    CmImageColorFormatConvert(0, 0).ExecuteInPlace(image);
    EXPECT_EQ(image.GetColorFormat(), 0u);
    // The same picture under the new format number shows that the bytes were really swapped and
    // not just relabelled.
    EXPECT_EQ(media_test::RgbOf(image), rgb);
    EXPECT_EQ(image.GetStandardAttributes().m_Aspect, 1.25);
    EXPECT_EQ(other.GetColorFormat(), 1u);
    EXPECT_EQ(media_test::PlaneBytes(other.Allocator().GetPlane(0)), otherBytes);
}

TEST(ColorConvert, InPlaceToPlanar_KeepsAttributes) {
    CmImage image = media_test::ImageFromRgb(MakePicture(5, 3), 5, 3, 0);
    image.GetStandardAttributes().m_InterlacingFormat = 3;
    // Going to three planes needs new memory, yet attributes set on the image before the call must
    // survive it.
    CmImageColorFormatConvert(4, 0).ExecuteInPlace(image);
    EXPECT_EQ(image.GetColorFormat(), 4u);
    EXPECT_EQ(image.GetStandardAttributes().m_InterlacingFormat, 3u);
}

TEST(ColorConvert, Refusals) {
    const CmImage source = media_test::ImageFromRgb(MakePicture(2, 2), 2, 2, 0);
    // The destination differs from the source in size and format, so any change made before the
    // refusal would be visible in its width.
    CmImage destination = media_test::ImageFromRgb(MakePicture(3, 3), 3, 3, 1);
    try {
        CmImageColorFormatConvert(5, 0).Execute(source, destination);
        FAIL();
    } catch (const CmIntegrityError& e) {
        EXPECT_EQ(e.GetMessage(), "Unable to convert between the given formats");
        EXPECT_EQ(e.GetErrorCode(), 0);
    }
    EXPECT_EQ(destination.GetWidth(), 3u);  // left as it was
    CmImage empty, out;
    EXPECT_THROW(CmImageColorFormatConvert(1, 0).Execute(empty, out), CmIntegrityError);
}

TEST(ColorConvert, VectorAndPlainCode_GiveTheSameBytes) {
    // Widths 317 and 25 leave a remainder after blocks of 8 or 16 pixels, while 16 divides evenly.
    // Both the block loop and the handling of the row's end are compared.
    for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{317, 239}, {16, 2}, {25, 9}}) {
        const CmImage source = media_test::ImageFromRgb(media_test::RandomBytes(std::size_t{w} * h * 3, w), w, h, 1);
        CmImage planarVector = Convert(source, 4), packedVector = Convert(planarVector, 0);
        NmPrimitives::EnableVectorCode(false);
        // The plain run decodes its own planes, not those of the vector run, so both directions
        // are done fully in plain code.
        CmImage planarPlain = Convert(source, 4), packedPlain = Convert(planarPlain, 0);
        // The switch is not tied to an image, so it is set back before the comparisons; otherwise
        // later conversions would go on without vector code.
        NmPrimitives::EnableVectorCode(true);
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(media_test::PlaneBytes(planarVector.Allocator().GetPlane(i)),
                      media_test::PlaneBytes(planarPlain.Allocator().GetPlane(i)))
                << w << "x" << h << " plane " << i;
        EXPECT_EQ(media_test::RgbOf(packedVector), media_test::RgbOf(packedPlain)) << w << "x" << h;
    }
}
