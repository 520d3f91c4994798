// Planes, orientation and the allocator interface every image holds.
#pragma once

#include <cstdint>

#include "NmError/Error.h"

namespace NmMediaProcessing {

using NmError::CmIntegrityError;
using NmError::CmIntegrityErrorCode;

// Largest width or height of any plane an allocator hands out.
constexpr std::uint32_t kMaxImageSide = 0x7FFF;
constexpr std::uint32_t kMaxAlignment = 0x10000;

// Colour formats: 0 R,G,B; 1 B,G,R; 2 R,G,B,x; 3 B,G,R,x; 4 planar YCbCr 4:2:0.
enum : std::uint32_t { kFormatRGB = 0, kFormatBGR = 1, kFormatRGBX = 2, kFormatBGRX = 3, kFormatYCbCr420 = 4 };

// value rounded up to a multiple of alignment (0 and 1 leave it alone).
inline std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
    if (alignment <= 1) return value;
    std::uint64_t rest = value % alignment;
    return rest == 0 ? value : value + (alignment - rest);
}

// How the stored pixels relate to the picture to be shown.
struct CmImageOrientation {
    std::uint32_t m_Rotation = 0;  // quarter turns clockwise, 0..3
    bool m_FlippedVertically = false;
    bool m_FlippedHorizontally = false;

    // A half turn is the same as flipping both ways.
    void Normalize() {
        if (m_Rotation == 2 || m_Rotation == 3) {
            m_Rotation -= 2;
            m_FlippedVertically = !m_FlippedVertically;
            m_FlippedHorizontally = !m_FlippedHorizontally;
        }
    }
    void AddQuarterTurns(std::uint32_t turns) {
        if (m_Rotation > 3 || turns > 3) return;
        m_Rotation = (m_Rotation + turns) % 4;
    }
    friend bool operator==(const CmImageOrientation& a, const CmImageOrientation& b) {
        return a.m_Rotation == b.m_Rotation && a.m_FlippedVertically == b.m_FlippedVertically &&
               a.m_FlippedHorizontally == b.m_FlippedHorizontally;
    }
};

class ImImageMemoryAllocation {
public:
    // A view of one plane; it does not own the bytes it describes. A plane
    // record stays valid only while its allocator keeps the same planes: any
    // Allocate, Release, CopyFrom, Swap or Crop of that allocator ends it.
    struct CmPlane {
        std::uint32_t m_Width = 0;
        std::uint32_t m_Height = 0;
        std::int32_t m_PixelStride = 0;
        std::int32_t m_RowStride = 0;
        std::uint8_t* m_Data = nullptr;

        CmPlane() = default;
        CmPlane(std::uint32_t width, std::uint32_t height, std::int32_t pixelStride, std::int32_t rowStride,
                std::uint8_t* data)
            : m_Width(width), m_Height(height), m_PixelStride(pixelStride), m_RowStride(rowStride), m_Data(data) {}

        // Bytes the plane spans (row stride x height), in 64 bits: a large
        // plane at a large alignment does not fit 32.
        std::uint64_t GetSize() const {
            return static_cast<std::uint64_t>(m_RowStride < 0 ? 0 : m_RowStride) * m_Height;
        }
        // Bytes of one row's pixels.
        std::uint64_t GetRowBytes() const { return static_cast<std::uint64_t>(m_Width) * m_PixelStride; }

        const std::uint8_t* GetPixelAddress(std::uint32_t x, std::uint32_t y) const;
        std::uint8_t* GetPixelAddress(std::uint32_t x, std::uint32_t y);
        void Crop(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
    };

    virtual ~ImImageMemoryAllocation() = default;
    virtual void Allocate(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat) = 0;
    virtual void Allocate(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat,
                          std::uint32_t alignment) = 0;
    virtual void Release() = 0;
    virtual void CopyFrom(const ImImageMemoryAllocation& source) = 0;
    virtual void Swap(ImImageMemoryAllocation& other) = 0;
    virtual std::uint32_t GetColorFormat() const = 0;
    virtual std::uint32_t GetAlignment() const = 0;
    virtual std::uint32_t GetDefaultAlignment() const = 0;
    virtual std::uint32_t GetNumberOfPlanes() const = 0;
    virtual CmPlane GetPlane(std::uint32_t index) const = 0;
    // A plane private to this allocator that may be written. Write through it
    // only until the allocator is next copied from or changed; call
    // FinishWriting when done, so that later copies may share the pixels.
    virtual CmPlane GetWriteablePlane(std::uint32_t index) = 0;
    virtual bool IsSharedPlane(std::uint32_t index) const = 0;
    virtual std::uint32_t ReinterpretFormat(std::uint32_t colorFormat) = 0;
    virtual void Crop(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) = 0;
    // The writer of the planes handed out writeable is done with them. Until
    // then a copy of this allocator gets pixels of its own instead of sharing,
    // so writes through a kept writeable plane never show in a copy.
    virtual void FinishWriting() {}
};

using CmPlane = ImImageMemoryAllocation::CmPlane;

// Bytes a pixel of a packed format and planes of a format (0 for unknown).
inline std::int32_t PixelStrideOfFormat(std::uint32_t format) {
    switch (format) {
        case 0: case 1: return 3;
        case 2: case 3: return 4;
        case 4: return 1;
        default: return 0;
    }
}

}  // namespace NmMediaProcessing
