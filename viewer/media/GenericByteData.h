// Byte-data packets: one contiguous run of bytes with a big-endian header
// whose first 16-bit word says what the rest is. The containers wrap such a
// run, check it, read and write its header fields in place, and copy or own
// its memory. Every public operation takes the object's own lock.
#pragma once

#include <cstdint>

#include "NmThread/CriticalSection.h"
#include "NmTimeStamp/TimeStamp.h"

namespace NmMediaProcessing {

// Values of the first header word that the code names. Others are valid too: blocks use 1 to 12
// and 15, single packets 16 to 0xFDFF.
enum : std::uint16_t {
    kTypeJpegBlock = 1,
    kTypeJpeg2000Block = 8,
    kTypeMxpegBlock = 15,
    kTypeStreamDataPacket = 16,
    // Lies above the single packet range, so a multi packet is never taken for a single one.
    kTypeMultiPacket = 0xFEF0,
    // These are the two bytes that open every JPEG stream, so a raw picture is recognised although
    // it has no packet header.
    kTypeBareJpeg = 0xFFD8,
};

// Header sizes of the fixed layouts.
constexpr std::uint32_t kBlockHeaderSize = 36;
// The stream data fields in use end at offset 28, with the 8-byte frame time that starts at 20.
constexpr std::uint32_t kStreamPacketHeaderSize = 32;
// The 16-bit type and a 32-bit total length. It is also the least memory that Attach accepts,
// whatever the type.
constexpr std::uint32_t kSinglePacketHeaderSize = 6;
constexpr std::uint32_t kMultiPacketHeaderSize = 16;

bool VideoBlockTypeToCodecId(std::uint16_t type, std::uint32_t& codecId);
std::uint32_t OrientationFlagsToCode(bool flippedVertically, bool flippedHorizontally, bool extra);
bool OrientationCodeToFlags(std::uint32_t code, bool& flippedVertically, bool& flippedHorizontally, bool& extra);

// Sets the floating-point rounding mode for its scope (0 to nearest, 1
// toward negative infinity, 2 toward positive infinity, 3 toward zero) and
// restores the former mode afterwards.
class CmRoundingModeGuard {
public:
    explicit CmRoundingModeGuard(int mode);
    ~CmRoundingModeGuard();
    // A copied guard would restore the saved mode a second time, at the end of some other scope.
    CmRoundingModeGuard(const CmRoundingModeGuard&) = delete;
    CmRoundingModeGuard& operator=(const CmRoundingModeGuard&) = delete;

private:
    int m_Saved;
};

// The memory part: the buffer and its length-checked copy.
class CmGenericByteDataOS {
public:
    // Copies length bytes when both ranges hold them and do not overlap;
    // false otherwise, without touching anything.
    static bool CopyBytes(void* destination, std::uint64_t destinationSize, const void* source,
                          std::uint64_t sourceSize, std::uint64_t length);

protected:
    // Start of the header, not of the payload. Null means the object is empty, and both sizes are
    // then 0.
    std::uint8_t* m_Buffer = nullptr;
    // Lets the destructor release the buffer. It starts as false and becomes true through a
    // successful copy or SetReleaseOnDestruction; Allocate does not set it.
    bool m_ReleaseOnDestruction = false;
    // Says whether releasing also deletes the memory. Attach sets it to false, since the memory is
    // the caller's; Allocate and copying set it to true.
    bool m_OwnsBuffer = true;
    // Attached to read-only caller memory: header writes are skipped.
    bool m_ReadOnly = false;
    // Distance from m_Buffer to the payload, including a block's extension. It is 0 for a bare
    // JPEG, which makes the field accessors unusable.
    std::uint32_t m_HeaderSize = 0;
    // Payload bytes after the header. Together with m_HeaderSize it is the limit for field reads.
    std::uint32_t m_PayloadSize = 0;
};

// Common base of the packet classes. Attach, Allocate, SetType and FieldsUsable are written once
// here and adapt through the four virtual functions, so a new packet kind mainly has to answer
// those. Used directly, the class can wrap or copy a packet of any kind but not allocate one.
class CmGenericByteData : public CmGenericByteDataOS {
public:
    CmGenericByteData() = default;
    // Wrap caller memory without copying; on failure the object is empty.
    CmGenericByteData(void* data, std::uint32_t size);
    // Memory passed as const is marked read-only, so SetData, SetType and the field setters return
    // false.
    CmGenericByteData(const void* data, std::uint32_t size);
    // Makes a deep copy of header and payload, even when the source only wraps caller memory.
    CmGenericByteData(const CmGenericByteData& source);
    CmGenericByteData& operator=(const CmGenericByteData& source);
    virtual ~CmGenericByteData();

