/*
 * Scales an image plane by plane with one interpolation, chosen from the source size and shared by
 * the planes. Format 4 images with an odd side, before or after scaling, are converted first and
 * sent through the same method again. The pixel aspect is adjusted last, after the source's
 * attributes have been copied over.
 */
#include "media/ImageBufferHelpers.h"
#include "media/ImageColorFormatConvert.h"
#include "media/ImageTransformations.h"

namespace NmMediaProcessing {

CmImageResize::CmImageResize(std::uint32_t width, std::uint32_t height, bool keepAspect)
    : m_Width(width), m_Height(height), m_KeepAspect(keepAspect) {
    if (width == 0 || width > kMaxImageSide)
        throw CmIntegrityError(NM_LOCATION("NmMediaProcessing::CmImageResize::CmImageResize"),
                               "Resized width out of range", 2);
    if (height == 0 || height > kMaxImageSide)
        throw CmIntegrityError(NM_LOCATION("NmMediaProcessing::CmImageResize::CmImageResize"),
                               "Resized height out of range", 2);
}

std::int32_t CmImageResize::ChooseInterpolation(std::uint32_t sourceWidth, std::uint32_t sourceHeight) const {
    if ((m_Options & kResizeForQuality) == 0) return kInterLinear;
    // One growing side is enough: 100x100 to 200x50 takes Lanczos although the height shrinks. An
    // unchanged size takes area averaging.
    return (sourceWidth < m_Width || sourceHeight < m_Height) ? kInterLanczos : kInterSuper;
}

void CmImageResize::Execute(const CmImage& source, CmImage& destination) {
    if (&source == &destination) {
        CmImageTransformation::ExecuteInPlace(destination);
        return;
    }
    const std::uint32_t sw = source.GetWidth(), sh = source.GetHeight();
    // OR-ing the four sides leaves the lowest bit set if at least one is odd, so 640x480 to
    // 320x241 takes this detour.
    if (source.IsValid() && source.GetColorFormat() == 4 &&
        ((m_Width | m_Height | sw | sh) & 1u) != 0) {
        CmImage converted;
        CmImageColorFormatConvert(1, 0).Execute(source, converted);
        Execute(converted, destination);
        return;
    }
    const ImImageMemoryAllocation& in = source.Allocator();
    const std::int32_t interpolation = ChooseInterpolation(sw, sh);
    CmImage result;
    result.Allocate(m_Width, m_Height, in.GetColorFormat());
    for (std::uint32_t i = 0; i < in.GetNumberOfPlanes(); ++i) {
        CmImageBufferHelpers::Resize(in.GetPlane(i), result.Allocator().GetWriteablePlane(i), interpolation);
    }
    result.Allocator().FinishWriting();
    result.CopyAttributesFrom(source);
    if (!m_KeepAspect) {
        // Stretching 200x100 to 100x100 gives 0.5 and 1.0, so the stored aspect halves. With
        // m_KeepAspect set, the copied value stays.
        const double horizontal = static_cast<double>(m_Width) / sw;
        const double vertical = static_cast<double>(m_Height) / sh;
        result.GetStandardAttributes().m_Aspect = source.GetStandardAttributes().m_Aspect * horizontal / vertical;
    }
    destination = result;
}

}  // namespace NmMediaProcessing
