// Splits an Annex B byte stream into the chunks ParseUnit takes: each chunk runs from the
// zero bytes before its start code up to the next such run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace NmMediaProcessing {

struct CmAnnexBChunk {
  size_t m_offset = 0;  // first byte of the chunk (its leading zero bytes included)
  size_t m_size = 0;
  size_t m_start_code = 0;  // offset of the 00 00 01 prefix
};

// Offset of the next 00 00 01 at or after from, or size when there is none.
size_t FindStartCode(const uint8_t* data, size_t size, size_t from);

// Every chunk of the stream; bytes before the first start code are not part of any chunk.
std::vector<CmAnnexBChunk> SplitAnnexB(const uint8_t* data, size_t size);

}  // namespace NmMediaProcessing
