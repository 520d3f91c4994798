// The chunk of bytes the parser reads: one Annex B unit, owned by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace NmMediaProcessing {

class CmByteSource {
 public:
  CmByteSource() = default;
  CmByteSource(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
  explicit CmByteSource(const std::vector<uint8_t>& bytes) : m_data(bytes.data()), m_size(bytes.size()) {}

  // Callers stay below GetSize(); the reader's rules guarantee it.
  uint8_t operator[](size_t index) const { return m_data[index]; }
  size_t GetSize() const { return m_size; }
  const uint8_t* GetData() const { return m_data; }

 private:
  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
};

}  // namespace NmMediaProcessing
