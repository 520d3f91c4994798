// A view onto pixel buffers that somebody else owns. Its size and colour
// format are fixed at construction; allocating only checks that a request
// fits the buffers. Every buffer comes with its size in bytes, and a plane
// that would reach past its buffer is refused.
#pragma once

#include <cstdint>
#include <vector>

#include "NmError/LibraryErrors.h"
#include "media/ImageMemoryAllocationInterface.h"

namespace NmMediaProcessing {

using CmStaticImageAllocationError =
    NmError::CmGenericErrorWithBaseErrorCode<CmStaticImageAllocationErrorCode, CmIntegrityError, 2>;

// One caller buffer: its row stride, first byte and size in bytes.
struct SmStaticPlaneBuffer {
    std::int32_t m_RowStride;
    std::uint8_t* m_Data;
    std::uint64_t m_Size;
};

class CmStaticImageAllocator : public ImImageMemoryAllocation {
public:
    // A view of another allocator's memory (not yet allocated).
    explicit CmStaticImageAllocator(const ImImageMemoryAllocation& other);
    CmStaticImageAllocator(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat,
                           std::int32_t rowStride, std::uint8_t* data, std::uint64_t size);
    CmStaticImageAllocator(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat,
                           const std::vector<SmStaticPlaneBuffer>& buffers);

    static std::int32_t GetPixelStride(std::uint32_t colorFormat);
    // Bytes a plane of these dimensions reaches from its first byte.
    static std::uint64_t GetSpan(std::uint32_t width, std::uint32_t height, std::int32_t pixelStride,
                                 std::int32_t rowStride);
    void AddPlane(std::uint32_t width, std::uint32_t height, std::int32_t pixelStride, std::int32_t rowStride,
                  std::uint8_t* data, std::uint64_t size);

    void Allocate(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat) override;
    void Allocate(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat,
                  std::uint32_t alignment) override;
    void Release() override { m_Allocated = false; }
    void CopyFrom(const ImImageMemoryAllocation& source) override;
    void Swap(ImImageMemoryAllocation& other) override;
    std::uint32_t GetColorFormat() const override { return m_ColorFormat; }
    std::uint32_t GetAlignment() const override;
    std::uint32_t GetDefaultAlignment() const override;
    std::uint32_t GetNumberOfPlanes() const override { return static_cast<std::uint32_t>(m_Planes.size()); }
    CmPlane GetPlane(std::uint32_t index) const override;
    CmPlane GetWriteablePlane(std::uint32_t index) override;
    bool IsSharedPlane(std::uint32_t index) const override;
    std::uint32_t ReinterpretFormat(std::uint32_t colorFormat) override;
    void Crop(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) override;

    bool IsAllocated() const { return m_Allocated; }

private:
    CmStaticImageAllocator() = default;
    // First power of two whose rounding gives every row stride, else plane 0's
    // stride when it fits all planes, else 0.
    std::uint32_t FindAlignment() const;

    std::vector<CmPlane> m_Planes;
    std::uint32_t m_ColorFormat = 0;
    mutable std::uint32_t m_Alignment = 0;
    bool m_Allocated = false;
};

}  // namespace NmMediaProcessing
