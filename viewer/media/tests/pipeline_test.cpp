// One JPEG through the whole media core: four packet kinds, djpeg as the
// oracle, 4:2:0 and back, crop, resize, turns, flips, field split, the
// generic image, a bottom-up copy out and a re-encode at quality 75.
#include <gtest/gtest.h>

#include <dirent.h>

#include "media/GenericImage.h"
#include "media/ImageCodecJPEG.h"
#include "media/ImageColorFormatConvert.h"
#include "media/ImageTransformations.h"
#include "media_test_util.h"

using namespace NmMediaProcessing;
using namespace NmGenericJPEGCodec;

namespace {

// Overwrites two bytes in place, high byte first, so the header space must exist before the call.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Wraps one JPEG as the bare bytes, a video block, a stream packet and a multi-packet holding that
// stream packet. The order of steps matters: the stream and multi lengths include their headers
// and are written after the payload is appended, and the stream packet must be complete before it
// is copied into the multi-packet. The block's length is the JPEG size alone. Width, height and
// times stay zero.
std::vector<std::vector<std::uint8_t>> Wrappings(const std::vector<std::uint8_t>& jpeg) {
    std::vector<std::uint8_t> block(36, 0), stream(32, 0), multi(16, 0);
    block.insert(block.end(), jpeg.begin(), jpeg.end());
    Put16(block, 0, 1);
    Put32(block, 8, static_cast<std::uint32_t>(jpeg.size()));
    Put16(block, 34, 1);
    stream.insert(stream.end(), jpeg.begin(), jpeg.end());
    Put16(stream, 0, 16);
    Put32(stream, 2, static_cast<std::uint32_t>(stream.size()));
    Put16(stream, 6, 1);
    multi.insert(multi.end(), stream.begin(), stream.end());
    Put16(multi, 0, 0xFEF0);
    Put32(multi, 2, static_cast<std::uint32_t>(multi.size()));
    Put16(multi, 6, 1);
    return {jpeg, block, stream, multi};
}

// Picks the alphabetically first .jpg, because readdir promises no order and the test should use
// the same picture each time. No folder, no match and an empty setting all return an empty vector,
// which makes the caller skip.
std::vector<std::uint8_t> DevsetPhoto() {
    const std::string folder = MEDIA_DEVSET;
    if (folder.empty()) return {};
    DIR* dir = opendir(folder.c_str());
    if (!dir) return {};
    std::string first;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".jpg" && (first.empty() || name < first)) first = name;
    }
    closedir(dir);
    return first.empty() ? std::vector<std::uint8_t>() : media_test::ReadFile(folder + "/" + first);
}

