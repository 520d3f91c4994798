// The JPEG codec: packet kinds, caller buffers, size reading, encoding with
// its growing buffer, memory handed out, and damaged input.
#include <gtest/gtest.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "media/ImageCodecJPEG.h"
#include "media_test_util.h"

using namespace NmGenericJPEGCodec;
using namespace NmMediaProcessing;

namespace {

// Wraps JPEG bytes in the packet layouts the codec accepts and checks decoding, size reading,
// encoding and the handling of damaged input. Put16 and Put32 write header numbers high byte first
// over bytes already in the vector, View presents a vector to the codec, and DecodeOrEmpty runs
// Decode and then GetDecodedImage. The JpegCodec fixture shares one 64 x 48 JPEG, which the tests
// damage only in copies. A codec keeps its output between calls, so SetOutputBuffer goes before
// the Decode it is meant for and GetDecodedImage after it.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
// Shifts by 24, 16, 8 and 0, so 0x00012345 is stored as 00 01 23 45. The four bytes at the offset
// must already exist.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A 36-byte header followed by the JPEG. The type is a parameter so that a test can build a block
// which the codec must refuse.
std::vector<std::uint8_t> AsBlock(const std::vector<std::uint8_t>& jpeg, std::uint16_t type = 1) {
    std::vector<std::uint8_t> b(36, 0);
    b.insert(b.end(), jpeg.begin(), jpeg.end());
    Put16(b, 0, type);
    // This length counts the JPEG alone, without the 36 header bytes; the stream packet below
    // counts its header too.
    Put32(b, 8, static_cast<std::uint32_t>(jpeg.size()));
    Put16(b, 34, 1);
    return b;
}

// A 32-byte header followed by the JPEG, with the codec number at offset 6 open to change for the
// refusal test.
std::vector<std::uint8_t> AsStreamPacket(const std::vector<std::uint8_t>& jpeg, std::uint16_t codec = 1) {
    std::vector<std::uint8_t> b(32, 0);
    b.insert(b.end(), jpeg.begin(), jpeg.end());
    Put16(b, 0, 16);
    // Taken after the insert because it is the size of the whole packet: a JPEG of 1000 bytes
    // gives 1032.
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put16(b, 6, codec);
    Put16(b, 10, 1);
    return b;
}

// A 16-byte outer header, then two packets: a 10-byte one of another kind and the stream packet
// with the JPEG. The decoder has to step over the first by its own length field to reach the
// picture.
std::vector<std::uint8_t> AsMultiPacket(const std::vector<std::uint8_t>& jpeg) {
    std::vector<std::uint8_t> b(16, 0);
    std::vector<std::uint8_t> other(10, 0);
    Put16(other, 0, 20);
    Put32(other, 2, 10);
    const std::vector<std::uint8_t> stream = AsStreamPacket(jpeg);
    b.insert(b.end(), other.begin(), other.end());
    b.insert(b.end(), stream.begin(), stream.end());
    Put16(b, 0, 0xFEF0);
    // The outer size covers everything, 16 + 10 + the stream packet, so it too can only be written
    // after both inserts.
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put16(b, 6, 2);
    return b;
}

// Temporaries such as the one in View(AsBlock(...)) live until the end of the full expression, so
// the bytes last through the codec call they are passed to.
CmGenericByteData View(const std::vector<std::uint8_t>& bytes) {
    return CmGenericByteData(static_cast<const void*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
}

// Gives the offset of the 0xFF byte of the first match, or npos. It scans plain bytes and does not
// follow segment lengths. Writing i + 1 < size keeps an empty vector from wrapping below zero.
std::size_t FindMarker(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker) {
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
    return std::string::npos;
}

// Returns a copy of the pixels, so a result stays valid when the same codec decodes again. Both
// kinds of failure give an empty vector, which is why callers check the size before they index
// into it.
std::vector<std::uint8_t> DecodeOrEmpty(CmImageCodecJPEG& codec, const std::vector<std::uint8_t>& packet, bool bgr,
                                        bool bottomUp) {
    if (!codec.Decode(View(packet), bgr, bottomUp)) return {};
    const std::uint8_t* pixels = nullptr;
    std::uint32_t size = 0, w = 0, h = 0, c = 0;
    if (!codec.GetDecodedImage(pixels, size, w, h, c)) return {};
    return std::vector<std::uint8_t>(pixels, pixels + size);
}

class JpegCodec : public ::testing::Test {
protected:
    // Runs once for the suite, as starting cjpeg for every test would be slow. If cjpeg fails the
    // vector is empty, but the pointer is still set.
    static void SetUpTestSuite() {
        s_Jpeg = new std::vector<std::uint8_t>(media_test::CjpegPicture(64, 48, "-quality 85", "codec"));
    }
    static void TearDownTestSuite() { delete s_Jpeg; }
    const std::vector<std::uint8_t>& Jpeg() const { return *s_Jpeg; }
    static std::vector<std::uint8_t>* s_Jpeg;
};
std::vector<std::uint8_t>* JpegCodec::s_Jpeg = nullptr;

}  // namespace

TEST_F(JpegCodec, EveryPacketKind_DecodesToTheSamePixels) {
    ASSERT_FALSE(Jpeg().empty());
    CmImageCodecJPEG codec;
    const std::vector<std::uint8_t> bare = DecodeOrEmpty(codec, Jpeg(), true, true);
    // 64 x 48 x 3 = 9216 bytes, so the rows are tight. This also keeps the comparisons below from
    // passing with two empty results.
    ASSERT_EQ(bare.size(), 64u * 48 * 3);
    EXPECT_EQ(DecodeOrEmpty(codec, AsBlock(Jpeg()), true, true), bare);
    EXPECT_EQ(DecodeOrEmpty(codec, AsStreamPacket(Jpeg()), true, true), bare);
    EXPECT_EQ(DecodeOrEmpty(codec, AsMultiPacket(Jpeg()), true, true), bare);
    // The same bytes with only the type or codec number changed must be refused, so the number is
    // checked and not just the JPEG behind it.
    EXPECT_FALSE(codec.Decode(View(AsBlock(Jpeg(), 8)), true, true));
    EXPECT_FALSE(codec.Decode(View(AsStreamPacket(Jpeg(), 10)), true, true));
    EXPECT_FALSE(codec.Decode(CmGenericByteData(), true, true));
    // Byte and row order options.
    const std::vector<std::uint8_t> rgbTop = DecodeOrEmpty(codec, Jpeg(), false, false);
    ASSERT_EQ(rgbTop.size(), bare.size());
    const std::size_t row = 64 * 3;
    // In the bottom-up picture the top row comes last, as row 47, and blue comes first. The red
    // byte of the top left pixel is thus at 47 x 192 + 2 = 9026 there and at 0 in the top-down RGB
    // copy.
    EXPECT_EQ(rgbTop[0], bare[47 * row + 2]);
    EXPECT_EQ(rgbTop[1], bare[47 * row + 1]);
    EXPECT_EQ(rgbTop[2], bare[47 * row + 0]);
}

TEST_F(JpegCodec, CallerBuffer_UsedWhenLargeEnough) {
    CmImageCodecJPEG codec;
    const std::size_t needed = 64 * 48 * 3;
    // One buffer fits exactly and the other is one byte short. The 0x5A filling shows whether
    // anything was written to the short one.
    std::vector<std::uint8_t> exact(needed, 0), small(needed - 1, 0x5A);
    // Accepted even though it is too small, since the size needed is known only once a JPEG is
    // decoded. The decode then has to succeed in other memory.
    ASSERT_TRUE(codec.SetOutputBuffer(small.data(), static_cast<std::uint32_t>(small.size())));
    ASSERT_TRUE(codec.Decode(View(Jpeg()), true, true));
    const std::uint8_t* pixels = nullptr;
    std::uint32_t size = 0, w = 0, h = 0, c = 0;
    ASSERT_TRUE(codec.GetDecodedImage(pixels, size, w, h, c));
    EXPECT_NE(pixels, small.data());
    EXPECT_EQ(small[0], 0x5A);
    // The short buffer was forgotten: the next decode does not use it either.
    ASSERT_TRUE(codec.Decode(View(Jpeg()), true, true));
    codec.GetDecodedImage(pixels, size, w, h, c);
    EXPECT_NE(pixels, small.data());

    ASSERT_TRUE(codec.SetOutputBuffer(exact.data(), static_cast<std::uint32_t>(exact.size())));
    ASSERT_TRUE(codec.Decode(View(Jpeg()), true, true));
    codec.GetDecodedImage(pixels, size, w, h, c);
    EXPECT_EQ(pixels, exact.data());
    EXPECT_EQ(size, needed);
    // A null buffer with a size above zero is refused.
    EXPECT_FALSE(codec.SetOutputBuffer(nullptr, 5));
}

TEST_F(JpegCodec, ImageSize) {
    CmImageCodecJPEG codec;
    std::uint32_t w = 0, h = 0, c = 0, row = 0;
    ASSERT_TRUE(codec.GetImageSize(View(AsBlock(Jpeg())), &w, &h, &c, &row));
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 48u);
    EXPECT_EQ(c, 3u);
    // 64 pixels x 3 components, without padding.
    EXPECT_EQ(row, 192u);
    // Width, height and component count must all have a place to go; the row size may be left out,
    // as this call does.
    EXPECT_FALSE(codec.GetImageSize(View(Jpeg()), &w, nullptr, &c));
    const std::size_t sof = FindMarker(Jpeg(), 0xC0);
    ASSERT_NE(sof, std::string::npos);
    std::vector<std::uint8_t> twelveBit = Jpeg();
    // After the two marker bytes come two length bytes, then the sample precision at offset 4. The
    // codec takes 8-bit samples only.
    twelveBit[sof + 4] = 12;
    EXPECT_FALSE(codec.GetImageSize(View(twelveBit), &w, &h, &c));
    std::vector<std::uint8_t> badLength = Jpeg();
    // The low byte of the segment length. A frame header with three components is 8 + 3 x 3 = 17
    // long, so 18 no longer agrees with its component count.
    badLength[sof + 3] += 1;
    EXPECT_FALSE(codec.GetImageSize(View(badLength), &w, &h, &c));
}

