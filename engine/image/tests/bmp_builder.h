// Builds Windows bitmap files byte by byte for the reader tests.
#pragma once

#include <cstdint>
#include <vector>

// The defaults describe a 1 x 1, 8-bit, uncompressed file without table or rows. Nothing checks
// that the fields agree, so a test can describe a broken file just as easily.
struct BmpLayout {
  int32_t width = 1, height = 1;  // negative height: rows top-down
  uint16_t bits = 8, planes = 1;
  uint32_t compression = 0;
  uint32_t header_size = 40;      // 12: core header (3-byte table entries)
  uint32_t colours_used = 0;
  std::vector<uint32_t> table;    // 0x00RRGGBB entries
  std::vector<std::vector<uint8_t>> rows;  // file rows in file order, unpadded
  uint16_t type = 0x4D42;
  int64_t offset = -1;            // pixel-data offset; -1: right after the table
  bool pad_rows = true;
  bool fill_to_offset = true;  // zero bytes up to the offset
};

// Low byte first, as bitmap files store numbers: 0x4D42 in two bytes becomes 0x42, 0x4D, the
// letters "BM".
inline void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline std::vector<uint8_t> BuildBmp(const BmpLayout& s) {
  std::vector<uint8_t> info;
  if (s.header_size <= 12) {
    Put(info, s.header_size, 4);
    Put(info, static_cast<uint32_t>(s.width), 2);
    Put(info, static_cast<uint32_t>(s.height), 2);
    Put(info, s.planes, 2);
    Put(info, s.bits, 2);
  } else {
    // A header_size above 40 is filled up with zeros after these fields, so a test that needs the
    // later fields patches the finished bytes.
    Put(info, s.header_size, 4);
    Put(info, static_cast<uint32_t>(s.width), 4);
    Put(info, static_cast<uint32_t>(s.height), 4);
    Put(info, s.planes, 2);
    Put(info, s.bits, 2);
    Put(info, s.compression, 4);
    Put(info, 0, 4);
    Put(info, 2835, 4);
    Put(info, 2835, 4);
    Put(info, s.colours_used, 4);
    Put(info, 0, 4);
    while (info.size() < s.header_size) info.push_back(0);
  }
  std::vector<uint8_t> table;
  for (uint32_t e : s.table) {
    // Table entries are stored blue, green, red, with a fourth zero byte except after a core
    // header.
    Put(table, e & 0xFF, 1);
    Put(table, (e >> 8) & 0xFF, 1);
    Put(table, (e >> 16) & 0xFF, 1);
    if (s.header_size > 12) Put(table, 0, 1);
  }
  // The file header takes 14 bytes, so a 40-byte header and 256 four-byte entries put the pixels
  // at 14 + 40 + 1024 = 1078.
  const uint32_t offset =
      s.offset >= 0 ? static_cast<uint32_t>(s.offset) : static_cast<uint32_t>(14 + info.size() + table.size());
  std::vector<uint8_t> pixels;
  for (const auto& row : s.rows) {
    pixels.insert(pixels.end(), row.begin(), row.end());
    // The total size can stand in for the row size because every earlier row already ended on a
    // multiple of 4. A 9-byte row grows to 12.
    if (s.pad_rows)
      while (pixels.size() % 4) pixels.push_back(0);
  }
  std::vector<uint8_t> out;
  Put(out, s.type, 2);
  Put(out, static_cast<uint32_t>(offset + pixels.size()), 4);
  Put(out, 0, 4);
  Put(out, offset, 4);
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), table.begin(), table.end());
  while (s.fill_to_offset && out.size() < offset) out.push_back(0);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

// An even ramp from black to white: 16 entries step by 17. At least two entries are needed, as the
// divisor is entries - 1.
inline std::vector<uint32_t> GreyTable(int entries) {
  std::vector<uint32_t> t;
  for (int i = 0; i < entries; ++i) {
    const uint32_t v = static_cast<uint32_t>(i * 255 / (entries - 1));
    t.push_back(v * 0x010101u);
  }
  return t;
}
