// Images: validity, sharing, attributes and filling from caller memory.
#include <gtest/gtest.h>

#include "media/Image.h"
#include "media/ReferenceCountingImageAllocator.h"
#include "media/StaticImageAllocator.h"
#include "media_test_util.h"

using namespace NmMediaProcessing;

namespace {
// Checks how images share pixels when copied, separate on write, reset or carry their attributes,
// and stay as they were when a call is refused. The tests build small images, mostly with
// media_test::ImageFromRgb, and read them through the planes of Allocator(), flattened by
// PlaneBytes where a whole plane is compared. Refusals go through one helper that runs a callable
// and turns a thrown CmIntegrityError into its message, handing the code out through a pointer, so
// both can be compared in plain expectations.
template <class F>
std::string IntegrityMessage(F&& f, std::int32_t* code = nullptr) {
    try {
        f();
    } catch (const CmIntegrityError& e) {
        // Written only on a throw, so a caller that starts with -1 can tell an unset code from a
        // real one.
        if (code) *code = e.GetErrorCode();
        return e.GetMessage();
    }
    // An empty string means that nothing was thrown. Exceptions of other types are not caught here
    // and fail the test.
    return "";
}
}  // namespace

TEST(Image, Default_IsEmpty) {
    CmImage image;
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), 0u);
    EXPECT_EQ(image.GetHeight(), 0u);
    std::int32_t code = -1;
    // The size getters answer 0 for an empty image, but asking for the format throws, because no
    // number would mean "no format": 0 is itself a format.
    EXPECT_EQ(IntegrityMessage([&] { image.GetColorFormat(); }, &code), "No valid image data");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(IntegrityMessage([&] { image.Allocator(); }), "No valid image data");
    EXPECT_EQ(image.GetAlignment(), 4u);
}

TEST(Image, Copy_SharesUntilWritten) {
    CmImage a = media_test::ImageFromRgb(media_test::MakePicture(6, 4), 6, 4, 1);
    CmImage b(a);
    EXPECT_TRUE(a.Allocator().IsSharedPlane(0));
    EXPECT_TRUE(b.Allocator().IsSharedPlane(0));
    // PlaneBytes copies the bytes out, so this snapshot does not change with the plane it came
    // from.
    const std::vector<std::uint8_t> before = media_test::PlaneBytes(a.Allocator().GetPlane(0));
    // Asking for a writeable plane is what must split b from a; without the split the memset below
    // would blacken both images.
    CmPlane w = b.Allocator().GetWriteablePlane(0);
    std::memset(w.m_Data, 0, w.GetSize());
    EXPECT_EQ(media_test::PlaneBytes(a.Allocator().GetPlane(0)), before);
    EXPECT_NE(media_test::PlaneBytes(b.Allocator().GetPlane(0)), before);
}

TEST(Image, Allocate_ResetsAttributes) {
    CmImage image;
    // Attributes can be set before there are any pixels. Both values differ from the 0 and 1.0
    // expected after Allocate, so a missing reset shows.
    image.GetStandardAttributes().m_InterlacingFormat = 1;
    image.GetStandardAttributes().m_Aspect = 2.0;
    image.Allocate(4, 4, 1);
    EXPECT_EQ(image.GetStandardAttributes().m_InterlacingFormat, 0u);
    EXPECT_EQ(image.GetStandardAttributes().m_Aspect, 1.0);
}

TEST(Image, FailedAllocate_LeavesImage) {
    CmImage image = media_test::ImageFromRgb(media_test::MakePicture(3, 3), 3, 3, 0);
    // 3.0 is not the 1.0 that a successful Allocate leaves, so the last check proves that the
    // refused call did not reset the attributes on its way out.
    image.GetStandardAttributes().m_Aspect = 3.0;
    EXPECT_THROW(image.Allocate(0, 3, 1), CmIntegrityError);
    EXPECT_EQ(image.GetWidth(), 3u);
    EXPECT_EQ(image.GetColorFormat(), 0u);
    EXPECT_EQ(image.GetStandardAttributes().m_Aspect, 3.0);
}

