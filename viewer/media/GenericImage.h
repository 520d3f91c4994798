// The decoded picture as the viewer hands it around: one CmImage and a flat,
// display-ready view of it (one packed plane of three bytes a pixel). Every
// operation takes the object's own recursive lock.
//
// Pointer lifetime: the pointers GetData and GetImageData give address the
// held image's pixels. They stay valid only until the next operation that
// changes this object (SetImage, AdoptImage, DetachImage, Allocate,
// SetImageData, assignment, destruction), on any thread. A reader that
// cannot rule that out copies the pixels out with CopyTo, or reads through
// a copy of the object (copies own their pixels).
#pragma once

#include <cstdint>

#include "NmThread/CriticalSection.h"
#include "media/Image.h"

namespace NmGenericImage {

// Pixel formats: 0, 1 one byte a pixel; 2 R,G,B and 3 B,G,R; 4, 5 four bytes.
enum : std::int32_t { kPixelFormatRGB = 2, kPixelFormatBGR = 3 };

std::uint32_t BytesPerPixel(std::int32_t pixelFormat);

class CmGenericImage {
public:
    CmGenericImage();
    CmGenericImage(const CmGenericImage& source);
    // An empty source leaves this object as it was.
    CmGenericImage& operator=(const CmGenericImage& source);
    virtual ~CmGenericImage();

    bool IsValid() const;
    std::uint32_t GetWidth() const;
    std::uint32_t GetHeight() const;
    std::int32_t GetPixelFormat() const;
    bool IsFlippedVertically() const;
    bool GetData(const std::uint8_t*& data, std::uint32_t& size) const;
    bool GetImageInfo(std::uint32_t& width, std::uint32_t& height, std::uint32_t& bytesPerPixel,
                      std::uint32_t& stride, bool& flipped, std::int32_t& pixelFormat) const;
    bool GetImageData(const std::uint8_t*& data, std::uint32_t& size, std::uint32_t& width, std::uint32_t& height,
                      std::uint32_t& bytesPerPixel, std::uint32_t& stride, bool& flipped,
                      std::int32_t& pixelFormat) const;
    bool GetImageDataUnlocked(const std::uint8_t*& data, std::uint32_t& size, std::uint32_t& width,
                              std::uint32_t& height, std::uint32_t& bytesPerPixel, std::uint32_t& stride,
                              bool& flipped, std::int32_t& pixelFormat) const;

    void SetImage(const NmMediaProcessing::CmBaseImage& image);
    void AdoptImage(NmMediaProcessing::CmBaseImage& image);
    NmMediaProcessing::CmImage DetachImage();
    // A copy of the held image (planes shared).
    NmMediaProcessing::CmImage GetImage() const;

    bool Allocate(std::uint32_t width, std::uint32_t height, bool flipped, std::int32_t pixelFormat);
    bool AllocateUnlocked(std::uint32_t width, std::uint32_t height, bool flipped, std::int32_t pixelFormat);
    // Writeable pixels of an allocated object (its own stride times height).
    std::uint8_t* GetWriteableData();
    bool SetImageData(const std::uint8_t* data, std::uint32_t size, std::uint32_t width, std::uint32_t height,
                      std::uint32_t stride, bool flipped, std::int32_t pixelFormat);
    bool SetImageDataUnlocked(const std::uint8_t* data, std::uint32_t size, std::uint32_t width,
                              std::uint32_t height, std::uint32_t stride, bool flipped, std::int32_t pixelFormat);
    void SetFlippedVertically(bool flipped);

    bool CopyTo(std::uint8_t* buffer, std::uint32_t size, std::uint32_t stride, bool flipped) const;
    bool CopyToUnlocked(std::uint8_t* buffer, std::uint32_t size, std::uint32_t stride, bool flipped) const;

private:
    void Refresh();
    void Empty();
    bool CopyStep(const CmGenericImage& source);

    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    std::int32_t m_PixelFormat = kPixelFormatBGR;
    std::uint32_t m_Stride = 0;
    const std::uint8_t* m_Pixels = nullptr;
    bool m_Flipped = false;
    NmMediaProcessing::CmImage m_Image;
    mutable NmThread::CmCriticalSection m_Lock;
};

}  // namespace NmGenericImage
