/*
 * Compares scaling lists and writes or reads them as text, with Load taking the items in the order
 * Dump puts them out.
 */
#include "scaling_list.h"

#include "dump_text.h"

namespace NmMediaProcessing {

using namespace DumpText;

// The size test comes first, so the loop's index fits both lists; a 4x4 list never equals an 8x8
// one.
bool CmH264ScalingList::SameAs(const CmH264ScalingList& other) const {
  if (GetSize() != other.GetSize() || GetUseDefaultScalingMatrixFlag() != other.GetUseDefaultScalingMatrixFlag())
    return false;
  for (uint32_t i = 0; i < GetSize(); ++i)
    if (GetValue(i) != other.GetValue(i)) return false;
  return true;
}

template <uint32_t N, bool DefaultFlag>
void CmH264ScalingListN<N, DefaultFlag>::Dump(std::ostream& os) const {
  Header(os, N == 16 ? "========Scaling=List=4x4=Content=============" : "========Scaling=List=8x8=Content=============");
  for (uint32_t j = 0; j < N; ++j) Entry(os, "m_scalingList", j, m_values[j]);
  Value(os, "m_useDefaultScalingMatrixFlag", m_use_default);
}

template <uint32_t N, bool DefaultFlag>
void CmH264ScalingListN<N, DefaultFlag>::Load(std::istream& is) {
  SkipWord(is);
  for (uint32_t j = 0; j < N; ++j) ReadEntry(is, m_values[j]);
  ReadValue(is, m_use_default);
}

// The header declares these two extern and the Dump and Load bodies are here, so another size
// needs its own line.
template class CmH264ScalingListN<16, true>;
template class CmH264ScalingListN<64, false>;

}  // namespace NmMediaProcessing