// A failed ASSERT in here returns from this function and not from the test that called it, so the
// calls stand last in their tests.
void RunPipeline(const std::vector<std::uint8_t>& jpeg) {
    std::vector<std::uint8_t> oracle;
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(media_test::DjpegDecode(jpeg, oracle, w, h));

    // Every packet kind decodes to djpeg's pixels (R, G, B, top row first).
    CmImageCodecJPEG codec;
    // One codec object decodes all four packets in turn, so nothing from an earlier decode may
    // leak into the next. The picture size has to come from the JPEG data, since the headers made
    // above leave it at zero.
    for (const auto& packet : Wrappings(jpeg)) {
        ASSERT_TRUE(codec.Decode(CmGenericByteData(static_cast<const void*>(packet.data()),
                                                   static_cast<std::uint32_t>(packet.size())),
                                 false, false));
        const std::uint8_t* pixels = nullptr;
        std::uint32_t size = 0, dw = 0, dh = 0, channels = 0;
        ASSERT_TRUE(codec.GetDecodedImage(pixels, size, dw, dh, channels));
        ASSERT_EQ(dw, w);
        ASSERT_EQ(dh, h);
        ASSERT_EQ(std::vector<std::uint8_t>(pixels, pixels + size), oracle);
    }

    CmImage image;
    image.CopyFrom(w, h, 0, 1, {{oracle.data(), oracle.size()}});
    ASSERT_EQ(media_test::RgbOf(image), oracle);

    // 4:2:0 and back: chroma is halved, so the error is that of the
    // subsampling (stated bounds: mean below 3 levels, PSNR above 30 dB).
    CmImage planar, back;
    CmImageColorFormatConvert(4, 0).Execute(image, planar);
    CmImageColorFormatConvert(1, 0).Execute(planar, back);
    const media_test::SmError round = media_test::Compare(media_test::RgbOf(back), oracle);
    EXPECT_LT(round.m_MeanAbs, 3.0);
    EXPECT_GT(round.m_Psnr, 30.0);

    // Crop of an odd-sized region.
    CmImage crop;
    // For 317 x 239 this gives a 159 x 80 region at 63, 34.
    const std::uint32_t cx = w / 5, cy = h / 7, cw = w / 2 + 1, ch = h / 3 + 1;
    CmImageCrop(static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy), cw, ch).Execute(image, crop);
    const std::vector<std::uint8_t> cropped = media_test::RgbOf(crop);
    // Rows are compared one at a time because crop rows are cw pixels apart and picture rows w
    // apart.
    for (std::uint32_t y = 0; y < ch; ++y)
        ASSERT_TRUE(std::equal(cropped.begin() + y * cw * 3, cropped.begin() + (y + 1) * cw * 3,
                               oracle.begin() + ((cy + y) * w + cx) * 3));

    // Resize down and up again: close to the picture at this scale.
    CmImage small, large;
    // Halving discards detail that enlarging cannot restore, hence the lower bound of 22 dB
    // compared with the colour round trip.
    CmImageResize(w / 2, h / 2, false).Execute(image, small);
    CmImageResize(w, h, false).Execute(small, large);
    EXPECT_GT(media_test::Compare(media_test::RgbOf(large), oracle).m_Psnr, 22.0);

    // Four quarter turns and two flips give the picture back exactly.
    CmImage turned = image;
    CmImageRotate90Right rotate;
    // Each turn swaps width and height, so the picture is 239 x 317 after the first and third turn
    // and regains its shape after the fourth.
    for (int i = 0; i < 4; ++i) rotate.ExecuteInPlace(turned);
    EXPECT_EQ(media_test::RgbOf(turned), oracle);
    CmImageFlipVertically flip;
    CmImage flipped;
    flip.Execute(image, flipped);
    // The first flip goes into another image and the second works in place, so both paths must
    // agree for the picture to return.
    flip.ExecuteInPlace(flipped);
    EXPECT_EQ(media_test::RgbOf(flipped), oracle);

    // Field split of the picture taken as interlaced, top field first.
    CmImage interlaced = image, top, bottom;
    // The format is set on the copy, so the original stays progressive for the generic image
    // below. At height 239 the top field gets 120 rows and the bottom 119, and the bottom field
    // begins with picture row 1.
    interlaced.GetStandardAttributes().m_InterlacingFormat = 1;
    interlaced.SplitFields(top, bottom);
    ASSERT_EQ(top.GetHeight(), (h + 1) / 2);
    ASSERT_EQ(bottom.GetHeight(), h / 2);
    const std::vector<std::uint8_t> odd = media_test::RgbOf(bottom);
    ASSERT_TRUE(std::equal(odd.begin(), odd.begin() + w * 3, oracle.begin() + w * 3));

    // Into a generic image, out bottom-up, re-encoded and decoded again.
    NmGenericImage::CmGenericImage generic;
    generic.SetImage(image);
    ASSERT_EQ(generic.GetPixelFormat(), 2);
    // Rows are padded to a multiple of four bytes: 317 * 3 = 951 becomes 952. The encoder is given
    // the same stride.
    const std::uint32_t stride = (w * 3 + 3) & ~3u;
    std::vector<std::uint8_t> bottomUp(std::size_t{stride} * h);
    ASSERT_TRUE(generic.CopyTo(bottomUp.data(), static_cast<std::uint32_t>(bottomUp.size()), stride, true));
    ASSERT_TRUE(std::equal(bottomUp.begin(), bottomUp.begin() + w * 3, oracle.end() - w * 3));
    CmGenericVideoByteDataBlock block;
    // The encoder must read the rows from the bottom up, or the picture would come back upside
    // down and miss the 30 dB bound. Exact equality is not expected after a second lossy pass.
    ASSERT_TRUE(codec.Encode(block, 75, bottomUp.data(), static_cast<std::uint32_t>(bottomUp.size()), w, h, 3, stride,
                             false, true));
    ASSERT_TRUE(codec.Decode(block, false, false));
    const std::uint8_t* pixels = nullptr;
    std::uint32_t size = 0, dw = 0, dh = 0, channels = 0;
    ASSERT_TRUE(codec.GetDecodedImage(pixels, size, dw, dh, channels));
    EXPECT_GT(media_test::Compare(std::vector<std::uint8_t>(pixels, pixels + size), oracle).m_Psnr, 30.0);
    block.Clear();
}

}  // namespace

// Both sides are odd while chroma is sampled 2 x 2, so the last column and row have chroma cells
// only partly covered by pixels.
TEST(Pipeline, SyntheticPicture_OddSize) {
    const std::vector<std::uint8_t> jpeg = media_test::CjpegPicture(317, 239, "-quality 90 -sample 2x2", "pipeline");
    ASSERT_FALSE(jpeg.empty());
    RunPipeline(jpeg);
}

TEST(Pipeline, Photograph) {
    const std::vector<std::uint8_t> jpeg = DevsetPhoto();
    // The photographs are optional, so their absence skips the test instead of failing it.
    if (jpeg.empty()) GTEST_SKIP() << "development set not found";
    RunPipeline(jpeg);
}