    // Says which types the class understands. Field accessors treat a packet of another type like
    // an empty one.
    virtual bool IsValidType(std::uint16_t type) const;
    // Allocate fails without touching the contents unless a class overrides this.
    virtual bool CanAllocate() const { return false; }
    // Answers for a given type, whereas the overload without an argument returns the size in force
    // for the attached packet. It takes no lock.
    virtual std::uint32_t GetHeaderSize(std::uint16_t type) const;
    // The type that Allocate writes into a new header.
    virtual std::uint16_t GetDefaultType() const { return kTypeMultiPacket; }

    bool Allocate(std::uint32_t payloadSize);
    // Leaves the object empty; memory that is not owned is let go without being deleted.
    bool Clear();
    void SetReleaseOnDestruction(bool release);
    void SetOwnsBuffer(bool owns);
    bool GetReleaseOnDestruction() const;
    bool GetOwnsBuffer() const;

    const std::uint8_t* GetBuffer() const;
    std::uint8_t* GetBuffer();
    const std::uint8_t* GetData() const;
    // Null for an empty object. For a bare JPEG it equals GetBuffer, as there is no header to
    // skip.
    std::uint8_t* GetData();
    std::uint32_t GetTotalSize() const;
    std::uint32_t GetDataSize() const;
    std::uint32_t GetHeaderSize() const;
    bool IsEmpty() const;
    std::uint16_t GetType() const;
    bool HasValidType() const;
    bool IsBareJPEG() const;
    bool IsVideoByteDataBlock() const;
    bool IsSinglePacket() const;
    bool IsMultiPacket() const;

    bool SetData(const void* source, std::uint32_t size);
    bool SetType(std::uint16_t type);

protected:
    // The attaching constructors of every class: the class's own
    // GetHeaderSize decides the header.
    bool Attach(const void* data, std::uint32_t size, bool readOnly);
    // Used by the copying constructors of the derived classes as well, which is why it accepts any
    // packet kind.
    void CopyFromOther(const CmGenericByteData& source);
    void ReleaseBuffer();

    // Bounded field access: reads outside header plus payload give 0; writes
    // outside the header, or into read-only memory, are skipped.
    std::uint16_t ReadU16(std::uint32_t offset) const;
    std::uint32_t ReadU32(std::uint32_t offset) const;
    std::uint64_t ReadU64(std::uint32_t offset) const;
    bool WriteU16(std::uint32_t offset, std::uint16_t value);
    bool WriteU32(std::uint32_t offset, std::uint32_t value);
    bool WriteU64(std::uint32_t offset, std::uint64_t value);
    // A field accessor's precondition: not empty, a header of more than 5
    // bytes and a type of the class.
    bool FieldsUsable() const;

    // Mutable so that const getters can lock. It belongs to this object alone and is not copied;
    // copying locks the source's own lock while reading from it.
    mutable NmThread::CmCriticalSection m_Lock;
};

// Packets with a 36-byte header plus optional extension, or a bare JPEG without one. A new block
// is a JPEG block.
class CmGenericByteDataBlock : public CmGenericByteData {
public:
    CmGenericByteDataBlock() = default;
    // Calls Attach in its own body instead of passing the arguments to the base constructor, so
    // that the virtual functions of this class are the ones used. The derived classes below follow
    // the same pattern.
    CmGenericByteDataBlock(void* data, std::uint32_t size) { Attach(data, size, false); }
    CmGenericByteDataBlock(const void* data, std::uint32_t size) { Attach(data, size, true); }
    CmGenericByteDataBlock(const CmGenericByteDataBlock& source) : CmGenericByteData() { CopyFromOther(source); }
    // Copies any packet without checking its type. If it is no block, the bytes are kept but the
    // header fields stay unusable.
    explicit CmGenericByteDataBlock(const CmGenericByteData& source) { CopyFromOther(source); }
    CmGenericByteDataBlock& operator=(const CmGenericByteDataBlock& source) {
        // The derived classes add no data of their own, so the base assignment does all the work.
        CmGenericByteData::operator=(source);
        return *this;
    }

