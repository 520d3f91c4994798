/*
 * Copies, mirrors, rotates, resizes and channel-swaps image planes: the plane records are checked
 * first, then raw pointers, steps and signed sizes go to the NmPrimitives routines. The
 * allocator-level helpers fetch planes and pass them to the plane-level ones or straight to a
 * primitive. A negative primitive status turns into an exception through ThrowStatus, while a
 * record that does not suit the operation raises CmIntegrityError. The helpers keep no state
 * between calls; only the start-up flag and its counter are shared by the process.
 */
#include "media/ImageBufferHelpers.h"

#include <mutex>
#include <new>
#include <string>

#include "media/ImagePrimitives.h"

namespace NmMediaProcessing {

namespace P = NmPrimitives;

namespace {
// Threads that arrive while the body is running wait inside std::call_once, so start-up is
// complete for each caller that returns.
std::once_flag g_StartupOnce;
int g_StartupCount = 0;

// Narrows the sides to signed 32-bit values. Callers run RequireSizes on the plane first, which
// bounds both sides by kMaxImageSide.
P::SmSize SizeOf(const CmPlane& plane) {
    return {static_cast<std::int32_t>(plane.m_Width), static_cast<std::int32_t>(plane.m_Height)};
}

// Handed to NM_LOCATION so that an error names the helper that refused the input. When Rotate
// calls FlipPlaneContents, a failure there carries the flip's name, not Rotate's.
constexpr const char* kCopyPlane = "NmMediaProcessing::CmImageBufferHelpers::CopyPlaneContents";
constexpr const char* kFlip = "NmMediaProcessing::CmImageBufferHelpers::FlipPlaneContents";
constexpr const char* kField = "NmMediaProcessing::CmImageBufferHelpers::GetFieldPlane";
constexpr const char* kResize = "NmMediaProcessing::CmImageBufferHelpers::Resize";
constexpr const char* kRotate = "NmMediaProcessing::CmImageBufferHelpers::Rotate";
constexpr const char* kCopyAllocator = "NmMediaProcessing::CmImageBufferHelpers::CopyAllocatorContents";
constexpr const char* kSwap = "NmMediaProcessing::CmImageBufferHelpers::SwapChannels";

// Rows of a plane stay addressable as 32-bit steps; planes are at most
// 32767 pixels wide, so only a malformed record could fail this.
void RequireSizes(const CmPlane& plane, const char* where) {
    if (plane.m_Width == 0 || plane.m_Height == 0 || plane.m_Width > kMaxImageSide ||
        plane.m_Height > kMaxImageSide || plane.m_Data == nullptr) {
        throw CmIntegrityError(NM_LOCATION(where), "Plane has no valid size or data", 2);
    }
}
}  // namespace

void InitializeImagePrimitives() {
    // Our primitives have one code set; the start-up only has to happen once
    // and safely when several threads come at it together.
    std::call_once(g_StartupOnce, [] { ++g_StartupCount; });
}

int ImagePrimitivesStartupCount() { return g_StartupCount; }

void ThrowStatus(std::int32_t status) {
    if (status == 0) return;
    if (status == -4 || status == -9) throw std::bad_alloc();
    throw CmIPPError(NM_LOCATION("NmMediaProcessing::ThrowStatus"),
                     std::string("Integrated Performance Primitives (IPP) error: ") + P::StatusText(status), status);
}

// Positive values are let through here but not by ThrowStatus: a status of 5 returns from this
// function and would throw CmIPPError there.
void CheckStatus(std::int32_t status) {
    if (status < 0) ThrowStatus(status);
}

std::int32_t CmImageBufferHelpers::CopyRows(const std::uint8_t* source, std::int32_t sourceStep,
                                            std::uint8_t* destination, std::int32_t destinationStep,
                                            std::uint32_t rowBytes, std::uint32_t rows) {
    // A count such as 0x80000000 would turn negative in the signed size below, so it is reported
    // as a size error instead.
    if (rowBytes > 0x7FFFFFFFu || rows > 0x7FFFFFFFu) ThrowStatus(P::kStatusSize);
    // The width passed on is in bytes, not pixels, which lets one routine copy planes of any pixel
    // stride.
    std::int32_t status = P::CopyRows(source, sourceStep, destination, destinationStep,
                                      {static_cast<std::int32_t>(rowBytes), static_cast<std::int32_t>(rows)});
    if (status < 0) ThrowStatus(status);
    return status;
}

void CmImageBufferHelpers::CopyPlaneContents(const CmPlane& source, const CmPlane& destination) {
    if (source.m_PixelStride != destination.m_PixelStride)
        throw CmIntegrityError(NM_LOCATION(kCopyPlane), "Pixel strides do not match", 3);
    if (source.m_Width != destination.m_Width)
        throw CmIntegrityError(NM_LOCATION(kCopyPlane), "Plane widths do not match", 3);
    if (source.m_Height != destination.m_Height)
        throw CmIntegrityError(NM_LOCATION(kCopyPlane), "Plane heights do not match", 3);
    // Checking the source alone settles the sides of both planes, because they were just found
    // equal.
    RequireSizes(source, kCopyPlane);
    CopyRows(source.m_Data, source.m_RowStride, destination.m_Data, destination.m_RowStride,
             static_cast<std::uint32_t>(source.GetRowBytes()), source.m_Height);
}

namespace {
// Single rows and columns are never handed to the mirror: returns the axis
// to use, or -1 for a plain copy.
std::int32_t ReduceAxis(const CmPlane& plane, std::int32_t axis) {
    // Reversing the order of a single row or column changes nothing, so a mirror over both axes
    // shrinks to the one that still matters: 5x1 becomes axis 1, 1x5 becomes axis 0 and 1x1
    // becomes -1.
    if (axis == 2) {
        if (plane.m_Height == 1) axis = plane.m_Width == 1 ? -1 : 1;
        else if (plane.m_Width == 1) axis = 0;
    }
    if ((axis == 1 && plane.m_Width == 1) || (axis == 0 && plane.m_Height == 1)) axis = -1;
    return axis;
}
}  // namespace

void CmImageBufferHelpers::FlipPlaneContents(const CmPlane& source, const CmPlane& destination, std::int32_t axis) {
    if (source.m_PixelStride != destination.m_PixelStride || source.m_Width != destination.m_Width ||
        source.m_Height != destination.m_Height) {
        throw CmIntegrityError(NM_LOCATION(kFlip),
                               "Source and destination planes must have the same dimensions for mirroring", 1);
    }
    // The reduction comes before the pixel stride check, so a plane that needs only a copy is
    // accepted with strides the mirror would refuse.
    const std::int32_t reduced = ReduceAxis(source, axis);
    if (reduced < 0) {
        CopyPlaneContents(source, destination);
        return;
    }
    const std::int32_t ps = source.m_PixelStride;
    if (ps != 1 && ps != 3 && ps != 4)
        throw CmIntegrityError(NM_LOCATION(kFlip), "Mirroring is not supported for the given pixel stride", 1);
    RequireSizes(source, kFlip);
    CheckStatus(P::Mirror(source.m_Data, source.m_RowStride, destination.m_Data, destination.m_RowStride,
                          SizeOf(source), ps, reduced));
}

void CmImageBufferHelpers::FlipPlaneContents(const CmPlane& plane, std::int32_t axis) {
    const std::int32_t reduced = ReduceAxis(plane, axis);
    // In place there is nothing to copy: the pixels already are their own mirror image.
    if (reduced < 0) return;
    const std::int32_t ps = plane.m_PixelStride;
    if (ps != 1 && ps != 3 && ps != 4)
        throw CmIntegrityError(NM_LOCATION(kFlip), "Mirroring is not supported for the given pixel stride", 1);
    RequireSizes(plane, kFlip);
    CheckStatus(P::MirrorInPlace(plane.m_Data, plane.m_RowStride, SizeOf(plane), ps, reduced));
}

// Returns a view of one field inside the same pixel memory; nothing is copied, so writes through
// the result reach the plane passed in. Field 0 is the top field and any other value means the
// bottom one.
CmPlane CmImageBufferHelpers::GetFieldPlane(const CmPlane& plane, std::uint32_t interlacingFormat,
                                            const CmImageOrientation& orientation, std::uint32_t field) {
    CmImageOrientation normal = orientation;
    normal.Normalize();
    const bool flipped = normal.m_FlippedVertically;
    const std::uint32_t h = plane.m_Height;
    const bool top = field == 0;
    CmPlane result = plane;
    std::uint32_t start = 0;
    switch (interlacingFormat) {
        case 0:
            throw CmIntegrityError(NM_LOCATION(kField), "The image is progressive, and has no fields", 1);
        case 1:
        case 2:
            // The top field gets the extra row of an odd height: 5 rows split into 3 and 2. Which
            // field is shown first does not matter here, so formats 1 and 2 share this case.
            result.m_Height = top ? (h + 1) / 2 : h / 2;
            result.m_RowStride = plane.m_RowStride * 2;
            // In a flipped plane the picture's top row is stored last, so the top field holds the
            // rows with the parity of row h - 1. With h = 4 it starts at row 1 (rows 1, 3), with h
            // = 5 at row 0 (rows 0, 2, 4).
            start = flipped ? (top ? (h - 1) % 2 : h % 2) : (top ? 0 : 1);
            break;
        case 3:
        case 4:
            result.m_Height = top ? (h + 1) / 2 : h / 2;
            // Stacked fields keep the plane's row stride and differ only in where they start. With
            // h = 5 the top field is rows 0 to 2 and the bottom rows 3 and 4; flipped, the top is
            // rows 2 to 4 and the bottom rows 0 and 1.
            start = flipped ? (top ? h / 2 : 0) : (top ? 0 : (h + 1) / 2);
            break;
        // Formats 5 and 6 hold a single field, so the whole plane is the answer for that field and
        // asking for the other one is an error.
        case 5:
            if (!top) throw CmIntegrityError(NM_LOCATION(kField), "The image does not contain a bottom field", 1);
            return plane;
        case 6:
            if (top) throw CmIntegrityError(NM_LOCATION(kField), "The image does not contain a top field", 1);
            return plane;
        default:
            return plane;
    }
    // The address is taken from the original plane, because start counts rows in its undoubled
    // stride.
    result.m_Data = const_cast<std::uint8_t*>(static_cast<const CmPlane&>(plane).GetPixelAddress(0, start));
    return result;
}

void CmImageBufferHelpers::Resize(const CmPlane& source, const CmPlane& destination, std::int32_t interpolation) {
    if (source.m_PixelStride != destination.m_PixelStride)
        throw CmIntegrityError(NM_LOCATION(kResize), "Planes have different pixel strides", 3);
    const std::int32_t ps = source.m_PixelStride;
    if (ps != 1 && ps != 3 && ps != 4)
        throw CmIntegrityError(NM_LOCATION(kResize), "Resizing is not supported for the given pixel stride", 1);
    RequireSizes(source, kResize);
    // Source and destination may differ in size, so each needs its own check.
    RequireSizes(destination, kResize);
    CheckStatus(P::Resize(source.m_Data, source.m_RowStride, SizeOf(source), destination.m_Data,
                          destination.m_RowStride, SizeOf(destination), ps, interpolation));
}

void CmImageBufferHelpers::Rotate(const CmPlane& source, const CmPlane& destination) {
    if (source.m_PixelStride != destination.m_PixelStride)
        throw CmIntegrityError(NM_LOCATION(kRotate), "Planes have different pixel strides", 3);
    // A quarter turn swaps the sides: a 4x3 source needs a 3x4 destination.
    if (source.m_Height != destination.m_Width || source.m_Width != destination.m_Height)
        throw CmIntegrityError(NM_LOCATION(kRotate), "Planes have incompatible dimensions", 3);
    const std::int32_t ps = source.m_PixelStride;
    RequireSizes(source, kRotate);
    // A single row turned clockwise becomes a column with its left end on top. Using the pixel
    // stride as the source step makes each pixel a row of its own, so A B C is written downwards
    // as A, B, C.
    if (source.m_Height == 1) {
        CopyRows(source.m_Data, ps, destination.m_Data, destination.m_RowStride, static_cast<std::uint32_t>(ps),
                 source.m_Width);
        return;
    }
    // A single column goes the other way, one pixel per destination step. Clockwise, its bottom
    // end must come out on the left, so the row A B C from the copy is then mirrored to C B A.
    if (source.m_Width == 1) {
        CopyRows(source.m_Data, source.m_RowStride, destination.m_Data, destination.m_PixelStride,
                 static_cast<std::uint32_t>(ps), source.m_Height);
        FlipPlaneContents(destination, kAxisVertical);
        return;
    }
    if (ps != 1 && ps != 3 && ps != 4)
        throw CmIntegrityError(NM_LOCATION(kRotate), "Rotation is not supported for the given pixel stride", 1);
    CheckStatus(P::RotateRight(source.m_Data, source.m_RowStride, SizeOf(source), destination.m_Data,
                               destination.m_RowStride, ps));
}

void CmImageBufferHelpers::CopyAllocatorContents(const ImImageMemoryAllocation& source,
                                                 ImImageMemoryAllocation& destination) {
    if (source.GetColorFormat() != destination.GetColorFormat())
        throw CmIntegrityError(NM_LOCATION(kCopyAllocator), "Allocators have different formats", 2);
    const std::uint32_t n = source.GetNumberOfPlanes();
    // Planes are compared and copied one at a time, so a mismatch in a later plane throws after
    // the earlier ones have been written.
    for (std::uint32_t i = 0; i < n; ++i) CopyPlaneContents(source.GetPlane(i), destination.GetWriteablePlane(i));
}

bool CmImageBufferHelpers::RowsFitAlignment(const ImImageMemoryAllocation& allocator, std::uint32_t alignment) {
    const std::uint32_t n = allocator.GetNumberOfPlanes();
    if (n == 0) return false;
    if (alignment == 0) return true;
    for (std::uint32_t i = 0; i < n; ++i) {
        const CmPlane plane = allocator.GetPlane(i);
        // The stride must be exactly the smallest aligned one: with 30 row bytes and alignment 4,
        // a stride of 32 fits and 36 does not, although it is a multiple of 4.
        if (static_cast<std::uint64_t>(plane.m_RowStride) != AlignUp(plane.GetRowBytes(), alignment)) return false;
    }
    return true;
}

void CmImageBufferHelpers::SwapChannels(const ImImageMemoryAllocation& source, ImImageMemoryAllocation& destination) {
    const std::uint32_t sf = source.GetColorFormat(), df = destination.GetColorFormat();
    // Formats 0 and 1 have three bytes a pixel, 2 and 3 have four. Both sides must come from the
    // same pair, and the swap is done even when the two formats are equal.
    const bool three = sf <= 1 && df <= 1;
    const bool four = (sf == 2 || sf == 3) && (df == 2 || df == 3);
    // Planes are fetched only for a supported pair; otherwise empty records stand in and the test
    // below throws.
    const CmPlane s = (three || four) ? source.GetPlane(0) : CmPlane();
    const CmPlane d = (three || four) ? destination.GetWriteablePlane(0) : CmPlane();
    if ((!three && !four) || s.m_Width != d.m_Width || s.m_Height != d.m_Height)
        throw CmIntegrityError(NM_LOCATION(kSwap), "Unable to swap color channels between the given allocators", 0);
    RequireSizes(s, kSwap);
    // Index 4 lies outside the source channels 0 to 3 and selects the fill value 0 passed last, so
    // the bytes 10, 20, 30, 40 become 30, 20, 10, 0.
    static const int kOrder[4] = {2, 1, 0, 4};
    const std::int32_t c = three ? 3 : 4;
    CheckStatus(P::Reorder(s.m_Data, s.m_RowStride, c, d.m_Data, d.m_RowStride, c, SizeOf(s), kOrder, 0));
}

void CmImageBufferHelpers::SwapChannels(ImImageMemoryAllocation& allocator) {
    const std::uint32_t format = allocator.GetColorFormat();
    if (format > 3)
        throw CmIntegrityError(NM_LOCATION(kSwap), "Unable to swap color channels in the given format", 0);
    const CmPlane plane = allocator.GetWriteablePlane(0);
    RequireSizes(plane, kSwap);
    // Unlike the copying version, index 3 keeps the fourth byte: 10, 20, 30, 40 become 30, 20, 10,
    // 40.
    static const int kOrder[4] = {2, 1, 0, 3};
    const std::int32_t c = format <= 1 ? 3 : 4;
    CheckStatus(P::ReorderInPlace(plane.m_Data, plane.m_RowStride, c, SizeOf(plane), kOrder));
    allocator.FinishWriting();
    // Flipping the lowest bit moves to the partner format, 0 with 1 and 2 with 3, so the label
    // again matches the swapped bytes.
    allocator.ReinterpretFormat(format ^ 1u);
}

}  // namespace NmMediaProcessing