// Stride 0 means tight rows, 10 x 3 = 30 bytes. A stride of 29 cannot hold a row, and 127 bytes is
// one less than 4 x 32.
TEST(JpegEncoder, SourceImage_Strides) {
    std::vector<std::uint8_t> pixels(32 * 4, 0);
    struct Case {
        std::uint32_t stride, size;
        bool ok;
        std::uint32_t expected;
    } cases[] = {{0, 120, true, 30}, {32, 128, true, 32}, {29, 128, false, 0}, {32, 127, false, 0}};
    for (const Case& c : cases) {
        // A new encoder for each case, so the 0 expected after a refusal cannot be hidden by the
        // stride of an earlier case.
        CmGenericJPEGEncoder encoder;
        EXPECT_EQ(encoder.SetImage(pixels.data(), c.size, 10, 4, 3, c.stride, true, true), c.ok) << c.stride;
        EXPECT_EQ(encoder.GetRowStride(), c.expected);
    }
    CmGenericJPEGEncoder encoder;
    // 4 rows of 0x40000001 bytes: height x stride wraps 32 bits to 4.
    EXPECT_FALSE(encoder.SetImage(pixels.data(), 100, 1, 4, 1, 0x40000001u, true, true));
}

TEST(JpegEncoder, EncodesBlock_QualityChecked) {
    const std::vector<std::uint8_t> rgb = media_test::MakePicture(40, 30);
    CmImageCodecJPEG codec;
    CmGenericVideoByteDataBlock block;
    // The values just outside 1..100 on both sides, and a negative one.
    for (int bad : {0, 101, -5}) {
        EXPECT_FALSE(codec.Encode(block, bad, rgb.data(), static_cast<std::uint32_t>(rgb.size()), 40, 30, 3, 0, false, false));
    }
    ASSERT_TRUE(codec.Encode(block, 75, rgb.data(), static_cast<std::uint32_t>(rgb.size()), 40, 30, 3, 0, false, false));
    EXPECT_EQ(block.GetType(), 1);
    EXPECT_EQ(block.GetWidth(), 40u);
    EXPECT_EQ(block.GetHeight(), 30u);
    EXPECT_EQ(block.GetDepth(), 3u);
    EXPECT_EQ(block.GetNumberOfImages(), 1u);
    // The comment is a single space.
    const std::vector<std::uint8_t> jpeg(block.GetData(), block.GetData() + block.GetDataSize());
    const std::size_t com = FindMarker(jpeg, 0xFE);
    ASSERT_NE(com, std::string::npos);
    // The comment segment's length counts its own two bytes, so one character of text gives 3, and
    // the text starts at offset 4.
    EXPECT_EQ(jpeg[com + 3], 3);
    EXPECT_EQ(jpeg[com + 4], ' ');
    // As close to the picture as cjpeg's own file of the same quality.
    const std::vector<std::uint8_t> back = DecodeOrEmpty(codec, jpeg, false, false);
    std::vector<std::uint8_t> reference;
    std::uint32_t rw = 0, rh = 0;
    ASSERT_TRUE(media_test::DjpegDecode(media_test::CjpegPicture(40, 30, "-quality 75", "q75"), reference, rw, rh));
    // Higher PSNR means closer to the source. Half a decibel is allowed for differences between
    // encoders; a failed decode gives an empty vector, for which Compare reports 0, and fails
    // here.
    EXPECT_GT(media_test::Compare(back, rgb).m_Psnr, media_test::Compare(reference, rgb).m_Psnr - 0.5);
    block.Clear();
}

