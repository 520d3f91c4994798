// libFuzzer target over packet parsing and JPEG decoding: the input is taken
// as a packet of any kind (and as a bare JPEG), every header accessor and the
// flat description run on it, then the codec decodes what it finds; a decoded
// picture goes through an image and the 4:2:0 conversion.
#include <cstddef>
#include <cstdint>

#include "NmError/LibraryErrors.h"
#include "media/GenericByteData.h"
#include "media/ImageCodecJPEG.h"
#include "media/ImageColorFormatConvert.h"

using namespace NmMediaProcessing;

namespace {

void Packets(const std::uint8_t* data, std::uint32_t size) {
    const CmGenericByteData any(static_cast<const void*>(data), size);
    const CmGenericVideoByteDataBlock block(static_cast<const void*>(data), size);
    const CmGenericVideoStreamDataPacket stream(static_cast<const void*>(data), size);
    const CmGenericByteDataMultiPacket multi(static_cast<const void*>(data), size);
    try {
        CmRawVideoByteDataAccess access(any);
        if (access.IsValid()) {
            volatile std::uint8_t sink = 0;
            for (std::uint32_t i = 0; i < access.GetDataSize(); i += 97) sink = sink ^ access.GetData()[i];
            NmTimeStamp::CmTimeStamp t;
            if (access.GetNumberOfImages() > 1) access.GetTimeStampForImage(access.GetNumberOfImages() - 1, t);
        }
    } catch (const NmError::CmError&) {
    }
    try {
        NmTimeStamp::CmTimeStamp t, imageTime;
        std::uint32_t index = 0;
        for (std::uint32_t i = 0; i < 4; ++i) block.GetTimeStampForImage(i, t);
        block.FindImageForTime(block.GetBeginTime() + NmTimeStamp::CmTimeSpan::FromValue(10000 * 37), imageTime, index);
        block.ContainsTime(t);
        block.GetImageSpacing();
    } catch (const NmError::CmError&) {
    }
    bool a, b, c;
    std::uint32_t mode, code;
    block.GetInterlaceInformation(a, b, mode);
    block.GetOrientationCode(code);
    stream.GetInterlaceInformation(a, b, mode);
    stream.GetOrientationFlags(a, b, c);
    stream.GetCodecId();
    try {
        stream.GetFrameTime();
        stream.GetKeyFrameTime();
    } catch (const NmError::CmError&) {
    }
    const std::uint8_t* sub = nullptr;
    std::uint32_t subSize = 0;
    for (std::uint32_t i = 0; i < 8; ++i) multi.FindSubPacket(16, i, sub, subSize);
    // A deep copy must hold exactly the packet's bytes.
    const CmGenericByteData copy(any);
    if (copy.GetTotalSize() != any.GetTotalSize()) __builtin_trap();
}

void Jpeg(NmGenericJPEGCodec::CmImageCodecJPEG& codec, const CmGenericByteData& packet) {
    std::uint32_t w = 0, h = 0, ch = 0, row = 0;
    codec.GetImageSize(packet, &w, &h, &ch, &row);
    if (!codec.Decode(packet, true, true)) return;
    const std::uint8_t* pixels = nullptr;
    std::uint32_t size = 0, channels = 0;
    if (!codec.GetDecodedImage(pixels, size, w, h, channels)) __builtin_trap();
    if (std::uint64_t{w} * h * 3 != size) __builtin_trap();
    if (std::uint64_t{w} * h > 1u << 20) return;
    try {
        CmImage image, planar;
        image.CopyFrom(w, h, 1, 1, {{pixels, size}});
        CmImageColorFormatConvert(4, 0).Execute(image, planar);
    } catch (const NmError::CmError&) {
        __builtin_trap();  // a decoded picture of a valid size converts
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (8u << 20)) return 0;
    const auto n = static_cast<std::uint32_t>(size);
    Packets(data, n);
    static NmGenericJPEGCodec::CmImageCodecJPEG codec;
    Jpeg(codec, CmGenericByteData(static_cast<const void*>(data), n));
    return 0;
}
