#include "reader_utility.h"

#include <cstring>

#include "parser_errors.h"

namespace NmMediaProcessing {

namespace {
const char kPath[] = "Parser/ReaderUtility";
const char kTooShort[] = "Illegal NAL-unit content - NAL-unit too short";
}  // namespace

void CmReaderUtility::SetWorkData(const CmByteSource& source) {
  m_work = &source;
  m_data = source.GetData();
  m_position = 0;
  m_skipped = 0;
  m_escapes_counted = false;
  const uint64_t v = static_cast<uint64_t>(source.GetSize()) * 8 - 1;
  m_last_bit = v;
  if (source.GetSize() < 4) {
    m_end_bit = 0;
    KV_PARSER_THROW("NmMediaProcessing::CmReaderUtility::SetWorkData", kPath, kTooShort, kParserErrorShortUnit);
  }
  m_end_bit = v;
}

uint32_t CmReaderUtility::ReadBit() {
  if (m_position > m_end_bit)
    KV_PARSER_THROW("NmMediaProcessing::CmReaderUtility::ReadBit", kPath, kTooShort, kParserErrorShortUnit);
  uint64_t pos = m_position;
  if ((pos & 7) == 0 && pos >= 16) {
    const uint64_t i = pos >> 3;
    if (m_data[i] == 0x03 && m_data[i - 1] == 0x00 && m_data[i - 2] == 0x00) {
      pos += 8;
      if (pos > m_last_bit)
        KV_PARSER_THROW("NmMediaProcessing::CmReaderUtility::ReadBit", kPath, kTooShort, kParserErrorShortUnit);
      ++m_skipped;
    }
  }
  const uint32_t bit = (m_data[pos >> 3] >> (7 - (pos & 7))) & 1u;
  m_position = pos + 1;
  return bit;
}

uint32_t CmReaderUtility::ReadBits(unsigned count, bool advance) {
  const uint64_t saved_position = m_position;
  const uint64_t saved_skipped = m_skipped;
  uint32_t result = 0;
  try {
    for (unsigned i = 0; i < count; ++i) result = (result << 1) | ReadBit();
  } catch (...) {
    m_position = saved_position;
    m_skipped = saved_skipped;
    throw;
  }
  if (!advance) {
    m_position = saved_position;
    m_skipped = saved_skipped;
  }
  return result;
}

uint32_t CmReaderUtility::ReadUE() {
  if (ReadBit()) return 0;
  unsigned n = 1;
  while (!ReadBit()) {
    // 32 leading zeros would code a value of 2^32 - 1 or more, which no element can hold.
    if (++n >= 32)
      KV_PARSER_THROW("NmMediaProcessing::CmReaderUtility::ReadUE", kPath, "Golomb Code too long",
                      kParserErrorGolomb);
  }
  const uint32_t suffix = ReadBits(n);
  return static_cast<uint32_t>((1ull << n) - 1 + suffix);
}

int32_t CmReaderUtility::ReadSE() {
  const uint32_t k = ReadUE();
  if (k & 1) return static_cast<int32_t>((k + 1) / 2);
  return -static_cast<int32_t>(k / 2);
}

uint64_t CmReaderUtility::GetPayloadBitsLeft() const {
  const uint64_t left = GetBitsLeft();
  if (!left) return 0;
  if (!m_escapes_counted) {
    // Every escape up to the end bit, by the rule ReadBit applies; the ones behind the
    // position are exactly those already skipped.
    uint64_t count = 0;
    const uint64_t last = m_end_bit >> 3;
    const uint8_t* p = m_data + 2;
    const uint8_t* end = m_data + last + 1;
    while (p < end) {
      const void* hit = std::memchr(p, 0x03, static_cast<size_t>(end - p));
      if (!hit) break;
      const uint8_t* q = static_cast<const uint8_t*>(hit);
      if (q[-1] == 0 && q[-2] == 0) ++count;
      p = q + 1;
    }
    m_escapes_to_end = count;
    m_escapes_counted = true;
  }
  const uint64_t ahead = m_escapes_to_end > m_skipped ? m_escapes_to_end - m_skipped : 0;
  const uint64_t drop = ahead * 8;
  return drop >= left ? 0 : left - drop;
}

uint64_t CmReaderUtility::FindStopBit(uint64_t n) const {
  if (n <= 1) return 0;
  uint64_t byte = n >> 3;
  // Bits of the first byte above n do not count.
  unsigned value = m_data[byte] & static_cast<unsigned>(0xFF00u >> ((n & 7) + 1));
  for (;;) {
    // Everything after this byte is zero, so a 0x03 after two zero bytes is the escape that
    // protects trailing zero words, not the stop bit.
    if (value && !(value == 0x03 && byte >= 2 && m_data[byte - 1] == 0 && m_data[byte - 2] == 0)) {
      const unsigned offset = static_cast<unsigned>(__builtin_ctz(value));  // lowest set bit
      const uint64_t index = (byte << 3) + 7 - offset;
      return index <= 1 ? 0 : index - 1;
    }
    if (byte == 0) return 0;
    --byte;
    value = m_data[byte];
  }
}

}  // namespace NmMediaProcessing