TEST(JpegEncoder, BufferGrowsInSteps_AndIsKept) {
    // Find a noise picture whose JPEG needs 200,001 to 300,000 bytes.
    const std::uint32_t w = 160;
    std::vector<std::uint8_t> noise;
    std::uint32_t h = 0;
    // Heights 100 to 1000 give 48,000 to 480,000 raw bytes. The loop stops at the first fit, so
    // noise still holds the picture of height h afterwards.
    for (std::uint32_t tryH = 100; tryH <= 1000 && h == 0; tryH += 10) {
        noise = media_test::RandomBytes(std::size_t{w} * tryH * 3, 17);
        // A new encoder for each height, so that no buffer grown for an earlier one is carried
        // along.
        NmJPEGCodecIJL::CmJPEGEncoderIJL probe;
        ASSERT_TRUE(probe.Encode(100, noise.data(), static_cast<std::uint32_t>(noise.size()), w, tryH, 3, 0, true, false));
        if (probe.GetSize() > 200000 && probe.GetSize() <= 300000) h = tryH;
    }
    ASSERT_NE(h, 0u);
    NmJPEGCodecIJL::CmJPEGEncoderIJL encoder;
    ASSERT_TRUE(encoder.Encode(100, noise.data(), static_cast<std::uint32_t>(noise.size()), w, h, 3, 0, true, false));
    // Three attempts ending at 300,000 match a buffer that grows by 100,000 each time, with the
    // first two sizes too small for this JPEG.
    EXPECT_EQ(encoder.GetLastAttempts(), 3);
    EXPECT_EQ(encoder.GetCapacity(), 300000u);
    // The grown buffer is kept, so the same picture now fits at the first attempt and the capacity
    // stays put.
    ASSERT_TRUE(encoder.Encode(100, noise.data(), static_cast<std::uint32_t>(noise.size()), w, h, 3, 0, true, false));
    EXPECT_EQ(encoder.GetLastAttempts(), 1);
    EXPECT_EQ(encoder.GetCapacity(), 300000u);
}