TEST(Image, CopyFrom_ReadsRowsAtTheCallersAlignment) {
    // 3 x 2 B,G,R pixels, rows 12 bytes apart (alignment 4): the padding
    // bytes 9..11 must not be read into the picture.
    std::vector<std::uint8_t> source(24, 0xEE);
    // Row 0 holds 1..9 at offsets 0..8 and row 1 holds 101..109 at offsets 12..20; the bytes
    // between and after keep 0xEE.
    for (int i = 0; i < 9; ++i) source[i] = static_cast<std::uint8_t>(i + 1), source[12 + i] = static_cast<std::uint8_t>(i + 101);
    CmImage image;
    image.GetStandardAttributes().m_Aspect = 2.0;
    // 21 bytes is the least that will do: one full row step of 12 plus the 9 pixel bytes of the
    // last row, whose padding need not exist.
    image.CopyFrom(3, 2, 1, 0, {{source.data(), 21}});
    const CmPlane p = image.Allocator().GetPlane(0);
    EXPECT_EQ(p.m_RowStride, 12);
    EXPECT_EQ(p.m_Data[8], 9);
    EXPECT_EQ(p.m_Data[12], 101);
    EXPECT_EQ(p.m_Data[20], 109);
    EXPECT_EQ(image.GetStandardAttributes().m_Aspect, 1.0);

    std::vector<std::uint8_t> y{1, 2, 3, 4}, cb{50}, cr{60};
    CmImage planar;
    // Format 4 takes three planes, here four bytes for the first and one for each of the others.
    // Alignment 1 keeps the 2-byte rows tight; rows 4 bytes apart would need 4 + 2 = 6 bytes and
    // the first plane has 4.
    planar.CopyFrom(2, 2, 4, 1, {{y.data(), 4}, {cb.data(), 1}, {cr.data(), 1}});
    EXPECT_EQ(media_test::PlaneBytes(planar.Allocator().GetPlane(0)), y);
    EXPECT_EQ(planar.Allocator().GetPlane(1).m_Data[0], 50);
    EXPECT_EQ(planar.Allocator().GetPlane(2).m_Data[0], 60);
}

TEST(Image, CopyFrom_Refusals_LeaveImageAsItWas) {
    std::vector<std::uint8_t> source(24, 1);
    CmImage image = media_test::ImageFromRgb(media_test::MakePicture(5, 5), 5, 5, 0);
    image.GetStandardAttributes().m_Aspect = 2.5;
    const std::vector<std::uint8_t> before = media_test::PlaneBytes(image.Allocator().GetPlane(0));
    // Each case breaks one rule. 20 bytes is one short of the 21 that 3 x 2 needs, a null pointer
    // is refused whatever its size, and the plane count must fit the format in both directions.
    // Bad sizes and formats give code 2, bad planes code 3.
    struct Case {
        std::uint32_t w, h, format, alignment;
        std::vector<SmSourcePlane> planes;
        const char* message;
        std::int32_t code;
    } cases[] = {
        {3, 2, 1, 0, {{source.data(), 20}}, "Source plane is too small for the given size", 3},
        {3, 2, 1, 0, {{nullptr, 24}}, "Source plane is too small for the given size", 3},
        {3, 2, 5, 0, {{source.data(), 24}}, "Invalid image format", 2},
        {3, 2, 4, 0, {{source.data(), 24}}, "Incorrect number of source planes for given format", 3},
        {3, 2, 1, 0, {{source.data(), 24}, {source.data(), 24}}, "Incorrect number of source planes for given format", 3},
        {0, 2, 1, 0, {{source.data(), 24}}, "Image width is out of range", 2},
    };
    // One image goes through all the cases, so each refusal must leave it fit for the next
    // comparison.
    for (const Case& c : cases) {
        std::int32_t code = -1;
        EXPECT_EQ(IntegrityMessage([&] { image.CopyFrom(c.w, c.h, c.format, c.alignment, c.planes); }, &code), c.message);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(image.GetWidth(), 5u);
        EXPECT_EQ(image.GetStandardAttributes().m_Aspect, 2.5);
        EXPECT_EQ(media_test::PlaneBytes(image.Allocator().GetPlane(0)), before);
    }
}

