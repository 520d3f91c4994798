// JPEG decoding into a caller's pixel buffer, size reading without decoding,
// and encoding of pixel buffers into JPEG video blocks, over libjpeg-turbo.
// No operation throws: every failure is a false result.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "NmThread/CriticalSection.h"
#include "media/FastJPEGInfo.h"
#include "media/GenericByteData.h"

namespace NmGenericJPEGCodec {

// Largest picture either direction handles: the viewer's image limit, and
// at most this many decoded bytes, so a hostile header (65535 x 65535) is
// refused before anything is allocated.
constexpr std::uint32_t kMaxJpegSide = 32767;
constexpr std::uint64_t kMaxDecodedBytes = 256ull << 20;
// The encoder's buffer starts at this size and grows by it, up to this
// many attempts.
constexpr std::uint32_t kEncodeBufferStep = 100000;
constexpr int kEncodeAttempts = 100;

namespace NmJPEGCodecIJL {

class CmJPEGDecoderIJL {
public:
    CmJPEGDecoderIJL() = default;
    CmJPEGDecoderIJL(const CmJPEGDecoderIJL&) = delete;
    CmJPEGDecoderIJL& operator=(const CmJPEGDecoderIJL&) = delete;

    // Three bytes a pixel, rows of exactly width x 3 bytes. Four-channel
    // (CMYK, YCCK) pictures are converted to the three bytes.
    bool Decode(const std::uint8_t* data, std::uint32_t length, std::uint8_t* callerBuffer,
                std::uint32_t callerBufferSize, bool blueGreenRed, bool bottomUp);

    std::uint32_t GetWidth() const { return m_Width; }
    std::uint32_t GetHeight() const { return m_Height; }
    std::uint32_t GetChannels() const { return m_Channels; }
    // Where the last successful decode put its pixels.
    const std::uint8_t* GetOutput() const { return m_Output; }
    std::uint32_t GetOutputSize() const { return m_OutputSize; }
    bool UsedCallerBuffer() const { return m_OutputIsCallers; }
    // The JPEG's own component count of the last decode (3, 1 or 4).
    std::uint32_t GetJpegComponents() const { return m_JpegComponents; }

private:
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    std::uint32_t m_Channels = 0;
    std::uint32_t m_JpegComponents = 0;
    std::uint8_t* m_Output = nullptr;
    std::uint32_t m_OutputSize = 0;
    bool m_OutputIsCallers = false;
    std::vector<std::uint8_t> m_Own;
};

class CmJPEGEncoderIJL {
public:
    CmJPEGEncoderIJL() = default;
    CmJPEGEncoderIJL(const CmJPEGEncoderIJL&) = delete;
    CmJPEGEncoderIJL& operator=(const CmJPEGEncoderIJL&) = delete;

    // quality 1..100; bytes per pixel 1 (grey), 3 or 4 (the fourth byte is
    // ignored); rows of width x bytes per pixel + pad bytes.
    bool Encode(int quality, const std::uint8_t* pixels, std::uint32_t size, std::uint32_t width,
                std::uint32_t height, std::uint32_t bytesPerPixel, std::uint32_t padBytes, bool blueGreenRed,
                bool bottomUp);
    const std::uint8_t* GetData() const { return m_Buffer.data(); }
    std::uint32_t GetSize() const { return m_Used; }
    std::uint32_t GetCapacity() const { return static_cast<std::uint32_t>(m_Buffer.size()); }
    int GetLastAttempts() const { return m_Attempts; }

private:
    std::vector<std::uint8_t> m_Buffer;
    std::uint32_t m_Used = 0;
    int m_Attempts = 0;
};

}  // namespace NmJPEGCodecIJL

class CmGenericJPEGDecoder {
public:
    CmGenericJPEGDecoder();
    ~CmGenericJPEGDecoder();

    void SetOptions(bool blueGreenRed, bool bottomUp);
    // False, and the buffer forgotten, when either is 0.
    bool SetOutputBuffer(std::uint8_t* buffer, std::uint32_t size);
    bool Decode(const NmMediaProcessing::CmGenericByteData& data);
    bool GetImageSize(const NmMediaProcessing::CmGenericByteData& data, std::uint32_t* width, std::uint32_t* height,
                      std::uint32_t* channels, std::uint32_t* rowSize);
    // Pixels of the last successful decode (the caller's buffer or the
    // decoder's own, valid until the next decode); false before any.
    bool GetDecodedImage(const std::uint8_t*& pixels, std::uint32_t& size, std::uint32_t& width,
                         std::uint32_t& height, std::uint32_t& channels) const;
    bool HasOutputBuffer() const;