    bool IsValidType(std::uint16_t type) const override;
    bool CanAllocate() const override { return true; }
    std::uint16_t GetDefaultType() const override { return kTypeJpegBlock; }
};

// Gives the block header its video fields: flags at offset 4, payload length at 8, begin time at
// 12, end time at 20, then four 16-bit words from 28 on. Getters return 0 or false for an empty
// object, a bare JPEG or a foreign type.
class CmGenericVideoByteDataBlock : public CmGenericByteDataBlock {
public:
    CmGenericVideoByteDataBlock() = default;
    CmGenericVideoByteDataBlock(void* data, std::uint32_t size) { Attach(data, size, false); }
    CmGenericVideoByteDataBlock(const void* data, std::uint32_t size) { Attach(data, size, true); }
    CmGenericVideoByteDataBlock(const CmGenericVideoByteDataBlock& source) : CmGenericByteDataBlock() {
        CopyFromOther(source);
    }
    explicit CmGenericVideoByteDataBlock(const CmGenericByteData& source) { CopyFromOther(source); }
    CmGenericVideoByteDataBlock& operator=(const CmGenericVideoByteDataBlock& source) {
        CmGenericByteData::operator=(source);
        return *this;
    }

    bool IsJPEG() const;
    bool IsJPEG2000() const;
    bool IsMxPEG() const;
    bool HasVideoBlockType() const;

    bool IsKeyFrame() const;
    bool IsEndTimeExclusive() const;
    bool IsInterlaced() const;
    bool IsSingleField() const;
    std::uint32_t GetFieldMode() const;
    bool GetInterlaceInformation(bool& interlaced, bool& topField, std::uint32_t& fieldMode) const;
    bool GetOrientationFlags(bool& flippedVertically, bool& flippedHorizontally, bool& extra) const;
    bool HasOrientationExtraBit() const;
    bool GetOrientationCode(std::uint32_t& code) const;
    bool HasDefaultOrientation() const;
    bool SetFlags(std::uint32_t flags);
    std::uint32_t GetFlags() const;

    // Shared access to the four words behind the width, height, depth and image count below. An
    // index above 3 gives 0.
    std::uint16_t GetHeaderWord(std::uint32_t index) const;
    bool SetHeaderWord(std::uint32_t index, std::uint16_t value);
    std::uint16_t GetWidth() const { return GetHeaderWord(0); }
    std::uint16_t GetHeight() const { return GetHeaderWord(1); }
    std::uint16_t GetDepth() const { return GetHeaderWord(2); }
    std::uint16_t GetNumberOfImages() const { return GetHeaderWord(3); }
    bool SetWidth(std::uint16_t v) { return SetHeaderWord(0, v); }
    bool SetHeight(std::uint16_t v) { return SetHeaderWord(1, v); }
    bool SetDepth(std::uint16_t v) { return SetHeaderWord(2, v); }
    bool SetNumberOfImages(std::uint16_t v) { return SetHeaderWord(3, v); }

    NmTimeStamp::CmTimeStamp GetBeginTime() const;
    NmTimeStamp::CmTimeStamp GetEndTime() const;
    // Stored as a 64-bit count of milliseconds. False means nothing was written, for example
    // because the memory is read-only.
    bool SetBeginTime(const NmTimeStamp::CmTimeStamp& time);
    bool SetEndTime(const NmTimeStamp::CmTimeStamp& time);

