/*
 * Compares H.264 parameter sets and writes and reads their text form. The field tables expand into
 * the comparisons, dump lines and loads of the plain fields, while lists and nested blocks are
 * handled by hand between them. Load skips labels unchecked, so it must read in exactly the order
 * Dump writes, and counts and flags must arrive before the lists they size. Nesting runs from the
 * sequence set to its VUI block and from there to the HRD blocks. Malformed text ends in the
 * stream's failbit, except that an HRD entry index outside its list throws std::out_of_range.
 */
#include "parameter_sets.h"

namespace NmMediaProcessing {

using namespace DumpText;

// ---- HRD ----

bool H264HrdParameters::Equals(const H264HrdParameters& o) const {
  // Each table entry expands to "&& m_x == o.m_x", so the leading true gives the first && its left
  // operand.
  return true KV_HRD_FIELDS_A(KV_FIELD_EQUAL) KV_HRD_FIELDS_B(KV_FIELD_EQUAL) &&
         m_bit_rate_value_minus1 == o.m_bit_rate_value_minus1 && m_cpb_size_value_minus1 == o.m_cpb_size_value_minus1 &&
         m_cbr_flag == o.m_cbr_flag;
}

void H264HrdParameters::Dump(std::ostream& os) const {
  Header(os, "========HRD=Parameters=Content================");
  // The lists below are written at their actual lengths, but Load expects m_cpb_cnt_minus1 + 1
  // entries in each. The text only reads back correctly while the lengths agree with that count.
  KV_HRD_FIELDS_A(KV_FIELD_DUMP)
  for (size_t i = 0; i < m_bit_rate_value_minus1.size(); ++i)
    Entry(os, "m_bit_rate_value_minus1", i, m_bit_rate_value_minus1[i]);
  for (size_t i = 0; i < m_cpb_size_value_minus1.size(); ++i)
    Entry(os, "m_cpb_size_value_minus1", i, m_cpb_size_value_minus1[i]);
  for (size_t i = 0; i < m_cbr_flag.size(); ++i) Entry(os, "m_cbr_flag", i, static_cast<bool>(m_cbr_flag[i]));
  KV_HRD_FIELDS_B(KV_FIELD_DUMP)
}

void H264HrdParameters::Load(std::istream& is) {
  SkipWord(is);
  // The count goes through ReadCount rather than the table's load so that it is bounded before it
  // sizes three lists. A refused count keeps its earlier value.
  ReadCount(is, m_cpb_cnt_minus1, kMaxCpbCntMinus1);
  ReadValue(is, m_bit_rate_scale);
  ReadValue(is, m_cpb_size_scale);
  const size_t n = static_cast<size_t>(m_cpb_cnt_minus1) + 1;
  m_bit_rate_value_minus1.resize(n);
  m_cpb_size_value_minus1.resize(n);
  m_cbr_flag.resize(n);
  // Bit rates are stored by position and their written index is ignored, unlike in the two lists
  // that follow.
  for (size_t i = 0; i < n; ++i) ReadEntry(is, m_bit_rate_value_minus1[i]);
  // One entry per position (a repeated index cannot hold the walk); the index read names
  // the entry that receives the value.
  for (size_t k = 0; k < n && is; ++k) {
    uint64_t index = 0;
    uint32_t value = 0;
    ReadIndexedEntry(is, index, value);
    // After a failed read, index and value may still be 0, and storing them would overwrite entry
    // 0.
    if (!is) break;
    // The index comes from the text, so at() is what stops one of n or more from writing past the
    // list.
    m_cpb_size_value_minus1.at(index) = value;
  }
  for (size_t k = 0; k < n && is; ++k) {
    uint64_t index = 0;
    // Read as a number, so any nonzero value counts as true, where reading a bool would refuse 2.
    uint32_t value = 0;
    ReadIndexedEntry(is, index, value);
    if (!is) break;
    m_cbr_flag.at(index) = value != 0;
  }
  KV_HRD_FIELDS_B(KV_FIELD_LOAD)
}

// ---- VUI ----

bool H264VuiParameters::Equals(const H264VuiParameters& o) const {
  if (!(true KV_VUI_FIELDS_A(KV_FIELD_EQUAL))) return false;
  // An HRD block counts only when its flag is set, so leftover contents behind a cleared flag do
  // not make two sets differ.
  if (m_nal_hrd_parameters_present_flag && !m_nal_hrd_parameters.Equals(o.m_nal_hrd_parameters)) return false;
  if (m_vcl_hrd_parameters_present_flag && !m_vcl_hrd_parameters.Equals(o.m_vcl_hrd_parameters)) return false;
  return true;
}

void H264VuiParameters::Dump(std::ostream& os) const {
  Header(os, "========VUI=Content==========================");
  // The table comes first because Load needs the two HRD flags to know which blocks follow. When
  // both are present, the NAL block precedes the VCL block.
  KV_VUI_FIELDS_A(KV_FIELD_DUMP)
  if (m_nal_hrd_parameters_present_flag) m_nal_hrd_parameters.Dump(os);
  if (m_vcl_hrd_parameters_present_flag) m_vcl_hrd_parameters.Dump(os);
}

void H264VuiParameters::Load(std::istream& is) {
  SkipWord(is);
  KV_VUI_FIELDS_A(KV_FIELD_LOAD)
  if (m_nal_hrd_parameters_present_flag) m_nal_hrd_parameters.Load(is);
  if (m_vcl_hrd_parameters_present_flag) m_vcl_hrd_parameters.Load(is);
}

// ---- SPS ----

void CmParsedVideoStreamUnitH264SequenceParameterSet::Reset() {
  KV_SPS_FIELDS_A(KV_FIELD_RESET)
  m_seq_scaling_list_present_flag.fill(false);
  KV_SPS_FIELDS_B(KV_FIELD_RESET)
  KV_SPS_FIELDS_C(KV_FIELD_RESET)
  m_PicSizeInMapUnits = 0;
}

bool CmParsedVideoStreamUnitH264SequenceParameterSet::Equals(const ImParsedVideoStreamUnit& other) const {
  const auto* po = SameUnit<CmParsedVideoStreamUnitH264SequenceParameterSet>(other);
  if (!po) return false;
  const auto& o = *po;
  if (!(true KV_SPS_FIELDS_A(KV_FIELD_EQUAL) KV_SPS_FIELDS_B(KV_FIELD_EQUAL) KV_SPS_FIELDS_C(KV_FIELD_EQUAL)))
    return false;
  if (m_seq_scaling_list_present_flag != o.m_seq_scaling_list_present_flag) return false;
  if (m_offset_for_ref_frame != o.m_offset_for_ref_frame) return false;
  // Flags 0 to 5 belong to the 4x4 lists and the rest to the 8x8 lists, so flag 7 stands for
  // m_ScalingList8x8[1]. Lists without a flag are skipped whatever they hold. The size checks are
  // needed because a flag can be set while the list vectors are still empty; such sets compare as
  // unequal.
  for (size_t i = 0; i < m_seq_scaling_list_present_flag.size(); ++i) {
    if (!m_seq_scaling_list_present_flag[i]) continue;
    if (i < 6) {
      if (i >= m_ScalingList4x4.size() || i >= o.m_ScalingList4x4.size()) return false;
      if (!m_ScalingList4x4[i].SameAs(o.m_ScalingList4x4[i])) return false;
    } else {
      if (i - 6 >= m_ScalingList8x8.size() || i - 6 >= o.m_ScalingList8x8.size()) return false;
      if (!m_ScalingList8x8[i - 6].SameAs(o.m_ScalingList8x8[i - 6])) return false;
    }
  }
  return m_vui_parameters.Equals(o.m_vui_parameters);
}

void CmParsedVideoStreamUnitH264SequenceParameterSet::Dump(std::ostream& os) const {
  // Load starts at the header written next, so whatever the base class writes must already have
  // been consumed when Load is called.
  CmParsedVideoStreamUnitH264::Dump(os);
  Header(os, "========Sequence=Parameter=set=Content=======");
  KV_SPS_FIELDS_A(KV_FIELD_DUMP)
  for (uint32_t i = 0; i < ScalingListCount(); ++i)
    Entry(os, "m_seq_scaling_list_present_flag", i, m_seq_scaling_list_present_flag[i]);
  KV_SPS_FIELDS_B(KV_FIELD_DUMP)
  for (size_t i = 0; i < m_offset_for_ref_frame.size(); ++i)
    Entry(os, "m_offset_for_ref_frame", i, m_offset_for_ref_frame[i]);
  KV_SPS_FIELDS_C(KV_FIELD_DUMP)
  // Lists only when the matrix is present: a parsed set without it holds none.
  if (m_seq_scaling_matrix_present_flag) {
    // Every list is written here, flagged or not, and Load reads every one back. The picture set
    // differs: it writes only flagged lists.
    for (const auto& l : m_ScalingList4x4) l.Dump(os);
    for (const auto& l : m_ScalingList8x8) l.Dump(os);
  }
  if (m_vui_parameters_present_flag) m_vui_parameters.Dump(os);
}

void CmParsedVideoStreamUnitH264SequenceParameterSet::Load(std::istream& is) {
  SkipWord(is);
  KV_SPS_FIELDS_A(KV_FIELD_LOAD)
  for (uint32_t i = 0; i < ScalingListCount(); ++i) ReadEntry(is, m_seq_scaling_list_present_flag[i]);
  KV_SPS_FIELDS_B(KV_FIELD_LOAD)
  if (m_num_ref_frames_in_pic_order_cnt_cycle > kMaxRefFramesInPicOrderCntCycle) {
    // The cycle length was loaded with its table, so it is checked only now, before it can size
    // the vector. On refusal the offsets keep their old length.
    is.setstate(std::ios::failbit);
  } else {
    m_offset_for_ref_frame.resize(m_num_ref_frames_in_pic_order_cnt_cycle);
    for (auto& v : m_offset_for_ref_frame) ReadEntry(is, v);
  }
  KV_SPS_FIELDS_C(KV_FIELD_LOAD)
  if (m_seq_scaling_matrix_present_flag) {
    m_ScalingList4x4.resize(6);
    // The first six lists are 4x4 and the remainder 8x8: a count of 8 leaves two, a count of 12
    // leaves six.
    m_ScalingList8x8.resize(ScalingListCount() - 6);
    for (auto& l : m_ScalingList4x4) l.Load(is);
    for (auto& l : m_ScalingList8x8) l.Load(is);
  } else {
    // Drops lists left from an earlier load, keeping the rule that a set without the matrix holds
    // none.
    m_ScalingList4x4.clear();
    m_ScalingList8x8.clear();
  }
  if (m_vui_parameters_present_flag) m_vui_parameters.Load(is);
  // This size is derived and not part of the text, so it is recomputed once the fields have been
  // loaded.
  ComputePicSizeInMapUnits();
}

// ---- PPS ----

namespace {

// The slice-group lists a set with these counts holds: run lengths for map type 0,
// rectangles for type 2.
size_t RunLengthCount(uint32_t groups_minus1, uint32_t type) {
  // Widening before the addition keeps the largest 32-bit value from wrapping to 0. With
  // groups_minus1 = 3 and type 0 there are four run lengths, one per group.
  return groups_minus1 > 0 && type == 0 ? static_cast<size_t>(groups_minus1) + 1 : 0;
}
// No + 1 here: with groups_minus1 = 3 there are three rectangles, and the last group takes the map
// units outside them.
size_t RectangleCount(uint32_t groups_minus1, uint32_t type) { return groups_minus1 > 0 && type == 2 ? groups_minus1 : 0; }
size_t SliceGroupIdCount(uint32_t groups_minus1, uint32_t type, uint32_t size_minus1) {
  // Type 6 names a group for each map unit, so size_minus1 = 98 gives 99 ids.
  return groups_minus1 > 0 && type == 6 ? static_cast<size_t>(size_minus1) + 1 : 0;
}

// Dump loops over the counts the fields imply, not the vector lengths. A missing entry is written
// as zero, so the text still has as many lines as Load will read.
template <class T>
T EntryOrZero(const std::vector<T>& v, size_t i) {
  return i < v.size() ? v[i] : T{};
}

}  // namespace

// The tables cover only the plain fields, so the lists are cleared one by one; otherwise entries
// of the previous set would survive into the next.
void CmParsedVideoStreamUnitH264PictureParameterSet::Reset() {
  KV_PPS_FIELDS_A(KV_FIELD_RESET)
  KV_PPS_FIELDS_B(KV_FIELD_RESET)
  KV_PPS_FIELDS_C(KV_FIELD_RESET)
  m_run_length_minus1.clear();
  m_top_left.clear();
  m_bottom_right.clear();
  m_slice_group_id.clear();
  m_pic_scaling_list_present_flag.clear();
  m_ScalingList4x4.clear();
  m_ScalingList8x8.clear();
}

bool CmParsedVideoStreamUnitH264PictureParameterSet::Equals(const ImParsedVideoStreamUnit& other) const {
  const auto* po = SameUnit<CmParsedVideoStreamUnitH264PictureParameterSet>(other);
  if (!po) return false;
  const auto& o = *po;
  if (!(true KV_PPS_FIELDS_A(KV_FIELD_EQUAL) KV_PPS_FIELDS_B(KV_FIELD_EQUAL) KV_PPS_FIELDS_C(KV_FIELD_EQUAL)))
    return false;
  // Whole vectors are compared, so a difference in length alone makes the sets unequal.
  if (m_run_length_minus1 != o.m_run_length_minus1 || m_top_left != o.m_top_left ||
      m_bottom_right != o.m_bottom_right || m_slice_group_id != o.m_slice_group_id ||
      m_pic_scaling_list_present_flag != o.m_pic_scaling_list_present_flag)
    return false;
  for (size_t i = 0; i < m_pic_scaling_list_present_flag.size(); ++i) {
    if (!m_pic_scaling_list_present_flag[i]) continue;
    if (i < 6) {
      if (i >= m_ScalingList4x4.size() || i >= o.m_ScalingList4x4.size()) return false;
      if (!m_ScalingList4x4[i].SameAs(o.m_ScalingList4x4[i])) return false;
    } else {
      if (i - 6 >= m_ScalingList8x8.size() || i - 6 >= o.m_ScalingList8x8.size()) return false;
      if (!m_ScalingList8x8[i - 6].SameAs(o.m_ScalingList8x8[i - 6])) return false;
    }
  }
  return true;
}

void CmParsedVideoStreamUnitH264PictureParameterSet::Dump(std::ostream& os) const {
  CmParsedVideoStreamUnitH264::Dump(os);
  Header(os, "========Picture=Parameter=set=Content========");
  KV_PPS_FIELDS_A(KV_FIELD_DUMP)
  for (size_t i = 0; i < RunLengthCount(m_num_slice_groups_minus1, m_slice_group_map_type); ++i)
    Entry(os, "m_run_length_minus1", i, EntryOrZero(m_run_length_minus1, i));
  // Corners alternate, top left then bottom right for each rectangle, and Load reads them in the
  // same pairs.
  for (size_t i = 0; i < RectangleCount(m_num_slice_groups_minus1, m_slice_group_map_type); ++i) {
    Entry(os, "m_top_left", i, EntryOrZero(m_top_left, i));
    Entry(os, "m_bottom_right", i, EntryOrZero(m_bottom_right, i));
  }
  // These fields come before the ids because the map size among them tells Load how many ids
  // follow.
  KV_PPS_FIELDS_B(KV_FIELD_DUMP)
  const size_t ids = SliceGroupIdCount(m_num_slice_groups_minus1, m_slice_group_map_type, m_pic_size_in_map_units_minus1);
  for (size_t k = 0; k < ids; ++k) Entry(os, "m_slice_group_id", k, EntryOrZero(m_slice_group_id, k));
  KV_PPS_FIELDS_C(KV_FIELD_DUMP)
  if (m_pic_scaling_matrix_present_flag) {
    // The cast makes Entry deduce bool instead of the proxy type that vector<bool> returns.
    for (size_t k = 0; k < m_pic_scaling_list_present_flag.size(); ++k)
      Entry(os, "m_pic_scaling_list_present_flag", k, static_cast<bool>(m_pic_scaling_list_present_flag[k]));
    // Only flagged lists are written. Load knows which ones to expect from the flag lines above,
    // so those must come first.
    for (size_t k = 0; k < 6 && k < m_pic_scaling_list_present_flag.size() && k < m_ScalingList4x4.size(); ++k)
      if (m_pic_scaling_list_present_flag[k]) m_ScalingList4x4[k].Dump(os);
    for (size_t l = 0; 6 + l < m_pic_scaling_list_present_flag.size() && l < m_ScalingList8x8.size(); ++l)
      if (m_pic_scaling_list_present_flag[6 + l]) m_ScalingList8x8[l].Dump(os);
  }
}

void CmParsedVideoStreamUnitH264PictureParameterSet::Load(std::istream& is) {
  SkipWord(is);
  ReadValue(is, m_pic_parameter_set_id);
  ReadValue(is, m_seq_parameter_set_id);
  ReadValue(is, m_entropy_coding_mode_flag);
  ReadValue(is, m_pic_order_present_flag);
  // Bounded here because this count sizes the run lengths and rectangles below. The map type has
  // to be read as well before either length is known.
  ReadCount(is, m_num_slice_groups_minus1, kMaxSliceGroupsMinus1);
  ReadValue(is, m_slice_group_map_type);
  m_run_length_minus1.resize(RunLengthCount(m_num_slice_groups_minus1, m_slice_group_map_type));
  for (auto& v : m_run_length_minus1) ReadEntry(is, v);
  const size_t rects = RectangleCount(m_num_slice_groups_minus1, m_slice_group_map_type);
  m_top_left.resize(rects);
  m_bottom_right.resize(rects);
  for (size_t i = 0; i < rects; ++i) {
    ReadEntry(is, m_top_left[i]);
    ReadEntry(is, m_bottom_right[i]);
  }
  ReadValue(is, m_slice_group_change_direction_flag);
  ReadValue(is, m_slice_group_change_rate_minus1);
  // The limit is one less than the largest map size because the field stores the size minus one.
  // It caps the id list allocated next.
  ReadCount(is, m_pic_size_in_map_units_minus1, kMaxPicSizeInMapUnits - 1);
  m_slice_group_id.resize(
      SliceGroupIdCount(m_num_slice_groups_minus1, m_slice_group_map_type, m_pic_size_in_map_units_minus1));
  for (auto& v : m_slice_group_id) ReadEntry(is, v);
  KV_PPS_FIELDS_C(KV_FIELD_LOAD)
  if (m_pic_scaling_matrix_present_flag) {
    // Six flags without the 8x8 transform, eight with it.
    size_t count = 6 + 2 * static_cast<size_t>(m_transform_8x8_mode_flag);
    std::vector<bool> flags(count);
    for (size_t k = 0; k < count; ++k) {
      // An element of vector<bool> cannot bind to the reference ReadEntry takes, so each flag
      // passes through a plain number.
      uint32_t f = 0;
      ReadEntry(is, f);
      flags[k] = f != 0;
    }
    // A 4:4:4 set carries four more flags (six 8x8 lists); they follow as further entries.
    if (m_transform_8x8_mode_flag && NextWordStartsWith(is, 'm')) {
      // A next word starting with 'm' is another m_pic_scaling_list_present_flag label, so the
      // count runs on from 8 to 12.
      for (; count < 12; ++count) {
        uint32_t f = 0;
        ReadEntry(is, f);
        flags.push_back(f != 0);
      }
    }
    m_pic_scaling_list_present_flag = flags;
    m_ScalingList4x4.resize(6);
    // Twelve flags need six 8x8 lists. Otherwise there are two, and with only six flags neither of
    // them is read.
    m_ScalingList8x8.resize(count > 8 ? 6 : 2);
    // Lists without a flag have no text to read and stay as resize left them; Equals ignores them
    // too.
    for (size_t k = 0; k < 6; ++k)
      if (flags[k]) m_ScalingList4x4[k].Load(is);
    for (size_t l = 0; 6 + l < count; ++l)
      if (flags[6 + l]) m_ScalingList8x8[l].Load(is);
  }
}

// ---- SPS extension ----

bool CmParsedVideoStreamUnitH264SequenceParameterSetExtension::Equals(const ImParsedVideoStreamUnit& other) const {
  const auto* po = SameUnit<CmParsedVideoStreamUnitH264SequenceParameterSetExtension>(other);
  if (!po) return false;
  const auto& o = *po;
  // This set has no lists or nested blocks here, so the one table decides equality and drives the
  // dump and load below.
  return true KV_SPS_EXT_FIELDS(KV_FIELD_EQUAL);
}

void CmParsedVideoStreamUnitH264SequenceParameterSetExtension::Dump(std::ostream& os) const {
  CmParsedVideoStreamUnitH264::Dump(os);
  Header(os, "========Seq.=Param.=Set=Ext.=Content========");
  KV_SPS_EXT_FIELDS(KV_FIELD_DUMP)
}

void CmParsedVideoStreamUnitH264SequenceParameterSetExtension::Load(std::istream& is) {
  // Drops the header word, after which the values follow in table order.
  SkipWord(is);
  KV_SPS_EXT_FIELDS(KV_FIELD_LOAD)
}

}  // namespace NmMediaProcessing
