/*
 * Keeps image pixels in heap buffers that several images can hold at once, with one counted
 * reference per plane. Allocate builds the buffers, CopyFrom shares them by adding references, and
 * GetWriteablePlane gives a plane a buffer of its own before handing out the pointer, so pixels
 * are duplicated at the first write rather than at the copy. A plane then stays marked as open for
 * writing until FinishWriting, and while it is marked CopyFrom duplicates it instead of sharing
 * it. Writers therefore ask for a writeable plane first and call FinishWriting when they are done.
 */
#include "media/ReferenceCountingImageAllocator.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "NmThread/CriticalSection.h"
#include "media/ImageBufferHelpers.h"

namespace NmMediaProcessing {

// Pixel memory shared by the planes of several allocators.
class CmSharedImageBuffer {
public:
    // Throws std::bad_alloc for a buffer of 2 GiB or more, or when memory runs out.
    CmSharedImageBuffer(std::uint64_t size, std::uint32_t alignment) {
        if (alignment == 0) alignment = 4;
        // The alignment counts towards the limit, so at an alignment of 4 the largest size
        // accepted is 2147483643 bytes.
        if (size + alignment > 0x7FFFFFFFull) throw std::bad_alloc();
        // Rounding the start address up skips at most alignment - 1 bytes, which is the slack
        // added here. At an alignment of 16, a block starting 8 bytes past a multiple of 16 has
        // its data 8 bytes in and still fits.
        m_Raw = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size + alignment - 1)));
        if (!m_Raw) throw std::bad_alloc();
        m_Data = reinterpret_cast<std::uint8_t*>(AlignUp(reinterpret_cast<std::uintptr_t>(m_Raw), alignment));
        m_Size = size;
        m_Alignment = alignment;
    }
    ~CmSharedImageBuffer() { std::free(m_Raw); }
    CmSharedImageBuffer(const CmSharedImageBuffer&) = delete;
    CmSharedImageBuffer& operator=(const CmSharedImageBuffer&) = delete;

    void AddReference() {
        NmThread::CmScopedLock lock(m_Lock);
        ++m_Count;
    }
    // True when this was the last reference; the caller deletes the buffer.
    bool ReleaseReference() {
        NmThread::CmScopedLock lock(m_Lock);
        return --m_Count == 0;
    }
    // The answer can be out of date once the lock is released. Code that acts on the count, such
    // as MakePrivate, holds GetLock and reads GetCountLocked instead.
    bool IsShared() {
        NmThread::CmScopedLock lock(m_Lock);
        return m_Count > 1;
    }
    NmThread::CmCriticalSection& GetLock() { return m_Lock; }
    std::int32_t GetCountLocked() const { return m_Count; }

    std::uint8_t* GetData() const { return m_Data; }
    std::uint64_t GetSize() const { return m_Size; }
    std::uint32_t GetAlignment() const { return m_Alignment; }

private:
    NmThread::CmCriticalSection m_Lock;
    // Starts at 1 for the creator, so a new buffer goes straight to Reset without AddReference.
    std::int32_t m_Count = 1;
    // The address malloc returned, kept because free needs exactly that one; m_Data may lie
    // further on.
    std::uint8_t* m_Raw = nullptr;
    std::uint8_t* m_Data = nullptr;
    std::uint64_t m_Size = 0;
    std::uint32_t m_Alignment = 4;
};

using CmCountedPlane = CmReferenceCountingImageAllocator::CmCountedPlane;

CmCountedPlane::CmCountedPlane(const CmCountedPlane& other)
    : m_Plane(other.m_Plane), m_Buffer(other.m_Buffer), m_OpenForWriting(other.m_OpenForWriting) {
    if (m_Buffer) m_Buffer->AddReference();
}

CmCountedPlane& CmCountedPlane::operator=(const CmCountedPlane& other) {
    if (this == &other) return *this;
    // Reset stores the pointer without counting it, so the reference for this plane is taken here.
    if (other.m_Buffer) other.m_Buffer->AddReference();
    Reset(other.m_Buffer);
    m_Plane = other.m_Plane;
    m_OpenForWriting = other.m_OpenForWriting;
    return *this;
}

CmCountedPlane::~CmCountedPlane() { Reset(nullptr); }

// Takes over a reference the caller already holds on buffer.
void CmCountedPlane::Reset(CmSharedImageBuffer* buffer) {
    // The delete comes after ReleaseReference has left the lock, because the lock is a member of
    // the buffer.
    if (m_Buffer && m_Buffer->ReleaseReference()) delete m_Buffer;
    m_Buffer = buffer;
}

