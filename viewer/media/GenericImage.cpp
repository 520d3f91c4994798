/*
 * Keeps one picture in m_Image and mirrors its size, stride, format, flip and pixel address in
 * plain members, which the getters read. A change goes to m_Image first, then Refresh rebuilds the
 * mirror, turning pixels that are not already R,G,B into B,G,R. Rejected input and failed
 * allocations end in Empty, so a null m_Pixels is the one sign that no picture is held. Locked
 * methods call one another, which the recursive lock permits, while the Unlocked forms leave
 * locking to their caller.
 */
#include "media/GenericImage.h"

#include <cstring>
#include <new>

#include "media/ImageBufferHelpers.h"
#include "media/ImageColorFormatConvert.h"
#include "media/ImagePrimitives.h"

namespace NmGenericImage {

using NmMediaProcessing::CmBaseImage;
using NmMediaProcessing::CmImage;
using NmThread::CmScopedLock;

// A result of 0 marks an unknown format, and callers treat it as a refusal.
std::uint32_t BytesPerPixel(std::int32_t pixelFormat) {
    switch (pixelFormat) {
        case 0: case 1: return 1;
        case 2: case 3: return 3;
        case 4: case 5: return 4;
        default: return 0;
    }
}

CmGenericImage::CmGenericImage() { NmMediaProcessing::InitializeImagePrimitives(); }

// Delegating first gives a complete empty object, which is what remains if the source is empty or
// the copy fails.
CmGenericImage::CmGenericImage(const CmGenericImage& source) : CmGenericImage() {
    if (&source == this) return;
    CmScopedLock lock(m_Lock);
    if (!CopyStep(source)) Empty();
}

CmGenericImage& CmGenericImage::operator=(const CmGenericImage& source) {
    if (&source == this) return *this;
    CmScopedLock lock(m_Lock);
    if (!CopyStep(source)) Empty();
    return *this;
}

CmGenericImage::~CmGenericImage() { m_Image.Clear(); }

// Takes no lock itself; callers already hold it.
void CmGenericImage::Empty() {
    m_Image.Clear();
    m_Width = m_Height = m_Stride = 0;
    m_Pixels = nullptr;
    m_Flipped = false;
    m_PixelFormat = kPixelFormatBGR;
}

// Has to follow each replacement of m_Image, or the mirrored members would describe the old
// picture. An invalid image empties the object.
void CmGenericImage::Refresh() {
    if (!m_Image.IsValid()) {
        Empty();
        return;
    }
    m_Width = m_Image.GetWidth();
    m_Height = m_Image.GetHeight();
    if (m_Image.GetColorFormat() == 0) {
        m_PixelFormat = kPixelFormatRGB;
    } else {
        NmMediaProcessing::CmImageColorFormatConvert(1, 0).ExecuteInPlace(m_Image);
        m_PixelFormat = kPixelFormatBGR;
    }
    // Read after the conversion, which may leave the image in different memory with a different
    // stride.
    const NmMediaProcessing::CmPlane plane = m_Image.Allocator().GetPlane(0);
    m_Stride = static_cast<std::uint32_t>(plane.m_RowStride);
    m_Pixels = plane.m_Data;
    m_Flipped = m_Image.GetStandardAttributes().m_Orientation.m_FlippedVertically;
}

// Makes a deep copy: allocate, then copy bytes, then attributes. The caller holds this object's
// lock and the source's is taken here, so the source can't change midway.
bool CmGenericImage::CopyStep(const CmGenericImage& source) {
    CmScopedLock lock(source.m_Lock);
    if (!source.m_Pixels) return true;  // an empty source changes nothing
    if (!AllocateUnlocked(source.m_Width, source.m_Height, source.m_Flipped, source.m_PixelFormat)) return false;
    const std::uint64_t bytes = std::uint64_t{source.m_Stride} * source.m_Height;
    // A new buffer smaller than the source's bytes stops here, before memcpy could run past its
    // end.
    if (std::uint64_t{m_Stride} * m_Height < bytes) return false;
    std::memcpy(GetWriteableData(), source.m_Pixels, static_cast<std::size_t>(bytes));
    m_Image.Allocator().FinishWriting();
    // Replaces the attributes of the fresh image as a whole. m_Flipped needs no update, as
    // AllocateUnlocked already set it from the same source.
    m_Image.GetStandardAttributes() = source.m_Image.GetStandardAttributes();
    return true;
}

bool CmGenericImage::IsValid() const {
    CmScopedLock lock(m_Lock);
    return m_Pixels != nullptr;
}

std::uint32_t CmGenericImage::GetWidth() const {
    CmScopedLock lock(m_Lock);
    return m_Width;
}

std::uint32_t CmGenericImage::GetHeight() const {
    CmScopedLock lock(m_Lock);
    return m_Height;
}

std::int32_t CmGenericImage::GetPixelFormat() const {
    CmScopedLock lock(m_Lock);
    return m_PixelFormat;
}

bool CmGenericImage::IsFlippedVertically() const {
    CmScopedLock lock(m_Lock);
    return m_Flipped;
}

bool CmGenericImage::GetData(const std::uint8_t*& data, std::uint32_t& size) const {
    CmScopedLock lock(m_Lock);
    if (!m_Pixels) return false;
    data = m_Pixels;
    size = m_Stride * m_Height;
    return true;
}

// All values are read under one lock and so belong to the same picture, which a series of single
// getters can't promise. On false no output is written.
bool CmGenericImage::GetImageInfo(std::uint32_t& width, std::uint32_t& height, std::uint32_t& bytesPerPixel,
                                  std::uint32_t& stride, bool& flipped, std::int32_t& pixelFormat) const {
    CmScopedLock lock(m_Lock);
    if (!m_Pixels || BytesPerPixel(m_PixelFormat) == 0) return false;
    width = m_Width;
    height = m_Height;
    bytesPerPixel = BytesPerPixel(m_PixelFormat);
    stride = m_Stride;
    flipped = m_Flipped;
    pixelFormat = m_PixelFormat;
    return true;
}

bool CmGenericImage::GetImageData(const std::uint8_t*& data, std::uint32_t& size, std::uint32_t& width,
                                  std::uint32_t& height, std::uint32_t& bytesPerPixel, std::uint32_t& stride,
                                  bool& flipped, std::int32_t& pixelFormat) const {
    CmScopedLock lock(m_Lock);
    return GetImageDataUnlocked(data, size, width, height, bytesPerPixel, stride, flipped, pixelFormat);
}

bool CmGenericImage::GetImageDataUnlocked(const std::uint8_t*& data, std::uint32_t& size, std::uint32_t& width,
                                          std::uint32_t& height, std::uint32_t& bytesPerPixel,
                                          std::uint32_t& stride, bool& flipped, std::int32_t& pixelFormat) const {
    if (!m_Pixels || BytesPerPixel(m_PixelFormat) == 0) return false;
    data = m_Pixels;
    size = m_Stride * m_Height;
    width = m_Width;
    height = m_Height;
    bytesPerPixel = BytesPerPixel(m_PixelFormat);
    stride = m_Stride;
    flipped = m_Flipped;
    pixelFormat = m_PixelFormat;
    return true;
}

// An image in another colour format is converted in m_Image only; the argument is const and stays
// as it was. An invalid image empties this object.
void CmGenericImage::SetImage(const CmBaseImage& image) {
    CmScopedLock lock(m_Lock);
    m_Image = image;
    Refresh();
}

// The order counts: m_Image must have taken the picture before the argument is told to let go of
// it.
void CmGenericImage::AdoptImage(CmBaseImage& image) {
    CmScopedLock lock(m_Lock);
    m_Image = image;
    image.ReleaseIfShared();
    Refresh();
}

CmImage CmGenericImage::DetachImage() {
    CmScopedLock lock(m_Lock);
    // The copy has to be made before Empty clears m_Image.
    CmImage copy(m_Image);
    Empty();
    return copy;
}

CmImage CmGenericImage::GetImage() const {
    CmScopedLock lock(m_Lock);
    return CmImage(m_Image);
}

bool CmGenericImage::Allocate(std::uint32_t width, std::uint32_t height, bool flipped, std::int32_t pixelFormat) {
    CmScopedLock lock(m_Lock);
    return AllocateUnlocked(width, height, flipped, pixelFormat);
}

// Accepts the two three-byte formats, passed on as colour formats 0 (R,G,B) and 1 (B,G,R). Any
// failure reported here also drops the picture held before; exceptions other than the two kinds
// caught pass through.
bool CmGenericImage::AllocateUnlocked(std::uint32_t width, std::uint32_t height, bool flipped,
                                      std::int32_t pixelFormat) {
    if (pixelFormat != kPixelFormatRGB && pixelFormat != kPixelFormatBGR) {
        Empty();
        return false;
    }
    try {
        m_Image.Allocate(width, height, pixelFormat == kPixelFormatRGB ? 0 : 1);
        Refresh();
        // Must come after Refresh, which overwrites m_Flipped with the flag stored in the image.
        SetFlippedVertically(flipped);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const NmError::CmError&) {
    }
    Empty();
    return false;
}

std::uint8_t* CmGenericImage::GetWriteableData() {
    CmScopedLock lock(m_Lock);
    if (!m_Pixels) return nullptr;
    std::uint8_t* data = m_Image.Allocator().GetWriteablePlane(0).m_Data;
    // The writeable plane may lie at another address than the one read so far, so m_Pixels has to
    // follow it or readers would see the old pixels.
    m_Pixels = data;
    return data;
}

bool CmGenericImage::SetImageData(const std::uint8_t* data, std::uint32_t size, std::uint32_t width,
                                  std::uint32_t height, std::uint32_t stride, bool flipped, std::int32_t pixelFormat) {
    CmScopedLock lock(m_Lock);
    return SetImageDataUnlocked(data, size, width, height, stride, flipped, pixelFormat);
}

// Takes packed pixels whose stride some power-of-two alignment can explain. Refused input doesn't
// just return false: it also empties the object.
bool CmGenericImage::SetImageDataUnlocked(const std::uint8_t* data, std::uint32_t size, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t stride, bool flipped,
                                          std::int32_t pixelFormat) {
    if (!data || size == 0 || width == 0 || height == 0 || stride == 0 ||
        (pixelFormat != kPixelFormatRGB && pixelFormat != kPixelFormatBGR)) {
        Empty();
        return false;
    }
    const std::uint64_t rowBytes = std::uint64_t{width} * BytesPerPixel(pixelFormat);
    std::uint32_t alignment = 0;
    // Looks for the smallest alignment that turns the row length into the given stride. Five
    // pixels make 15 bytes: stride 16 matches at alignment 2, whereas stride 20 matches none,
    // since 15 aligns to 16 and then to 32. A stride shorter than the row fails the same way.
    for (std::uint64_t a = 1; a <= NmMediaProcessing::kMaxAlignment; a *= 2) {
        if (NmMediaProcessing::AlignUp(rowBytes, a) == stride) {
            alignment = static_cast<std::uint32_t>(a);
            break;
        }
    }
    // 64 bits: stride x height of a large picture wraps 32.
    if (alignment == 0 || std::uint64_t{stride} * height > size) {
        Empty();
        return false;
    }
    try {
        m_Image.CopyFrom(width, height, pixelFormat == kPixelFormatRGB ? 0 : 1, alignment, {{data, size}});
        Refresh();
        // Again after Refresh, so that the caller's flag wins over the stored one.
        SetFlippedVertically(flipped);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const NmError::CmError&) {
    }
    Empty();
    return false;
}

// Moves no pixels; it only changes how the rows are to be read. The flag is also written into the
// image, so that GetImage and DetachImage hand it on and a later Refresh finds it.
void CmGenericImage::SetFlippedVertically(bool flipped) {
    CmScopedLock lock(m_Lock);
    m_Flipped = flipped;
    if (m_Image.IsValid()) {
        bool& stored = m_Image.GetStandardAttributes().m_Orientation.m_FlippedVertically;
        if (stored != flipped) stored = flipped;
    }
}

bool CmGenericImage::CopyTo(std::uint8_t* buffer, std::uint32_t size, std::uint32_t stride, bool flipped) const {
    if (!buffer || size == 0 || stride == 0) return false;
    CmScopedLock lock(m_Lock);
    return CopyToUnlocked(buffer, size, stride, flipped);
}

// Copies the rows as they are held, then mirrors the caller's buffer if it wants the other
// orientation; the held pixels are not altered. A false from the mirroring step leaves the buffer
// already written.
bool CmGenericImage::CopyToUnlocked(std::uint8_t* buffer, std::uint32_t size, std::uint32_t stride,
                                    bool flipped) const {
    namespace P = NmMediaProcessing::NmPrimitives;
    if (!buffer || size == 0 || stride == 0 || !m_Pixels) return false;
    const std::uint32_t bpp = BytesPerPixel(m_PixelFormat);
    if (bpp == 0) return false;
    const std::uint64_t rowBytes = std::uint64_t{m_Width} * bpp;
    // The primitives take signed 32-bit sizes, hence the limit on stride; rowBytes is no larger
    // than stride and so fits too. A picture of 640 x 480 needs a stride of at least 1920 and, at
    // that stride, 921600 bytes.
    if (stride < rowBytes || std::uint64_t{stride} * m_Height > size || stride > 0x7FFFFFFFu) return false;
    // The width is in bytes here because the copy has no need to know about pixels; the mirror
    // below counts in pixels and is told their size.
    const P::SmSize bytes{static_cast<std::int32_t>(rowBytes), static_cast<std::int32_t>(m_Height)};
    if (P::CopyRows(m_Pixels, static_cast<std::int32_t>(m_Stride), buffer, static_cast<std::int32_t>(stride),
                    bytes) != P::kStatusOk)
        return false;
    if (flipped != m_Flipped) {
        const P::SmSize pixels{static_cast<std::int32_t>(m_Width), static_cast<std::int32_t>(m_Height)};
        if (P::MirrorInPlace(buffer, static_cast<std::int32_t>(stride), pixels, static_cast<std::int32_t>(bpp), 0) !=
            P::kStatusOk)
            return false;
    }
    return true;
}

}  // namespace NmGenericImage
