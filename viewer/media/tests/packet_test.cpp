// Byte-data packets: attaching, allocating, copying, header fields, image
// times, sub-packets and the flat description; hostile headers.
#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <limits>

#include "NmError/LibraryErrors.h"
#include "media/CountedPointer.h"
#include "media/GenericByteData.h"

using namespace NmMediaProcessing;
using NmTimeStamp::CmTimeStamp;

namespace {

// Header fields are stored most significant byte first whatever the machine, so the value is
// shifted out byte by byte instead of being copied. The vector must already reach past the field,
// because nothing here grows it.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void Put64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
}

// Builds a video block: a 36-byte header, then the extension, then the payload. The header fields
// leave no gap, so the 0xAA filler survives only in the extension and the payload. The length at
// offset 8 counts the payload alone, unlike the stream packet's length, which includes its header.
// With extension 4 and payload 20 the result has 60 bytes.
std::vector<std::uint8_t> Block(std::uint16_t type, std::uint32_t payload, std::uint32_t flags, std::uint64_t begin,
                                std::uint64_t end, std::uint16_t images, std::uint16_t extension = 0) {
    std::vector<std::uint8_t> b(36 + extension + payload, 0xAA);
    Put16(b, 0, type);
    Put16(b, 2, extension);
    Put32(b, 4, flags);
    Put32(b, 8, payload);
    Put64(b, 12, begin);
    Put64(b, 20, end);
    Put16(b, 28, 640);
    Put16(b, 30, 480);
    Put16(b, 32, 3);
    Put16(b, 34, images);
    return b;
}

// Builds a stream packet with a 32-byte header. The length at offset 2 is the total, so a payload
// of 10 gives 42. The sequence number is fixed at 7, and the key frame time lies 40 ms before the
// frame time. A frame time below 40 makes that subtraction wrap, so such a packet suits tests that
// do not read the key frame time. Bytes 28 to 31 keep the 0x55 filler.
std::vector<std::uint8_t> StreamPacket(std::uint32_t payload, std::uint16_t codec, std::uint16_t flags,
                                       std::uint64_t frameTime, std::uint16_t type = 16) {
    std::vector<std::uint8_t> b(32 + payload, 0x55);
    Put16(b, 0, type);
    Put32(b, 2, 32 + payload);
    Put16(b, 6, codec);
    Put16(b, 8, 7);
    Put16(b, 10, flags);
    Put64(b, 12, frameTime - 40);
    Put64(b, 20, frameTime);
    return b;
}

// Lays the sub-packets end to end behind a 16-byte header. The length is written after the appends
// because it must cover the finished packet. The count is passed in instead of being taken from
// the list, so a test can announce fewer sub-packets than the memory holds.
std::vector<std::uint8_t> Multi(const std::vector<std::vector<std::uint8_t>>& subs, std::uint16_t count) {
    std::vector<std::uint8_t> b(16, 0);
    for (const auto& s : subs) b.insert(b.end(), s.begin(), s.end());
    Put16(b, 0, 0xFEF0);
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put16(b, 6, count);
    return b;
}

}  // namespace

// A default-built packet has no buffer, yet it answers as an empty multi-packet: its type is
// 0xFEF0, and its size, begin time and width read as zero instead of failing.
TEST(Packet, Empty) {
    CmGenericVideoByteDataBlock empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetType(), 0xFEF0);
    EXPECT_TRUE(empty.IsMultiPacket());
    EXPECT_FALSE(empty.IsVideoByteDataBlock());
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetTotalSize(), 0u);
    EXPECT_EQ(empty.GetBeginTime(), CmTimeStamp(std::int64_t{0}));
    EXPECT_EQ(empty.GetWidth(), 0u);
}