TEST(Image, AttributeCopies_CarryEveryField) {
    CmImage a = media_test::ImageFromRgb(media_test::MakePicture(2, 2), 2, 2, 1);
    CmStandardImageAttributes& s = a.GetStandardAttributes();
    s.m_TimeStamp = NmTimeStamp::CmTimeStamp(std::int64_t{1234567});
    s.m_KeyFrame = true;
    s.m_InterlacingFormat = 3;
    s.m_Orientation = {1, true, false};
    s.m_FollowsDecoderReset = true;
    s.m_Aspect = 1.5;
    const CmImage b(a);
    CmImage c;
    c = a;
    std::unique_ptr<ImImageAttributes> clone(s.Clone());
    // Copy construction, assignment and Clone are three separate ways to copy, and a field could
    // be lost in one of them alone. The clone is held by its base type, hence the cast.
    const std::vector<const CmStandardImageAttributes*> copies{
        &b.GetStandardAttributes(), &c.GetStandardAttributes(),
        static_cast<const CmStandardImageAttributes*>(clone.get())};
    for (const CmStandardImageAttributes* t : copies) {
        EXPECT_EQ(t->m_TimeStamp, s.m_TimeStamp);
        EXPECT_TRUE(t->m_KeyFrame);
        EXPECT_EQ(t->m_InterlacingFormat, 3u);
        EXPECT_EQ(t->m_Orientation, s.m_Orientation);
        EXPECT_TRUE(t->m_FollowsDecoderReset);
        EXPECT_EQ(t->m_Aspect, 1.5);
    }
}

TEST(Image, ReleaseIfShared) {
    CmImage a = media_test::ImageFromRgb(media_test::MakePicture(4, 4), 4, 4, 1);
    // a is the sole owner here, so the call must change nothing.
    a.ReleaseIfShared();
    EXPECT_TRUE(a.IsValid());
    CmImage b(a);
    // Now the pixels are shared with a, so b lets go of them and becomes empty, which leaves a as
    // the sole owner again.
    b.ReleaseIfShared();
    EXPECT_FALSE(b.IsValid());
    EXPECT_TRUE(a.IsValid());
    EXPECT_FALSE(a.Allocator().IsSharedPlane(0));
}

TEST(Image, AssignEmpty_EmptiesButTakesAttributes) {
    CmImage full = media_test::ImageFromRgb(media_test::MakePicture(4, 4), 4, 4, 1);
    CmImage empty;
    empty.GetStandardAttributes().m_Aspect = 4.0;
    // The target loses its pixels yet takes 4.0 from the source, so assignment must not skip the
    // attributes when the source has no pixels.
    full = empty;
    EXPECT_FALSE(full.IsValid());
    EXPECT_EQ(full.GetWidth(), 0u);
    EXPECT_EQ(full.GetStandardAttributes().m_Aspect, 4.0);
}

TEST(Image, StaticAllocator_ImageOverCallerMemory) {
    // 4 pixels of 3 bytes make 12-byte rows, and there are two of them. The buffer is declared
    // before the image and so outlives it, which matters because the image's plane points straight
    // into it.
    std::vector<std::uint8_t> buffer(12 * 2, 3);
    CmImage image(std::make_unique<CmStaticImageAllocator>(4, 2, 1, 12, buffer.data(), buffer.size()));
    EXPECT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), 4u);
    EXPECT_EQ(image.Allocator().GetPlane(0).m_Data, buffer.data());
    const CmImage copy(image);  // pixels copied into the counting allocator
    EXPECT_NE(copy.Allocator().GetPlane(0).m_Data, buffer.data());
    EXPECT_EQ(copy.Allocator().GetPlane(0).m_Data[0], 3);
}
