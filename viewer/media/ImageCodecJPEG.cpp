/*
 * Locates JPEG bytes inside the byte data containers, decodes them to pixels, and encodes pixel
 * buffers into video blocks or plain memory. The front class passes calls to one generic decoder
 * and one generic encoder, which create their library objects on first use and keep them for later
 * calls. Work is done in two steps with state held in between: options and output buffer before a
 * decode whose result is fetched afterwards, and an image set before it is encoded. Each layer has
 * its own lock, taken from the front inwards.
 */
#include "media/ImageCodecJPEG.h"

#include <cstring>
#include <new>

#include "media/ImageBufferHelpers.h"

namespace NmGenericJPEGCodec {

using NmMediaProcessing::CmGenericByteData;
using NmThread::CmScopedLock;

// Decoder.

CmGenericJPEGDecoder::CmGenericJPEGDecoder() { NmMediaProcessing::InitializeImagePrimitives(); }
CmGenericJPEGDecoder::~CmGenericJPEGDecoder() = default;

// Takes effect with the next Decode; pixels that are already decoded keep their order.
void CmGenericJPEGDecoder::SetOptions(bool blueGreenRed, bool bottomUp) {
    CmScopedLock lock(m_Lock);
    m_BlueGreenRed = blueGreenRed;
    m_BottomUp = bottomUp;
}

bool CmGenericJPEGDecoder::SetOutputBuffer(std::uint8_t* buffer, std::uint32_t size) {
    CmScopedLock lock(m_Lock);
    if (!buffer || size == 0) {
        m_CallerBuffer = nullptr;
        m_CallerBufferSize = 0;
        return false;
    }
    // Only the pointer is kept, so the memory must stay alive while it is registered and for as
    // long as decoded pixels are read from it.
    m_CallerBuffer = buffer;
    m_CallerBufferSize = size;
    return true;
}

bool CmGenericJPEGDecoder::HasOutputBuffer() const {
    CmScopedLock lock(m_Lock);
    return m_CallerBuffer != nullptr;
}

// On success jpeg points into the memory of data, not to a copy, so data must outlive its use.
// Both outputs are cleared first, so a container that is refused early leaves null and 0.
bool CmGenericJPEGDecoder::FindJpeg(const CmGenericByteData& data, const std::uint8_t*& jpeg, std::uint32_t& length) {
    using namespace NmMediaProcessing;
    jpeg = nullptr;
    length = 0;
    if (data.IsEmpty()) return false;
    const void* buffer = data.GetBuffer();
    const std::uint32_t total = data.GetTotalSize();
    if (data.IsVideoByteDataBlock()) {
        const CmGenericVideoByteDataBlock block(buffer, total);
        if (!block.HasValidType() || !block.IsJPEG()) return false;
        jpeg = block.GetData();
        length = block.GetDataSize();
    } else if (data.IsMultiPacket()) {
        const CmGenericByteDataMultiPacket multi(buffer, total);
        const std::uint8_t* sub = nullptr;
        std::uint32_t subSize = 0;
        // Only the first stream packet counts: if its codec is not 1 the search ends, even when a
        // later packet holds a JPEG.
        if (!multi.HasValidType() || !multi.FindFirstStreamDataPacket(sub, subSize)) return false;
        const CmGenericVideoStreamDataPacket packet(static_cast<const void*>(sub), subSize);
        if (!packet.HasValidType() || packet.GetCodecId() != 1) return false;
        jpeg = packet.GetData();
        length = packet.GetDataSize();
    } else if (data.IsSinglePacket()) {
        const CmGenericVideoStreamDataPacket packet(buffer, total);
        if (!packet.HasValidType() || packet.GetCodecId() != 1) return false;
        jpeg = packet.GetData();
        length = packet.GetDataSize();
    } else {
        return false;
    }
    // A well-formed container with an empty payload is still a failure.
    return jpeg != nullptr && length > 0;
}

bool CmGenericJPEGDecoder::Decode(const CmGenericByteData& data) {
    CmScopedLock lock(m_Lock);
    // Cleared before anything can fail, so after a failed decode GetDecodedImage returns false
    // instead of offering the previous picture.
    m_Decoded = false;
    const std::uint8_t* jpeg = nullptr;
    std::uint32_t length = 0;
    if (!FindJpeg(data, jpeg, length)) return false;
    // Created without throwing, so a failed allocation of the decoder object becomes a false
    // result.
    if (!m_Decoder) m_Decoder.reset(new (std::nothrow) NmJPEGCodecIJL::CmJPEGDecoderIJL);
    if (!m_Decoder) return false;
    if (!m_Decoder->Decode(jpeg, length, m_CallerBuffer, m_CallerBufferSize, m_BlueGreenRed, m_BottomUp))
        return false;
    // Reached only after a successful decode. A failed one returns above and leaves the caller's
    // buffer registered, and a buffer that was used also stays registered for the next decode.
    if (!m_Decoder->UsedCallerBuffer()) {
        // Too small or missing: the caller has to hand it over again.
        m_CallerBuffer = nullptr;
        m_CallerBufferSize = 0;
    }
    m_Decoded = true;
    return true;
}

bool CmGenericJPEGDecoder::GetDecodedImage(const std::uint8_t*& pixels, std::uint32_t& size, std::uint32_t& width,
                                           std::uint32_t& height, std::uint32_t& channels) const {
    CmScopedLock lock(m_Lock);
    // On false the output arguments are left untouched.
    if (!m_Decoded || !m_Decoder) return false;
    pixels = m_Decoder->GetOutput();
    size = m_Decoder->GetOutputSize();
    width = m_Decoder->GetWidth();
    height = m_Decoder->GetHeight();
    channels = m_Decoder->GetChannels();
    return true;
}

// Reads the size without touching the decoded picture, so it can be called between Decode and
// GetDecodedImage. The row size is optional, the other three outputs are required.
bool CmGenericJPEGDecoder::GetImageSize(const CmGenericByteData& data, std::uint32_t* width, std::uint32_t* height,
                                        std::uint32_t* channels, std::uint32_t* rowSize) {
    CmScopedLock lock(m_Lock);
    const std::uint8_t* jpeg = nullptr;
    std::uint32_t length = 0;
    if (!FindJpeg(data, jpeg, length) || !width || !height || !channels) return false;
    if (!m_SizeInfo.GetInfo(jpeg, length, *width, *height, *channels)) return false;
    // Rows are counted without padding: 640 pixels of 3 channels give 1920.
    if (rowSize) *rowSize = *width * *channels;
    return true;
}

// Encoder.

CmGenericJPEGEncoder::CmGenericJPEGEncoder() = default;
CmGenericJPEGEncoder::~CmGenericJPEGEncoder() = default;

// Remembers the image for a later encode. The pixels are not copied and must stay valid until that
// encode has returned.
bool CmGenericJPEGEncoder::SetImage(const std::uint8_t* pixels, std::uint32_t size, std::uint32_t width,
                                    std::uint32_t height, std::uint32_t bytesPerPixel, std::uint32_t rowStride,
                                    bool blueGreenRed, bool bottomUp) {
    CmScopedLock lock(m_Lock);
    // The old image is dropped before the checks, so after a refused call an encode fails instead
    // of using the earlier picture.
    m_Pixels = nullptr;
    m_Size = m_Width = m_Height = m_BytesPerPixel = m_RowStride = 0;
    m_BlueGreenRed = m_BottomUp = true;
    m_ImageSet = false;
    if (!pixels || size == 0 || width == 0 || height == 0 || bytesPerPixel == 0) return false;
    const std::uint64_t rowBytes = std::uint64_t{width} * bytesPerPixel;
    // Together with the 32-bit rowStride argument this keeps the stride within 32 bits for the
    // cast further down.
    if (rowBytes > 0xFFFFFFFFull) return false;
    const std::uint64_t stride = rowStride == 0 ? rowBytes : rowStride;
    // The last row must have its padding too: 10 rows of 100 pixels at 3 bytes with a stride of
    // 304 need 3040 bytes, not 3036. Both factors are below 2^32, so the 64-bit product cannot
    // overflow.
    if (stride < rowBytes || stride * height > size) return false;
    m_Pixels = pixels;
    m_Size = size;
    m_Width = width;
    m_Height = height;
    m_BytesPerPixel = bytesPerPixel;
    m_RowStride = static_cast<std::uint32_t>(stride);
    m_BlueGreenRed = blueGreenRed;
    m_BottomUp = bottomUp;
    m_ImageSet = true;
    return true;
}

std::uint32_t CmGenericJPEGEncoder::GetRowStride() const {
    CmScopedLock lock(m_Lock);
    return m_RowStride;
}

// Takes no lock itself; the public methods call it with m_Lock held.
bool CmGenericJPEGEncoder::RunEncoder(int quality) {
    if (!m_Encoder) m_Encoder.reset(new (std::nothrow) NmJPEGCodecIJL::CmJPEGEncoderIJL);
    if (!m_Encoder || !m_ImageSet) return false;
    // The library encoder wants the padding, not the stride: 304 - 100 x 3 = 4. SetImage has
    // ensured that the stride covers the row, so the difference cannot go below zero.
    return m_Encoder->Encode(quality, m_Pixels, m_Size, m_Width, m_Height, m_BytesPerPixel,
                             m_RowStride - m_Width * m_BytesPerPixel, m_BlueGreenRed, m_BottomUp);
}

bool CmGenericJPEGEncoder::Encode(CmGenericByteData& output, int quality) {
    CmScopedLock lock(m_Lock);
    if (!RunEncoder(quality)) return false;
    const std::uint32_t n = m_Encoder->GetSize();
    // Cleared only once the JPEG exists, so a failed compression leaves the caller's old contents
    // in place.
    output.Clear();
    auto* block = dynamic_cast<NmMediaProcessing::CmGenericVideoByteDataBlock*>(&output);
    // The steps run in this order and stop at the first failure, since the data and type need the
    // allocated block.
    bool done = output.Allocate(n) && output.SetData(m_Encoder->GetData(), n) &&
                output.SetType(NmMediaProcessing::kTypeJpegBlock);
    if (done) {
        // The header fields through a block view of the same memory.
        NmMediaProcessing::CmGenericVideoByteDataBlock view(static_cast<void*>(output.GetBuffer()),
                                                            output.GetTotalSize());
        NmMediaProcessing::CmGenericVideoByteDataBlock& fields = block ? *block : view;
        // The depth field receives the bytes per pixel given to SetImage, for example 3, not a
        // number of bits.
        done = fields.SetWidth(static_cast<std::uint16_t>(m_Width)) &&
               fields.SetHeight(static_cast<std::uint16_t>(m_Height)) &&
               fields.SetDepth(static_cast<std::uint16_t>(m_BytesPerPixel)) && fields.SetNumberOfImages(1);
    }
    // A block that was only partly filled in is not handed back.
    if (!done) output.Clear();
    return done;
}

bool CmGenericJPEGEncoder::EncodeToMemory(std::uint8_t** buffer, std::uint32_t* length, int quality) {
    CmScopedLock lock(m_Lock);
    if (!buffer || !length || !m_ImageSet) return false;
    if (!RunEncoder(quality)) return false;
    const std::uint32_t n = m_Encoder->GetSize();
    // With a null buffer the incoming *length is ignored. With a buffer of 1000 bytes and a JPEG
    // of 1500 the call returns false, sets *length to 1500 and writes no pixel data; a retry
    // encodes again.
    if (*buffer == nullptr) {
        *buffer = new (std::nothrow) std::uint8_t[n];
        if (!*buffer) return false;
    } else if (*length < n) {
        *length = n;
        return false;
    }
    *length = n;
    std::memcpy(*buffer, m_Encoder->GetData(), n);
    return true;
}

// Front.

CmImageCodecJPEG::CmImageCodecJPEG() = default;
CmImageCodecJPEG::~CmImageCodecJPEG() = default;

bool CmImageCodecJPEG::Decode(const CmGenericByteData& data, bool blueGreenRed, bool bottomUp) {
    // Held over both calls so that another thread cannot change the options between setting them
    // and decoding.
    CmScopedLock lock(m_Lock);
    m_Decoder.SetOptions(blueGreenRed, bottomUp);
    return m_Decoder.Decode(data);
}

bool CmImageCodecJPEG::SetOutputBuffer(std::uint8_t* buffer, std::uint32_t size) {
    CmScopedLock lock(m_Lock);
    return m_Decoder.SetOutputBuffer(buffer, size);
}

bool CmImageCodecJPEG::GetImageSize(const CmGenericByteData& data, std::uint32_t* width, std::uint32_t* height,
                                    std::uint32_t* channels, std::uint32_t* rowSize) {
    CmScopedLock lock(m_Lock);
    return m_Decoder.GetImageSize(data, width, height, channels, rowSize);
}

bool CmImageCodecJPEG::GetDecodedImage(const std::uint8_t*& pixels, std::uint32_t& size, std::uint32_t& width,
                                       std::uint32_t& height, std::uint32_t& channels) const {
    // The lock covers only the reading of these values. The pixels are used after it is released,
    // so callers must keep other threads from decoding meanwhile.
    CmScopedLock lock(m_Lock);
    return m_Decoder.GetDecodedImage(pixels, size, width, height, channels);
}

bool CmImageCodecJPEG::Encode(CmGenericByteData& output, int quality, const std::uint8_t* pixels, std::uint32_t size,
                              std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel,
                              std::uint32_t rowStride, bool blueGreenRed, bool bottomUp) {
    // Setting the image and encoding it form one step under this lock, so two threads cannot
    // encode each other's pixels. Decoding uses the same lock and waits too.
    CmScopedLock lock(m_Lock);
    if (!m_Encoder.SetImage(pixels, size, width, height, bytesPerPixel, rowStride, blueGreenRed, bottomUp))
        return false;
    return m_Encoder.Encode(output, quality);
}

bool CmImageCodecJPEG::EncodeToMemory(std::uint8_t** buffer, std::uint32_t* length, int quality,
                                      const std::uint8_t* pixels, std::uint32_t size, std::uint32_t width,
                                      std::uint32_t height, std::uint32_t bytesPerPixel, std::uint32_t rowStride,
                                      bool blueGreenRed, bool bottomUp) {
    CmScopedLock lock(m_Lock);
    if (!m_Encoder.SetImage(pixels, size, width, height, bytesPerPixel, rowStride, blueGreenRed, bottomUp))
        return false;
    return m_Encoder.EncodeToMemory(buffer, length, quality);
}

}  // namespace NmGenericJPEGCodec