// Each row attaches the stated number of bytes and gives the expected split into header and
// payload. A refused attach shows as an empty packet with both sizes 0, not as an exception.
TEST(Packet, Attach_Table) {
    std::vector<std::uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 1, 2};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t given;
        bool ok;
        std::uint32_t header, payload;
    };
    std::vector<Case> cases;
    // The vector holds 8 bytes, but the length passed in decides. With 5 the attach is refused;
    // with 6 the data is taken as a bare JPEG, with no header and 6 payload bytes.
    cases.push_back({"five bytes", jpeg, 5, false, 0, 0});
    cases.push_back({"bare jpeg", jpeg, 6, true, 0, 6});
    auto single = StreamPacket(10, 1, 0, 5000, 17);
    // The general class counts 6 header bytes for a single packet, so 42 bytes leave 36 of
    // payload.
    cases.push_back({"single exact", single, 42, true, 6, 36});
    auto zeroLength = single;
    Put32(zeroLength, 2, 0);
    cases.push_back({"length 0 takes all", zeroLength, 42, true, 6, 36});
    auto longer = single;
    Put32(longer, 2, 43);
    cases.push_back({"length past the memory", longer, 42, false, 0, 0});
    auto headerOnly = single;
    Put32(headerOnly, 2, 6);
    cases.push_back({"length equal to header", headerOnly, 42, false, 0, 0});
    auto shorter = single;
    // A declared length below the memory size wins: 20 less the 6 header bytes leaves 14.
    Put32(shorter, 2, 20);
    cases.push_back({"bytes after the length ignored", shorter, 42, true, 6, 14});
    auto block = Block(1, 20, 1, 1000, 2000, 1, 4);
    cases.push_back({"block with extension", block, 60, true, 40, 20});
    // 36 + E + payload length wraps in 32 bits to 40 bytes.
    auto wrapping = Block(1, 20, 1, 1000, 2000, 1, 4);
    // The value is 0xFFFFFFDC, which is 2^32 - 36, so 36 + 4 + payload is 2^32 + 4. A sum kept in
    // 32 bits would seem to fit into the 60 bytes, so the size check must not wrap.
    Put32(wrapping, 8, 0xFFFFFFFFu - 39 + 4);
    cases.push_back({"wrapping payload length", wrapping, 60, false, 0, 0});
    auto hugeExtension = Block(1, 20, 1, 1000, 2000, 1);
    // The header with its extension would need 36 + 65535 = 65571 bytes, against 56 available.
    Put16(hugeExtension, 2, 0xFFFF);
    cases.push_back({"extension past the memory", hugeExtension, 56, false, 0, 0});
    for (Case& c : cases) {
        // The packet points into the caller's bytes and does not own them, so the vector must
        // outlive it.
        const CmGenericByteData data(static_cast<const void*>(c.bytes.data()), c.given);
        EXPECT_EQ(!data.IsEmpty(), c.ok) << c.name;
        EXPECT_EQ(data.GetHeaderSize(), c.header) << c.name;
        EXPECT_EQ(data.GetDataSize(), c.payload) << c.name;
        EXPECT_FALSE(data.GetOwnsBuffer());
    }
}

// The same 42 bytes are read through two classes. The general one sees a 6-byte header, the stream
// class its full 32 bytes and the fields in them. The previous sequence number is 7 - 1, and the
// key frame time is 5000 - 40.
TEST(Packet, HeaderSize_ByClass) {
    auto bytes = StreamPacket(10, 1, 0, 5000);
    const CmGenericByteData plain(static_cast<const void*>(bytes.data()), 42);
    const CmGenericVideoStreamDataPacket stream(static_cast<const void*>(bytes.data()), 42);
    EXPECT_EQ(plain.GetHeaderSize(), 6u);
    EXPECT_EQ(stream.GetHeaderSize(), 32u);
    EXPECT_EQ(stream.GetCodecId(), 1u);
    EXPECT_EQ(stream.GetSequenceNumber(), 7u);
    EXPECT_EQ(stream.GetPreviousSequenceNumber(), 6u);
    EXPECT_EQ(stream.GetFrameTime(), CmTimeStamp(std::int64_t{5000}));
    EXPECT_EQ(stream.GetKeyFrameTime(), CmTimeStamp(std::int64_t{4960}));
}

