/*
 * Cuts a rectangle out of an image, either into a destination or in place. Both paths check the
 * origin, crop an allocator that is not yet part of the result image, and only then install it, so
 * a rectangle that fails the bounds test leaves the old picture in place. The kind of allocator
 * decides how the pixels are reached. A 4:2:0 image with an odd origin is first converted to
 * format 1, and the result stays in that format.
 */
#include <memory>
#include <typeinfo>

#include "media/ImageColorFormatConvert.h"
#include "media/ImageTransformations.h"
#include "media/ReferenceCountingImageAllocator.h"
#include "media/StaticImageAllocator.h"

namespace NmMediaProcessing {

CmImageCrop::CmImageCrop(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height)
    : m_X(x), m_Y(y), m_Width(width), m_Height(height) {
    // Sizes from 1 to kMaxImageSide pass. Whether the rectangle lies inside a given picture is not
    // known until one is supplied, so that test is left to the allocator's Crop.
    if (width == 0 || width > kMaxImageSide)
        throw CmIntegrityError(NM_LOCATION("NmMediaProcessing::CmImageCrop::CmImageCrop"),
                               "Cropping area width out of range", 2);
    if (height == 0 || height > kMaxImageSide)
        throw CmIntegrityError(NM_LOCATION("NmMediaProcessing::CmImageCrop::CmImageCrop"),
                               "Cropping area height out of range", 2);
}

// A negative origin would wrap into a huge unsigned offset.
void CmImageCrop::CheckOrigin(const char* method) const {
    if (m_X < 0 || m_Y < 0) throw CmIntegrityError(NM_LOCATION(method), "Clipping region is outside plane", 3);
}

void CmImageCrop::Execute(const CmImage& source, CmImage& destination) {
    constexpr const char* kWhere = "NmMediaProcessing::CmImageCrop::Execute";
    CheckOrigin(kWhere);
    // One chroma sample serves a 2x2 block, so a crop can start only on an even column and row.
    // With x = 3 the first column would be the right half of the block covering columns 2 and 3.
    if (source.IsValid() && source.GetColorFormat() == 4 && (m_X % 2 != 0 || m_Y % 2 != 0)) {
        CmImage converted;
        CmImageColorFormatConvert(1, 0).Execute(source, converted);
        // The converted image has format 1, so this call takes the ordinary path whatever the
        // origin.
        ExecuteInPlace(converted);
        destination = converted;
        return;
    }
    if (&source == &destination) {
        ExecuteInPlace(destination);
        return;
    }
    const ImImageMemoryAllocation& in = source.Allocator();
    auto cropped = std::make_unique<CmReferenceCountingImageAllocator>();
    if (typeid(in) == typeid(CmReferenceCountingImageAllocator)) {
        cropped->CopyFrom(in);
        cropped->Crop(static_cast<std::uint32_t>(m_X), static_cast<std::uint32_t>(m_Y), m_Width, m_Height);
    } else {
        // The source is const, so the crop is applied to a view laid over it, and the result then
        // copies from the cropped view.
        CmStaticImageAllocator view(in);
        view.Allocate(source.GetWidth(), source.GetHeight(), in.GetColorFormat(), 0);
        view.Crop(static_cast<std::uint32_t>(m_X), static_cast<std::uint32_t>(m_Y), m_Width, m_Height);
        cropped->CopyFrom(view);
    }
    CmImage result(std::move(cropped));
    result.CopyAttributesFrom(source);
    // The destination is not touched before this line, so an exception above leaves it as it was.
    destination = result;
}

void CmImageCrop::ExecuteInPlace(CmImage& image) {
    constexpr const char* kWhere = "NmMediaProcessing::CmImageCrop::ExecuteInPlace";
    CheckOrigin(kWhere);
    if (image.GetColorFormat() == 4 && (m_X % 2 != 0 || m_Y % 2 != 0)) {
        CmImageTransformation::ExecuteInPlace(image);
        return;
    }
    const std::uint32_t x = static_cast<std::uint32_t>(m_X), y = static_cast<std::uint32_t>(m_Y);
    ImImageMemoryAllocation& in = image.Allocator();
    std::unique_ptr<ImImageMemoryAllocation> cropped;
    if (typeid(in) == typeid(CmReferenceCountingImageAllocator)) {
        auto counted = std::make_unique<CmReferenceCountingImageAllocator>();
        counted->CopyFrom(in);
        counted->Crop(x, y, m_Width, m_Height);
        cropped = std::move(counted);
    } else if (typeid(in) == typeid(CmStaticImageAllocator)) {
        // The image keeps addressing the caller's memory.
        auto view = std::make_unique<CmStaticImageAllocator>(in);
        view->Crop(x, y, m_Width, m_Height);
        cropped = std::move(view);
    } else {
        CmStaticImageAllocator view(in);
        view.Allocate(image.GetWidth(), image.GetHeight(), in.GetColorFormat(), 0);
        view.Crop(x, y, m_Width, m_Height);
        auto counted = std::make_unique<CmReferenceCountingImageAllocator>();
        counted->CopyFrom(view);
        cropped = std::move(counted);
    }
    // The attributes are taken before the allocator is exchanged and put back afterwards, so they
    // survive whatever SetAllocator does to them. The reference named in belongs to the allocator
    // being replaced and must not be used after that call.
    CmStandardImageAttributes saved = image.GetStandardAttributes();
    CmImage keeper;
    keeper.CopyAttributesFrom(image);
    image.SetAllocator(std::move(cropped));
    image.CopyAttributesFrom(keeper);
    image.SetAttributes(saved);
}

}  // namespace NmMediaProcessing
