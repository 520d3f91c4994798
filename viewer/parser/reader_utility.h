// Bit reader over the raw bytes of one Annex B unit; emulation-prevention bytes are skipped
// as they are met, so no unescaped copy of the payload is ever built.
#pragma once

#include <cstdint>

#include "byte_source.h"

namespace NmMediaProcessing {

class CmReaderUtility {
 public:
  // Attaches a chunk; fewer than 4 bytes is refused with code 3.
  void SetWorkData(const CmByteSource& source);

  uint32_t ReadBit();
  // count 0 to 32; with advance false the position (and the skip count) are restored exactly.
  uint32_t ReadBits(unsigned count, bool advance = true);
  uint32_t ReadUE();
  int32_t ReadSE();

  // Bits between the position and the end bit, inclusive; 0 once the position is past it.
  uint64_t GetBitsLeft() const { return m_position > m_end_bit ? 0 : m_end_bit - m_position + 1; }
  // Payload bits left, not counting emulation-prevention bytes still ahead.
  uint64_t GetPayloadBitsLeft() const;
  // Index of the last data bit before the last 1 bit at or below n (the stop bit); raw bytes,
  // except that a trailing emulation-prevention 0x03 is not taken for the stop bit.
  uint64_t FindStopBit(uint64_t n) const;
  void SetEndBit(uint64_t bit) {
    m_end_bit = bit;
    m_escapes_counted = false;
  }

  uint64_t GetPosition() const { return m_position; }
  uint64_t GetEndBit() const { return m_end_bit; }
  uint64_t GetLastBitIndex() const { return m_last_bit; }
  // Position counted in payload bits (emulation-prevention bytes left out).
  uint64_t GetPayloadPosition() const { return m_position - 8 * m_skipped; }
  bool IsByteAligned() const { return (m_position & 7) == 0; }
  bool RawBit(uint64_t index) const { return (m_data[index >> 3] >> (7 - (index & 7))) & 1; }

 private:
  const CmByteSource* m_work = nullptr;
  const uint8_t* m_data = nullptr;
  uint64_t m_position = 0;
  uint64_t m_last_bit = 0;
  uint64_t m_end_bit = 0;
  uint64_t m_skipped = 0;
  // Escapes up to the end bit, counted once per unit on first need.
  mutable uint64_t m_escapes_to_end = 0;
  mutable bool m_escapes_counted = false;
};

}  // namespace NmMediaProcessing