// Allocate takes the payload size and adds the header of the class: 32 + 100 for a stream packet,
// 36 + 100 for a video block. It also writes the type and the length, so the new buffer is at once
// a well-formed packet.
TEST(Packet, Allocate_ByClass) {
    CmGenericVideoStreamDataPacket stream;
    ASSERT_TRUE(stream.Allocate(100));
    EXPECT_EQ(stream.GetTotalSize(), 132u);
    const std::uint8_t* b = stream.GetBuffer();
    EXPECT_EQ((b[0] << 8) | b[1], 16);
    EXPECT_EQ((b[2] << 24) | (b[3] << 16) | (b[4] << 8) | b[5], 132);
    // The remaining header bytes must be cleared, or codec, flags and times would start out as
    // leftover memory.
    for (int i = 6; i < 32; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(stream.GetData(), b + 32);
    stream.Clear();

    CmGenericVideoByteDataBlock block;
    ASSERT_TRUE(block.Allocate(100));
    EXPECT_EQ(block.GetTotalSize(), 136u);
    EXPECT_EQ(block.GetType(), 1);
    EXPECT_EQ(block.GetBuffer()[2], 0);
    // Offset 11 is the low byte of the payload length at offset 8. It holds 100, not 136, because
    // a block's length leaves out the header.
    EXPECT_EQ(block.GetBuffer()[11], 100);
    // Setting a type that still belongs to a video block keeps the sizes. Type 16 is a stream
    // packet with another header layout, so it is refused.
    EXPECT_TRUE(block.SetType(1));
    EXPECT_EQ(block.GetHeaderSize(), 36u);
    EXPECT_EQ(block.GetDataSize(), 100u);
    EXPECT_FALSE(block.SetType(16));
    block.Clear();

    CmGenericByteData plain;
    CmGenericByteDataSinglePacket single;
    // The two general classes refuse to allocate, and so does a video block asked for an empty
    // payload.
    EXPECT_FALSE(plain.Allocate(100));
    EXPECT_FALSE(single.Allocate(100));
    EXPECT_FALSE(block.Allocate(0));
}

// A copy of an attached packet gets its own buffer and releases it on destruction, so it does not
// depend on the source vector. The copy has 36 + 8 = 44 bytes.
TEST(Packet, Copy_IsDeepAndReleased) {
    auto bytes = Block(1, 8, 1, 1000, 2000, 1);
    const CmGenericVideoByteDataBlock attached(static_cast<const void*>(bytes.data()),
                                               static_cast<std::uint32_t>(bytes.size()));
    CmGenericVideoByteDataBlock copy(attached);
    EXPECT_NE(copy.GetBuffer(), attached.GetBuffer());
    EXPECT_TRUE(copy.GetReleaseOnDestruction());
    EXPECT_TRUE(copy.GetOwnsBuffer());
    EXPECT_EQ(copy.GetTotalSize(), 44u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), copy.GetBuffer()));
    CmGenericByteData assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetTotalSize(), 44u);
    // Assigning a packet to itself must not free the buffer before it is read.
    assigned = assigned;
    EXPECT_EQ(assigned.GetTotalSize(), 44u);
}

// SetData fills the existing payload and does not enlarge it: 8 bytes fit, 9 are refused, and so
// is a null source with a size. A source inside the packet's own buffer is accepted when it is
// exactly the payload, and refused when it starts in the header or one byte into the payload.
TEST(Packet, SetData_Cases) {
    CmGenericVideoByteDataBlock block;
    ASSERT_TRUE(block.Allocate(8));
    std::vector<std::uint8_t> source(9, 0x11);
    EXPECT_FALSE(block.SetData(block.GetBuffer() + 2, 4));  // inside its own header
    EXPECT_TRUE(block.SetData(block.GetData(), 8));
    EXPECT_FALSE(block.SetData(block.GetData() + 1, 7));
    EXPECT_FALSE(block.SetData(source.data(), 9));
    EXPECT_FALSE(block.SetData(nullptr, 1));
    EXPECT_TRUE(block.SetData(source.data(), 8));
    EXPECT_EQ(block.GetData()[7], 0x11);
    block.Clear();
    // Read-only caller memory is never written.
    const auto bytes = Block(1, 8, 0, 1, 2, 1);
    CmGenericVideoByteDataBlock readOnly(static_cast<const void*>(bytes.data()), 44);
    EXPECT_FALSE(readOnly.SetData(source.data(), 8));
    // Header fields obey the same rule as the payload: the setter returns false and the old width
    // of 640 stays.
    EXPECT_FALSE(readOnly.SetWidth(5));
    EXPECT_EQ(readOnly.GetWidth(), 640u);
}

