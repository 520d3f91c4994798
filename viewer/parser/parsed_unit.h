// Parsed network units: the interface, the H.264 base with the header fields, the slice
// header record and the units other than parameter sets and SEI.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <typeinfo>

#include "field_macros.h"

namespace NmMediaProcessing {

class ImParsedVideoStreamUnit {
 public:
  virtual ~ImParsedVideoStreamUnit() = default;
  virtual void Reset() {}
  virtual bool Equals(const ImParsedVideoStreamUnit& other) const = 0;
  virtual void Dump(std::ostream& os) const = 0;
  virtual void Load(std::istream& is) = 0;
};

class CmParsedVideoStreamUnitH264 : public ImParsedVideoStreamUnit {
 public:
  bool Equals(const ImParsedVideoStreamUnit& other) const override;
  void Dump(std::ostream& os) const override;
  void Load(std::istream&) override {}

  KV_FIELD_MEMBER(uint32_t, nal_unit_type, 9999)
  KV_FIELD_MEMBER(uint32_t, nal_ref_idc, 9999)

 protected:
  // Same class and equal header fields; the cast other is handed back for own fields.
  template <class T>
  const T* SameUnit(const ImParsedVideoStreamUnit& other) const {
    if (typeid(*this) != typeid(other)) return nullptr;
    const T* o = static_cast<const T*>(&other);
    if (o->m_nal_unit_type != m_nal_unit_type || o->m_nal_ref_idc != m_nal_ref_idc) return nullptr;
    return o;
  }
};

#define KV_SLICE_HEADER_FIELDS_A(X)                 \
  X(uint32_t, first_mb_in_slice, 0)                 \
  X(uint32_t, slice_type, 0)                        \
  X(uint32_t, pic_parameter_set_id, 1000)           \
  X(uint32_t, frame_num, 0)                         \
  X(bool, field_pic_flag, false)                    \
  X(bool, bottom_field_flag, false)                 \
  X(uint32_t, idr_pic_id, 99999)                    \
  X(uint32_t, pic_order_cnt_lsb, 0)                 \
  X(int32_t, delta_pic_order_cnt_bottom, 0)
#define KV_SLICE_HEADER_FIELDS_B(X)                 \
  X(uint32_t, redundant_pic_cnt, 0)                 \
  X(bool, direct_spatial_mv_pred_flag, false)       \
  X(bool, num_ref_idx_active_override_flag, false)  \
  X(uint32_t, num_ref_idx_l0_active_minus1, 0)      \
  X(uint32_t, num_ref_idx_l1_active_minus1, 0)      \
  X(uint32_t, cabac_init_idc, 0)                    \
  X(int32_t, slice_qp_delta, 0)                     \
  X(bool, sp_for_switch_flag, false)                \
  X(int32_t, slice_qs_delta, 0)                     \
  X(uint32_t, disable_deblocking_filter_idc, 0)     \
  X(int32_t, slice_alpha_c0_offset_div2, 0)         \
  X(int32_t, slice_beta_offset_div2, 0)             \
  X(uint32_t, slice_group_change_cycle, 0)          \
  X(bool, ref_pic_list_reordering_flag_l0, false)   \
  X(bool, ref_pic_list_reordering_flag_l1, false)   \
  X(uint32_t, colour_plane_id, 0)

// The slice header (without the reordering commands, weights and marking commands, which the
// parser reads past). colour_plane_id comes last: it is read only for separate colour planes.
struct H264SliceHeader {
  KV_SLICE_HEADER_FIELDS_A(KV_FIELD_MEMBER)
  int32_t m_delta_pic_order_cnt[2] = {0, 0};
  int32_t delta_pic_order_cnt(size_t i) const { return i < 2 ? m_delta_pic_order_cnt[i] : throw std::out_of_range("delta_pic_order_cnt"); }
  void set_delta_pic_order_cnt(size_t i, int32_t v) {
    if (i >= 2) throw std::out_of_range("delta_pic_order_cnt");
    m_delta_pic_order_cnt[i] = v;
  }
  KV_SLICE_HEADER_FIELDS_B(KV_FIELD_MEMBER)