namespace {

constexpr const char* kClass = "NmMediaProcessing::CmReferenceCountingImageAllocator::";

std::string Where(const char* method) { return std::string(kClass) + method; }

// A plane of width x height at the alignment, in a buffer of its own.
CmCountedPlane MakePlane(std::uint32_t width, std::uint32_t height, std::int32_t pixelStride,
                         std::uint32_t alignment) {
    if (alignment == 0) alignment = 4;
    // Rows are padded to the alignment: 5 pixels of 3 bytes need 15 bytes, so at alignment 4 the
    // row stride is 16. The product is formed in 64 bits and then limited, since the plane takes
    // its row stride as a signed 32-bit number.
    const std::uint64_t rowStride = AlignUp(static_cast<std::uint64_t>(width) * pixelStride, alignment);
    if (rowStride > 0x7FFFFFFFull) throw std::bad_alloc();
    CmCountedPlane plane;
    plane.Reset(new CmSharedImageBuffer(rowStride * height, alignment));
    plane.m_Plane = CmPlane(width, height, pixelStride, static_cast<std::int32_t>(rowStride), plane.m_Buffer->GetData());
    return plane;
}

// The same rectangle in a private copy of the plane's buffer.
void MakePrivate(CmCountedPlane& plane) {
    CmSharedImageBuffer* old = plane.m_Buffer;
    // Held across the test, the copy and the release, so no other holder can change the count in
    // between.
    NmThread::CmScopedLock lock(old->GetLock());
    if (old->GetCountLocked() == 1) return;
    // If this throws, the plane still refers to the old buffer and its reference is intact.
    auto* fresh = new CmSharedImageBuffer(old->GetSize(), old->GetAlignment());
    std::memcpy(fresh->GetData(), old->GetData(), static_cast<std::size_t>(old->GetSize()));
    // The whole buffer is copied, so row stride and offset stay valid: a plane starting 22 bytes
    // into the old buffer starts 22 bytes into the new one.
    const std::ptrdiff_t offset = plane.m_Plane.m_Data - old->GetData();
    // The old buffer keeps at least one other holder, so dropping our
    // reference never frees it here.
    old->ReleaseReference();
    plane.m_Buffer = fresh;
    plane.m_Plane.m_Data = fresh->GetData() + offset;
}

// A copy of the plane that shares nothing: for planes still open for writing.
CmCountedPlane DeepCopy(const CmCountedPlane& source) {
    // Unlike MakePrivate, this copies even when the count is 1 and leaves the source plane alone,
    // so a pointer its writer holds stays good.
    CmSharedImageBuffer* old = source.m_Buffer;
    CmCountedPlane copy;
    copy.Reset(new CmSharedImageBuffer(old->GetSize(), old->GetAlignment()));
    std::memcpy(copy.m_Buffer->GetData(), old->GetData(), static_cast<std::size_t>(old->GetSize()));
    copy.m_Plane = source.m_Plane;
    copy.m_Plane.m_Data = copy.m_Buffer->GetData() + (source.m_Plane.m_Data - old->GetData());
    return copy;
}

// Row stride is not compared; Allocate checks it separately through RowsFitAlignment.
bool PlaneIs(const CmPlane& p, std::uint32_t w, std::uint32_t h, std::int32_t ps) {
    return p.m_Width == w && p.m_Height == h && p.m_PixelStride == ps;
}

}  // namespace

CmReferenceCountingImageAllocator::CmReferenceCountingImageAllocator() { InitializeImagePrimitives(); }

CmReferenceCountingImageAllocator::~CmReferenceCountingImageAllocator() = default;

void CmReferenceCountingImageAllocator::RequirePlanes(const char* method) const {
    if (m_Planes.empty()) throw CmIntegrityError(NM_LOCATION(Where(method).c_str()), "No image is allocated", 1);
}

void CmReferenceCountingImageAllocator::RequireIndex(std::uint32_t index, const char* method) const {
    // With no image at all, the caller gets that error rather than one about the index.
    RequirePlanes(method);
    if (index >= m_Planes.size())
        throw CmIntegrityError(NM_LOCATION(Where(method).c_str()), "Plane index out of range", 2);
}

void CmReferenceCountingImageAllocator::Allocate(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat) {
    Allocate(width, height, colorFormat, 0);
}