// Four images span 1000 to 1400. Without flag 2 the end is exclusive and the step is 400 / 4 =
// 100. With flag 2 the last image stands on the end itself, so the step is 400 / 3 and the times
// are rounded up: 1133.33 becomes 1134. That is why 1133 still belongs to image 0, while 1400 is
// found with flag 2 and missed without it.
TEST(Packet, ImageTimes_Table) {
    struct Case {
        std::uint32_t flags;
        std::vector<std::int64_t> images;
        std::int64_t probe;
        bool found;
        std::uint32_t index;
    } cases[] = {
        {0, {1000, 1100, 1200, 1300}, 1399, true, 3},
        {0, {1000, 1100, 1200, 1300}, 1400, false, 0},
        {0, {1000, 1100, 1200, 1300}, 999, false, 0},
        {0, {1000, 1100, 1200, 1300}, 1150, true, 1},
        {2, {1000, 1134, 1267, 1400}, 1400, true, 3},
        {2, {1000, 1134, 1267, 1400}, 1133, true, 0},
        {2, {1000, 1134, 1267, 1400}, 1401, false, 0},
    };
    for (const Case& c : cases) {
        auto bytes = Block(1, 4, c.flags | 1, 1000, 1400, 4);
        const CmGenericVideoByteDataBlock block(static_cast<const void*>(bytes.data()), 40);
        for (std::uint32_t i = 0; i < 4; ++i) {
            CmTimeStamp t;
            ASSERT_TRUE(block.GetTimeStampForImage(i, t));
            EXPECT_EQ(t.GetAsMilliseconds(), c.images[i]) << "flags " << c.flags << " image " << i;
        }
        CmTimeStamp none;
        EXPECT_FALSE(block.GetTimeStampForImage(4, none));
        std::uint32_t index = 99;
        CmTimeStamp imageTime;
        EXPECT_EQ(block.FindImageForTime(CmTimeStamp(c.probe), imageTime, index), c.found) << c.probe;
        if (c.found) {
            EXPECT_EQ(index, c.index) << c.probe;
            EXPECT_EQ(imageTime.GetAsMilliseconds(), c.images[c.index]);
        }
        // ContainsTime and FindImageForTime must agree on what lies in the block, including at
        // both ends.
        EXPECT_EQ(block.ContainsTime(CmTimeStamp(c.probe)), c.found) << c.probe;
    }
}

// When begin equals end, a plain exclusive end would leave nothing to find. That single instant
// must still count as contained under both flag settings, and the first of the three images is
// returned.
TEST(Packet, ImageTimes_BeginEqualsEnd_AndRoundingModeRestored) {
    for (std::uint32_t flags : {0u, 2u}) {
        auto bytes = Block(1, 4, flags, 5000, 5000, 3);
        const CmGenericVideoByteDataBlock block(static_cast<const void*>(bytes.data()), 40);
        std::uint32_t index = 9;
        EXPECT_TRUE(block.ContainsTime(CmTimeStamp(std::int64_t{5000})));
        EXPECT_FALSE(block.ContainsTime(CmTimeStamp(std::int64_t{5001})));
        EXPECT_TRUE(block.FindImageForTime(CmTimeStamp(std::int64_t{5000}), index));
        EXPECT_EQ(index, 0u);
    }
    const int before = std::fegetround();
    {
        // The guard lives in its own scope because its destructor puts back the rounding mode that
        // the last check reads. A mode left behind would change floating-point results elsewhere
        // in the thread.
        CmRoundingModeGuard guard(2);
        EXPECT_EQ(std::fegetround(), FE_UPWARD);
    }
    EXPECT_EQ(std::fegetround(), before);
}

TEST(Packet, ImageTimes_HugeSpan_NoOverflow) {
    // 65535 images over 50,000 years: steps x offset exceeds 64 bits.
    const std::uint64_t end = 1577836800000000ull;
    auto bytes = Block(1, 4, 2, 0, end, 65535);
    const CmGenericVideoByteDataBlock block(static_cast<const void*>(bytes.data()), 40);
    std::uint32_t index = 0;
    ASSERT_TRUE(block.FindImageForTime(CmTimeStamp(static_cast<std::int64_t>(end)), index));
    EXPECT_EQ(index, 65534u);
    ASSERT_TRUE(block.FindImageForTime(CmTimeStamp(static_cast<std::int64_t>(end / 2)), index));
    EXPECT_EQ(index, 32767u);
    // A time beyond what a time stamp holds throws the time error.
    auto bad = Block(1, 4, 2, 0, 0x7FFFFFFFFFFFFFF0ull, 2);
    const CmGenericVideoByteDataBlock badBlock(static_cast<const void*>(bad.data()), 40);
    CmTimeStamp t;
    // With two images and flag 2, image 1 stands on the end time itself, which cannot be
    // represented. Attaching does not check this, so the error appears when the time is asked for.
    EXPECT_THROW(badBlock.GetTimeStampForImage(1, t), NmTimeStamp::CmTimeError);
}

