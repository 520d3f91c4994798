// Plane layout, sharing and copy on write, and the static views.
#include <gtest/gtest.h>

#include <new>

#include "media/ReferenceCountingImageAllocator.h"
#include "media/StaticImageAllocator.h"
#include "media_test_util.h"

using namespace NmMediaProcessing;

namespace {
// Runs f and turns its outcome into a string: the message of a CmIntegrityError, or "" when f
// returns normally. Tables below can thus list "" for a call that must succeed. Any other
// exception type passes through and fails the test, and code is written only when the error was
// caught.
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

// Alignment 0 gives the same rows as alignment 4 here, and chroma sizes round up, so an odd
// picture keeps a chroma sample for its last column and row.
TEST(CountingAllocator, PlaneLayoutOfFourTwoZero) {
    CmReferenceCountingImageAllocator a;
    a.Allocate(1, 1, 4, 0);
    ASSERT_EQ(a.GetNumberOfPlanes(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a.GetPlane(i).m_Width, 1u);
        EXPECT_EQ(a.GetPlane(i).m_RowStride, 4);
    }
    // Luma is 5 bytes wide, rounded up to a stride of 8. Chroma is (5 + 1) / 2 = 3 by (3 + 1) / 2
    // = 2, and its 3 bytes round up to 4.
    a.Allocate(5, 3, 4, 0);
    EXPECT_EQ(a.GetPlane(0).m_RowStride, 8);
    EXPECT_EQ(a.GetPlane(1).m_Width, 3u);
    EXPECT_EQ(a.GetPlane(1).m_Height, 2u);
    EXPECT_EQ(a.GetPlane(2).m_RowStride, 4);
    EXPECT_EQ(a.GetColorFormat(), 4u);
}

// Each row gives one request and the message it must produce. Limits are tested on both sides, and
// rows with two bad values fix the order of the checks: size before alignment, alignment before
// format.
TEST(CountingAllocator, Allocate_Limits) {
    struct Case {
        std::uint32_t w, h, format, alignment;
        const char* message;
    } cases[] = {
        {32767, 1, 2, 0, ""},
        {32768, 1, 2, 0, "Image width is out of range"},
        {0, 1, 2, 0, "Image width is out of range"},
        {1, 0, 2, 0, "Image height is out of range"},
        {1, 32768, 2, 0, "Image height is out of range"},
        {3, 3, 1, 65536, ""},
        {3, 3, 1, 65537, "Image alignment is out of range"},
        {3, 3, 5, 0, "Unsupported color format"},
        {0, 3, 5, 0, "Image width is out of range"},  // size first, format last
        {3, 3, 5, 65537, "Image alignment is out of range"},
    };
    for (const Case& c : cases) {
        // A fresh allocator for each row keeps a former allocation from influencing the result.
        CmReferenceCountingImageAllocator a;
        EXPECT_EQ(IntegrityMessage([&] { a.Allocate(c.w, c.h, c.format, c.alignment); }), c.message)
            << c.w << "x" << c.h << " f" << c.format << " a" << c.alignment;
    }
}

TEST(CountingAllocator, Alignment_StrideAndAddress_FromOneTo65536) {
    for (std::uint32_t a = 1; a <= 65536; a *= 2) {
        CmReferenceCountingImageAllocator alloc;
        alloc.Allocate(5, 2, 1, a);
        const CmPlane p = alloc.GetPlane(0);
        // Five three-byte pixels take 15 bytes, so the stride is 15 at alignment 1, 16 from 2 to
        // 16, and the alignment itself from 32 on.
        EXPECT_EQ(std::uint64_t(p.m_RowStride), AlignUp(15, a)) << a;
        // An aligned stride alone is not enough: the first byte must be aligned too, and then
        // every row start is.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p.m_Data) % a, 0u) << a;
        EXPECT_EQ(alloc.GetAlignment(), a);
    }
    CmReferenceCountingImageAllocator plain;
    // The overload without an alignment uses 4, which turns the 15 bytes into 16.
    plain.Allocate(5, 2, 1);
    EXPECT_EQ(plain.GetAlignment(), 4u);
    EXPECT_EQ(plain.GetPlane(0).m_RowStride, 16);
}

TEST(CountingAllocator, TwoGibibytesOrMore_BadAlloc_AndKeepsFormerPlanes) {
    CmReferenceCountingImageAllocator a;
    a.Allocate(8, 8, 1);
    // The plane is noted before the failing calls. The same address and format afterwards show
    // that a refused allocation does not give up the old picture first.
    const CmPlane before = a.GetPlane(0);
    EXPECT_THROW(a.Allocate(32767, 32767, 2, 0), std::bad_alloc);      // about 4.3 GB
    EXPECT_THROW(a.Allocate(32767, 16385, 3, 65536), std::bad_alloc);  // stride 196608: 3.2 GB
    EXPECT_EQ(a.GetPlane(0).m_Data, before.m_Data);
    EXPECT_EQ(a.GetColorFormat(), 1u);
}

// Copying shares pixels until one side asks to write. That request gives the writer its own
// buffer, after which neither side counts as shared.
TEST(CountingAllocator, CopyShares_WriteCopies) {
    CmReferenceCountingImageAllocator a, b;
    a.Allocate(4, 4, 0);
    CmPlane wa = a.GetWriteablePlane(0);
    std::memset(wa.m_Data, 7, wa.GetSize());
    // Ends the write on a. While a writeable plane is still out, a copy gets its own pixels
    // instead of sharing, and the sharing checks below would fail.
    a.FinishWriting();
    b.CopyFrom(a);
    EXPECT_TRUE(a.IsSharedPlane(0));
    EXPECT_TRUE(b.IsSharedPlane(0));
    EXPECT_EQ(a.GetPlane(0).m_Data, b.GetPlane(0).m_Data);
    // Asking for the plane is what separates b from a, before a byte is written. The 9s therefore
    // land in b's buffer and a still reads 7.
    CmPlane wb = b.GetWriteablePlane(0);
    EXPECT_FALSE(a.IsSharedPlane(0));
    EXPECT_FALSE(b.IsSharedPlane(0));
    std::memset(wb.m_Data, 9, wb.GetSize());
    EXPECT_EQ(a.GetPlane(0).m_Data[5], 7);
    EXPECT_EQ(b.GetPlane(0).m_Data[5], 9);
}

// A writer that keeps its writeable plane across a copy must not write into
// the copy's pixels.
TEST(CountingAllocator, WriteablePlaneKeptAcrossCopy_DoesNotReachTheCopy) {
    CmReferenceCountingImageAllocator a, b;
    a.Allocate(4, 4, 0);
    CmPlane kept = a.GetWriteablePlane(0);
    std::memset(kept.m_Data, 1, kept.GetSize());
    // No FinishWriting came before this copy, so a's pixels may still change through kept. The
    // copy must hold the 1s as they are now, while the later 2s show up in a.
    b.CopyFrom(a);
    std::memset(kept.m_Data, 2, kept.GetSize());
    EXPECT_EQ(b.GetPlane(0).m_Data[0], 1);
    EXPECT_EQ(a.GetPlane(0).m_Data[0], 2);
    // Once the writer is done, copies share again.
    a.FinishWriting();
    CmReferenceCountingImageAllocator c;
    c.CopyFrom(a);
    EXPECT_TRUE(c.IsSharedPlane(0));
}

TEST(CountingAllocator, CropOfSharedPlane_WriteableStartsAtCorner) {
    CmReferenceCountingImageAllocator a, b;
    a.Allocate(6, 6, 1);
    CmPlane w = a.GetWriteablePlane(0);
    // Each byte holds its own offset, so a pixel's value tells where it came from. A row is 18
    // bytes rounded up to 20, which puts pixel (2, 3) at 3 * 20 + 2 * 3 = 66.
    for (std::uint32_t i = 0; i < w.GetSize(); ++i) w.m_Data[i] = static_cast<std::uint8_t>(i);
    a.FinishWriting();
    b.CopyFrom(a);
    // The crop narrows b's view while its pixels are still shared with a, so a keeps its full 6 by
    // 6 picture.
    b.Crop(2, 3, 2, 2);
    const std::uint8_t corner = *a.GetPlane(0).GetPixelAddress(2, 3);
    // Writing to a cropped, shared plane moves it to a new buffer. The new plane has to begin at
    // the crop's corner, not at the corner of the uncropped picture.
    const CmPlane cropped = b.GetWriteablePlane(0);
    EXPECT_NE(cropped.m_Data, a.GetPlane(0).GetPixelAddress(2, 3));
    EXPECT_EQ(cropped.m_Data[0], corner);
    EXPECT_EQ(cropped.m_Width, 2u);
}

TEST(CountingAllocator, CropOfFourTwoZero_ChromaTestedFirst) {
    CmReferenceCountingImageAllocator a;
    a.Allocate(6, 6, 4);
    const CmPlane y = a.GetPlane(0);
    std::int32_t code = 0;
    // Columns 4 to 6 are asked for, but the last one is 5. The luma address must be unchanged
    // afterwards, since a crop applied to some planes and refused for others would leave them out
    // of step.
    EXPECT_EQ(IntegrityMessage([&] { a.Crop(4, 0, 3, 2); }, &code), "Clipping region is outside plane");
    EXPECT_EQ(a.GetPlane(0).m_Data, y.m_Data);
    // Cropping moves the plane's start inside the same buffer: two bytes right and two rows down
    // in luma, with a single chroma sample left for the 2 by 2 region.
    a.Crop(2, 2, 2, 2);
    EXPECT_EQ(a.GetPlane(1).m_Width, 1u);
    EXPECT_EQ(a.GetPlane(0).m_Data, y.m_Data + 2 + 2 * y.m_RowStride);
}

// Reinterpreting renames the format and leaves the bytes where they are, so it is allowed within
// the pairs 0 and 1, and 2 and 3, whose pixels have equal size. Format 4 is known but has no such
// partner, while 9 is not a format at all, hence the two messages.
TEST(Allocators, ReinterpretFormat_Table) {
    struct Case {
        std::uint32_t from, to;
        const char* message;
    } cases[] = {{0, 1, ""}, {1, 0, ""}, {2, 3, ""}, {3, 2, ""}, {0, 0, ""}, {0, 4, "Invalid color format conversion"},
                 {0, 2, "Invalid color format conversion"}, {4, 0, "Invalid color format conversion"},
                 {0, 9, "Unknown color format"}};
    for (const Case& c : cases) {
        CmReferenceCountingImageAllocator a;
        a.Allocate(2, 2, c.from);
        const std::uint8_t* data = a.GetPlane(0).m_Data;
        // 99 is no format in the table, so a call that returned nothing useful could not pass as
        // the former format.
        std::uint32_t previous = 99;
        EXPECT_EQ(IntegrityMessage([&] { previous = a.ReinterpretFormat(c.to); }), c.message) << c.from << c.to;
        if (!*c.message) {
            EXPECT_EQ(previous, c.from);
            EXPECT_EQ(a.GetColorFormat(), c.to);
            EXPECT_EQ(a.GetPlane(0).m_Data, data);
        }
    }
    CmReferenceCountingImageAllocator empty;
    EXPECT_EQ(IntegrityMessage([&] { empty.ReinterpretFormat(1); }), "No image is allocated");
}

TEST(StaticAllocator, FindAlignment_AndAllocate) {
    std::vector<std::uint8_t> buffer(1984 * 480);
    // 640 pixels of three bytes are exactly 1920, so rounding to 1 already gives the stride and
    // the default alignment is 1. A request for 4 also fits, as 1920 is a multiple of 4, and
    // GetAlignment then reports the requested value.
    CmStaticImageAllocator exact(640, 480, 1, 1920, buffer.data(), buffer.size());
    EXPECT_EQ(exact.GetDefaultAlignment(), 1u);
    exact.Allocate(640, 480, 1, 4);
    EXPECT_EQ(exact.GetAlignment(), 4u);
    // 650 pixels take 1950 bytes. Rounding to 32 gives 1952 and to 64 gives 1984, so 64 is the
    // first power of two that matches.
    CmStaticImageAllocator wide(650, 480, 1, 1984, buffer.data(), buffer.size());
    EXPECT_EQ(wide.GetDefaultAlignment(), 64u);
    // No power of two rounds 1920 to 1922, and 1922 is not a multiple of 4, so the request is
    // refused and the view stays unallocated.
    CmStaticImageAllocator odd(640, 480, 1, 1922, buffer.data(), buffer.size());
    try {
        odd.Allocate(640, 480, 1, 4);
        FAIL();
    } catch (const CmStaticImageAllocationError& e) {
        EXPECT_EQ(e.GetMessage(), "Alignment doesn't match the static buffer row stride");
        EXPECT_EQ(e.GetErrorCode(), 1);
        EXPECT_EQ(e.GetBaseErrorCode(), 2);
    }
    EXPECT_FALSE(odd.IsAllocated());
    EXPECT_EQ(IntegrityMessage([&] { odd.GetAlignment(); }), "No alignment is available, since no allocation has been made");
    // Release clears the allocated state but keeps the planes, because the view's layout is fixed
    // at construction. Later requests are still measured against it: one row too many or another
    // format is refused.
    exact.Release();
    EXPECT_EQ(exact.GetNumberOfPlanes(), 1u);
    EXPECT_THROW(exact.Allocate(640, 481, 1, 0), CmStaticImageAllocationError);
    EXPECT_THROW(exact.Allocate(640, 480, 0, 0), CmStaticImageAllocationError);
}

TEST(StaticAllocator, BufferSize_IsChecked) {
    std::vector<std::uint8_t> buffer(30 * 10);
    // 10 rows of 30 bytes: the last row may end at the buffer's end.
    EXPECT_NO_THROW(CmStaticImageAllocator(10, 10, 1, 30, buffer.data(), buffer.size()));
    // One byte less and the last row, bytes 270 to 299, would reach past the buffer.
    EXPECT_EQ(IntegrityMessage([&] { CmStaticImageAllocator(10, 10, 1, 30, buffer.data(), buffer.size() - 1); }),
              "Static buffer is too small for the plane");
    EXPECT_EQ(IntegrityMessage([&] { CmStaticImageAllocator(10, 10, 1, 29, buffer.data(), buffer.size()); }),
              "Row stride is too small for width and color format");
    EXPECT_EQ(IntegrityMessage([&] { CmStaticImageAllocator(10, 10, 1, 30, nullptr, 300); }),
              "Static buffer pointer cannot be NULL");
    EXPECT_EQ(IntegrityMessage([&] { CmStaticImageAllocator(10, 10, 4, 30, buffer.data(), 300); }),
              "Specifed color format has more than one plane");
    EXPECT_EQ(IntegrityMessage([&] {
                  CmStaticImageAllocator(4, 4, 4, std::vector<SmStaticPlaneBuffer>{{4, buffer.data(), 16}});
              }),
              "Plane count doesn't match color format");
    // A 4:2:0 view whose chroma buffers are too short.
    EXPECT_EQ(IntegrityMessage([&] {
                  // Each 2 by 2 chroma plane with stride 2 needs 4 bytes. The first has them, the
                  // second has 3, so every plane is checked against its own size.
                  CmStaticImageAllocator(4, 4, 4,
                                         std::vector<SmStaticPlaneBuffer>{
                                             {4, buffer.data(), 16}, {2, buffer.data() + 16, 4}, {2, buffer.data() + 20, 3}});
              }),
              "Static buffer is too small for the plane");
}

TEST(StaticAllocator, CopyFrom_WritesIntoCallerMemory) {
    std::vector<std::uint8_t> buffer(16 * 3, 0);
    CmStaticImageAllocator view(5, 3, 1, 16, buffer.data(), buffer.size());
    view.Allocate(5, 3, 1, 0);
    CmReferenceCountingImageAllocator source;
    source.Allocate(5, 3, 1);
    CmPlane s = source.GetWriteablePlane(0);
    // Each row gets its own value over its 15 pixel bytes, so a row copied to the wrong place
    // would show.
    for (std::uint32_t y = 0; y < 3; ++y) std::memset(s.m_Data + y * s.m_RowStride, 10 + y, 15);
    source.FinishWriting();
    view.CopyFrom(source);
    EXPECT_EQ(buffer[0], 10);
    // Byte 30 is the last pixel byte of row 1, which starts at 16.
    EXPECT_EQ(buffer[16 + 14], 11);
    EXPECT_EQ(buffer[15], 0);  // the padding byte stays
}
