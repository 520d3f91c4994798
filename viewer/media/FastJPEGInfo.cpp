/*
 * Finds the size and component count of a JPEG by stepping from marker to marker, without decoding
 * pixels. Run starts from a clean state, records what the frame header says and stops at the first
 * scan or at the end marker; zero means success and negative values tell where it failed. GetInfo
 * turns that into a bool and hands out the values.
 */
#include "media/FastJPEGInfo.h"

namespace NmGenericJPEGCodec::NmFastJPEGSizeInfo {

namespace {
enum : int { kOk = 0, kNoData = -1, kEndOfData = -2, kBadFrame = -3, kBadSegment = -4, kBadScan = -5 };
}

// Assigning a fresh object clears the position, counters and frame data of an earlier run.
int CmJPEGDecoderGetSize::Run(const std::uint8_t* data, std::uint32_t length) {
    *this = CmJPEGDecoderGetSize();
    if (!data || length == 0) return kNoData;
    m_Data = data;
    m_Size = length;
    bool frameSeen = false;
    // Reads big-endian, so the bytes 0x02 0x80 give 640. It checks no bounds; segmentLength must
    // have passed first.
    auto u16 = [this](std::uint32_t at) { return static_cast<std::uint32_t>((m_Data[at] << 8) | m_Data[at + 1]); };
    // The segment at m_Position (its length field first) must lie wholly
    // inside the data.
    auto segmentLength = [&](std::uint32_t& segment) {
        if (static_cast<std::uint64_t>(m_Position) + 2 > m_Size) return false;
        segment = u16(m_Position);
        // The length includes its own two bytes, hence the minimum of 2. The 64-bit sums cannot
        // wrap near the top of the 32-bit range.
        return segment >= 2 && static_cast<std::uint64_t>(m_Position) + segment <= m_Size;
    };
    // Skips to the next 0xFF, then over any repeated 0xFF fill bytes; the byte after them is the
    // marker. Each round moves forward, so the loop ends.
    for (;;) {
        while (m_Position < m_Size && m_Data[m_Position] != 0xFF) ++m_Position;
        while (m_Position < m_Size && m_Data[m_Position] == 0xFF) ++m_Position;
        if (m_Position >= m_Size) return kEndOfData;
        const std::uint8_t marker = m_Data[m_Position++];
        std::uint32_t segment = 0;
        switch (marker) {
            case 0x00:
                // 0xFF 0x00 is a stuffed data byte and not a marker.
                continue;
            case 0xC0:
            case 0xC1:
            case 0xC2: {
                // Eight bytes cover the fixed fields up to the component count at p + 7.
                if (!segmentLength(segment) || segment < 8) return kBadFrame;
                const std::uint32_t p = m_Position;
                if (m_Data[p + 2] != 8) return kBadFrame;
                m_Height = u16(p + 3);
                m_Width = u16(p + 5);
                m_Components = m_Data[p + 7];
                // Each component takes three bytes: three of them need 8 + 9 = 17. The exact match
                // keeps the reads below inside the segment.
                if (m_Components == 0 || m_Components > 4 || segment != 8 + 3 * m_Components) return kBadFrame;
                for (std::uint32_t i = 0; i < m_Components; ++i) {
                    CmJPEGColorComponentGetSize& c = m_Component[i];
                    c.m_Id = m_Data[p + 8 + 3 * i];
                    // One byte holds both factors: 0x21 means 2 horizontally and 1 vertically.
                    c.m_HorizontalSampling = m_Data[p + 9 + 3 * i] >> 4;
                    c.m_VerticalSampling = m_Data[p + 9 + 3 * i] & 0x0F;
                    c.m_QuantisationTable = m_Data[p + 10 + 3 * i];
                    if (c.m_HorizontalSampling == 0 || c.m_VerticalSampling == 0) return kBadFrame;
                }
                if (m_Components == 1 &&
                    (m_Component[0].m_HorizontalSampling != 1 || m_Component[0].m_VerticalSampling != 1))
                    return kBadFrame;
                frameSeen = true;
                m_Position += segment;
                break;
            }
            case 0xC4:
            case 0xDB:
            case 0xDD:
            case 0xFE:
            case 0xE0:
            case 0xEE:
                // A bad length in these known segments ends the walk, whereas the default case
                // carries on searching.
                if (!segmentLength(segment)) return kBadSegment;
                m_Position += segment;
                break;
            case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD7:
                // Restart markers have no length field, so nothing is skipped after them.
                ++m_RestartMarkers;
                break;
            case 0xD8:
                break;
            case 0xD9:
                return kOk;
            case 0xDA: {
                if (!frameSeen || !segmentLength(segment) || segment < 3) return kBadScan;
                const std::uint32_t count = m_Data[m_Position + 2];
                // A scan of three components has length 6 + 6 = 12. Each id must have been
                // declared by the frame.
                if (count < 1 || count > 4 || segment != 6 + 2 * count) return kBadScan;
                for (std::uint32_t i = 0; i < count; ++i) {
                    const std::uint8_t id = m_Data[m_Position + 3 + 2 * i];
                    bool known = false;
                    for (std::uint32_t k = 0; k < m_Components; ++k) known = known || m_Component[k].m_Id == id;
                    if (!known) return kBadScan;
                }
                // The walk ends before the compressed data.
                return kOk;
            }
            default:
                // Unknown segments are skipped when their length fits;
                // otherwise the marker search simply goes on.
                if (segmentLength(segment)) m_Position += segment;
                break;
        }
    }
}

bool CmFastJPEGInfo::GetInfo(const std::uint8_t* data, std::uint32_t length, std::uint32_t& width,
                             std::uint32_t& height, std::uint32_t& channels) {
    // On failure the outputs stay untouched, even if the walker has already read part of a frame.
    if (m_Walker->Run(data, length) != 0) return false;
    width = m_Walker->m_Width;
    height = m_Walker->m_Height;
    channels = m_Walker->m_Components;
    return true;
}

}  // namespace NmGenericJPEGCodec::NmFastJPEGSizeInfo