// Sixteen codes describe eight combinations of the three flags, so a code need not survive the
// round trip, but its flags must. The table is indexed with v as 1, h as 2 and x as 4. Code 5
// gives v and h, index 3, and is therefore written back as 3.
TEST(Packet, Orientation_Codes) {
    const std::uint32_t written[8] = {0, 1, 2, 3, 4, 7, 10, 13};
    for (std::uint32_t code = 0; code < 16; ++code) {
        bool v, h, x;
        ASSERT_TRUE(OrientationCodeToFlags(code, v, h, x));
        const std::uint32_t back = OrientationFlagsToCode(v, h, x);
        EXPECT_EQ(back, written[(v ? 1 : 0) | (h ? 2 : 0) | (x ? 4 : 0)]);
        bool v2, h2, x2;
        OrientationCodeToFlags(back, v2, h2, x2);
        EXPECT_EQ(v, v2);
        EXPECT_EQ(h, h2);
        EXPECT_EQ(x, x2);
    }
    bool v, h, x;
    ASSERT_TRUE(OrientationCodeToFlags(5, v, h, x));
    EXPECT_TRUE(v && h && !x);
    EXPECT_EQ(OrientationFlagsToCode(v, h, x), 3u);
    EXPECT_FALSE(OrientationCodeToFlags(16, v, h, x));
    // The orientation code sits above the low eight flag bits, so 0x300 reads back as 3. The other
    // three bits together give interlaced, top field first and mode 1.
    auto bytes = Block(1, 4, 0x300 | 0x10 | 0x20 | 0x40, 1, 2, 1);
    const CmGenericVideoByteDataBlock block(static_cast<const void*>(bytes.data()), 40);
    std::uint32_t code = 0, mode = 0;
    bool interlaced = false, top = false;
    EXPECT_TRUE(block.GetOrientationCode(code));
    EXPECT_EQ(code, 3u);
    EXPECT_TRUE(block.GetInterlaceInformation(interlaced, top, mode));
    EXPECT_TRUE(interlaced && top);
    EXPECT_EQ(mode, 1u);
    std::uint32_t codec = 0;
    // Block types and codec ids are numbered separately: 11 maps to 12 and 15 to 128, while 13 has
    // no codec and returns false.
    EXPECT_TRUE(VideoBlockTypeToCodecId(11, codec));
    EXPECT_EQ(codec, 12u);
    EXPECT_TRUE(VideoBlockTypeToCodecId(15, codec));
    EXPECT_EQ(codec, 128u);
    EXPECT_FALSE(VideoBlockTypeToCodecId(13, codec));
}

