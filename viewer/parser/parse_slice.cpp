// Slice headers, slice data partitions and access unit delimiters.
#include "parser_errors.h"
#include "parser_implementation.h"

namespace NmMediaProcessing {

namespace {
const char kPath[] = "Parser/VideoParserH264Implementation";

// The order must stay as it is, because KindOf casts the remainder straight to these values. Slice
// types 5 to 9 repeat 0 to 4: type 7 gives 7 % 5 = 2, which is kI.
enum SliceKind { kP, kB, kI, kSP, kSI };
SliceKind KindOf(uint32_t slice_type) { return static_cast<SliceKind>(slice_type % 5); }
}  // namespace

// Counts up to the smallest n with 2^n >= x: 5 gives 3, while 0 and 1 give 0. The bound of 64
// keeps the shift defined; an x above 2^63 gives 64.
uint32_t CmVideoParserH264Implementation::CeilLog2(uint64_t x) {
  uint32_t n = 0;
  while (n < 64 && (1ull << n) < x) ++n;
  return n;
}

// Comparing products avoids the rounding of a division. For 99 map units and a rate of 10, 7 * 10
// is too small and 15 * 10 is enough, so the result is 4. The 128-bit product cannot overflow.
uint32_t CmVideoParserH264Implementation::SliceGroupChangeCycleBits(uint64_t pic_size, uint64_t rate) {
  // Smallest n with 2^n >= pic_size / rate + 1, i.e. (2^n - 1) * rate >= pic_size.
  if (rate == 0) rate = 1;
  uint32_t n = 0;
  while (n < 64 && static_cast<unsigned __int128>((1ull << n) - 1) * rate < pic_size) ++n;
  return n;
}

bool CmVideoParserH264Implementation::ParseAccessUnitDelimiterRBSP(CmParsedVideoStreamUnitH264AccessUnitDelimiter& u) {
  u.m_primary_pic_type = m_reader.ReadBits(3);
  return true;
}

bool CmVideoParserH264Implementation::ParseSliceLayerWithoutPartitioningRBSP(
    CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning& u, CmParsedUnitInfo& info) {
  return ParseSliceHeader(u.GetSliceHeader(), info);
}

bool CmVideoParserH264Implementation::ParseSliceDataPartitionARBSP(CmParsedVideoStreamUnitH264SliceDataPartitionA& u,
                                                                   CmParsedUnitInfo& info) {
  if (!ParseSliceHeader(u.GetSliceHeader(), info)) return false;
  u.m_slice_id = m_reader.ReadUE();
  return true;
}

// Partitions B and C carry no parameter set id, so the sets already active decide which optional
// fields are present. They must have been activated earlier, as ParseSliceHeader does for
// partition A.
bool CmVideoParserH264Implementation::ParseSliceDataPartitionBCRBSP(CmParsedVideoStreamUnitH264SliceDataPartitionBC& u) {
  u.m_slice_id = m_reader.ReadUE();
  const auto& pps = m_state.GetActivePPS();
  if (m_state.GetActiveSPS().separate_colour_plane_flag()) u.m_colour_plane_id = m_reader.ReadBits(2);
  if (pps.redundant_pic_cnt_present_flag()) u.m_redundant_pic_cnt = m_reader.ReadUE();
  return true;
}

// Fields are read in stream order, and many depend on earlier ones or on the active sets, so a
// read that is moved or dropped shifts everything behind it. Range refusals happen only when
// Checks() is true and clear info.m_success; a failed SetActivePPS returns false without touching
// it.
bool CmVideoParserH264Implementation::ParseSliceHeader(H264SliceHeader& h, CmParsedUnitInfo& info) {
  auto& r = m_reader;
  const bool checks = Checks();
  auto refuse = [&info]() {
    info.m_success = false;
    return false;
  };
  h.m_first_mb_in_slice = r.ReadUE();
  h.m_slice_type = r.ReadUE();
  if (checks && h.m_slice_type > 9) return refuse();
  h.m_pic_parameter_set_id = r.ReadUE();
  if (checks && h.m_pic_parameter_set_id > 255) return refuse();
  // Has to precede the two getters below: the widths and the presence of later fields come from
  // the sets this call makes active.
  if (!m_state.SetActivePPS(h.m_pic_parameter_set_id, m_nal_unit_type)) return false;
  const auto& pps = m_state.GetActivePPS();
  const auto& sps = m_state.GetActiveSPS();
  const SliceKind kind = KindOf(h.m_slice_type);

  if (sps.separate_colour_plane_flag()) h.m_colour_plane_id = r.ReadBits(2);
  h.m_frame_num = r.ReadBits(sps.log2_max_frame_num_minus4() + 4);
  if (!sps.frame_mbs_only_flag()) {
    h.m_field_pic_flag = r.ReadBit();
    if (h.m_field_pic_flag) h.m_bottom_field_flag = r.ReadBit();
  }
  if (m_nal_unit_type == 5) {
    h.m_idr_pic_id = r.ReadUE();
    if (checks && h.m_idr_pic_id > 65535) return refuse();
  }
  if (sps.pic_order_cnt_type() == 0) {
    h.m_pic_order_cnt_lsb = r.ReadBits(sps.log2_max_pic_order_cnt_lsb_minus4() + 4);
    if (pps.pic_order_present_flag() && !h.m_field_pic_flag) h.m_delta_pic_order_cnt_bottom = r.ReadSE();
  }
  if (sps.pic_order_cnt_type() == 1 && !sps.delta_pic_order_always_zero_flag()) {
    h.m_delta_pic_order_cnt[0] = r.ReadSE();
    if (pps.pic_order_present_flag() && !h.m_field_pic_flag) h.m_delta_pic_order_cnt[1] = r.ReadSE();
  }
  if (pps.redundant_pic_cnt_present_flag()) h.m_redundant_pic_cnt = r.ReadUE();
  if (kind == kB) h.m_direct_spatial_mv_pred_flag = r.ReadBit();
  if (kind == kP || kind == kSP || kind == kB) {
    h.m_num_ref_idx_active_override_flag = r.ReadBit();
    if (h.m_num_ref_idx_active_override_flag) {
      // A field picture may use 32 reference entries per list and a frame 16; the limits are one
      // lower because the fields store the count minus one.
      const uint32_t limit = h.m_field_pic_flag ? 31 : 15;
      h.m_num_ref_idx_l0_active_minus1 = r.ReadUE();
      if (checks && h.m_num_ref_idx_l0_active_minus1 > limit) return refuse();
      if (kind == kB) {
        h.m_num_ref_idx_l1_active_minus1 = r.ReadUE();
        if (checks && h.m_num_ref_idx_l1_active_minus1 > limit) return refuse();
      }
    }
  }
  // Little or nothing of this syntax is kept in h, yet it has to be read in this order to bring
  // the reader to m_cabac_init_idc and the fields after it.
  ParseRefPicListReordering(h);
  // The table is in the stream only for explicit weighting. A weighted_bipred_idc of 2 means
  // implicit weights, which are derived and not sent.
  if ((pps.weighted_pred_flag() && (kind == kP || kind == kSP)) || (pps.weighted_bipred_idc() == 1 && kind == kB))
    ParsePredWeightTable(h);
  if (m_nal_ref_idc != 0) ParseDecRefPicMarking();
  if (pps.entropy_coding_mode_flag() && kind != kI && kind != kSI) h.m_cabac_init_idc = r.ReadUE();
  h.m_slice_qp_delta = r.ReadSE();
  if (kind == kSP || kind == kSI) {
    if (kind == kSP) h.m_sp_for_switch_flag = r.ReadBit();
    h.m_slice_qs_delta = r.ReadSE();
  }
  if (pps.deblocking_filter_control_present_flag()) {
    h.m_disable_deblocking_filter_idc = r.ReadUE();
    if (checks && h.m_disable_deblocking_filter_idc > 2) return refuse();
    // A value of 1 switches the filter off, and the stream then has no offsets, so both keep their
    // default of 0.
    if (h.m_disable_deblocking_filter_idc != 1) {
      h.m_slice_alpha_c0_offset_div2 = r.ReadSE();
      if (checks && (h.m_slice_alpha_c0_offset_div2 < -6 || h.m_slice_alpha_c0_offset_div2 > 6)) return refuse();
      h.m_slice_beta_offset_div2 = r.ReadSE();
      if (checks && (h.m_slice_beta_offset_div2 < -6 || h.m_slice_beta_offset_div2 > 6)) return refuse();
    }
  }
  if (pps.num_slice_groups_minus1() > 0 && pps.slice_group_map_type() >= 3 && pps.slice_group_map_type() <= 5) {
    const uint32_t bits = SliceGroupChangeCycleBits(sps.PicSizeInMapUnits(),
                                                    static_cast<uint64_t>(pps.slice_group_change_rate_minus1()) + 1);
    // The value is stored in a 32-bit field, so a wider one is rejected before reading.
    if (bits > 32)
      KV_PARSER_THROW("NmMediaProcessing::CmVideoParserH264Implementation::ParseSliceHeader", kPath,
                      "SliceGroupChangeCycle out of legal range", kParserErrorRange);
    h.m_slice_group_change_cycle = r.ReadBits(bits);
  }
  return true;
}

bool CmVideoParserH264Implementation::ParseRefPicListReordering(H264SliceHeader& h) {
  auto& r = m_reader;
  const SliceKind kind = KindOf(h.m_slice_type);
  auto read_commands = [&r]() {
    for (;;) {
      const uint32_t idc = r.ReadUE();
      if (idc == 0 || idc == 1)
        r.ReadUE();  // abs_diff_pic_num_minus1
      else if (idc == 2)
        r.ReadUE();  // long_term_pic_num
      else if (idc == 3)
        break;
    }
  };
  if (kind != kI && kind != kSI) {
    h.m_ref_pic_list_reordering_flag_l0 = r.ReadBit();
    if (h.m_ref_pic_list_reordering_flag_l0) read_commands();
  }
  if (kind == kB) {
    h.m_ref_pic_list_reordering_flag_l1 = r.ReadBit();
    if (h.m_ref_pic_list_reordering_flag_l1) read_commands();
  }
  return true;
}

bool CmVideoParserH264Implementation::ParsePredWeightTable(H264SliceHeader& h) {
  auto& r = m_reader;
  const auto& sps = m_state.GetActiveSPS();
  const auto& pps = m_state.GetActivePPS();
  const bool chroma = sps.ChromaArrayType() != 0;
  r.ReadUE();  // luma_log2_weight_denom
  if (chroma) r.ReadUE();  // chroma_log2_weight_denom
  // Counts come from the slice when it overrides them, otherwise from the PPS, so the override
  // fields must be parsed already. Adding 1ull makes the sum 64 bits wide: a stored 0xFFFFFFFF
  // gives 2^32 instead of 0.
  const uint64_t l0 = (h.m_num_ref_idx_active_override_flag ? h.m_num_ref_idx_l0_active_minus1
                                                             : pps.num_ref_idx_l0_active_minus1()) + 1ull;
  const uint64_t l1 = (h.m_num_ref_idx_active_override_flag ? h.m_num_ref_idx_l1_active_minus1
                                                             : pps.num_ref_idx_l1_active_minus1()) + 1ull;
  auto read_list = [&](uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
      if (r.ReadBit()) {
        r.ReadSE();
        r.ReadSE();
      }
      // The order of the operands matters: without chroma the stream has no flag here, and reading
      // a bit for it would shift the rest of the header.
      if (chroma && r.ReadBit()) {
        for (int j = 0; j < 2; ++j) {
          r.ReadSE();
          r.ReadSE();
        }
      }
    }
  };
  read_list(l0);
  if (KindOf(h.m_slice_type) == kB) read_list(l1);
  return true;
}

// An IDR slice, nal_unit_type 5, has two flags and no operations. In other slices a first bit of 0
// means that no operation list follows.
bool CmVideoParserH264Implementation::ParseDecRefPicMarking() {
  auto& r = m_reader;
  if (m_nal_unit_type == 5) {
    r.ReadBit();  // no_output_of_prior_pics_flag
    r.ReadBit();  // long_term_reference_flag
    return true;
  }
  if (!r.ReadBit()) return true;  // adaptive_ref_pic_marking_mode_flag
  for (;;) {
    const uint32_t op = r.ReadUE();
    if (op == 0) break;
    // These are separate tests and not a chain because operation 3 has two operands, the picture
    // number difference and then the frame index. Operation 5 has none, and 0 ends the list.
    if (op == 1 || op == 3) r.ReadUE();  // difference_of_pic_nums_minus1
    if (op == 2) r.ReadUE();             // long_term_pic_num
    if (op == 3 || op == 6) r.ReadUE();  // long_term_frame_idx
    if (op == 4) r.ReadUE();             // max_long_term_frame_idx_plus1
  }
  return true;
}

}  // namespace NmMediaProcessing
