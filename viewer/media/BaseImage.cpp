/*
 * Keeps an image's width and height beside an allocator that holds the planes with the pixels. The
 * size is a cached copy, taken from plane 0 or from the arguments of an allocation, so code that
 * changes the planes must update it too. The constructors and SetAllocator never leave m_Allocator
 * null, and the other methods use it without a check. Access to pixel data of an image that is not
 * valid ends in a CmIntegrityError.
 */
#include <string>

#include "media/Image.h"
#include "media/ImageBufferHelpers.h"
#include "media/ReferenceCountingImageAllocator.h"

namespace NmMediaProcessing {

namespace {
[[noreturn]] void NoImageData(const char* method) {
    throw CmIntegrityError(NM_LOCATION(method), "No valid image data", 1);
}
}  // namespace

CmBaseImage::CmBaseImage() : m_Allocator(std::make_unique<CmReferenceCountingImageAllocator>()) {
    InitializeImagePrimitives();
}

CmBaseImage::CmBaseImage(std::unique_ptr<ImImageMemoryAllocation> allocator) : m_Allocator(std::move(allocator)) {
    InitializeImagePrimitives();
    // A null argument gets the default allocator. One that already holds planes passes its size on
    // to the image.
    if (!m_Allocator) m_Allocator = std::make_unique<CmReferenceCountingImageAllocator>();
    TakeSize();
}

CmBaseImage::~CmBaseImage() = default;

void CmBaseImage::TakeSize() {
    if (m_Allocator->GetNumberOfPlanes() > 0) {
        const CmPlane first = m_Allocator->GetPlane(0);
        m_Width = first.m_Width;
        m_Height = first.m_Height;
    } else {
        m_Width = m_Height = 0;
    }
}

// The allocator object stays in place after its memory is released, so the image can be allocated
// again.
void CmBaseImage::Clear() {
    m_Width = m_Height = 0;
    m_Allocator->Release();
}

ImImageMemoryAllocation& CmBaseImage::Allocator() {
    if (!IsValid()) NoImageData("NmMediaProcessing::CmBaseImage::Allocator");
    return *m_Allocator;
}

const ImImageMemoryAllocation& CmBaseImage::Allocator() const {
    if (!IsValid()) NoImageData("NmMediaProcessing::CmBaseImage::Allocator");
    return *m_Allocator;
}

std::uint32_t CmBaseImage::GetColorFormat() const {
    if (!IsValid()) NoImageData("NmMediaProcessing::CmBaseImage::GetColorFormat");
    return m_Allocator->GetColorFormat();
}

// Unlike GetColorFormat this also answers for an empty image, with the allocator's default.
std::uint32_t CmBaseImage::GetAlignment() const {
    return IsValid() ? m_Allocator->GetAlignment() : m_Allocator->GetDefaultAlignment();
}

void CmBaseImage::Allocate(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat,
                           std::uint32_t alignment) {
    // Runs first, so if it throws, the attributes and the size keep their old values.
    m_Allocator->Allocate(width, height, colorFormat, alignment);
    ResetAttributes();
    m_Width = width;
    m_Height = height;
}

void CmBaseImage::SetAllocator(std::unique_ptr<ImImageMemoryAllocation> allocator) {
    if (!allocator || allocator.get() == m_Allocator.get()) {
        // When the argument is the allocator already in use, m_Allocator owns it too. Letting go
        // of it here prevents its deletion on return.
        allocator.release();
        return;
    }
    Clear();
    ResetAttributes();
    m_Allocator = std::move(allocator);
    TakeSize();
}

void CmBaseImage::CopyFrom(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat,
                           std::uint32_t alignment, const std::vector<SmSourcePlane>& planes) {
    constexpr const char* kWhere = "NmMediaProcessing::CmBaseImage::CopyFrom";
    // The alignment describes the row step of the source planes. The destination is allocated
    // without it and has its own stride.
    if (alignment == 0) alignment = m_Allocator->GetDefaultAlignment();
    if (colorFormat > 4) throw CmIntegrityError(NM_LOCATION(kWhere), "Invalid image format", 2);
    // Format 4 comes in three planes, formats 0 to 3 in one.
    if (planes.size() != (colorFormat == 4 ? 3u : 1u))
        throw CmIntegrityError(NM_LOCATION(kWhere), "Incorrect number of source planes for given format", 3);
    if (alignment > kMaxAlignment) throw CmIntegrityError(NM_LOCATION(kWhere), "Image alignment is out of range", 2);

    // Filled on the side, so a failure leaves this image untouched.
    CmReferenceCountingImageAllocator fresh;
    fresh.Allocate(width, height, colorFormat);
    for (std::uint32_t i = 0; i < fresh.GetNumberOfPlanes(); ++i) {
        const CmPlane plane = fresh.GetWriteablePlane(i);
        const std::uint64_t rowBytes = plane.GetRowBytes();
        const std::uint64_t step = AlignUp(rowBytes, alignment);
        // The last row needs no padding. Ten rows of 300 bytes at a step of 304 need 9 * 304 + 300
        // = 3036 bytes. The limit on step keeps the cast to a signed 32-bit value exact.
        const std::uint64_t needed = (plane.m_Height - 1) * step + rowBytes;
        if (!planes[i].m_Data || planes[i].m_Size < needed || step > 0x7FFFFFFFull)
            throw CmIntegrityError(NM_LOCATION(kWhere), "Source plane is too small for the given size", 3);
        CmImageBufferHelpers::CopyRows(planes[i].m_Data, static_cast<std::int32_t>(step), plane.m_Data,
                                       plane.m_RowStride, static_cast<std::uint32_t>(rowBytes), plane.m_Height);
    }
    fresh.FinishWriting();
    // Swapping hands over the new planes without a second copy, and the old ones leave with the
    // local allocator.
    if (auto* counted = dynamic_cast<CmReferenceCountingImageAllocator*>(m_Allocator.get())) {
        counted->Swap(fresh);
    } else {
        m_Allocator->CopyFrom(fresh);  // a static view takes the pixels into its buffers
        m_Allocator->FinishWriting();
    }
    ResetAttributes();
    m_Width = width;
    m_Height = height;
}

void CmBaseImage::ReleaseIfShared() {
    const std::uint32_t n = m_Allocator->GetNumberOfPlanes();
    for (std::uint32_t i = 0; i < n; ++i) {
        if (m_Allocator->IsSharedPlane(i)) {
            // One shared plane is enough to give up the whole image, which is empty afterwards.
            // The loop must end here, since n no longer matches the released planes.
            Clear();
            return;
        }
    }
}

}  // namespace NmMediaProcessing
