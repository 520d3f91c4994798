#include "annexb_splitter.h"

#include <cstring>

namespace NmMediaProcessing {

size_t FindStartCode(const uint8_t* data, size_t size, size_t from) {
  // Look for the 0x01 with memchr and check the two bytes before it: 0x01 bytes are rare
  // enough in coded data that this stays at memchr speed.
  size_t i = from + 2;
  while (i < size) {
    const void* hit = std::memchr(data + i, 0x01, size - i);
    if (!hit) return size;
    const size_t p = static_cast<const uint8_t*>(hit) - data;
    if (data[p - 1] == 0 && data[p - 2] == 0) return p - 2;
    i = p + 1;
  }
  return size;
}

std::vector<CmAnnexBChunk> SplitAnnexB(const uint8_t* data, size_t size) {
  std::vector<CmAnnexBChunk> chunks;
  if (!data || size < 3) return chunks;
  size_t code = FindStartCode(data, size, 0);
  size_t limit = 0;  // the previous chunk's bytes before its payload are not given away
  while (code < size) {
    size_t begin = code;
    while (begin > limit && data[begin - 1] == 0) --begin;
    if (!chunks.empty()) chunks.back().m_size = begin - chunks.back().m_offset;
    CmAnnexBChunk c;
    c.m_offset = begin;
    c.m_start_code = code;
    chunks.push_back(c);
    limit = code + 3;
    code = FindStartCode(data, size, code + 3);
  }
  if (!chunks.empty()) chunks.back().m_size = size - chunks.back().m_offset;
  return chunks;
}

}  // namespace NmMediaProcessing
