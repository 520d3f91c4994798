// Conversion between the colour formats: byte reordering, adding or dropping
// the fourth byte (written as 0), and planar 4:2:0 to and from three-byte
// pixels for any picture size.
#pragma once

#include "media/Image.h"

namespace NmMediaProcessing {

class CmImageColorFormatConvert : public CmImageTransformation {
public:
    // alignment 0: no requirement (new allocations get the default 4).
    CmImageColorFormatConvert(std::uint32_t targetFormat, std::uint32_t alignment)
        : m_TargetFormat(targetFormat), m_Alignment(alignment) {}

    void ExecuteInPlace(CmImage& image) override;
    void Execute(const CmImage& source, CmImage& destination) override;
    ImImageTransformation* Clone() const override { return new CmImageColorFormatConvert(*this); }

    std::uint32_t GetTargetFormat() const { return m_TargetFormat; }
    std::uint32_t GetAlignment() const { return m_Alignment; }

private:
    void ConvertPixels(const CmImage& source, CmImage& destination);

    std::uint32_t m_TargetFormat;
    std::uint32_t m_Alignment;
};

}  // namespace NmMediaProcessing
