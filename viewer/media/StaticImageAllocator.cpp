/*
 * Presents pixel memory supplied from outside as an image, without allocating or freeing that
 * memory. The constructors pass each plane through AddPlane, which checks its pointer, size and
 * row stride before it is accepted. Allocate then only confirms that a requested size, format and
 * alignment match the existing planes, and it has to succeed once before GetAlignment answers.
 * CopyFrom relies on the same check before it writes pixels into the memory, and Swap exchanges
 * either plane descriptions or pixels, depending on the other allocator.
 */
#include "media/StaticImageAllocator.h"

#include <string>

#include "media/ImageBufferHelpers.h"
#include "media/ReferenceCountingImageAllocator.h"

namespace NmMediaProcessing {

namespace {
constexpr const char* kClass = "NmMediaProcessing::CmStaticImageAllocator::";
std::string Where(const char* method) { return std::string(kClass) + method; }
#define STATIC_LOCATION(method) NM_LOCATION(Where(method).c_str())
}  // namespace

std::int32_t CmStaticImageAllocator::GetPixelStride(std::uint32_t colorFormat) {
    const std::int32_t ps = PixelStrideOfFormat(colorFormat);
    // A stride of 0 marks a format that PixelStrideOfFormat does not know.
    if (ps == 0) throw CmIntegrityError(STATIC_LOCATION("GetPixelStride"), "Unknown image color format", 2);
    return ps;
}

std::uint64_t CmStaticImageAllocator::GetSpan(std::uint32_t width, std::uint32_t height, std::int32_t pixelStride,
                                              std::int32_t rowStride) {
    // Without this test height - 1 would wrap to 4294967295 for a height of 0.
    if (width == 0 || height == 0) return 0;
    // The last row needs no padding after it: 5 x 3 pixels of 3 bytes at a row stride of 16 span 2
    // * 16 + 15 = 47 bytes, not 48.
    return static_cast<std::uint64_t>(height - 1) * static_cast<std::uint64_t>(rowStride) +
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(pixelStride);
}

// Makes a view of other's memory without copying pixels. No reference is taken on the buffers, so
// they must outlive the view, and writes through the view go straight to them without copy on
// write.
CmStaticImageAllocator::CmStaticImageAllocator(const ImImageMemoryAllocation& other) {
    m_ColorFormat = other.GetColorFormat();
    const std::uint32_t n = other.GetNumberOfPlanes();
    for (std::uint32_t i = 0; i < n; ++i) {
        const CmPlane p = other.GetPlane(i);
        // The size passed is the plane's own span, as other gives no buffer size; the size test in
        // AddPlane therefore has nothing to catch here.
        AddPlane(p.m_Width, p.m_Height, p.m_PixelStride, p.m_RowStride, p.m_Data,
                 GetSpan(p.m_Width, p.m_Height, p.m_PixelStride, p.m_RowStride));
    }
}

CmStaticImageAllocator::CmStaticImageAllocator(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat,
                                               std::int32_t rowStride, std::uint8_t* data, std::uint64_t size) {
    if (colorFormat > 3)
        throw CmIntegrityError(STATIC_LOCATION("CmStaticImageAllocator"),
                               "Specifed color format has more than one plane", 2);
    m_ColorFormat = colorFormat;
    AddPlane(width, height, GetPixelStride(colorFormat), rowStride, data, size);
}

CmStaticImageAllocator::CmStaticImageAllocator(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat,
                                               const std::vector<SmStaticPlaneBuffer>& buffers) {
    // Format 4 takes three buffers, each with its own row stride; the other formats take one.
    const std::size_t wanted = colorFormat == 4 ? 3 : 1;
    if (buffers.size() != wanted)
        throw CmIntegrityError(STATIC_LOCATION("CmStaticImageAllocator"), "Plane count doesn't match color format", 3);
    const std::int32_t ps = GetPixelStride(colorFormat);
    m_ColorFormat = colorFormat;
    AddPlane(width, height, ps, buffers[0].m_RowStride, buffers[0].m_Data, buffers[0].m_Size);
    if (colorFormat == 4) {
        for (int i = 1; i < 3; ++i) {
            // Halves are rounded up, as in the size test in Allocate; a width of 5 gives 3.
            AddPlane((width + 1) / 2, (height + 1) / 2, 1, buffers[i].m_RowStride, buffers[i].m_Data,
                     buffers[i].m_Size);
        }
    }
}

void CmStaticImageAllocator::AddPlane(std::uint32_t width, std::uint32_t height, std::int32_t pixelStride,
                                      std::int32_t rowStride, std::uint8_t* data, std::uint64_t size) {
    if (!data) throw CmIntegrityError(STATIC_LOCATION("AddPlane"), "Static buffer pointer cannot be NULL", 2);
    if (width == 0 || width > kMaxImageSide)
        throw CmIntegrityError(STATIC_LOCATION("AddPlane"), "Image width is out of range", 2);
    if (height == 0 || height > kMaxImageSide)
        throw CmIntegrityError(STATIC_LOCATION("AddPlane"), "Image height is out of range", 2);
    // The signs are tested before the casts, since a negative row stride turned into an unsigned
    // number would look huge and pass. The product is formed in 64 bits so that a wide row cannot
    // overflow.
    if (pixelStride <= 0 || rowStride < 0 ||
        static_cast<std::uint64_t>(rowStride) < static_cast<std::uint64_t>(width) * pixelStride)
        throw CmIntegrityError(STATIC_LOCATION("AddPlane"), "Row stride is too small for width and color format", 3);
    // Comes after the stride test because GetSpan casts both strides to unsigned. A 4 x 2 plane of
    // 3-byte pixels at row stride 16 is accepted from 16 + 12 = 28 bytes on.
    if (GetSpan(width, height, pixelStride, rowStride) > size)
        throw CmIntegrityError(STATIC_LOCATION("AddPlane"), "Static buffer is too small for the plane", 3);
    m_Planes.emplace_back(width, height, pixelStride, rowStride, data);
}

void CmStaticImageAllocator::Allocate(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat) {
    Allocate(width, height, colorFormat, 0);
}

// Reserves no memory. The state is written only after the checks have passed, so a refused request
// leaves the earlier alignment in place.
void CmStaticImageAllocator::Allocate(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat,
                                      std::uint32_t alignment) {
    if (colorFormat != m_ColorFormat)
        throw CmStaticImageAllocationError(STATIC_LOCATION("Allocate"),
                                           "Color format cannot be changed during allocation", 1);
    if (colorFormat > 4) throw CmIntegrityError(STATIC_LOCATION("Allocate"), "Unsupported color format", 2);
    if (m_Planes.empty())
        throw CmStaticImageAllocationError(STATIC_LOCATION("Allocate"),
                                           "Image size cannot be changed during allocation", 1);
    if (colorFormat != 4) {
        if (m_Planes[0].m_Width != width || m_Planes[0].m_Height != height)
            throw CmStaticImageAllocationError(STATIC_LOCATION("Allocate"),
                                               "Image size cannot be changed during allocation", 1);
    } else {
        const std::uint32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
        if (m_Planes.size() != 3 || m_Planes[0].m_Width != width || m_Planes[0].m_Height != height ||
            m_Planes[1].m_Width != cw || m_Planes[1].m_Height != ch || m_Planes[2].m_Width != cw ||
            m_Planes[2].m_Height != ch)
            throw CmStaticImageAllocationError(STATIC_LOCATION("Allocate"),
                                               "Plane size cannot be changed during allocation", 1);
    }
    if (alignment != 0) {
        for (const CmPlane& p : m_Planes) {
            // The stride must equal the padded row exactly; being a multiple of the alignment is
            // not enough. Rows of 15 bytes at stride 16 fit alignments 2, 4, 8 and 16, but not 1,
            // which gives 15, or 32, which gives 32.
            if (static_cast<std::uint64_t>(p.m_RowStride) != AlignUp(p.GetRowBytes(), alignment))
                throw CmStaticImageAllocationError(STATIC_LOCATION("Allocate"),
                                                   "Alignment doesn't match the static buffer row stride", 1);
        }
        m_Alignment = alignment;
    } else {
        // May store 0 when no alignment fits. Allocate still succeeds then, and the error appears
        // when GetAlignment is called.
        m_Alignment = FindAlignment();
    }
    m_Allocated = true;
}

// Looks for one alignment that explains the row strides of all planes and returns 0 if there is
// none. A view without planes gets 1.
std::uint32_t CmStaticImageAllocator::FindAlignment() const {
    if (m_Planes.empty()) return 1;
    auto fitsAll = [this](std::uint64_t a) {
        for (const CmPlane& p : m_Planes) {
            if (static_cast<std::uint64_t>(p.m_RowStride) != AlignUp(p.GetRowBytes(), a)) return false;
        }
        return true;
    };
    // The smallest fitting power of two wins: rows of 15 bytes at stride 16 fail with 1 and give
    // 2.
    for (std::uint64_t a = 1; a <= kMaxAlignment; a *= 2) {
        if (fitsAll(a)) return static_cast<std::uint32_t>(a);
    }
    // Strides that are no padded power of two get one more try with the first plane's stride. For
    // 15 bytes at stride 20 that is 20. If a second plane has 8 bytes at stride 12, then 20 fails
    // for it and the result is 0.
    const std::uint64_t first = static_cast<std::uint64_t>(m_Planes[0].m_RowStride);
    if (first > 0 && first <= 0xFFFFFFFFull && fitsAll(first)) return static_cast<std::uint32_t>(first);
    return 0;
}

std::uint32_t CmStaticImageAllocator::GetAlignment() const {
    if (!m_Allocated)
        throw CmIntegrityError(STATIC_LOCATION("GetAlignment"),
                               "No alignment is available, since no allocation has been made", 1);
    // 0 means that no alignment is known yet. The search is repeated on the current planes, and a
    // hit is stored even though the method is const.
    if (m_Alignment == 0) {
        const std::uint32_t found = FindAlignment();
        if (found == 0)
            throw CmStaticImageAllocationError(STATIC_LOCATION("GetAlignment"),
                                               "No alignment can be found that matches all the given row strides", 1);
        m_Alignment = found;
    }
    return m_Alignment;
}

// Works before any Allocate and stores nothing, unlike GetAlignment.
std::uint32_t CmStaticImageAllocator::GetDefaultAlignment() const {
    const std::uint32_t found = FindAlignment();
    if (found == 0)
        throw CmStaticImageAllocationError(STATIC_LOCATION("GetDefaultAlignment"),
                                           "No alignment can be found that matches all the given row strides", 1);
    return found;
}

CmPlane CmStaticImageAllocator::GetPlane(std::uint32_t index) const {
    if (index >= m_Planes.size()) throw CmIntegrityError(STATIC_LOCATION("GetPlane"), "Plane index out of range", 2);
    return m_Planes[index];
}

CmPlane CmStaticImageAllocator::GetWriteablePlane(std::uint32_t index) {
    if (index >= m_Planes.size())
        throw CmIntegrityError(STATIC_LOCATION("GetWriteablePlane"), "Plane index out of range", 2);
    // The same pointer GetPlane gives: there is no private copy, so writes land in the supplied
    // memory at once.
    return m_Planes[index];
}

bool CmStaticImageAllocator::IsSharedPlane(std::uint32_t index) const {
    if (index >= m_Planes.size())
        throw CmIntegrityError(STATIC_LOCATION("IsSharedPlane"), "Plane index out of range", 2);
    // The view counts no references, so it reports no sharing even if another object uses the same
    // memory.
    return false;
}

std::uint32_t CmStaticImageAllocator::ReinterpretFormat(std::uint32_t colorFormat) {
    const std::uint32_t current = m_ColorFormat;
    if (colorFormat == current) return current;
    if (colorFormat > 4) throw CmIntegrityError(STATIC_LOCATION("ReinterpretFormat"), "Unknown color format", 2);
    // Only the pairs 0 and 1, and 2 and 3, can be exchanged. Afterwards Allocate accepts the new
    // number and refuses the old one.
    if (current > 3 || colorFormat > 3 || (current ^ 1u) != colorFormat)
        throw CmIntegrityError(STATIC_LOCATION("ReinterpretFormat"), "Invalid color format conversion", 2);
    m_ColorFormat = colorFormat;
    return current;
}

void CmStaticImageAllocator::Crop(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    if (m_Planes.size() == 1) {
        m_Planes[0].Crop(x, y, width, height);
        return;
    }
    // Also reached by a view without planes, which has nothing to crop.
    if (m_Planes.size() != 3) throw CmIntegrityError(STATIC_LOCATION("Crop"), "Clipping region is outside plane", 3);
    const std::uint32_t cx = x / 2, cy = y / 2;
    // The sum is widened so that a width of 0xFFFFFFFF does not wrap to 0.
    const std::uint32_t cw = static_cast<std::uint32_t>((static_cast<std::uint64_t>(width) + 1) / 2);
    const std::uint32_t ch = static_cast<std::uint32_t>((static_cast<std::uint64_t>(height) + 1) / 2);
    // The third and first planes are cropped as copies, so if either crop throws the view is still
    // whole.
    CmPlane test = m_Planes[2];
    test.Crop(cx, cy, cw, ch);
    CmPlane luma = m_Planes[0];
    luma.Crop(x, y, width, height);
    m_Planes[0] = luma;
    m_Planes[1].Crop(cx, cy, cw, ch);
    m_Planes[2] = test;
}

void CmStaticImageAllocator::CopyFrom(const ImImageMemoryAllocation& source) {
    const CmPlane first = source.GetPlane(0);
    // Throws before a byte is written if the source differs in size or format. Passing m_Alignment
    // keeps an alignment settled earlier, while 0 starts a new search.
    Allocate(first.m_Width, first.m_Height, source.GetColorFormat(), m_Alignment);
    for (std::uint32_t i = 0; i < m_Planes.size(); ++i) {
        const CmPlane s = source.GetPlane(i);
        const CmPlane& d = m_Planes[i];
        // Each side steps by its own row stride, so source and destination may be padded
        // differently; only the row's pixel bytes are requested.
        CmImageBufferHelpers::CopyRows(s.m_Data, s.m_RowStride, d.m_Data, d.m_RowStride,
                                       static_cast<std::uint32_t>(s.GetRowBytes()), s.m_Height);
    }
}

void CmStaticImageAllocator::Swap(ImImageMemoryAllocation& other) {
    if (&other == this) return;
    // Between two views only the descriptions change hands. The pixels stay where they are, and
    // each object now refers to the other's memory.
    if (auto* view = dynamic_cast<CmStaticImageAllocator*>(&other)) {
        std::swap(m_Planes, view->m_Planes);
        std::swap(m_ColorFormat, view->m_ColorFormat);
        std::swap(m_Alignment, view->m_Alignment);
        std::swap(m_Allocated, view->m_Allocated);
        return;
    }
    // A mismatch fails before anything is copied.
    CmStaticImageAllocator check(*this);
    const CmPlane otherFirst = other.GetPlane(0);
    // Run on a second view so that this one keeps its own alignment and allocated state. Alignment
    // 0 leaves the row strides out of the comparison, as copying does not need them to agree.
    check.Allocate(otherFirst.m_Width, otherFirst.m_Height, other.GetColorFormat(), 0);
    CmReferenceCountingImageAllocator temporary;
    // Keeps other's pixels while other is overwritten. If other counts references this just shares
    // its buffers, and the next CopyFrom gives other new ones, so the old pixels survive here.
    temporary.CopyFrom(other);
    other.CopyFrom(*this);
    // Closes planes the copy may have left open for writing, so that later copies of other can
    // share them.
    other.FinishWriting();
    // Has to be last: it overwrites the memory that other has just been filled from.
    CopyFrom(temporary);
}

}  // namespace NmMediaProcessing
