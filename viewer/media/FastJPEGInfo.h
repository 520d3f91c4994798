// Size of a JPEG without decoding it: a walk over the markers up to the
// first scan. Every read is checked against the data's length.
#pragma once

#include <cstdint>
#include <memory>

namespace NmGenericJPEGCodec::NmFastJPEGSizeInfo {

struct CmJPEGColorComponentGetSize {
    std::uint8_t m_Id = 0;
    std::uint8_t m_HorizontalSampling = 0;
    std::uint8_t m_VerticalSampling = 0;
    std::uint8_t m_QuantisationTable = 0;
};

class CmJPEGDecoderGetSize {
public:
    // 0 for success, negative for failure.
    int Run(const std::uint8_t* data, std::uint32_t length);

    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    std::uint32_t m_Components = 0;
    std::uint32_t m_RestartMarkers = 0;
    CmJPEGColorComponentGetSize m_Component[4];

private:
    const std::uint8_t* m_Data = nullptr;
    std::uint32_t m_Size = 0;
    std::uint32_t m_Position = 0;
};

class CmFastJPEGInfo {
public:
    CmFastJPEGInfo() : m_Walker(std::make_unique<CmJPEGDecoderGetSize>()) {}
    bool GetInfo(const std::uint8_t* data, std::uint32_t length, std::uint32_t& width, std::uint32_t& height,
                 std::uint32_t& channels);

private:
    std::unique_ptr<CmJPEGDecoderGetSize> m_Walker;
};

}  // namespace NmGenericJPEGCodec::NmFastJPEGSizeInfo
