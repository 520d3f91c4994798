/*
 * Turns an image a quarter clockwise by rotating each plane into a result with width and height
 * swapped, then corrects the attributes that depend on direction. Format 4 images with an odd side
 * are converted first, and the converted copy is turned instead.
 */
#include "media/ImageBufferHelpers.h"
#include "media/ImageColorFormatConvert.h"
#include "media/ImageTransformations.h"

namespace NmMediaProcessing {

void CmImageRotate90Right::Execute(const CmImage& source, CmImage& destination) {
    if (source.IsValid() && source.GetColorFormat() == 4 && ((source.GetWidth() | source.GetHeight()) & 1u) != 0) {
        CmImage converted;
        CmImageColorFormatConvert(1, 0).Execute(source, converted);
        CmImageTransformation::ExecuteInPlace(converted);
        destination = converted;
        return;
    }
    if (&source == &destination) {
        CmImageTransformation::ExecuteInPlace(destination);
        return;
    }
    const ImImageMemoryAllocation& in = source.Allocator();
    // Checked before allocating: a quarter turn would make columns of the rows that the two fields
    // share.
    if (source.GetStandardAttributes().m_InterlacingFormat != kProgressive)
        throw CmIntegrityError(NM_LOCATION("NmMediaProcessing::CmImageRotate90Right::Execute"),
                               "Cannot rotate interlaced images", 1);
    CmImage result;
    result.Allocate(source.GetHeight(), source.GetWidth(), in.GetColorFormat());
    for (std::uint32_t i = 0; i < in.GetNumberOfPlanes(); ++i) {
        CmImageBufferHelpers::Rotate(in.GetPlane(i), result.Allocator().GetWriteablePlane(i));
    }
    result.Allocator().FinishWriting();
    result.CopyAttributesFrom(source);
    CmStandardImageAttributes& attributes = result.GetStandardAttributes();
    attributes.m_Orientation.AddQuarterTurns(1);
    // Width and height trade places, so the ratio inverts: 2.0 becomes 0.5.
    attributes.m_Aspect = 1.0 / attributes.m_Aspect;
    destination = result;
}

}  // namespace NmMediaProcessing
