// Start-up of the pixel primitives, their status values as errors, and the
// plane helpers that the allocators, transformations and generic image call.
#pragma once

#include <cstdint>

#include "media/ImageMemoryAllocationInterface.h"

namespace NmMediaProcessing {

// One-time start-up; any number of threads may call it at once, and only the
// first call does anything. Never throws.
void InitializeImagePrimitives();
// How many times the start-up body ran in this process (0 or 1).
int ImagePrimitivesStartupCount();

// Status 0 returns; -4 and -9 throw std::bad_alloc; any other value throws
// CmIPPError.
void ThrowStatus(std::int32_t status);
// Negative statuses go to ThrowStatus, warnings pass.
void CheckStatus(std::int32_t status);

class CmIPPError : public NmError::CmGenericError<CmIntegrityErrorCode, NmError::CmError> {
public:
    CmIPPError(std::string location, std::string message, std::int32_t status)
        : CmGenericError(std::move(location), std::move(message), CmIntegrityErrorCode::kArgumentOutOfRange),
          m_Status(status) {}
    NmError::CmError* Clone() const override { return new CmIPPError(*this); }
    std::int32_t GetStatus() const { return m_Status; }

private:
    std::int32_t m_Status;
};

// Mirror axes and interpolations.
enum : std::int32_t { kAxisHorizontal = 0, kAxisVertical = 1, kAxisBoth = 2 };
enum : std::int32_t { kInterNearest = 1, kInterLinear = 2, kInterSuper = 8, kInterLanczos = 16 };

class CmImageBufferHelpers {
public:
    static std::int32_t CopyRows(const std::uint8_t* source, std::int32_t sourceStep, std::uint8_t* destination,
                                 std::int32_t destinationStep, std::uint32_t rowBytes, std::uint32_t rows);
    static void CopyPlaneContents(const CmPlane& source, const CmPlane& destination);
    static void FlipPlaneContents(const CmPlane& source, const CmPlane& destination, std::int32_t axis);
    static void FlipPlaneContents(const CmPlane& plane, std::int32_t axis);
    static CmPlane GetFieldPlane(const CmPlane& plane, std::uint32_t interlacingFormat,
                                 const CmImageOrientation& orientation, std::uint32_t field);
    static void Resize(const CmPlane& source, const CmPlane& destination, std::int32_t interpolation);
    static void Rotate(const CmPlane& source, const CmPlane& destination);

    static void CopyAllocatorContents(const ImImageMemoryAllocation& source, ImImageMemoryAllocation& destination);
    static bool RowsFitAlignment(const ImImageMemoryAllocation& allocator, std::uint32_t alignment);
    // Partner-format channel swaps (first and third byte exchanged); the
    // fourth byte of four-byte destinations is written as 0.
    static void SwapChannels(const ImImageMemoryAllocation& source, ImImageMemoryAllocation& destination);
    static void SwapChannels(ImImageMemoryAllocation& allocator);
};

}  // namespace NmMediaProcessing
