// Test-only writer of H.264 bit strings and whole Annex B units, with emulation prevention.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace h264test {

class BitWriter {
 public:
  BitWriter& U(uint64_t v, unsigned n) {
    for (unsigned i = n; i-- > 0;) Bit((v >> i) & 1);
    return *this;
  }
  BitWriter& Bit(bool b) {
    if (m_bits % 8 == 0) m_bytes.push_back(0);
    if (b) m_bytes.back() |= static_cast<uint8_t>(0x80 >> (m_bits % 8));
    ++m_bits;
    return *this;
  }
  BitWriter& UE(uint64_t v) {
    const uint64_t x = v + 1;
    unsigned len = 0;
    while ((x >> len) > 1) ++len;
    U(0, len);
    return U(x, len + 1);
  }
  BitWriter& SE(int64_t v) { return UE(v > 0 ? 2 * static_cast<uint64_t>(v) - 1 : 2 * static_cast<uint64_t>(-v)); }
  BitWriter& Byte(uint8_t b) { return U(b, 8); }
  // rbsp_trailing_bits: the stop bit, then zero bits to the byte boundary.
  BitWriter& Trailing() {
    Bit(true);
    while (m_bits % 8) Bit(false);
    return *this;
  }
  // Bits given as text of '0' and '1' (other characters ignored).
  BitWriter& Str(const std::string& s) {
    for (char c : s)
      if (c == '0' || c == '1') Bit(c == '1');
    return *this;
  }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  size_t BitCount() const { return m_bits; }

 private:
  std::vector<uint8_t> m_bytes;
  size_t m_bits = 0;
};

// Inserts emulation-prevention bytes into a payload.
inline std::vector<uint8_t> Escape(const std::vector<uint8_t>& rbsp) {
  std::vector<uint8_t> out;
  int zeros = 0;
  for (uint8_t b : rbsp) {
    if (zeros >= 2 && b <= 3) {
      out.push_back(3);
      zeros = 0;
    }
    out.push_back(b);
    zeros = b == 0 ? zeros + 1 : 0;
  }
  if (!out.empty() && out.back() == 0) out.push_back(3);
  return out;
}

// A whole chunk: start code (four bytes unless short_start), header byte, escaped payload.
inline std::vector<uint8_t> Unit(unsigned nal_ref_idc, unsigned type, const std::vector<uint8_t>& rbsp,
                                 bool short_start = false) {
  std::vector<uint8_t> out;
  if (!short_start) out.push_back(0);
  for (uint8_t b : {uint8_t{0}, uint8_t{0}, uint8_t{1}, static_cast<uint8_t>((nal_ref_idc << 5) | type)})
    out.push_back(b);
  for (uint8_t b : Escape(rbsp)) out.push_back(b);
  return out;
}

}  // namespace h264test