// The index counts sub-packets of the wanted type, not positions: index 1 of type 16 is b,
// although b is third in memory. The result points into the caller's bytes. The 35-byte packet of
// type 40 comes first, so the first stream packet starts at 16 + 35 = 51.
TEST(Packet, FindSubPacket) {
    auto a = StreamPacket(4, 1, 1, 100), b = StreamPacket(6, 3, 0, 200), c = StreamPacket(5, 1, 0, 300);
    auto other = StreamPacket(3, 0, 0, 0, 40);
    auto bytes = Multi({other, a, b, c}, 3);
    const CmGenericByteDataMultiPacket multi(static_cast<const void*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    const std::uint8_t* found = nullptr;
    std::uint32_t size = 0;
    ASSERT_TRUE(multi.FindFirstStreamDataPacket(found, size));
    EXPECT_EQ(found, bytes.data() + 16 + other.size());
    EXPECT_EQ(size, a.size());
    ASSERT_TRUE(multi.FindSubPacket(16, 1, found, size));
    EXPECT_EQ(size, b.size());
    // The count of 3 stops before the fourth sub-packet.
    EXPECT_FALSE(multi.FindSubPacket(16, 2, found, size));
    EXPECT_TRUE(multi.FindSubPacket(40, 0, found, size));

    auto overrun = a;
    // A sub-packet that claims more bytes than remain ends the search. The valid one behind it is
    // not reached, since its start depends on the bad length, and the output pointer is null.
    Put32(overrun, 2, 1000);
    auto bad = Multi({overrun, b}, 2);
    const CmGenericByteDataMultiPacket badMulti(static_cast<const void*>(bad.data()), static_cast<std::uint32_t>(bad.size()));
    EXPECT_FALSE(badMulti.FindFirstStreamDataPacket(found, size));
    EXPECT_EQ(found, nullptr);
}

TEST(Packet, RawAccess) {
    std::vector<std::uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 1, 2};
    const CmGenericByteData bare(static_cast<const void*>(jpeg.data()), 8);
    // A bare JPEG carries no time, so the access reports the current one. The reference time must
    // be taken first for the comparison to hold.
    const CmTimeStamp before(CmTimeStamp::kCurrentTime);
    const CmRawVideoByteDataAccess bareAccess(bare);
    EXPECT_TRUE(bareAccess.IsValid());
    EXPECT_EQ(bareAccess.GetNumberOfImages(), 1u);
    EXPECT_EQ(bareAccess.GetCodecId(), 1u);
    EXPECT_GE(bareAccess.GetTime(), before);
    EXPECT_EQ(bareAccess.GetDataSize(), 8u);

    auto other = StreamPacket(4, 1, 0, 100, 17);
    EXPECT_FALSE(CmRawVideoByteDataAccess(CmGenericByteData(static_cast<const void*>(other.data()), 36)).IsValid());

    // Flags 0x201 combine the key frame bit with orientation code 2. The multi-packet is opened
    // down to its first stream packet, so the data starts after both headers, at 16 + 32.
    auto stream = StreamPacket(4, 5, 0x201, 777);
    auto multiBytes = Multi({stream}, 1);
    const CmGenericByteData multi(static_cast<const void*>(multiBytes.data()), static_cast<std::uint32_t>(multiBytes.size()));
    const CmRawVideoByteDataAccess streamAccess(multi);
    ASSERT_TRUE(streamAccess.IsValid());
    EXPECT_EQ(streamAccess.GetCodecId(), 5u);
    EXPECT_TRUE(streamAccess.IsKeyFrame());
    EXPECT_EQ(streamAccess.GetOrientationCode(), 2u);
    EXPECT_EQ(streamAccess.GetTime().GetAsMilliseconds(), 777);
    EXPECT_EQ(streamAccess.GetData(), multiBytes.data() + 16 + 32);

    auto blockBytes = Block(8, 4, 2, 1000, 1400, 4);
    const CmGenericByteData block(static_cast<const void*>(blockBytes.data()), 40);
    const CmRawVideoByteDataAccess blockAccess(block);
    ASSERT_TRUE(blockAccess.IsValid());
    EXPECT_EQ(blockAccess.GetCodecId(), 8u);
    CmTimeStamp t;
    blockAccess.GetTimeStampForImage(2, t);
    EXPECT_EQ(t.GetAsMilliseconds(), 1267);
    // Unlike the block's own method, which returns false, the access throws for an image index
    // past the end. FAIL leaves the test at once if no exception comes.
    try {
        blockAccess.GetTimeStampForImage(4, t);
        FAIL();
    } catch (const NmError::CmIntegrityError& e) {
        EXPECT_EQ(e.GetMessage(), "Invalid image index");
        EXPECT_EQ(e.GetErrorCode(), 2);
    }
}

namespace {
// Counts its destructions in a counter held by reference, so the counter must outlive every
// instance. The test declares it outside the scope of the handles.
struct Counted {
    explicit Counted(std::atomic<int>& deaths) : m_Deaths(deaths) {}
    virtual ~Counted() { ++m_Deaths; }
    std::atomic<int>& m_Deaths;
};
}  // namespace

TEST(CountedPointer, LastHandleDeletesOnce) {
    std::atomic<int> deaths{0};
    {
        NmCommon::CmCountedPointer<Counted> a(new Counted(deaths));
        NmCommon::CmCountedPointer<Counted> b(a), c;
        c = b;
        // Self-assignment must leave the count at 3: releasing before taking a new reference could
        // delete the object when the handle is the last one.
        c = c;
        EXPECT_EQ(a.GetReferenceCount(), 3);
        b.Reset();
        EXPECT_FALSE(b);
        EXPECT_EQ(a.GetReferenceCount(), 2);
        EXPECT_EQ(deaths.load(), 0);
    }
    EXPECT_EQ(deaths.load(), 1);
}
