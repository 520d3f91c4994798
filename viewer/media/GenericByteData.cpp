/*
 * Wraps a run of bytes with a big-endian header in typed containers that check its lengths, then
 * read and write the header fields in place. Bytes arrive through Attach (caller memory, not
 * copied), Allocate (new memory) or CopyFromOther (deep copy); the first two ask the class's
 * virtual GetHeaderSize where the header ends. From then on m_HeaderSize and m_PayloadSize bound
 * the field reads and writes, and the field accessors check FieldsUsable first. Accessors take
 * m_Lock themselves or through another accessor, while helpers such as FieldsUsable,
 * ReleaseBuffer, ReadU16 and WriteU16 expect the caller to hold it.
 */
#include "media/GenericByteData.h"

#include <cstring>
#include <new>

namespace NmMediaProcessing {

using NmThread::CmScopedLock;

namespace {
// Types 0, 13 and 14 are neither blocks nor single packets, so the base IsValidType refuses them.
bool IsBlockType(std::uint16_t type) { return (type >= 1 && type <= 12) || type == 15; }
// Starts just above the last block type and stops below 0xFEF0 and 0xFFD8, so a type never counts
// as two kinds at once.
bool IsSingleType(std::uint16_t type) { return type >= 16 && type <= 0xFDFF; }
}  // namespace

bool CmGenericByteDataOS::CopyBytes(void* destination, std::uint64_t destinationSize, const void* source,
                                    std::uint64_t sourceSize, std::uint64_t length) {
    // Tested before the pointers, so a zero-length copy succeeds even with null arguments.
    if (length == 0) return true;
    if (!destination || !source || length > destinationSize || length > sourceSize) return false;
    // The overlap test compares addresses as integers, because ordering pointers into unrelated
    // arrays is not defined by the language.
    const auto d = reinterpret_cast<std::uintptr_t>(destination), s = reinterpret_cast<std::uintptr_t>(source);
    // memcpy needs separate ranges. With a source at 100 and a length of 10, a destination at 105
    // is refused (105 < 110 and 100 < 115), while one at 110 just touches the end and is allowed.
    if (d < s + length && s < d + length) return false;
    std::memcpy(destination, source, static_cast<std::size_t>(length));
    return true;
}

// Virtual calls made from this constructor resolve to this class, so Attach uses the base header
// sizes. A stream data packet wrapped here gets a 6-byte header, not the 32 bytes it has in its
// own class.
CmGenericByteData::CmGenericByteData(void* data, std::uint32_t size) { Attach(data, size, false); }

CmGenericByteData::CmGenericByteData(const void* data, std::uint32_t size) { Attach(data, size, true); }

// Naming the base's default constructor keeps the source's pointer and flags from being copied
// along; CopyFromOther then fills the object with memory of its own.
CmGenericByteData::CmGenericByteData(const CmGenericByteData& source) : CmGenericByteDataOS() { CopyFromOther(source); }

CmGenericByteData& CmGenericByteData::operator=(const CmGenericByteData& source) {
    // Must come before ReleaseBuffer, which would otherwise discard the very bytes that are to be
    // copied.
    if (&source == this) return *this;
    CmScopedLock lock(m_Lock);
    // CopyFromOther overwrites m_Buffer and m_OwnsBuffer without freeing anything, so the old
    // memory has to go first.
    ReleaseBuffer();
    CopyFromOther(source);
    return *this;
}

CmGenericByteData::~CmGenericByteData() {
    // Memory is deleted here only when both flags are set: this one, and m_OwnsBuffer, which
    // ReleaseBuffer checks.
    if (m_ReleaseOnDestruction) ReleaseBuffer();
}

bool CmGenericByteData::IsValidType(std::uint16_t type) const {
    return IsBlockType(type) || type == kTypeBareJpeg || IsSingleType(type) || type == kTypeMultiPacket;
}

// Works from the type given, but for blocks it also looks at the bytes currently attached, so the
// result depends on when it is called. Attach and Allocate both set up the buffer state before
// calling it.
std::uint32_t CmGenericByteData::GetHeaderSize(std::uint16_t type) const {
    if (IsBlockType(type)) {
        // Blocks carry the length of a header extension at offset 2: a value of 12 gives a header
        // of 48 bytes. With nothing attached the extension counts as 0.
        const std::uint32_t extension =
            static_cast<std::uint64_t>(m_HeaderSize) + m_PayloadSize >= 4 ? ReadU16(2) : 0;
        return kBlockHeaderSize + extension;
    }
    if (type == kTypeBareJpeg) return 0;
    // Types that are not known end here too, so the base class can wrap them; HasValidType and
    // FieldsUsable are what turn them down.
    return kSinglePacketHeaderSize;
}

// Works out where header and payload end from the type and the declared length, and leaves the
// object empty if they do not fit into size bytes. It drops any earlier pointer without freeing
// it, so it belongs in constructors, where the object holds nothing yet.
bool CmGenericByteData::Attach(const void* data, std::uint32_t size, bool readOnly) {
    CmScopedLock lock(m_Lock);
    m_Buffer = nullptr;
    m_HeaderSize = m_PayloadSize = 0;
    m_OwnsBuffer = false;
    m_ReadOnly = readOnly;
    if (!data || size < kSinglePacketHeaderSize) return false;
    // A provisional 6-byte header keeps the reads below inside the memory.
    m_Buffer = static_cast<std::uint8_t*>(const_cast<void*>(data));
    m_HeaderSize = kSinglePacketHeaderSize;
    m_PayloadSize = size - kSinglePacketHeaderSize;
    const std::uint16_t type = ReadU16(0);
    const std::uint64_t header = GetHeaderSize(type);
    // Declared lengths are summed in 64 bits: 36 + E + a payload length near
    // 4 GiB must not wrap into a small total.
    std::uint64_t total = size;
    // The length field is read only when the whole header lies inside the memory. A bare JPEG has
    // header size 0, skips this and takes all of size as payload.
    if (header >= kSinglePacketHeaderSize && header <= size) {
        // Blocks declare the payload length alone, other packets their total length. A block with
        // extension 4 and payload length 100 has a header of 40 and a total of 140; a single
        // packet declaring 140 has 140 bytes including its header.
        if (IsBlockType(type)) total = kBlockHeaderSize + std::uint64_t{ReadU16(2)} + ReadU32(8);
        else if (type == kTypeBareJpeg) total = 0;
        else total = ReadU32(2);
        // A length field of zero means the packet fills the memory given.
        if (total == 0) total = size;
    }
    // The strict comparison demands at least one payload byte and also catches a header larger
    // than size. A total below size is fine: with 150 bytes given and 140 declared, the last 10
    // are left out of the payload.
    if (!(header < total && total <= size)) {
        m_Buffer = nullptr;
        m_HeaderSize = m_PayloadSize = 0;
        return false;
    }
    m_HeaderSize = static_cast<std::uint32_t>(header);
    m_PayloadSize = static_cast<std::uint32_t>(total - header);
    return true;
}

// Leaves the object empty and frees the memory only if it is owned. Both ownership flags keep
// their values, so later calls still see them.
void CmGenericByteData::ReleaseBuffer() {
    if (m_Buffer && m_OwnsBuffer) delete[] m_Buffer;
    m_Buffer = nullptr;
    m_HeaderSize = m_PayloadSize = 0;
    // Must be reset, or the header writes in a following Allocate would be refused because of the
    // memory held earlier.
    m_ReadOnly = false;
}

// Replaces the fields without freeing what they held; callers must have released it. If the source
// is empty or memory runs out, the object simply stays empty, which IsEmpty shows.
void CmGenericByteData::CopyFromOther(const CmGenericByteData& source) {
    m_Buffer = nullptr;
    m_HeaderSize = m_PayloadSize = 0;
    m_ReleaseOnDestruction = false;
    m_OwnsBuffer = true;
    // The copy lives in fresh memory, so it is writable even when the source was attached
    // read-only.
    m_ReadOnly = false;
    CmScopedLock lock(source.m_Lock);
    if (!source.m_Buffer) return;
    // Only header and payload are copied, not bytes that lay behind the declared total when the
    // source was attached.
    const std::uint64_t total = std::uint64_t{source.m_HeaderSize} + source.m_PayloadSize;
    auto* buffer = new (std::nothrow) std::uint8_t[total];
    if (!buffer) return;
    if (!CopyBytes(buffer, total, source.m_Buffer, total, total)) {
        delete[] buffer;
        return;
    }
    m_Buffer = buffer;
    // The split is taken over from the source and not worked out again with this class's
    // GetHeaderSize.
    m_HeaderSize = source.m_HeaderSize;
    m_PayloadSize = source.m_PayloadSize;
    // Set only once the copy has succeeded, so the destructor frees the new memory without the
    // caller asking for it.
    m_ReleaseOnDestruction = true;
}

// Builds an empty packet of the class's default type with room for payloadSize bytes. A zero size
// or a class that cannot allocate leaves the old contents alone; a failure after that leaves the
// object empty. m_ReleaseOnDestruction is not changed here, so it decides as before whether the
// destructor frees the memory.
bool CmGenericByteData::Allocate(std::uint32_t payloadSize) {
    CmScopedLock lock(m_Lock);
    if (payloadSize == 0 || !CanAllocate()) return false;
    // Comes before GetHeaderSize, which would otherwise add the extension length of the old block,
    // although the new header has none.
    ReleaseBuffer();
    const std::uint16_t type = GetDefaultType();
    const std::uint64_t header = GetHeaderSize(type);
    const std::uint64_t total = header + payloadSize;
    // The sizes are kept in 32 bits, so header and payload together must fit. With a 36-byte
    // header the largest payload is 0xFFFFFFFF - 36.
    if (total > 0xFFFFFFFFull) return false;
    auto* buffer = new (std::nothrow) std::uint8_t[total];
    if (!buffer) return false;
    // Only the header is cleared; the payload bytes are undefined until the caller fills them.
    std::memset(buffer, 0, static_cast<std::size_t>(header));
    m_Buffer = buffer;
    // The buffer is ours whatever the object held before, so it is freed.
    m_OwnsBuffer = true;
    m_HeaderSize = static_cast<std::uint32_t>(header);
    m_PayloadSize = payloadSize;
    // Needs m_HeaderSize to be set already, since the write helpers check offsets against it.
    WriteU16(0, type);
    // Mirrors what Attach reads. For a payload of 100 a block stores 100 at offset 8, while a
    // stream data packet stores 132 at offset 2.
    if (IsBlockType(type)) WriteU32(8, payloadSize);
    else if (type != kTypeBareJpeg) WriteU32(2, static_cast<std::uint32_t>(total));
    return true;
}

bool CmGenericByteData::Clear() {
    CmScopedLock lock(m_Lock);
    ReleaseBuffer();
    return true;
}

void CmGenericByteData::SetReleaseOnDestruction(bool release) {
    CmScopedLock lock(m_Lock);
    m_ReleaseOnDestruction = release;
}

// Passing true makes ReleaseBuffer call delete[] on the memory, so it must come from new[] of
// bytes. Passing false leaves the freeing to the caller.
void CmGenericByteData::SetOwnsBuffer(bool owns) {
    CmScopedLock lock(m_Lock);
    m_OwnsBuffer = owns;
}

bool CmGenericByteData::GetReleaseOnDestruction() const {
    CmScopedLock lock(m_Lock);
    return m_ReleaseOnDestruction;
}

bool CmGenericByteData::GetOwnsBuffer() const {
    CmScopedLock lock(m_Lock);
    return m_OwnsBuffer;
}

// The lock covers only the reading of the pointer. An owned buffer is freed by Clear, Allocate and
// assignment, so the pointer must not be used past them.
const std::uint8_t* CmGenericByteData::GetBuffer() const {
    CmScopedLock lock(m_Lock);
    return m_Buffer;
}

std::uint8_t* CmGenericByteData::GetBuffer() {
    CmScopedLock lock(m_Lock);
    return m_Buffer;
}

const std::uint8_t* CmGenericByteData::GetData() const {
    CmScopedLock lock(m_Lock);
    return m_Buffer ? m_Buffer + m_HeaderSize : nullptr;
}

std::uint8_t* CmGenericByteData::GetData() {
    CmScopedLock lock(m_Lock);
    return m_Buffer ? m_Buffer + m_HeaderSize : nullptr;
}

std::uint32_t CmGenericByteData::GetTotalSize() const {
    CmScopedLock lock(m_Lock);
    // The sum cannot wrap: Attach keeps the total within a 32-bit size, Allocate refuses larger
    // ones, and SetType only moves the boundary.
    return m_HeaderSize + m_PayloadSize;
}

std::uint32_t CmGenericByteData::GetDataSize() const {
    CmScopedLock lock(m_Lock);
    return m_PayloadSize;
}

std::uint32_t CmGenericByteData::GetHeaderSize() const {
    CmScopedLock lock(m_Lock);
    return m_HeaderSize;
}

bool CmGenericByteData::IsEmpty() const {
    CmScopedLock lock(m_Lock);
    return m_Buffer == nullptr;
}

// An empty object reports the multi-packet type, so IsMultiPacket is true for it as well; IsEmpty
// tells the two cases apart.
std::uint16_t CmGenericByteData::GetType() const {
    CmScopedLock lock(m_Lock);
    return m_Buffer ? ReadU16(0) : static_cast<std::uint16_t>(kTypeMultiPacket);
}

bool CmGenericByteData::HasValidType() const { return IsValidType(GetType()); }
bool CmGenericByteData::IsBareJPEG() const { return GetType() == kTypeBareJpeg; }
bool CmGenericByteData::IsVideoByteDataBlock() const {
    // Read once, so both tests below judge the same type even if another thread changes it in
    // between.
    const std::uint16_t type = GetType();
    return IsBlockType(type) || type == kTypeBareJpeg;
}
bool CmGenericByteData::IsSinglePacket() const { return IsSingleType(GetType()); }
bool CmGenericByteData::IsMultiPacket() const { return GetType() == kTypeMultiPacket; }

// Overwrites the start of the payload. A shorter source leaves the remaining bytes and the payload
// size as they were.
bool CmGenericByteData::SetData(const void* source, std::uint32_t size) {
    CmScopedLock lock(m_Lock);
    if (!m_Buffer || !source || size > m_PayloadSize || m_ReadOnly) return false;
    const auto s = reinterpret_cast<std::uintptr_t>(source);
    const auto b = reinterpret_cast<std::uintptr_t>(m_Buffer);
    const std::uint64_t total = std::uint64_t{m_HeaderSize} + m_PayloadSize;
    // The source lies at least partly inside this object's own run, where CopyBytes could refuse
    // it. Handing back the complete payload counts as success, since the bytes are already in
    // place.
    if (s < b + total && b < s + size) {
        // Only the payload itself, as a whole, may be handed back.
        return source == m_Buffer + m_HeaderSize && size == m_PayloadSize;
    }
    return CopyBytes(m_Buffer + m_HeaderSize, m_PayloadSize, source, size, size);
}

// Rewrites the type word and moves the line between header and payload; the total stays the same.
// In the base class, 100 bytes of type 1 without extension are split 36 and 64; after changing to
// type 16 they are split 6 and 94.
bool CmGenericByteData::SetType(std::uint16_t type) {
    CmScopedLock lock(m_Lock);
    if (!m_Buffer || m_HeaderSize < kSinglePacketHeaderSize || m_ReadOnly || !IsValidType(type)) return false;
    const std::uint32_t total = m_HeaderSize + m_PayloadSize;
    const std::uint32_t header = GetHeaderSize(type);
    // Turns down a change to a bare JPEG, whose header size is 0, and to a layout whose header
    // would not fit.
    if (header < kSinglePacketHeaderSize || header > total) return false;
    WriteU16(0, type);
    m_HeaderSize = header;
    m_PayloadSize = total - header;
    return true;
}

// The offset is widened to 64 bits before adding, so a value near the top of the range cannot wrap
// past the check. A result of 0 may therefore mean a stored zero or a failed read.
std::uint16_t CmGenericByteData::ReadU16(std::uint32_t offset) const {
    if (!m_Buffer || std::uint64_t{offset} + 2 > std::uint64_t{m_HeaderSize} + m_PayloadSize) return 0;
    return static_cast<std::uint16_t>((m_Buffer[offset] << 8) | m_Buffer[offset + 1]);
}

std::uint32_t CmGenericByteData::ReadU32(std::uint32_t offset) const {
    if (!m_Buffer || std::uint64_t{offset} + 4 > std::uint64_t{m_HeaderSize} + m_PayloadSize) return 0;
    const std::uint8_t* p = m_Buffer + offset;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint64_t CmGenericByteData::ReadU64(std::uint32_t offset) const {
    if (!m_Buffer || std::uint64_t{offset} + 8 > std::uint64_t{m_HeaderSize} + m_PayloadSize) return 0;
    // Both halves lie inside the run once all 8 bytes have been checked, so neither inner read can
    // fall back to 0.
    return (std::uint64_t{ReadU32(offset)} << 32) | ReadU32(offset + 4);
}

// The limit is the header and not the whole run, so a field write can never reach the payload. A
// bare JPEG has no header and refuses every write.
bool CmGenericByteData::WriteU16(std::uint32_t offset, std::uint16_t value) {
    if (!m_Buffer || m_ReadOnly || std::uint64_t{offset} + 2 > m_HeaderSize) return false;
    m_Buffer[offset] = static_cast<std::uint8_t>(value >> 8);
    m_Buffer[offset + 1] = static_cast<std::uint8_t>(value);
    return true;
}

bool CmGenericByteData::WriteU32(std::uint32_t offset, std::uint32_t value) {
    if (!m_Buffer || m_ReadOnly || std::uint64_t{offset} + 4 > m_HeaderSize) return false;
    // Highest byte first: the shifts are 24, 16, 8 and 0.
    for (int i = 0; i < 4; ++i) m_Buffer[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    return true;
}

bool CmGenericByteData::WriteU64(std::uint32_t offset, std::uint64_t value) {
    if (!m_Buffer || m_ReadOnly || std::uint64_t{offset} + 8 > m_HeaderSize) return false;
    for (int i = 0; i < 8; ++i) m_Buffer[offset + i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
    return true;
}

bool CmGenericByteData::FieldsUsable() const {
    // IsValidType is virtual, so a stream data packet copied into a block object fails here, and
    // its fields are not read with the wrong layout.
    return m_Buffer && m_HeaderSize > 5 && IsValidType(ReadU16(0));
}

// Blocks.

bool CmGenericByteDataBlock::IsValidType(std::uint16_t type) const {
    return IsBlockType(type) || type == kTypeBareJpeg;
}

// Covers both forms of JPEG: the block with a 36-byte header and the raw picture without one.
bool CmGenericVideoByteDataBlock::IsJPEG() const {
    const std::uint16_t type = GetType();
    return type == kTypeJpegBlock || type == kTypeBareJpeg;
}
bool CmGenericVideoByteDataBlock::IsJPEG2000() const { return GetType() == kTypeJpeg2000Block; }
bool CmGenericVideoByteDataBlock::IsMxPEG() const { return GetType() == kTypeMxpegBlock; }
bool CmGenericVideoByteDataBlock::HasVideoBlockType() const { return IsVideoByteDataBlock(); }

std::uint32_t CmGenericVideoByteDataBlock::GetFlags() const {
    CmScopedLock lock(m_Lock);
    return FieldsUsable() ? ReadU32(4) : 0;
}

bool CmGenericVideoByteDataBlock::SetFlags(std::uint32_t flags) {
    CmScopedLock lock(m_Lock);
    return FieldsUsable() && WriteU32(4, flags);
}

bool CmGenericVideoByteDataBlock::IsKeyFrame() const { return (GetFlags() & 1u) != 0; }
bool CmGenericVideoByteDataBlock::IsEndTimeExclusive() const {
    CmScopedLock lock(m_Lock);
    // Does not go through GetFlags, whose 0 for an unusable object would look like a cleared bit
    // and give true.
    return FieldsUsable() && (ReadU32(4) & 2u) == 0;
}
bool CmGenericVideoByteDataBlock::IsInterlaced() const { return (GetFlags() & 0x10u) != 0; }
// This bit is the upper half of the field mode, so it holds for modes 2 and 3. It does not look at
// the interlaced bit.
bool CmGenericVideoByteDataBlock::IsSingleField() const { return (GetFlags() & 0x80u) != 0; }
// Bits 6 and 7 give a value from 0 to 3; flags of 0xD0 give 3.
std::uint32_t CmGenericVideoByteDataBlock::GetFieldMode() const { return (GetFlags() >> 6) & 3u; }
bool CmGenericVideoByteDataBlock::HasOrientationExtraBit() const { return (GetFlags() & 0x400u) != 0; }

bool CmGenericVideoByteDataBlock::GetInterlaceInformation(bool& interlaced, bool& topField,
                                                          std::uint32_t& fieldMode) const {
    interlaced = topField = false;
    fieldMode = 0;
    CmScopedLock lock(m_Lock);
    if (!FieldsUsable()) return false;
    const std::uint32_t flags = ReadU32(4);
    interlaced = (flags & 0x10u) != 0;
    // Field order and mode are reported only for interlaced pictures; otherwise they keep the
    // false and 0 set above, whatever the bits say.
    if (interlaced) {
        topField = (flags & 0x20u) != 0;
        fieldMode = (flags >> 6) & 3u;
    }
    return true;
}

bool CmGenericVideoByteDataBlock::GetOrientationFlags(bool& flippedVertically, bool& flippedHorizontally,
                                                      bool& extra) const {
    flippedVertically = flippedHorizontally = extra = false;
    CmScopedLock lock(m_Lock);
    if (!FieldsUsable()) return false;
    const std::uint32_t flags = ReadU32(4);
    flippedVertically = (flags & 0x100u) != 0;
    flippedHorizontally = (flags & 0x200u) != 0;
    extra = (flags & 0x400u) != 0;
    return true;
}

// The three flags come from one locked read, so the code never mixes two states of the header. On
// failure it is 0, and the return value must be checked.
bool CmGenericVideoByteDataBlock::GetOrientationCode(std::uint32_t& code) const {
    code = 0;
    bool v, h, x;
    if (!GetOrientationFlags(v, h, x)) return false;
    code = OrientationFlagsToCode(v, h, x);
    return true;
}

bool CmGenericVideoByteDataBlock::HasDefaultOrientation() const {
    CmScopedLock lock(m_Lock);
    // All three orientation bits must be clear. An unusable object gives false, not a default
    // orientation.
    return FieldsUsable() && (ReadU32(4) & 0x700u) == 0;
}

std::uint16_t CmGenericVideoByteDataBlock::GetHeaderWord(std::uint32_t index) const {
    CmScopedLock lock(m_Lock);
    if (index > 3 || !FieldsUsable()) return 0;
    // Indexes 0 to 3 map to offsets 28, 30, 32 and 34, the last 8 bytes of the fixed header.
    return ReadU16(28 + 2 * index);
}

bool CmGenericVideoByteDataBlock::SetHeaderWord(std::uint32_t index, std::uint16_t value) {
    CmScopedLock lock(m_Lock);
    return index <= 3 && FieldsUsable() && WriteU16(28 + 2 * index, value);
}

NmTimeStamp::CmTimeStamp CmGenericVideoByteDataBlock::GetBeginTime() const {
    CmScopedLock lock(m_Lock);
    if (!FieldsUsable()) return NmTimeStamp::CmTimeStamp(std::int64_t{0});
    // The cast to signed brings back negative times, which the setters store as their 64-bit
    // pattern.
    return NmTimeStamp::CmTimeStamp(static_cast<std::int64_t>(ReadU64(12)));
}

NmTimeStamp::CmTimeStamp CmGenericVideoByteDataBlock::GetEndTime() const {
    CmScopedLock lock(m_Lock);
    if (!FieldsUsable()) return NmTimeStamp::CmTimeStamp(std::int64_t{0});
    return NmTimeStamp::CmTimeStamp(static_cast<std::int64_t>(ReadU64(20)));
}

bool CmGenericVideoByteDataBlock::SetBeginTime(const NmTimeStamp::CmTimeStamp& time) {
    CmScopedLock lock(m_Lock);
    return FieldsUsable() && WriteU64(12, static_cast<std::uint64_t>(time.GetAsMilliseconds()));
}

bool CmGenericVideoByteDataBlock::SetEndTime(const NmTimeStamp::CmTimeStamp& time) {
    CmScopedLock lock(m_Lock);
    return FieldsUsable() && WriteU64(20, static_cast<std::uint64_t>(time.GetAsMilliseconds()));
}

// Fetches the fields for time calculations in one go. It takes no lock itself, so the caller must
// hold m_Lock for them to belong together.
bool CmGenericVideoByteDataBlock::ReadTimes(std::int64_t& begin, std::int64_t& end, std::uint32_t& count,
                                            bool& lastAtEnd) const {
    if (!FieldsUsable()) return false;
    // Through the time stamps, so out-of-range values throw the time error.
    begin = NmTimeStamp::CmTimeStamp(static_cast<std::int64_t>(ReadU64(12))).GetAsMilliseconds();
    end = NmTimeStamp::CmTimeStamp(static_cast<std::int64_t>(ReadU64(20))).GetAsMilliseconds();
    // The same word that GetNumberOfImages returns; it may be 0.
    count = ReadU16(34);
    // The opposite of IsEndTimeExclusive, read from the same bit.
    lastAtEnd = (ReadU32(4) & 2u) != 0;
    return true;
}

// Stream data packets.

std::uint32_t CmGenericVideoStreamDataPacket::GetHeaderSize(std::uint16_t type) const {
    // A type other than the stream data type gets the base size, so such memory can still be
    // attached, but FieldsUsable then refuses its fields.
    return IsValidType(type) ? kStreamPacketHeaderSize : CmGenericByteData::GetHeaderSize(type);
}

namespace {
bool IsCodecId(std::uint32_t id) { return (id >= 1 && id <= 13) || id == 128; }
}  // namespace

std::uint32_t CmGenericVideoStreamDataPacket::GetCodecId() const {
    CmScopedLock lock(m_Lock);
    if (!FieldsUsable()) return 0;
    const std::uint32_t id = ReadU16(6);
    // An id outside the accepted set is reported as 0, the same as for an unusable packet.
    return IsCodecId(id) ? id : 0;
}

bool CmGenericVideoStreamDataPacket::SetCodecId(std::uint32_t codecId) {
    CmScopedLock lock(m_Lock);
    return IsCodecId(codecId) && FieldsUsable() && WriteU16(6, static_cast<std::uint16_t>(codecId));
}

std::uint16_t CmGenericVideoStreamDataPacket::GetSequenceNumber() const {
    CmScopedLock lock(m_Lock);
    return FieldsUsable() ? ReadU16(8) : 0;
}

std::uint16_t CmGenericVideoStreamDataPacket::GetPreviousSequenceNumber() const {
    // The cast wraps the number: 0 is preceded by 65535. An unusable packet counts as number 0 and
    // so gives 65535 too.
    return static_cast<std::uint16_t>(GetSequenceNumber() - 1);
}

bool CmGenericVideoStreamDataPacket::SetSequenceNumber(std::uint16_t number) {
    CmScopedLock lock(m_Lock);
    return FieldsUsable() && WriteU16(8, number);
}

NmTimeStamp::CmTimeStamp CmGenericVideoStreamDataPacket::GetKeyFrameTime() const {
    CmScopedLock lock(m_Lock);
    if (!FieldsUsable()) return NmTimeStamp::CmTimeStamp(std::int64_t{0});
    return NmTimeStamp::CmTimeStamp(static_cast<std::int64_t>(ReadU64(12)));
}

NmTimeStamp::CmTimeStamp CmGenericVideoStreamDataPacket::GetFrameTime() const {
    CmScopedLock lock(m_Lock);
    if (!FieldsUsable()) return NmTimeStamp::CmTimeStamp(std::int64_t{0});
    return NmTimeStamp::CmTimeStamp(static_cast<std::int64_t>(ReadU64(20)));
}

bool CmGenericVideoStreamDataPacket::SetKeyFrameTime(const NmTimeStamp::CmTimeStamp& time) {
    CmScopedLock lock(m_Lock);
    return FieldsUsable() && WriteU64(12, static_cast<std::uint64_t>(time.GetAsMilliseconds()));
}

bool CmGenericVideoStreamDataPacket::SetFrameTime(const NmTimeStamp::CmTimeStamp& time) {
    CmScopedLock lock(m_Lock);
    return FieldsUsable() && WriteU64(20, static_cast<std::uint64_t>(time.GetAsMilliseconds()));
}

std::uint16_t CmGenericVideoStreamDataPacket::GetFlags() const {
    CmScopedLock lock(m_Lock);
    // The 16-bit flags use the same bit positions as the 32-bit flags of a block, only at offset
    // 10 instead of 4.
    return FieldsUsable() ? ReadU16(10) : 0;
}

bool CmGenericVideoStreamDataPacket::SetFlags(std::uint16_t flags) {
    CmScopedLock lock(m_Lock);
    return FieldsUsable() && WriteU16(10, flags);
}

bool CmGenericVideoStreamDataPacket::IsKeyFrame() const { return (GetFlags() & 1u) != 0; }

bool CmGenericVideoStreamDataPacket::SetKeyFrame(bool keyFrame) {
    CmScopedLock lock(m_Lock);
    if (!FieldsUsable()) return false;
    // Reading and writing back happen under one lock, so a change to another flag bit made by a
    // different thread is not lost.
    const std::uint16_t flags = ReadU16(10);
    return WriteU16(10, static_cast<std::uint16_t>(keyFrame ? (flags | 1u) : (flags & ~1u)));
}

bool CmGenericVideoStreamDataPacket::IsInterlaced() const { return (GetFlags() & 0x10u) != 0; }
std::uint32_t CmGenericVideoStreamDataPacket::GetFieldMode() const { return (GetFlags() >> 6) & 3u; }
bool CmGenericVideoStreamDataPacket::IsSingleField() const { return (GetFlags() & 0x80u) != 0; }
bool CmGenericVideoStreamDataPacket::HasOrientationExtraBit() const { return (GetFlags() & 0x400u) != 0; }

bool CmGenericVideoStreamDataPacket::GetInterlaceInformation(bool& interlaced, bool& topField,
                                                             std::uint32_t& fieldMode) const {
    interlaced = topField = false;
    fieldMode = 0;
    CmScopedLock lock(m_Lock);
    if (!FieldsUsable()) return false;
    const std::uint32_t flags = ReadU16(10);
    interlaced = (flags & 0x10u) != 0;
    if (interlaced) {
        topField = (flags & 0x20u) != 0;
        fieldMode = (flags >> 6) & 3u;
    }
    return true;
}

bool CmGenericVideoStreamDataPacket::GetOrientationFlags(bool& flippedVertically, bool& flippedHorizontally,
                                                         bool& extra) const {
    flippedVertically = flippedHorizontally = extra = false;
    CmScopedLock lock(m_Lock);
    if (!FieldsUsable()) return false;
    const std::uint32_t flags = ReadU16(10);
    flippedVertically = (flags & 0x100u) != 0;
    flippedHorizontally = (flags & 0x200u) != 0;
    extra = (flags & 0x400u) != 0;
    return true;
}

bool CmGenericVideoStreamDataPacket::GetOrientationCode(std::uint32_t& code) const {
    code = 0;
    bool v, h, x;
    if (!GetOrientationFlags(v, h, x)) return false;
    code = OrientationFlagsToCode(v, h, x);
    return true;
}

// Single and multi packets.

bool CmGenericByteDataSinglePacket::IsValidType(std::uint16_t type) const { return IsSingleType(type); }

std::uint32_t CmGenericByteDataMultiPacket::GetHeaderSize(std::uint16_t type) const {
    return IsValidType(type) ? kMultiPacketHeaderSize : CmGenericByteData::GetHeaderSize(type);
}

std::uint16_t CmGenericByteDataMultiPacket::GetNumberOfSubPackets() const {
    CmScopedLock lock(m_Lock);
    // This is the count as stored, not checked against the payload; FindSubPacket does that while
    // walking.
    return FieldsUsable() ? ReadU16(6) : 0;
}

bool CmGenericByteDataMultiPacket::SetNumberOfSubPackets(std::uint16_t count) {
    CmScopedLock lock(m_Lock);
    return FieldsUsable() && WriteU16(6, count);
}

// Walks the sub-packets from the start of the payload, each found by the length of the one before.
// index counts only packets of the wanted type. The outputs are written on success alone, and
// buffer points into this object's memory without passing ownership.
bool CmGenericByteDataMultiPacket::FindSubPacket(std::uint16_t type, std::uint32_t index,
                                                 const std::uint8_t*& buffer, std::uint32_t& totalSize) const {
    CmScopedLock lock(m_Lock);
    if (!FieldsUsable()) return false;
    const std::uint32_t count = ReadU16(6);
    // There cannot be more matches than sub-packets, so a larger index fails without a walk.
    if (count == 0 || index >= count) return false;
    const std::uint8_t* position = m_Buffer + m_HeaderSize;
    std::uint64_t remaining = m_PayloadSize, sum = 0;
    std::uint32_t matches = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Attaches to all bytes still left and lets Attach find the real length. Nothing is
        // copied, and destroying the temporary frees nothing.
        const CmGenericByteDataSinglePacket sub(static_cast<const void*>(position),
                                                static_cast<std::uint32_t>(remaining));
        // Fewer than 6 bytes left, or a declared length that does not fit, ends the search,
        // because the next start is then unknown.
        if (sub.IsEmpty()) return false;
        sum += sub.GetTotalSize();
        if (sum > m_PayloadSize) return false;
        const std::uint16_t subType = sub.GetType();
        // Blocks in between are stepped over by their own length but never match, even if their
        // type is asked for.
        if (IsSingleType(subType) && subType == type) {
            if (matches == index) {
                buffer = position;
                totalSize = sub.GetTotalSize();
                return true;
            }
            ++matches;
        }
        // The payload is used up although the wanted packet was not found. With a payload of 100
        // and sub-packets of 40 and 60 bytes, the sum reaches 100 after the second and the walk
        // stops.
        if (sum >= m_PayloadSize) return false;
        position += sub.GetTotalSize();
        remaining = m_PayloadSize - sum;
    }
    return false;
}

bool CmGenericByteDataMultiPacket::FindFirstStreamDataPacket(const std::uint8_t*& buffer,
                                                             std::uint32_t& totalSize) const {
    // Cleared here because FindSubPacket leaves the outputs alone when it fails.
    buffer = nullptr;
    totalSize = 0;
    return FindSubPacket(kTypeStreamDataPacket, 0, buffer, totalSize);
}

}  // namespace NmMediaProcessing