TEST(JpegEncoder, EncodeToMemory_Ownership) {
    const std::vector<std::uint8_t> rgb = media_test::MakePicture(30, 20);
    CmGenericJPEGEncoder encoder;
    ASSERT_TRUE(encoder.SetImage(rgb.data(), static_cast<std::uint32_t>(rgb.size()), 30, 20, 3, 0, false, false));
    std::uint8_t small[10];
    // The length goes in as the buffer's capacity and comes back as the size the JPEG needs, even
    // when the call fails for lack of room.
    std::uint8_t* buffer = small;
    std::uint32_t length = sizeof small;
    EXPECT_FALSE(encoder.EncodeToMemory(&buffer, &length, 75));
    EXPECT_GT(length, 10u);
    const std::uint32_t needed = length;
    // A null buffer pointer asks the encoder to allocate. The length starts at 0 and is set to the
    // JPEG's size.
    std::uint8_t* mine = nullptr;
    std::uint32_t mineLength = 0;
    ASSERT_TRUE(encoder.EncodeToMemory(&mine, &mineLength, 75));
    EXPECT_EQ(mineLength, needed);
    // FF D8 is the start-of-image marker that opens a JPEG.
    EXPECT_EQ(mine[0], 0xFF);
    EXPECT_EQ(mine[1], 0xD8);
    delete[] mine;  // the caller owns what the encoder allocated
    // Exactly the reported size, to show that no spare room is needed and that the pointer is left
    // alone when the buffer fits.
    std::vector<std::uint8_t> fits(needed);
    buffer = fits.data();
    length = needed;
    EXPECT_TRUE(encoder.EncodeToMemory(&buffer, &length, 75));
    EXPECT_EQ(buffer, fits.data());
    EXPECT_FALSE(encoder.EncodeToMemory(nullptr, &length, 75));
}