void CmReferenceCountingImageAllocator::Allocate(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat,
                                                 std::uint32_t alignment) {
    const std::string where = Where("Allocate");
    if (width == 0 || width > kMaxImageSide)
        throw CmIntegrityError(NM_LOCATION(where.c_str()), "Image width is out of range", 2);
    if (height == 0 || height > kMaxImageSide)
        throw CmIntegrityError(NM_LOCATION(where.c_str()), "Image height is out of range", 2);
    if (alignment == 0) alignment = 4;
    if (alignment > kMaxAlignment)
        throw CmIntegrityError(NM_LOCATION(where.c_str()), "Image alignment is out of range", 2);
    if (colorFormat > 4) throw CmIntegrityError(NM_LOCATION(where.c_str()), "Unsupported color format", 2);

    const std::int32_t ps = PixelStrideOfFormat(colorFormat);
    // Halves are rounded up, so a 5 x 3 image has second and third planes of 3 x 2.
    const std::uint32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
    bool fits = false;
    if (colorFormat == 4) {
        fits = m_Planes.size() == 3 && PlaneIs(m_Planes[0].m_Plane, width, height, 1) &&
               PlaneIs(m_Planes[1].m_Plane, cw, ch, 1) && PlaneIs(m_Planes[2].m_Plane, cw, ch, 1);
    } else {
        fits = m_Planes.size() == 1 && PlaneIs(m_Planes[0].m_Plane, width, height, ps);
    }
    // Planes that already fit are kept with their pixels, and may still be shared with other
    // images. The format is stored anyway, because formats of equal pixel stride can reuse the
    // same plane.
    if (fits && CmImageBufferHelpers::RowsFitAlignment(*this, alignment)) {
        m_ColorFormat = static_cast<std::int32_t>(colorFormat);
        return;
    }
    // Built aside and swapped in at the end, so a failed allocation leaves the previous image in
    // place.
    std::vector<CmCountedPlane> planes;
    planes.reserve(3);
    planes.push_back(MakePlane(width, height, ps, alignment));
    if (colorFormat == 4) {
        planes.push_back(MakePlane(cw, ch, 1, alignment));
        planes.push_back(MakePlane(cw, ch, 1, alignment));
    }
    m_Planes.swap(planes);
    m_ColorFormat = static_cast<std::int32_t>(colorFormat);
}

void CmReferenceCountingImageAllocator::Release() {
    m_Planes.clear();
    // Goes with an empty plane list; GetColorFormat checks for planes first, so -1 is not returned
    // as a format.
    m_ColorFormat = -1;
}

// From an allocator of this class only references are taken, except for planes open for writing.
// From another kind the pixels are copied into new buffers at the default alignment. In both cases
// this image changes only after the copy is complete.
void CmReferenceCountingImageAllocator::CopyFrom(const ImImageMemoryAllocation& source) {
    if (&source == this) return;
    if (auto* counted = dynamic_cast<const CmReferenceCountingImageAllocator*>(&source)) {
        std::vector<CmCountedPlane> planes;
        planes.reserve(counted->m_Planes.size());
        for (const CmCountedPlane& plane : counted->m_Planes) {
            // Its writer may still write through a plane it took writeable:
            // such a plane is not shared, so those writes stay out of the copy.
            planes.push_back(plane.m_OpenForWriting ? DeepCopy(plane) : plane);
            // The flag belongs to the source's writer; nobody has asked this image for a writeable
            // plane yet.
            planes.back().m_OpenForWriting = false;
        }
        m_Planes.swap(planes);
        m_ColorFormat = counted->m_ColorFormat;
        return;
    }
    const CmPlane first = source.GetPlane(0);
    CmReferenceCountingImageAllocator fresh;
    fresh.Allocate(first.m_Width, first.m_Height, source.GetColorFormat(), 0);
    CmImageBufferHelpers::CopyAllocatorContents(source, fresh);
    // A plane left marked here would be duplicated, not shared, by a later CopyFrom.
    fresh.FinishWriting();
    m_Planes.swap(fresh.m_Planes);
    m_ColorFormat = fresh.m_ColorFormat;
}

