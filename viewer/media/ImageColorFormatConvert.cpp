/*
 * Changes an image from one colour format to another. Execute settles the special cases first
 * (same object, same format, four-byte pixels to or from 4:2:0) and hands the remaining pairs to
 * ConvertPixels, which picks a primitive by format number. ConvertPixels depends on that order:
 * when one side is 4:2:0, it takes the other side to have three-byte pixels. Execute builds a
 * converted picture in a separate image and assigns it to the destination as the last step.
 */
#include "media/ImageColorFormatConvert.h"

#include "media/ImageBufferHelpers.h"
#include "media/ImagePrimitives.h"
#include "media/ReferenceCountingImageAllocator.h"

#include <typeinfo>

namespace NmMediaProcessing {

namespace P = NmPrimitives;

namespace {
constexpr const char* kWhere = "NmMediaProcessing::CmImageColorFormatConvert::Execute";

P::SmSize SizeOf(const CmPlane& plane) {
    return {static_cast<std::int32_t>(plane.m_Width), static_cast<std::int32_t>(plane.m_Height)};
}

// Partners differ in the lowest bit alone, so 0 pairs with 1 and 2 with 3: same pixel size, red
// and blue exchanged. The bounds keep format 4 out, since 4 ^ 1 is 5.
bool ArePartners(std::uint32_t a, std::uint32_t b) { return a <= 3 && b <= 3 && (a ^ 1u) == b; }
}  // namespace

void CmImageColorFormatConvert::Execute(const CmImage& source, CmImage& destination) {
    if (&source == &destination) {
        ExecuteInPlace(destination);
        return;
    }
    const std::uint32_t from = source.GetColorFormat();
    if (from > 4 || m_TargetFormat > 4)
        throw CmIntegrityError(NM_LOCATION(kWhere), "Unable to convert between the given formats", 0);
    if (from == m_TargetFormat) {
        // Equal formats need new memory only when the rows miss the requested alignment.
        if (CmImageBufferHelpers::RowsFitAlignment(source.Allocator(), m_Alignment)) {
            destination = source;
            return;
        }
        CmImage result;
        result.Allocate(source.GetWidth(), source.GetHeight(), m_TargetFormat, m_Alignment);
        CmImageBufferHelpers::CopyAllocatorContents(source.Allocator(), result.Allocator());
        // This has to come before the assignment below: until the writer is done, a copy of the
        // allocator gets pixels of its own instead of sharing.
        result.Allocator().FinishWriting();
        result.CopyAttributesFrom(source);
        destination = result;
        return;
    }
    // Four-byte sources reach 4:2:0 through their three-byte form, and back.
    if ((from == 2 || from == 3) && m_TargetFormat == 4) {
        CmImage packed;
        // Subtracting 2 keeps the byte order, 2 to 0 and 3 to 1. The second call then starts from
        // a three-byte format and so cannot come back to this branch.
        CmImageColorFormatConvert(from - 2, 0).Execute(source, packed);
        Execute(packed, destination);
        return;
    }
    if (from == 4 && (m_TargetFormat == 2 || m_TargetFormat == 3)) {
        CmImage packed;
        CmImageColorFormatConvert(m_TargetFormat - 2, 0).Execute(source, packed);
        Execute(packed, destination);
        return;
    }
    // The destination lends its buffers, so converting frame after frame
    // into one image allocates once; they go back to it on failure.
    CmImage result;
    // The exact types are compared because buffers are exchanged only between two allocators of
    // the same known kind.
    const bool lent = typeid(destination.RawAllocator()) == typeid(CmReferenceCountingImageAllocator) &&
                      typeid(result.RawAllocator()) == typeid(CmReferenceCountingImageAllocator);
    if (lent) result.RawAllocator().Swap(destination.RawAllocator());
    try {
        result.Allocate(source.GetWidth(), source.GetHeight(), m_TargetFormat, m_Alignment);
        ConvertPixels(source, result);
    } catch (...) {
        if (lent) result.RawAllocator().Swap(destination.RawAllocator());
        throw;
    }
    result.Allocator().FinishWriting();
    result.CopyAttributesFrom(source);
    destination = result;
}

void CmImageColorFormatConvert::ConvertPixels(const CmImage& source, CmImage& destination) {
    const ImImageMemoryAllocation& in = source.Allocator();
    ImImageMemoryAllocation& out = destination.Allocator();
    const std::uint32_t from = in.GetColorFormat(), to = m_TargetFormat;
    const CmPlane s = in.GetPlane(0);
    if (from == 4) {
        const CmPlane cb = in.GetPlane(1), cr = in.GetPlane(2);
        const CmPlane d = out.GetWriteablePlane(0);
        // Plane 0 has one byte per pixel, so its size is the size of the picture.
        CheckStatus(P::YCbCr420ToPacked(s.m_Data, s.m_RowStride, cb.m_Data, cb.m_RowStride, cr.m_Data,
                                        cr.m_RowStride, d.m_Data, d.m_RowStride, SizeOf(s), to == 1));
        return;
    }
    if (to == 4) {
        const CmPlane y = out.GetWriteablePlane(0), cb = out.GetWriteablePlane(1), cr = out.GetWriteablePlane(2);
        CheckStatus(P::PackedToYCbCr420(s.m_Data, s.m_RowStride, from == 1, y.m_Data, y.m_RowStride, cb.m_Data,
                                        cb.m_RowStride, cr.m_Data, cr.m_RowStride, SizeOf(s)));
        return;
    }
    if (ArePartners(from, to)) {
        CmImageBufferHelpers::SwapChannels(in, out);
        return;
    }
    // Between a three- and a four-byte format: keep the order within one
    // family (R first or B first), reverse it across.
    static const int kKeep[4] = {0, 1, 2, 4};
    // Entry i names the source byte for output byte i. From 3 (B,G,R,x) to 0 (R,G,B) the lowest
    // bits differ, so output byte 0 takes source byte 2, which is R. The last entry, 4, selects no
    // source byte, so Reorder writes its fill value 0 as the fourth byte.
    static const int kReverse[4] = {2, 1, 0, 4};
    const bool sameFamily = (from & 1u) == (to & 1u);
    const CmPlane d = out.GetWriteablePlane(0);
    CheckStatus(P::Reorder(s.m_Data, s.m_RowStride, s.m_PixelStride, d.m_Data, d.m_RowStride, d.m_PixelStride,
                           SizeOf(s), sameFamily ? kKeep : kReverse, 0));
}

void CmImageColorFormatConvert::ExecuteInPlace(CmImage& image) {
    const std::uint32_t from = image.GetColorFormat();
    if (from == m_TargetFormat && CmImageBufferHelpers::RowsFitAlignment(image.Allocator(), m_Alignment)) return;
    // Partners have equal pixel strides, so the swap can stay inside the existing rows, provided
    // these already meet the alignment.
    if (ArePartners(from, m_TargetFormat) &&
        CmImageBufferHelpers::RowsFitAlignment(image.Allocator(), m_Alignment)) {
        CmImageBufferHelpers::SwapChannels(image.Allocator());
        return;
    }
    CmImageTransformation::ExecuteInPlace(image);
}

}  // namespace NmMediaProcessing