namespace {
struct SmCmykErrors {
    jpeg_error_mgr m_Pub;
};

// A CMYK JPEG written the way Adobe writes them (inverted ink values).
std::vector<std::uint8_t> CmykJpeg(std::uint32_t w, std::uint32_t h, const std::uint8_t stored[4]) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // With a null pointer jpeg_mem_dest allocates the output with malloc, so it must be released
    // with free and not delete.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // The defaults depend on in_color_space, which therefore has to be set first.
    jpeg_set_defaults(&info);
    // Keeps the file in plain CMYK, so the four stored values are not converted to YCCK.
    jpeg_set_colorspace(&info, JCS_CMYK);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(w * 4);
    for (std::uint32_t x = 0; x < w; ++x) std::memcpy(&row[x * 4], stored, 4);
    while (info.next_scanline < h) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    // Flushes the last bytes and brings out and outSize up to date; copying them earlier would
    // give an incomplete file.
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> bytes(out, out + outSize);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}
}  // namespace

TEST(JpegDecoder, Cmyk_ConvertedToThreeBytes_NothingWrittenPastTheBuffer) {
    const std::uint8_t red[4] = {255, 0, 0, 255};  // inverted: no cyan ink, full magenta and yellow, no black
    const std::vector<std::uint8_t> jpeg = CmykJpeg(16, 8, red);
    CmImageCodecJPEG codec;
    // 16 guard bytes follow the 384 picture bytes, and the codec is told only about the 384. Four
    // bytes per pixel would take 512 and run over the guard.
    std::vector<std::uint8_t> buffer(16 * 8 * 3 + 16, 0xC3);
    ASSERT_TRUE(codec.SetOutputBuffer(buffer.data(), 16 * 8 * 3));
    ASSERT_TRUE(codec.Decode(View(jpeg), false, false));
    for (std::size_t i = 0; i < 16 * 8; ++i) {
        // JPEG is lossy, so a few steps of difference are allowed.
        ASSERT_NEAR(buffer[i * 3 + 0], 255, 4) << i;
        ASSERT_NEAR(buffer[i * 3 + 1], 0, 4) << i;
        ASSERT_NEAR(buffer[i * 3 + 2], 0, 4) << i;
    }
    for (std::size_t i = 16 * 8 * 3; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xC3);
    std::uint32_t w = 0, h = 0, c = 0;
    ASSERT_TRUE(codec.GetImageSize(View(jpeg), &w, &h, &c));
    // The size reader reports the components stored in the file, 4, although decoding gives 3
    // bytes per pixel.
    EXPECT_EQ(c, 4u);
}

