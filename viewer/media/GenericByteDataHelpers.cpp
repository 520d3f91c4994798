// Codec and orientation tables, the image times of multi-image blocks, and
// the flat description of a packet's compressed data. Built with
// -frounding-math: the spacing division runs under a chosen rounding mode.
#include <cfenv>
#include <cmath>

#include "NmError/Error.h"
#include "media/GenericByteData.h"

namespace NmMediaProcessing {

// Types 2 to 10 are their own codec numbers, 11 and 12 move up by one, 15 becomes 128, and a bare
// JPEG shares codec 1 with type 1. Types 13 and 14, like others not listed, give false and leave
// codecId untouched.
bool VideoBlockTypeToCodecId(std::uint16_t type, std::uint32_t& codecId) {
    if (type == 1 || type == kTypeBareJpeg) codecId = 1;
    else if (type >= 2 && type <= 10) codecId = type;
    else if (type == 11) codecId = 12;
    else if (type == 12) codecId = 13;
    else if (type == 15) codecId = 128;
    else return false;
    return true;
}

namespace {
// Bits V H X (V = 1, H = 2, X = 4) of each orientation code 0..15.
constexpr std::uint8_t kCodeToBits[16] = {0, 1, 2, 3, 4, 3, 7, 5, 2, 6, 6, 1, 5, 7, 0, 4};
// Code written for each bit combination.
constexpr std::uint8_t kBitsToCode[8] = {0, 1, 2, 3, 4, 7, 10, 13};
}  // namespace

// Packs the flags into an index for kBitsToCode. Going from flags to code and back is exact:
// vertical plus extra is 5, stored as code 7, which reads back as 5. The reverse is not, because
// several codes share one combination: code 5 reads as bits 3 and would be written again as code
// 3.
std::uint32_t OrientationFlagsToCode(bool flippedVertically, bool flippedHorizontally, bool extra) {
    return kBitsToCode[(flippedVertically ? 1 : 0) | (flippedHorizontally ? 2 : 0) | (extra ? 4 : 0)];
}

bool OrientationCodeToFlags(std::uint32_t code, bool& flippedVertically, bool& flippedHorizontally, bool& extra) {
    // The table has 16 entries, so this check guards the lookup; on false the three flags keep
    // their old values.
    if (code > 15) return false;
    const std::uint8_t bits = kCodeToBits[code];
    flippedVertically = (bits & 1) != 0;
    flippedHorizontally = (bits & 2) != 0;
    extra = (bits & 4) != 0;
    return true;
}

namespace {
int ToFenvMode(int mode) {
    switch (mode) {
        case 1: return FE_DOWNWARD;
        case 2: return FE_UPWARD;
        case 3: return FE_TOWARDZERO;
        default: return FE_TONEAREST;
    }
}
}  // namespace

// The caller's mode is saved in the initialiser, before the body replaces it; the destructor puts
// it back on each way out of the scope.
CmRoundingModeGuard::CmRoundingModeGuard(int mode) : m_Saved(std::fegetround()) { std::fesetround(ToFenvMode(mode)); }

CmRoundingModeGuard::~CmRoundingModeGuard() { std::fesetround(m_Saved); }

namespace {
// Milliseconds between image starts. With lastAtEnd the last image sits exactly on end, leaving
// count - 1 gaps; otherwise it lasts until end and there are count gaps. Five images over 100 ms
// are 25 apart in the first case and 20 in the second.
double Spacing(std::int64_t begin, std::int64_t end, std::uint32_t count, bool lastAtEnd) {
    volatile double span = static_cast<double>(end - begin);
    // Returning here also keeps a count of 0 or 1 from dividing by zero below.
    if (count <= 1) return span;
    const double steps = lastAtEnd ? count - 1 : count;
    // Rounding down keeps Offset from going one too far. With 100 ms in 30 steps, image 3 is due
    // at exactly 10; a spacing rounded up could put the product just above 10, and ceil would make
    // it 11.
    CmRoundingModeGuard guard(1);
    // The volatile operand and result hold the division between the two mode changes, so it can't
    // be folded or moved outside the guard.
    volatile double spacing = span / steps;
    return spacing;
}

// Rounding up agrees with the integer division in FindImageForTime. For three steps over 100 ms,
// image 1 starts at 33.3, so at 34: time 33 still yields 3 x 33 / 100 = 0, and time 34 yields 1.
std::int64_t Offset(std::uint64_t index, double spacing) {
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(index) * spacing));
}
}  // namespace

