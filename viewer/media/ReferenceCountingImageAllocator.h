// The default allocator: owns its pixel buffers and shares them between
// images; a buffer is duplicated when an image writes into one that another
// image still uses (copy on write).
#pragma once

#include <cstdint>
#include <vector>

#include "media/ImageMemoryAllocationInterface.h"

namespace NmMediaProcessing {

class CmSharedImageBuffer;

class CmReferenceCountingImageAllocator : public ImImageMemoryAllocation {
public:
    CmReferenceCountingImageAllocator();
    CmReferenceCountingImageAllocator(const CmReferenceCountingImageAllocator&) = delete;
    CmReferenceCountingImageAllocator& operator=(const CmReferenceCountingImageAllocator&) = delete;
    ~CmReferenceCountingImageAllocator() override;

    void Allocate(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat) override;
    void Allocate(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat,
                  std::uint32_t alignment) override;
    void Release() override;
    void CopyFrom(const ImImageMemoryAllocation& source) override;
    void Swap(ImImageMemoryAllocation& other) override;
    std::uint32_t GetColorFormat() const override;
    std::uint32_t GetAlignment() const override;
    std::uint32_t GetDefaultAlignment() const override { return 4; }
    std::uint32_t GetNumberOfPlanes() const override { return static_cast<std::uint32_t>(m_Planes.size()); }
    CmPlane GetPlane(std::uint32_t index) const override;
    CmPlane GetWriteablePlane(std::uint32_t index) override;
    bool IsSharedPlane(std::uint32_t index) const override;
    std::uint32_t ReinterpretFormat(std::uint32_t colorFormat) override;
    void Crop(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) override;
    void FinishWriting() override;

    // A plane with a reference on the buffer that holds its bytes.
    struct CmCountedPlane {
        CmPlane m_Plane;
        CmSharedImageBuffer* m_Buffer = nullptr;
        bool m_OpenForWriting = false;

        CmCountedPlane() = default;
        CmCountedPlane(const CmCountedPlane& other);
        CmCountedPlane& operator=(const CmCountedPlane& other);
        ~CmCountedPlane();
        void Reset(CmSharedImageBuffer* buffer);
    };

private:
    void RequirePlanes(const char* method) const;
    void RequireIndex(std::uint32_t index, const char* method) const;

    std::vector<CmCountedPlane> m_Planes;
    std::int32_t m_ColorFormat = -1;
};

}  // namespace NmMediaProcessing
