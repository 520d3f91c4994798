/*
 * Copies images, splits interlaced ones into two fields, and supplies the default forms of a
 * transformation. A copy has two halves: the allocator takes over the pixels, and
 * CopyAttributesFrom brings the attributes, which exist only when the source is itself a CmImage.
 * Results are built in local images and assigned at the end.
 */
#include "media/Image.h"

#include "media/ImageBufferHelpers.h"
#include "media/ImageColorFormatConvert.h"
#include "media/ReferenceCountingImageAllocator.h"

namespace NmMediaProcessing {

CmImage::CmImage() = default;

CmImage::CmImage(std::unique_ptr<ImImageMemoryAllocation> allocator) : CmBaseImage(std::move(allocator)) {}

// The cast picks the constructor below; without it this one would delegate to itself.
CmImage::CmImage(const CmImage& source) : CmImage(static_cast<const CmBaseImage&>(source)) {}

CmImage::CmImage(const CmBaseImage& source) {
    if (source.IsValid()) {
        m_Allocator->CopyFrom(source.RawAllocator());
        m_Width = source.GetWidth();
        m_Height = source.GetHeight();
    }
    CopyAttributesFrom(source);
}

CmImage& CmImage::operator=(const CmImage& source) {
    AssignFrom(source);
    return *this;
}

CmImage& CmImage::operator=(const CmBaseImage& source) {
    AssignFrom(source);
    return *this;
}

// The pixels go first, so if that copy throws, the size and attributes are still the old ones. An
// invalid source releases the memory held here.
void CmImage::AssignFrom(const CmBaseImage& source) {
    if (&source == this) return;
    if (source.IsValid()) {
        m_Allocator->CopyFrom(source.RawAllocator());
    } else {
        m_Allocator->Release();
    }
    m_Width = source.GetWidth();
    m_Height = source.GetHeight();
    CopyAttributesFrom(source);
}

CmImage::~CmImage() = default;

// The attributes go with the pixels, so the next picture doesn't inherit this one's orientation or
// interlacing.
void CmImage::Clear() {
    CmBaseImage::Clear();
    ResetAttributes();
}

void CmImage::ResetAttributes() {
    m_Extra.reset();
    m_Attributes = CmStandardImageAttributes();
}

void CmImage::CopyAttributesFrom(const CmBaseImage& source) {
    const auto* image = dynamic_cast<const CmImage*>(&source);
    // A source that is not a CmImage has no attributes to give, and those already here stay.
    if (!image || image == this) return;
    m_Attributes = image->m_Attributes;
    if (image->m_Extra) {
        // Cloned, so that each image owns its m_Extra.
        m_Extra.reset(image->m_Extra->Clone());
    } else {
        m_Extra.reset();
    }
}

void CmImage::SplitFields(CmImage& first, CmImage& second) const {
    constexpr const char* kWhere = "NmMediaProcessing::CmImage::SplitFields";
    // Colour format 4 is split directly only if both fields get an even height; 6 rows would give
    // fields of 3. Otherwise the image is converted to format 1 and split, and the recursion stops
    // there because the format is no longer 4.
    if (IsValid() && GetColorFormat() == 4 && GetHeight() % 4 != 0) {
        CmImage converted;
        CmImageColorFormatConvert(1, 0).Execute(*this, converted);
        converted.SplitFields(first, second);
        return;
    }
    // Past these checks only formats 1 to 4 remain, the ones that hold both fields.
    const std::uint32_t format = m_Attributes.m_InterlacingFormat;
    if (format > 6) throw CmIntegrityError(NM_LOCATION(kWhere), "Unknown interlacing format", 0);
    if (format == 0)
        throw CmIntegrityError(NM_LOCATION(kWhere), "Cannot split fields in an image that is not interlaced", 2);
    if (format == 5) throw CmIntegrityError(NM_LOCATION(kWhere), "Image doesn't contain a bottom field", 2);
    if (format == 6) throw CmIntegrityError(NM_LOCATION(kWhere), "Image doesn't contain a top field", 2);
    const ImImageMemoryAllocation& source = Allocator();
    if (m_Height < 2) throw CmIntegrityError(NM_LOCATION(kWhere), "An image of height 1 doesn't contain two fields", 1);

    CmImage top, bottom;
    // The top field takes the spare row of an odd height: 5 rows become 3 and 2.
    top.Allocate(m_Width, (m_Height + 1) / 2, source.GetColorFormat());
    bottom.Allocate(m_Width, m_Height / 2, source.GetColorFormat());
    for (std::uint32_t i = 0; i < source.GetNumberOfPlanes(); ++i) {
        const CmPlane plane = source.GetPlane(i);
        CmImageBufferHelpers::CopyPlaneContents(
            CmImageBufferHelpers::GetFieldPlane(plane, format, m_Attributes.m_Orientation, 0),
            top.Allocator().GetWriteablePlane(i));
        CmImageBufferHelpers::CopyPlaneContents(
            CmImageBufferHelpers::GetFieldPlane(plane, format, m_Attributes.m_Orientation, 1),
            bottom.Allocator().GetWriteablePlane(i));
    }
    top.Allocator().FinishWriting();
    bottom.Allocator().FinishWriting();
    top.CopyAttributesFrom(*this);
    bottom.CopyAttributesFrom(*this);
    // Set after the attributes are copied, which would otherwise bring back the interlaced format.
    top.m_Attributes.m_InterlacingFormat = kTopFieldOnly;
    bottom.m_Attributes.m_InterlacingFormat = kBottomFieldOnly;
    // Formats 2 and 4 return the bottom field first. The outputs are written only now, so an
    // earlier failure leaves them alone and either may be this very image.
    const bool bottomFirst = format == 2 || format == 4;
    first = bottomFirst ? bottom : top;
    second = bottomFirst ? top : bottom;
}

// Both defaults build the result on the side and assign it last, so a
// failure leaves the destination (or the image) as it was.
void CmImageTransformation::Execute(const CmImage& source, CmImage& destination) {
    CmImage result(source);
    // The two defaults call each other, so a derived class must override at least one or they
    // recurse without end.
    ExecuteInPlace(result);
    destination = result;
}

void CmImageTransformation::ExecuteInPlace(CmImage& image) {
    const CmImage copy(image);
    CmImage result;
    Execute(copy, result);
    image = result;
}

// The buffer grows but never shrinks, and keeps old contents. A later, larger request may move it,
// which ends the use of pointers given out before.
std::uint8_t* CmImageTransformation::GetScratchBuffer(std::size_t size) {
    if (m_Scratch.size() < size) m_Scratch.resize(size);
    return m_Scratch.data();
}

}  // namespace NmMediaProcessing
