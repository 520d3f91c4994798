// One scaling_list() as read from a parameter set: values in scan order and the
// useDefaultScalingMatrixFlag. No default tables are substituted here.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace NmMediaProcessing {

class CmH264ScalingList {
 public:
  virtual void SetUseDefaultScalingMatrixFlag(bool flag) = 0;
  virtual bool GetUseDefaultScalingMatrixFlag() const = 0;
  virtual void SetValue(uint32_t value, uint32_t index) = 0;
  virtual uint32_t GetValue(uint32_t index) const = 0;
  virtual uint32_t GetSize() const = 0;
  virtual ~CmH264ScalingList() = default;

  // Same flag and the same value at every index.
  bool SameAs(const CmH264ScalingList& other) const;
};

template <uint32_t N, bool DefaultFlag>
class CmH264ScalingListN final : public CmH264ScalingList {
 public:
  void SetUseDefaultScalingMatrixFlag(bool flag) override { m_use_default = flag; }
  bool GetUseDefaultScalingMatrixFlag() const override { return m_use_default; }
  void SetValue(uint32_t value, uint32_t index) override { m_values[index] = value; }
  uint32_t GetValue(uint32_t index) const override { return m_values[index]; }
  uint32_t GetSize() const override { return N; }
  void Dump(std::ostream& os) const;
  void Load(std::istream& is);

 private:
  uint32_t m_values[N] = {};
  bool m_use_default = DefaultFlag;
};

using CmH264ScalingList4x4 = CmH264ScalingListN<16, true>;
using CmH264ScalingList8x8 = CmH264ScalingListN<64, false>;

extern template class CmH264ScalingListN<16, true>;
extern template class CmH264ScalingListN<64, false>;

}  // namespace NmMediaProcessing