TEST_F(JpegCodec, HugeFrameHeader_RefusedBeforeAllocating) {
    const std::size_t sof = FindMarker(Jpeg(), 0xC0);
    ASSERT_NE(sof, std::string::npos);
    std::vector<std::uint8_t> huge = Jpeg();
    // In the frame header the height is at offset 5 and the width at offset 7. 65535 x 65535 x 3
    // is about 12.9 billion bytes, more than 32 bits can hold.
    Put16(huge, sof + 5, 65535);
    Put16(huge, sof + 7, 65535);
    CmImageCodecJPEG codec;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(codec.Decode(View(huge), true, true));
    EXPECT_FALSE(codec.Decode(View(AsBlock(huge)), true, true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    std::uint32_t w = 0, h = 0, c = 0;
    // Reading the size only reports the header and needs no pixel memory, so it still succeeds.
    EXPECT_TRUE(codec.GetImageSize(View(huge), &w, &h, &c));
    EXPECT_EQ(w, 65535u);
}

TEST_F(JpegCodec, Truncations_Fail) {
    CmImageCodecJPEG codec;
    // From a few header bytes up to a file that lacks only its last 10 bytes, which include the
    // end marker. Missing data must make the decode fail, not give a partly filled picture.
    for (std::size_t cut : {std::size_t{6}, std::size_t{20}, std::size_t{200}, Jpeg().size() / 2, Jpeg().size() - 10}) {
        const std::vector<std::uint8_t> part(Jpeg().begin(), Jpeg().begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(codec.Decode(View(part), true, true)) << cut;
        std::uint32_t w, h, c;
        codec.GetImageSize(View(part), &w, &h, &c);  // must not read past the data
    }
}

TEST_F(JpegCodec, BitFlips_NeverCrash) {
    // The fixed seed makes every run damage the same bits, so a failure can be repeated.
    std::mt19937 rng(1234);
    // One codec serves all rounds, so whatever a failed decode leaves behind meets the next input.
    CmImageCodecJPEG codec;
    int decoded = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> damaged = Jpeg();
        // One to five flips, depending on the round. The packet header is built around the damaged
        // copy afterwards, so only the JPEG itself is hurt.
        for (int k = 0; k < 1 + round % 5; ++k) damaged[rng() % damaged.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        if (codec.Decode(View(AsStreamPacket(damaged)), true, true)) {
            ++decoded;
            const std::uint8_t* pixels = nullptr;
            std::uint32_t size = 0, w = 0, h = 0, c = 0;
            ASSERT_TRUE(codec.GetDecodedImage(pixels, size, w, h, c));
            EXPECT_EQ(size, w * h * 3);
        }
        std::uint32_t w, h, c;
        codec.GetImageSize(View(damaged), &w, &h, &c);
    }
    EXPECT_LT(decoded, 300);  // many flips land in the headers or Huffman data
}

TEST(JpegDecoder, Grey_DecodesToThreeEqualBytes) {
    const std::vector<std::uint8_t> jpeg = media_test::CjpegPicture(21, 13, "-grayscale", "grey");
    ASSERT_FALSE(jpeg.empty());
    CmImageCodecJPEG codec;
    const std::vector<std::uint8_t> pixels = DecodeOrEmpty(codec, jpeg, true, false);
    ASSERT_EQ(pixels.size(), 21u * 13 * 3);
    bool varied = false;
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        ASSERT_EQ(pixels[i], pixels[i + 1]);
        ASSERT_EQ(pixels[i], pixels[i + 2]);
        // Without this a picture of one flat value would pass the equality checks too.
        varied = varied || pixels[i] != pixels[0];
    }
    EXPECT_TRUE(varied);
    std::uint32_t w = 0, h = 0, c = 0;
    ASSERT_TRUE(codec.GetImageSize(View(jpeg), &w, &h, &c));
    // The file has one component, while the decoder spreads it over three equal bytes.
    EXPECT_EQ(c, 1u);
}