// Gives 0.0 when the times can't be read, and the whole span when the block has a single image.
double CmGenericVideoByteDataBlock::GetImageSpacing() const {
    NmThread::CmScopedLock lock(m_Lock);
    std::int64_t begin, end;
    std::uint32_t count;
    bool lastAtEnd;
    if (!ReadTimes(begin, end, count, lastAtEnd)) return 0.0;
    return Spacing(begin, end, count, lastAtEnd);
}

bool CmGenericVideoByteDataBlock::GetTimeStampForImage(std::uint32_t index, NmTimeStamp::CmTimeStamp& time) const {
    NmThread::CmScopedLock lock(m_Lock);
    std::int64_t begin, end;
    std::uint32_t count;
    bool lastAtEnd;
    if (!ReadTimes(begin, end, count, lastAtEnd)) return false;
    if (count == 0 || index >= count || end < begin) return false;
    // The first image is at begin by definition, so no floating-point step is involved.
    if (index == 0) {
        time = NmTimeStamp::CmTimeStamp(begin);
        return true;
    }
    time = NmTimeStamp::CmTimeStamp(begin + Offset(index, Spacing(begin, end, count, lastAtEnd)));
    return true;
}

// Finds the image on show at a given time and the moment it starts. Both outputs are written only
// on success. Example: begin 1000, end 1100, three images, lastAtEnd false, time 1050: 3 x 50 /
// 100 = 1, and image 1 starts at 1000 + 34 = 1034.
bool CmGenericVideoByteDataBlock::FindImageForTime(const NmTimeStamp::CmTimeStamp& time,
                                                   NmTimeStamp::CmTimeStamp& imageTime, std::uint32_t& index) const {
    NmThread::CmScopedLock lock(m_Lock);
    std::int64_t begin, end;
    std::uint32_t count;
    bool lastAtEnd;
    if (!ReadTimes(begin, end, count, lastAtEnd)) return false;
    const std::int64_t t = time.GetAsMilliseconds();
    if (count == 0 || end < begin || t < begin) return false;
    // This must come before the division by end - begin, which would be zero for an empty span.
    if (t == begin) {  // also the case begin = end
        index = 0;
        imageTime = NmTimeStamp::CmTimeStamp(begin);
        return true;
    }
    // end itself belongs to the block only when an image sits on it.
    if ((!lastAtEnd && t >= end) || (lastAtEnd && t > end)) return false;
    const std::int64_t steps = lastAtEnd ? count - 1 : count;
    // 128 bits: steps x (t - begin) overflows 64 for spans of centuries.
    const __int128 found = static_cast<__int128>(steps) * (t - begin) / (end - begin);
    // The range check above holds the quotient to count - 1 at most, so the narrowing loses
    // nothing.
    index = static_cast<std::uint32_t>(found);
    imageTime = NmTimeStamp::CmTimeStamp(begin + Offset(index, Spacing(begin, end, count, lastAtEnd)));
    return true;
}

bool CmGenericVideoByteDataBlock::FindImageForTime(const NmTimeStamp::CmTimeStamp& time, std::uint32_t& index) const {
    NmTimeStamp::CmTimeStamp imageTime;
    return FindImageForTime(time, imageTime, index);
}

// Applies the same bounds as FindImageForTime, but the image count plays no part. A span with
// begin equal to end contains that one instant whatever lastAtEnd says.
bool CmGenericVideoByteDataBlock::ContainsTime(const NmTimeStamp::CmTimeStamp& time) const {
    NmThread::CmScopedLock lock(m_Lock);
    std::int64_t begin, end;
    std::uint32_t count;
    bool lastAtEnd;
    if (!ReadTimes(begin, end, count, lastAtEnd)) return false;
    const std::int64_t t = time.GetAsMilliseconds();
    if (end < begin || t < begin) return false;
    return (t == begin && begin == end) || (t < end && !lastAtEnd) || (t <= end && lastAtEnd);
}