    double GetImageSpacing() const;
    bool GetTimeStampForImage(std::uint32_t index, NmTimeStamp::CmTimeStamp& time) const;
    bool FindImageForTime(const NmTimeStamp::CmTimeStamp& time, NmTimeStamp::CmTimeStamp& imageTime,
                          std::uint32_t& index) const;
    bool FindImageForTime(const NmTimeStamp::CmTimeStamp& time, std::uint32_t& index) const;
    bool ContainsTime(const NmTimeStamp::CmTimeStamp& time) const;

private:
    bool ReadTimes(std::int64_t& begin, std::int64_t& end, std::uint32_t& count, bool& lastAtEnd) const;
};

// Packets whose header is the type and total length alone. It does not override CanAllocate, so
// objects can only wrap or copy. FindSubPacket uses it to step through a multi packet.
class CmGenericByteDataSinglePacket : public CmGenericByteData {
public:
    CmGenericByteDataSinglePacket() = default;
    CmGenericByteDataSinglePacket(void* data, std::uint32_t size) { Attach(data, size, false); }
    CmGenericByteDataSinglePacket(const void* data, std::uint32_t size) { Attach(data, size, true); }
    CmGenericByteDataSinglePacket(const CmGenericByteDataSinglePacket& source) : CmGenericByteData() {
        CopyFromOther(source);
    }
    explicit CmGenericByteDataSinglePacket(const CmGenericByteData& source) { CopyFromOther(source); }
    CmGenericByteDataSinglePacket& operator=(const CmGenericByteDataSinglePacket& source) {
        CmGenericByteData::operator=(source);
        return *this;
    }

    bool IsValidType(std::uint16_t type) const override;
    bool IsVideoStreamDataPacket() const { return GetType() == kTypeStreamDataPacket; }
};

// A single packet with a 32-byte header: codec id at offset 6, sequence number at 8, flags at 10,
// key frame time at 12 and frame time at 20. Unlike its base class it can be allocated, and it
// accepts type 16 only.
class CmGenericVideoStreamDataPacket : public CmGenericByteDataSinglePacket {
public:
    CmGenericVideoStreamDataPacket() = default;
    CmGenericVideoStreamDataPacket(void* data, std::uint32_t size) { Attach(data, size, false); }
    CmGenericVideoStreamDataPacket(const void* data, std::uint32_t size) { Attach(data, size, true); }
    CmGenericVideoStreamDataPacket(const CmGenericVideoStreamDataPacket& source) : CmGenericByteDataSinglePacket() {
        CopyFromOther(source);
    }
    explicit CmGenericVideoStreamDataPacket(const CmGenericByteData& source) { CopyFromOther(source); }
    CmGenericVideoStreamDataPacket& operator=(const CmGenericVideoStreamDataPacket& source) {
        CmGenericByteData::operator=(source);
        return *this;
    }

    bool IsValidType(std::uint16_t type) const override { return type == kTypeStreamDataPacket; }
    bool CanAllocate() const override { return true; }
    // Declaring this overload hides the one without an argument, so the using line after it is
    // needed to keep both callable.
    std::uint32_t GetHeaderSize(std::uint16_t type) const override;
    using CmGenericByteData::GetHeaderSize;
    std::uint16_t GetDefaultType() const override { return kTypeStreamDataPacket; }

