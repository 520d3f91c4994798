// The pixel loops behind the plane helpers: our own 8-bit primitives. Every
// function returns a status (0 success, negative error) and touches nothing
// outside the rectangles it is given.
#pragma once

#include <cstdint>

namespace NmMediaProcessing::NmPrimitives {

enum : std::int32_t {
    kStatusOk = 0,
    kStatusNullPointer = -8,
    kStatusSize = -6,
    kStatusStep = -14,
    kStatusNoMemory = -9,
    kStatusBadArgument = -5,
};

const char* StatusText(std::int32_t status);

struct SmSize {
    std::int32_t m_Width;
    std::int32_t m_Height;
};

// Byte rows.
std::int32_t CopyRows(const std::uint8_t* src, std::int32_t srcStep, std::uint8_t* dst, std::int32_t dstStep,
                      SmSize bytesAndRows);
// Mirror whole pixels of `channels` bytes: axis 0 rows reversed, 1 each row
// reversed, 2 both. In-place form when src == dst with equal steps.
std::int32_t Mirror(const std::uint8_t* src, std::int32_t srcStep, std::uint8_t* dst, std::int32_t dstStep,
                    SmSize size, std::int32_t channels, std::int32_t axis);
std::int32_t MirrorInPlace(std::uint8_t* data, std::int32_t step, SmSize size, std::int32_t channels,
                           std::int32_t axis);
// Packed pixel reshuffles. dst byte i = src byte order[i]; an order entry of
// 3 in a four-byte destination reads the source's fourth byte; `fill` is
// written to the fourth destination byte when the source has three.
std::int32_t Reorder(const std::uint8_t* src, std::int32_t srcStep, std::int32_t srcChannels, std::uint8_t* dst,
                     std::int32_t dstStep, std::int32_t dstChannels, SmSize size, const int order[4],
                     std::uint8_t fill);
std::int32_t ReorderInPlace(std::uint8_t* data, std::int32_t step, std::int32_t channels, SmSize size,
                            const int order[4]);
// Quarter turn clockwise: source (x, y) to destination column H - 1 - y, row x.
std::int32_t RotateRight(const std::uint8_t* src, std::int32_t srcStep, SmSize srcSize, std::uint8_t* dst,
                         std::int32_t dstStep, std::int32_t channels);
// Scaling with interpolation 2 linear, 8 area averaging (super-sampling), 16
// Lanczos (three lobes); other values fall back to linear, 1 nearest.
std::int32_t Resize(const std::uint8_t* src, std::int32_t srcStep, SmSize srcSize, std::uint8_t* dst,
                    std::int32_t dstStep, SmSize dstSize, std::int32_t channels, std::int32_t interpolation);

// The 4:2:0 conversions run eight pixels at a time where the processor has
// AVX2; both paths give the same bytes. Off: the plain code alone (tests).
void EnableVectorCode(bool enabled);

// Planar 4:2:0 to packed three-byte pixels (bgr selects B, G, R order), any
// size: the last half blocks of odd sides use their own chroma sample.
std::int32_t YCbCr420ToPacked(const std::uint8_t* y, std::int32_t yStep, const std::uint8_t* cb,
                              std::int32_t cbStep, const std::uint8_t* cr, std::int32_t crStep, std::uint8_t* dst,
                              std::int32_t dstStep, SmSize size, bool bgr);
// Packed three-byte pixels to planar 4:2:0, chroma from the mean of the
// pixels of each (possibly half) block.
std::int32_t PackedToYCbCr420(const std::uint8_t* src, std::int32_t srcStep, bool bgr, std::uint8_t* y,
                              std::int32_t yStep, std::uint8_t* cb, std::int32_t cbStep, std::uint8_t* cr,
                              std::int32_t crStep, SmSize size);

}  // namespace NmMediaProcessing::NmPrimitives
