/*
 * Turns a picture upside down and toggles the vertical flip flag in its orientation, so the
 * attributes keep up with the stored pixels. Execute writes the flipped planes into a new image,
 * while ExecuteInPlace works on the image's own planes. A 4:2:0 picture of odd height goes through
 * format 1 first, and Execute leaves its result in that format.
 */
#include "media/ImageBufferHelpers.h"
#include "media/ImageColorFormatConvert.h"
#include "media/ImageTransformations.h"

namespace NmMediaProcessing {

void CmImageFlipVertically::Execute(const CmImage& source, CmImage& destination) {
    // With height 5 the chroma rows cover luma rows 0-1, 2-3 and 4 alone. After a flip the single
    // row would come first, and the chroma rows would no longer line up with pairs of luma rows.
    if (source.IsValid() && source.GetColorFormat() == 4 && source.GetHeight() % 2 != 0) {
        CmImage converted;
        CmImageColorFormatConvert(1, 0).Execute(source, converted);
        ExecuteInPlace(converted);
        destination = converted;
        return;
    }
    if (&source == &destination) {
        ExecuteInPlace(destination);
        return;
    }
    const ImImageMemoryAllocation& in = source.Allocator();
    CmImage result;
    result.Allocate(source.GetWidth(), source.GetHeight(), in.GetColorFormat());
    for (std::uint32_t i = 0; i < in.GetNumberOfPlanes(); ++i) {
        CmImageBufferHelpers::FlipPlaneContents(in.GetPlane(i), result.Allocator().GetWriteablePlane(i), kAxisHorizontal);
    }
    result.Allocator().FinishWriting();
    result.CopyAttributesFrom(source);
    // The flag is toggled after CopyAttributesFrom, which would otherwise overwrite it with the
    // source's value. Toggling instead of setting means that a second flip restores the first
    // state.
    CmImageOrientation& orientation = result.GetStandardAttributes().m_Orientation;
    orientation.m_FlippedVertically = !orientation.m_FlippedVertically;
    destination = result;
}

void CmImageFlipVertically::ExecuteInPlace(CmImage& image) {
    if (image.GetColorFormat() == 4 && image.GetHeight() % 2 != 0) {
        CmImageTransformation::ExecuteInPlace(image);
        return;
    }
    ImImageMemoryAllocation& allocator = image.Allocator();
    // Every plane is made private first: a failing copy on write then
    // leaves no plane flipped.
    CmPlane planes[3];
    const std::uint32_t n = allocator.GetNumberOfPlanes();
    for (std::uint32_t i = 0; i < n && i < 3; ++i) planes[i] = allocator.GetWriteablePlane(i);
    for (std::uint32_t i = 0; i < n && i < 3; ++i) CmImageBufferHelpers::FlipPlaneContents(planes[i], kAxisHorizontal);
    // The pointers in planes must not be written through after this call, because later copies may
    // share the pixels.
    allocator.FinishWriting();
    CmImageOrientation& orientation = image.GetStandardAttributes().m_Orientation;
    orientation.m_FlippedVertically = !orientation.m_FlippedVertically;
}

}  // namespace NmMediaProcessing