    std::uint32_t GetCodecId() const;
    // Accepts 1 to 13 and 128; other ids are refused and the header stays unchanged.
    bool SetCodecId(std::uint32_t codecId);
    std::uint16_t GetSequenceNumber() const;
    // One less than the packet's own number in 16-bit arithmetic, for checking that no packet is
    // missing in between.
    std::uint16_t GetPreviousSequenceNumber() const;
    bool SetSequenceNumber(std::uint16_t number);
    NmTimeStamp::CmTimeStamp GetKeyFrameTime() const;
    NmTimeStamp::CmTimeStamp GetFrameTime() const;
    bool SetKeyFrameTime(const NmTimeStamp::CmTimeStamp& time);
    bool SetFrameTime(const NmTimeStamp::CmTimeStamp& time);
    bool IsKeyFrame() const;
    bool SetKeyFrame(bool keyFrame);
    bool IsInterlaced() const;
    std::uint32_t GetFieldMode() const;
    bool IsSingleField() const;
    bool GetInterlaceInformation(bool& interlaced, bool& topField, std::uint32_t& fieldMode) const;
    bool HasOrientationExtraBit() const;
    bool GetOrientationFlags(bool& flippedVertically, bool& flippedHorizontally, bool& extra) const;
    bool GetOrientationCode(std::uint32_t& code) const;
    bool SetFlags(std::uint16_t flags);
    std::uint16_t GetFlags() const;
};

// A container whose payload is a row of complete packets, one directly after the other, with their
// number at offset 6 of a 16-byte header. Setting that number does not add or remove any packets;
// the payload must be filled to match.
class CmGenericByteDataMultiPacket : public CmGenericByteData {
public:
    CmGenericByteDataMultiPacket() = default;
    CmGenericByteDataMultiPacket(void* data, std::uint32_t size) { Attach(data, size, false); }
    CmGenericByteDataMultiPacket(const void* data, std::uint32_t size) { Attach(data, size, true); }
    CmGenericByteDataMultiPacket(const CmGenericByteDataMultiPacket& source) : CmGenericByteData() {
        CopyFromOther(source);
    }
    CmGenericByteDataMultiPacket& operator=(const CmGenericByteDataMultiPacket& source) {
        CmGenericByteData::operator=(source);
        return *this;
    }

    bool IsValidType(std::uint16_t type) const override { return type == kTypeMultiPacket; }
    bool CanAllocate() const override { return true; }
    // As in the stream data class, the using line keeps the overload without an argument visible.
    std::uint32_t GetHeaderSize(std::uint16_t type) const override;
    using CmGenericByteData::GetHeaderSize;

    std::uint16_t GetNumberOfSubPackets() const;
    bool SetNumberOfSubPackets(std::uint16_t count);
    bool FindSubPacket(std::uint16_t type, std::uint32_t index, const std::uint8_t*& buffer,
                       std::uint32_t& totalSize) const;
    // Sets both outputs to null and 0 when there is no stream data packet, so they are defined in
    // either case.
    bool FindFirstStreamDataPacket(const std::uint8_t*& buffer, std::uint32_t& totalSize) const;
};

// One flat description of the compressed picture data of any supported
// packet. It does not own the packet's memory.
class CmRawVideoByteDataAccess {
public:
    explicit CmRawVideoByteDataAccess(const CmGenericByteData& packet);

    // Goes by the picture data and not by the packet pointer, so it should be asked before the
    // other getters are relied on.
    bool IsValid() const { return m_Data != nullptr; }
    const std::uint8_t* GetPacketBuffer() const { return m_PacketBuffer; }
    std::uint32_t GetPacketSize() const { return m_PacketSize; }
    const std::uint8_t* GetData() const { return m_Data; }
    std::uint32_t GetDataSize() const { return m_DataSize; }
    std::uint32_t GetCodecId() const { return m_CodecId; }
    std::uint32_t GetOrientationCode() const { return m_OrientationCode; }
    bool IsInterlaced() const { return m_Interlaced; }
    bool IsTopField() const { return m_TopField; }
    std::uint32_t GetFieldMode() const { return m_FieldMode; }
    NmTimeStamp::CmTimeStamp GetTime() const { return m_Time; }
    std::uint32_t GetNumberOfImages() const { return m_NumberOfImages; }
    bool IsKeyFrame() const { return m_KeyFrame; }
    void GetTimeStampForImage(std::uint32_t index, NmTimeStamp::CmTimeStamp& time) const;

private:
    void DescribeStreamPacket(const std::uint8_t* buffer, std::uint32_t size);

    // Like m_Data, a borrowed pointer: the packet has to outlive this object and keep its buffer.
    const std::uint8_t* m_PacketBuffer = nullptr;
    std::uint32_t m_PacketSize = 0;
    const std::uint8_t* m_Data = nullptr;
    std::uint32_t m_DataSize = 0;
    std::uint32_t m_CodecId = 0;
    std::uint32_t m_OrientationCode = 0;
    bool m_Interlaced = false;
    bool m_TopField = false;
    std::uint32_t m_FieldMode = 0;
    NmTimeStamp::CmTimeStamp m_Time;
    std::uint32_t m_NumberOfImages = 0;
    bool m_KeyFrame = false;
};

}  // namespace NmMediaProcessing