  bool Equals(const H264SliceHeader& o) const;
  void Dump(std::ostream& os) const;
  void Load(std::istream& is);
};

// Units without fields of their own.
#define KV_DECLARE_PLAIN_UNIT(Class)                                 \
  class Class : public CmParsedVideoStreamUnitH264 {                 \
   public:                                                           \
    bool Equals(const ImParsedVideoStreamUnit& other) const override; \
    void Dump(std::ostream& os) const override;                      \
    void Load(std::istream& is) override;                            \
  };

KV_DECLARE_PLAIN_UNIT(CmParsedVideoStreamUnitH264Unspecified)
KV_DECLARE_PLAIN_UNIT(CmParsedVideoStreamUnitH264EndOfSequence)
KV_DECLARE_PLAIN_UNIT(CmParsedVideoStreamUnitH264EndOfStream)
KV_DECLARE_PLAIN_UNIT(CmParsedVideoStreamUnitH264FillerData)
KV_DECLARE_PLAIN_UNIT(CmParsedVideoStreamUnitH264Reserved)

class CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning : public CmParsedVideoStreamUnitH264 {
 public:
  bool Equals(const ImParsedVideoStreamUnit& other) const override;
  void Dump(std::ostream& os) const override;
  void Load(std::istream& is) override;
  H264SliceHeader& GetSliceHeader() { return m_slice_header; }
  const H264SliceHeader& GetSliceHeader() const { return m_slice_header; }
  void SetSliceHeader(const H264SliceHeader& h) { m_slice_header = h; }

  H264SliceHeader m_slice_header;
};

class CmParsedVideoStreamUnitH264SliceDataPartitionA : public CmParsedVideoStreamUnitH264 {
 public:
  bool Equals(const ImParsedVideoStreamUnit& other) const override;
  void Dump(std::ostream& os) const override;
  void Load(std::istream& is) override;
  H264SliceHeader& GetSliceHeader() { return m_slice_header; }
  const H264SliceHeader& GetSliceHeader() const { return m_slice_header; }
  void SetSliceHeader(const H264SliceHeader& h) { m_slice_header = h; }

  H264SliceHeader m_slice_header;
  KV_FIELD_MEMBER(uint32_t, slice_id, 0)
};

// Partitions B and C carry the same fields; both dump, load and compare the redundant count.
class CmParsedVideoStreamUnitH264SliceDataPartitionBC : public CmParsedVideoStreamUnitH264 {
 public:
  bool Equals(const ImParsedVideoStreamUnit& other) const override;
  void Load(std::istream& is) override;
  KV_FIELD_MEMBER(uint32_t, slice_id, 0)
  KV_FIELD_MEMBER(uint32_t, colour_plane_id, 0)
  KV_FIELD_MEMBER(uint32_t, redundant_pic_cnt, 0)

 protected:
  void DumpOwn(std::ostream& os, const char* word) const;
};

class CmParsedVideoStreamUnitH264SliceDataPartitionB : public CmParsedVideoStreamUnitH264SliceDataPartitionBC {
 public:
  void Dump(std::ostream& os) const override;
};

class CmParsedVideoStreamUnitH264SliceDataPartitionC : public CmParsedVideoStreamUnitH264SliceDataPartitionBC {
 public:
  void Dump(std::ostream& os) const override;
};

class CmParsedVideoStreamUnitH264AccessUnitDelimiter : public CmParsedVideoStreamUnitH264 {
 public:
  void Reset() override { m_primary_pic_type = 0; }
  bool Equals(const ImParsedVideoStreamUnit& other) const override;
  void Dump(std::ostream& os) const override;
  void Load(std::istream& is) override;
  KV_FIELD_MEMBER(uint32_t, primary_pic_type, 0)
};

// The unit class the parser creates for a nal_unit_type (0 to 31; others give null).
std::unique_ptr<CmParsedVideoStreamUnitH264> CreateUnitForType(uint32_t nal_unit_type);

// Reads one dumped unit: its header section, then the matching class's Load. Null when the
// header cannot be read or names no unit type.
std::unique_ptr<CmParsedVideoStreamUnitH264> LoadUnit(std::istream& is);

}  // namespace NmMediaProcessing
