// The decoded picture of the viewer: an allocator with its planes, the size
// of the picture and the attributes that travel with the pixels. Copying an
// image shares its planes; writes go through the allocator's copy on write.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "NmTimeStamp/TimeStamp.h"
#include "media/ImageMemoryAllocationInterface.h"

namespace NmMediaProcessing {

class ImImageAttributes {
public:
    virtual ~ImImageAttributes() = default;
    virtual ImImageAttributes* Clone() const = 0;
};

// Interlacing formats.
enum : std::uint32_t {
    kProgressive = 0,
    kInterleavedTopFirst = 1,
    kInterleavedBottomFirst = 2,
    kStackedTopFirst = 3,
    kStackedBottomFirst = 4,
    kTopFieldOnly = 5,
    kBottomFieldOnly = 6,
};

class CmStandardImageAttributes : public ImImageAttributes {
public:
    ImImageAttributes* Clone() const override { return new CmStandardImageAttributes(*this); }

    NmTimeStamp::CmTimeStamp m_TimeStamp;
    bool m_KeyFrame = false;
    std::uint32_t m_InterlacingFormat = kProgressive;
    CmImageOrientation m_Orientation;
    bool m_FollowsDecoderReset = false;
    double m_Aspect = 1.0;
};

// One plane of caller memory for CmBaseImage::CopyFrom: its first byte and
// how many bytes may be read from there.
struct SmSourcePlane {
    const std::uint8_t* m_Data;
    std::uint64_t m_Size;
};

class CmBaseImage {
public:
    CmBaseImage();
    explicit CmBaseImage(std::unique_ptr<ImImageMemoryAllocation> allocator);
    CmBaseImage(const CmBaseImage&) = delete;
    CmBaseImage& operator=(const CmBaseImage&) = delete;
    virtual ~CmBaseImage();

    virtual void Clear();
    virtual ImImageMemoryAllocation& Allocator();
    virtual const ImImageMemoryAllocation& Allocator() const;

    bool IsValid() const { return m_Allocator->GetNumberOfPlanes() > 0; }
    std::uint32_t GetWidth() const { return m_Width; }
    std::uint32_t GetHeight() const { return m_Height; }
    std::uint32_t GetColorFormat() const;
    std::uint32_t GetAlignment() const;

    // Errors of the allocator pass through and leave the image as it was.
    // The new pixels are not initialised and the attributes are reset.
    void Allocate(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat, std::uint32_t alignment = 0);
    void SetAllocator(std::unique_ptr<ImImageMemoryAllocation> allocator);
    // Fills the image from caller memory: one plane for formats 0..3, three
    // (Y, Cb, Cr) for format 4; the rows of each plane lie AlignUp(plane
    // width x pixel stride, alignment) bytes apart. A plane whose size does
    // not cover its rows is refused. Any failure leaves the image as it was.
    void CopyFrom(std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat, std::uint32_t alignment,
                  const std::vector<SmSourcePlane>& planes);
    void ReleaseIfShared();

    // The raw allocator, whether or not it holds planes (for the transformations).
    ImImageMemoryAllocation& RawAllocator() { return *m_Allocator; }
    const ImImageMemoryAllocation& RawAllocator() const { return *m_Allocator; }

protected:
    // New pixels came in: a CmImage drops its attributes.
    virtual void ResetAttributes() {}
    void TakeSize();

    std::unique_ptr<ImImageMemoryAllocation> m_Allocator;
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
};

class CmImage : public CmBaseImage {
public:
    CmImage();
    explicit CmImage(std::unique_ptr<ImImageMemoryAllocation> allocator);
    CmImage(const CmImage& source);
    explicit CmImage(const CmBaseImage& source);
    CmImage& operator=(const CmImage& source);
    CmImage& operator=(const CmBaseImage& source);
    ~CmImage() override;

    void Clear() override;

    CmStandardImageAttributes& GetStandardAttributes() { return m_Attributes; }
    const CmStandardImageAttributes& GetStandardAttributes() const { return m_Attributes; }
    void GetAttributes(CmStandardImageAttributes& attributes) const { attributes = m_Attributes; }
    void SetAttributes(const CmStandardImageAttributes& attributes) { m_Attributes = attributes; }
    void CopyAttributesFrom(const CmBaseImage& source);
    const ImImageAttributes* GetExtraAttributes() const { return m_Extra.get(); }
    void SetExtraAttributes(std::unique_ptr<ImImageAttributes> extra) { m_Extra = std::move(extra); }

    // The field shown first into first, the other into second.
    void SplitFields(CmImage& first, CmImage& second) const;

protected:
    void ResetAttributes() override;

private:
    void AssignFrom(const CmBaseImage& source);

    CmStandardImageAttributes m_Attributes;
    std::unique_ptr<ImImageAttributes> m_Extra;
};

class ImImageTransformation {
public:
    virtual ~ImImageTransformation() = default;
    virtual void ExecuteInPlace(CmImage& image) = 0;
    virtual void Execute(const CmImage& source, CmImage& destination) = 0;
    virtual std::uint32_t SetOptions(std::uint32_t flags) = 0;
    virtual ImImageTransformation* Clone() const = 0;
};

class CmImageTransformation : public ImImageTransformation {
public:
    void ExecuteInPlace(CmImage& image) override;
    void Execute(const CmImage& source, CmImage& destination) override;
    std::uint32_t SetOptions(std::uint32_t flags) override {
        m_Options |= flags;
        return flags;
    }
    std::uint32_t GetOptions() const { return m_Options; }
    std::uint8_t* GetScratchBuffer(std::size_t size);

protected:
    std::uint32_t m_Options = 0;
    std::vector<std::uint8_t> m_Scratch;
};

}  // namespace NmMediaProcessing
