/*
 * Bounds-checked pixel addressing and cropping for plane records; neither one copies or owns
 * pixels.
 */
#include "media/ImageMemoryAllocationInterface.h"

namespace NmMediaProcessing {

namespace {
constexpr const char* kAddress = "NmMediaProcessing::ImImageMemoryAllocation::CmPlane::GetPixelAddress";
constexpr const char* kCrop = "NmMediaProcessing::ImImageMemoryAllocation::CmPlane::Crop";
}  // namespace

const std::uint8_t* CmPlane::GetPixelAddress(std::uint32_t x, std::uint32_t y) const {
    if (x >= m_Width) throw CmIntegrityError(NM_LOCATION(kAddress), "Argument x out of range", 2);
    if (y >= m_Height) throw CmIntegrityError(NM_LOCATION(kAddress), "Argument y out of range", 2);
    // The casts come before the products: an unsigned x times a negative 32-bit stride would
    // otherwise turn into a huge positive offset.
    return m_Data + static_cast<std::ptrdiff_t>(x) * m_PixelStride + static_cast<std::ptrdiff_t>(y) * m_RowStride;
}

std::uint8_t* CmPlane::GetPixelAddress(std::uint32_t x, std::uint32_t y) {
    return const_cast<std::uint8_t*>(static_cast<const CmPlane*>(this)->GetPixelAddress(x, y));
}

void CmPlane::Crop(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) throw CmIntegrityError(NM_LOCATION(kCrop), "Clipping region is empty", 2);
    // 64-bit sums: x + width must not wrap past the test.
    if (static_cast<std::uint64_t>(x) + width > m_Width || static_cast<std::uint64_t>(y) + height > m_Height) {
        throw CmIntegrityError(NM_LOCATION(kCrop), "Clipping region is outside plane", 3);
    }
    // Only the start and the size change. The strides stay, so the cropped plane still steps over
    // the full rows of the old one. Cropping at x = 2, y = 1 with strides 3 and 300 moves the
    // start by 306 bytes. Both tests come first, so a refused crop leaves the record unchanged.
    m_Data += static_cast<std::ptrdiff_t>(x) * m_PixelStride + static_cast<std::ptrdiff_t>(y) * m_RowStride;
    m_Width = width;
    m_Height = height;
}

}  // namespace NmMediaProcessing