    // The JPEG bytes inside a bare JPEG, a type-1 block, a stream data
    // packet of codec 1 or a multi packet whose first stream packet is one.
    static bool FindJpeg(const NmMediaProcessing::CmGenericByteData& data, const std::uint8_t*& jpeg,
                         std::uint32_t& length);

private:
    mutable NmThread::CmCriticalSection m_Lock;
    std::uint8_t* m_CallerBuffer = nullptr;
    std::uint32_t m_CallerBufferSize = 0;
    bool m_BlueGreenRed = true;
    bool m_BottomUp = true;
    bool m_Decoded = false;
    NmFastJPEGSizeInfo::CmFastJPEGInfo m_SizeInfo;
    std::unique_ptr<NmJPEGCodecIJL::CmJPEGDecoderIJL> m_Decoder;
};

class CmGenericJPEGEncoder {
public:
    CmGenericJPEGEncoder();
    ~CmGenericJPEGEncoder();

    bool SetImage(const std::uint8_t* pixels, std::uint32_t size, std::uint32_t width, std::uint32_t height,
                  std::uint32_t bytesPerPixel, std::uint32_t rowStride, bool blueGreenRed, bool bottomUp);
    // The output becomes a type-1 block with width, height, depth and one
    // image; its times are left to the caller.
    bool Encode(NmMediaProcessing::CmGenericByteData& output, int quality);
    // Memory of EncodeToMemory: with *buffer null the encoder allocates the
    // n bytes with new[] and the caller owns them and frees them with
    // delete[]; with a caller buffer of *length bytes the JPEG is copied in
    // when it fits. *length is set to n either way, so a failed call tells
    // the size needed.
    bool EncodeToMemory(std::uint8_t** buffer, std::uint32_t* length, int quality);

    std::uint32_t GetRowStride() const;
    const NmJPEGCodecIJL::CmJPEGEncoderIJL* GetLibraryEncoder() const { return m_Encoder.get(); }

private:
    bool RunEncoder(int quality);

    mutable NmThread::CmCriticalSection m_Lock;
    const std::uint8_t* m_Pixels = nullptr;
    std::uint32_t m_Size = 0;
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    std::uint32_t m_BytesPerPixel = 0;
    std::uint32_t m_RowStride = 0;
    bool m_BlueGreenRed = true;
    bool m_BottomUp = true;
    bool m_ImageSet = false;
    std::unique_ptr<NmJPEGCodecIJL::CmJPEGEncoderIJL> m_Encoder;
};

class CmImageCodecJPEG {
public:
    CmImageCodecJPEG();
    virtual ~CmImageCodecJPEG();

    bool Decode(const NmMediaProcessing::CmGenericByteData& data, bool blueGreenRed, bool bottomUp);
    bool SetOutputBuffer(std::uint8_t* buffer, std::uint32_t size);
    bool GetImageSize(const NmMediaProcessing::CmGenericByteData& data, std::uint32_t* width, std::uint32_t* height,
                      std::uint32_t* channels, std::uint32_t* rowSize = nullptr);
    bool GetDecodedImage(const std::uint8_t*& pixels, std::uint32_t& size, std::uint32_t& width,
                         std::uint32_t& height, std::uint32_t& channels) const;
    bool Encode(NmMediaProcessing::CmGenericByteData& output, int quality, const std::uint8_t* pixels,
                std::uint32_t size, std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel,
                std::uint32_t rowStride, bool blueGreenRed, bool bottomUp);
    // See CmGenericJPEGEncoder::EncodeToMemory for who owns the memory.
    bool EncodeToMemory(std::uint8_t** buffer, std::uint32_t* length, int quality, const std::uint8_t* pixels,
                        std::uint32_t size, std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel,
                        std::uint32_t rowStride, bool blueGreenRed, bool bottomUp);

private:
    mutable NmThread::CmCriticalSection m_Lock;
    CmGenericJPEGDecoder m_Decoder;
    CmGenericJPEGEncoder m_Encoder;
};

}  // namespace NmGenericJPEGCodec
