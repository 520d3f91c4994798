// The geometric transformations: vertical flip, crop, resize and a quarter
// turn clockwise. Each builds its result in an image of its own and assigns
// it at the end, so a failure leaves the destination as it was.
#pragma once

#include "media/Image.h"

namespace NmMediaProcessing {

class CmImageFlipVertically : public CmImageTransformation {
public:
    void ExecuteInPlace(CmImage& image) override;
    void Execute(const CmImage& source, CmImage& destination) override;
    ImImageTransformation* Clone() const override { return new CmImageFlipVertically(*this); }
};

class CmImageCrop : public CmImageTransformation {
public:
    CmImageCrop(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height);
    void ExecuteInPlace(CmImage& image) override;
    void Execute(const CmImage& source, CmImage& destination) override;
    ImImageTransformation* Clone() const override { return new CmImageCrop(*this); }

private:
    void CheckOrigin(const char* method) const;

    std::int32_t m_X;
    std::int32_t m_Y;
    std::uint32_t m_Width;
    std::uint32_t m_Height;
};

// Option value that makes the resize choose its interpolation for quality.
constexpr std::uint32_t kResizeForQuality = 2;

class CmImageResize : public CmImageTransformation {
public:
    CmImageResize(std::uint32_t width, std::uint32_t height, bool keepAspect);
    void Execute(const CmImage& source, CmImage& destination) override;
    ImImageTransformation* Clone() const override { return new CmImageResize(*this); }
    // Interpolation for a source of this size: linear, or with the quality
    // option Lanczos for any enlargement and area averaging otherwise.
    std::int32_t ChooseInterpolation(std::uint32_t sourceWidth, std::uint32_t sourceHeight) const;

private:
    std::uint32_t m_Width;
    std::uint32_t m_Height;
    bool m_KeepAspect;
};

class CmImageRotate90Right : public CmImageTransformation {
public:
    void Execute(const CmImage& source, CmImage& destination) override;
    ImImageTransformation* Clone() const override { return new CmImageRotate90Right(*this); }
};

}  // namespace NmMediaProcessing