void CmReferenceCountingImageAllocator::Swap(ImImageMemoryAllocation& other) {
    if (&other == this) return;
    if (auto* counted = dynamic_cast<CmReferenceCountingImageAllocator*>(&other)) {
        m_Planes.swap(counted->m_Planes);
        std::swap(m_ColorFormat, counted->m_ColorFormat);
        return;
    }
    // Another kind of allocator cannot exchange buffers, so pixels are copied both ways. If other
    // refuses this image's size or format by throwing, this image is untouched, since only the
    // temporary has been filled. The last Swap is between two objects of this class and just
    // exchanges their planes.
    CmReferenceCountingImageAllocator temporary;
    temporary.CopyFrom(other);
    other.CopyFrom(*this);
    Swap(temporary);
}

std::uint32_t CmReferenceCountingImageAllocator::GetColorFormat() const {
    RequirePlanes("GetColorFormat");
    return static_cast<std::uint32_t>(m_ColorFormat);
}

std::uint32_t CmReferenceCountingImageAllocator::GetAlignment() const {
    RequirePlanes("GetAlignment");
    return m_Planes[0].m_Buffer->GetAlignment();
}

// The returned plane holds no reference, so its pointer is good only while some holder keeps the
// buffer. Writing through it would bypass copy on write.
CmPlane CmReferenceCountingImageAllocator::GetPlane(std::uint32_t index) const {
    RequireIndex(index, "GetPlane");
    return m_Planes[index].m_Plane;
}

CmPlane CmReferenceCountingImageAllocator::GetWriteablePlane(std::uint32_t index) {
    RequireIndex(index, "GetWriteablePlane");
    CmCountedPlane& plane = m_Planes[index];
    // Must come before the plane is returned, since it may replace m_Data. Planes fetched earlier
    // with GetPlane then still point at the old buffer.
    MakePrivate(plane);
    plane.m_OpenForWriting = true;
    return plane.m_Plane;
}

bool CmReferenceCountingImageAllocator::IsSharedPlane(std::uint32_t index) const {
    RequireIndex(index, "IsSharedPlane");
    return m_Planes[index].m_Buffer->IsShared();
}

std::uint32_t CmReferenceCountingImageAllocator::ReinterpretFormat(std::uint32_t colorFormat) {
    RequirePlanes("ReinterpretFormat");
    const std::uint32_t current = static_cast<std::uint32_t>(m_ColorFormat);
    if (colorFormat == current) return current;
    const std::string where = Where("ReinterpretFormat");
    if (colorFormat > 4) throw CmIntegrityError(NM_LOCATION(where.c_str()), "Unknown color format", 2);
    // Flipping the lowest bit pairs 0 with 1 and 2 with 3. From 2, format 3 is accepted, while 1
    // is refused because 2 ^ 1 is 3. Only the format number changes, not the pixels.
    if (current > 3 || colorFormat > 3 || (current ^ 1u) != colorFormat)
        throw CmIntegrityError(NM_LOCATION(where.c_str()), "Invalid color format conversion", 2);
    m_ColorFormat = static_cast<std::int32_t>(colorFormat);
    return current;
}

void CmReferenceCountingImageAllocator::Crop(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                             std::uint32_t height) {
    RequirePlanes("Crop");
    if (m_Planes.size() == 1) {
        m_Planes[0].m_Plane.Crop(x, y, width, height);
        return;
    }
    const std::uint32_t cx = x / 2, cy = y / 2;
    // Widened first, because 0xFFFFFFFF + 1 in 32 bits would wrap to 0 and turn a huge width into
    // an empty one.
    const std::uint32_t cw = static_cast<std::uint32_t>((static_cast<std::uint64_t>(width) + 1) / 2);
    const std::uint32_t chh = static_cast<std::uint32_t>((static_cast<std::uint64_t>(height) + 1) / 2);
    // Both crops are tried on copies, so if one throws no plane has changed. One half-size plane
    // is enough for the trial, as the two have equal dimensions.
    CmPlane test = m_Planes.back().m_Plane;
    test.Crop(cx, cy, cw, chh);
    CmPlane luma = m_Planes[0].m_Plane;
    luma.Crop(x, y, width, height);
    m_Planes[0].m_Plane = luma;
    m_Planes[1].m_Plane.Crop(cx, cy, cw, chh);
    m_Planes[2].m_Plane.Crop(cx, cy, cw, chh);
}

// Pointers from GetWriteablePlane must not be written through after this: a later CopyFrom shares
// the buffer, and such writes would show in the copy.
void CmReferenceCountingImageAllocator::FinishWriting() {
    for (CmCountedPlane& plane : m_Planes) plane.m_OpenForWriting = false;
}

}  // namespace NmMediaProcessing