// Sorts the packet by type and fills the flat members. Each route sets m_Data and m_DataSize last,
// so a failed check leaves those two alone even if the codec or time has already been set.
CmRawVideoByteDataAccess::CmRawVideoByteDataAccess(const CmGenericByteData& packet)
    : m_Time(std::int64_t{0}) {
    m_PacketBuffer = packet.GetBuffer();
    m_PacketSize = packet.GetTotalSize();
    if (!m_PacketBuffer) return;
    const std::uint16_t type = packet.GetType();
    // The whole packet is the picture here, with no block header to read, so it gets the current
    // time and fixed values for the rest.
    if (type == kTypeBareJpeg) {
        m_CodecId = 1;
        m_OrientationCode = 0;
        m_Time.SetCurrentTime();
        m_NumberOfImages = 1;
        m_KeyFrame = true;
        m_Data = m_PacketBuffer;
        m_DataSize = m_PacketSize;
        return;
    }
    if ((type >= 1 && type <= 12) || type == 15) {
        const CmGenericVideoByteDataBlock block(static_cast<const void*>(m_PacketBuffer), m_PacketSize);
        if (!block.HasVideoBlockType()) return;
        if (!VideoBlockTypeToCodecId(block.GetType(), m_CodecId)) return;
        if (!block.GetTimeStampForImage(0, m_Time)) return;
        m_NumberOfImages = block.GetNumberOfImages();
        m_KeyFrame = true;
        if (!block.GetInterlaceInformation(m_Interlaced, m_TopField, m_FieldMode)) return;
        if (!block.GetOrientationCode(m_OrientationCode)) return;
        m_Data = block.GetData();
        m_DataSize = block.GetDataSize();
        return;
    }
    // Only the first stream data packet inside is described; later ones are ignored.
    if (type == kTypeMultiPacket) {
        const CmGenericByteDataMultiPacket multi(static_cast<const void*>(m_PacketBuffer), m_PacketSize);
        const std::uint8_t* sub = nullptr;
        std::uint32_t subSize = 0;
        if (!multi.FindFirstStreamDataPacket(sub, subSize)) return;
        DescribeStreamPacket(sub, subSize);
        return;
    }
    // The range is a coarse sift; DescribeStreamPacket then accepts kTypeStreamDataPacket alone.
    if (type >= 16 && type <= 0xFDFF) DescribeStreamPacket(m_PacketBuffer, m_PacketSize);
}

void CmRawVideoByteDataAccess::DescribeStreamPacket(const std::uint8_t* buffer, std::uint32_t size) {
    const CmGenericVideoStreamDataPacket packet(static_cast<const void*>(buffer), size);
    if (packet.GetType() != kTypeStreamDataPacket || !packet.HasValidType()) return;
    if (!packet.GetInterlaceInformation(m_Interlaced, m_TopField, m_FieldMode)) return;
    if (!packet.GetOrientationCode(m_OrientationCode)) return;
    m_CodecId = packet.GetCodecId();
    m_Time = packet.GetFrameTime();
    m_NumberOfImages = 1;
    m_KeyFrame = packet.IsKeyFrame();
    m_Data = packet.GetData();
    m_DataSize = packet.GetDataSize();
}

void CmRawVideoByteDataAccess::GetTimeStampForImage(std::uint32_t index, NmTimeStamp::CmTimeStamp& time) const {
    if (index >= m_NumberOfImages) {
        throw NmError::CmIntegrityError(
            NM_LOCATION("NmMediaProcessing::CmRawVideoByteDataAccess::GetTimeStampForImage"), "Invalid image index", 2);
    }
    if (index == 0) {
        time = m_Time;
        return;
    }
    // Only video blocks can get this far, since the other kinds hold one image and index 0 was
    // answered above. That is why the packet can be read as a block again.
    const CmGenericVideoByteDataBlock block(static_cast<const void*>(m_PacketBuffer), m_PacketSize);
    block.GetTimeStampForImage(index, time);
}

}  // namespace NmMediaProcessing
