// Sequence and picture parameter sets, their extension, VUI, HRD and scaling lists.
#include "parser_errors.h"
#include "parser_implementation.h"

namespace NmMediaProcessing {

namespace {
// Reads parameter-set payloads bit by bit from the shared reader into the unit objects. The
// sequence set parser calls the VUI parser, which calls the HRD parser, and both kinds of set use
// the scaling list parser. Elements have no markers of their own, so each read must follow the
// coded order and each condition must match the syntax, or everything after it is misread. Range
// errors throw, and a value that sizes a list is checked before the list is allocated. The picture
// set parser also looks up a stored sequence set to learn its chroma format.
const char kPath[] = "Parser/VideoParserH264Implementation";
const char kSps[] = "NmMediaProcessing::CmVideoParserH264Implementation::ParseSequenceParametersSetRBSP";
const char kList[] = "NmMediaProcessing::CmVideoParserH264Implementation::ParseScalingList";
const char kVui[] = "NmMediaProcessing::CmVideoParserH264Implementation::ParseVideoUsabilityInformation";
const char kHrd[] = "NmMediaProcessing::CmVideoParserH264Implementation::ParseHRDParameters";
const char kExt[] = "NmMediaProcessing::CmVideoParserH264Implementation::ParseSequenceParametersSetExtensionRBSP";
const char kPps[] = "NmMediaProcessing::CmVideoParserH264Implementation::ParsePictureParametersSetRBSP";

// Profiles whose SPS carries chroma format, bit depths and scaling matrices.
bool HasHighProfileBlock(uint32_t profile_idc) {
  // For other profiles, such as 66 or 77, these elements are not in the stream. Reading them
  // anyway would take the bits of log2_max_frame_num_minus4 as a chroma format.
  switch (profile_idc) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
      return true;
    default:
      return false;
  }
}

// Range error of an element: raised in the checking modes, or in every mode when the value
// would size a list or set the width of a later read.
#define KV_CHECK(always, cond, method, message)                                           \
  do {                                                                                   \
    if ((always || Checks()) && !(cond)) KV_PARSER_THROW(method, kPath, message, kParserErrorRange); \
  } while (0)
}  // namespace

// Each value is coded as a difference from the one before. Starting from 8, deltas of 8, 0 and -16
// give 16, 16 and then a zero, which ends the coded part, and the remaining entries repeat 16.
bool CmVideoParserH264Implementation::ParseScalingList(CmH264ScalingList& list) {
  int32_t last_scale = 8;
  int32_t next_scale = 8;
  const uint32_t size = list.GetSize();
  for (uint32_t j = 0; j < size; ++j) {
    // Once next_scale is 0 no further deltas are in the stream, so reading must stop while the
    // loop still fills the list.
    if (next_scale != 0) {
      const int32_t delta_scale = m_reader.ReadSE();
      KV_CHECK(true, delta_scale >= -128 && delta_scale <= 127, kList, "DeltaScale out of legal range");
      // Adding 256 keeps the left side of % positive, as C++ would otherwise give a negative
      // remainder. From 8, a delta of -128 gives 136, and a delta of -8 gives 0.
      next_scale = (last_scale + delta_scale + 256) % 256;
      // A zero at the first entry selects the default matrix. The flag then stays true, because
      // this branch is not entered again, and the list itself is filled with 8.
      list.SetUseDefaultScalingMatrixFlag(j == 0 && next_scale == 0);
    }
    const int32_t value = next_scale == 0 ? last_scale : next_scale;
    list.SetValue(static_cast<uint32_t>(value), j);
    // Takes the stored value and not next_scale, so the last nonzero value is still there to
    // repeat after a zero.
    last_scale = value;
  }
  return true;
}

bool CmVideoParserH264Implementation::ParseHRDParameters(H264HrdParameters& hrd) {
  auto& r = m_reader;
  hrd.m_cpb_cnt_minus1 = r.ReadUE();
  // Checked in every mode because the count sizes the three lists below.
  KV_CHECK(true, hrd.m_cpb_cnt_minus1 <= kMaxCpbCntMinus1, kHrd, "CpbCntMinus1 out of legal range");
  hrd.m_bit_rate_scale = r.ReadBits(4);
  hrd.m_cpb_size_scale = r.ReadBits(4);
  const size_t n = static_cast<size_t>(hrd.m_cpb_cnt_minus1) + 1;
  hrd.m_bit_rate_value_minus1.assign(n, 0);
  hrd.m_cpb_size_value_minus1.assign(n, 0);
  hrd.m_cbr_flag.assign(n, false);
  // The three elements are interleaved per entry, so they cannot be read one list at a time.
  for (size_t i = 0; i < n; ++i) {
    hrd.m_bit_rate_value_minus1[i] = r.ReadUE();
    hrd.m_cpb_size_value_minus1[i] = r.ReadUE();
    hrd.m_cbr_flag[i] = r.ReadBit() != 0;
  }
  // Five bits hold 0 to 31, so these lengths need no range check.
  hrd.m_initial_cpb_removal_delay_length_minus1 = r.ReadBits(5);
  hrd.m_cpb_removal_delay_length_minus1 = r.ReadBits(5);
  hrd.m_dpb_output_delay_length_minus1 = r.ReadBits(5);
  hrd.m_time_offset_length = r.ReadBits(5);
  return true;
}

// Reads groups that each start with a present flag. A group whose flag is 0 takes no further bits
// and leaves its members as they were, so the record should come in with its defaults.
bool CmVideoParserH264Implementation::ParseVideoUsabilityInformation(H264VuiParameters& v) {
  auto& r = m_reader;
  v.m_aspect_ratio_info_present_flag = r.ReadBit();
  if (v.m_aspect_ratio_info_present_flag) {
    v.m_aspect_ratio_idc = r.ReadBits(8);
    // Only the value 255 is followed by an explicit width and height. For other values both stay 0
    // and the ratio comes from the standard's table.
    if (v.m_aspect_ratio_idc == 255) {  // Extended_SAR
      v.m_sar_width = r.ReadBits(16);
      v.m_sar_height = r.ReadBits(16);
    }
  }
  v.m_overscan_info_present_flag = r.ReadBit();
  if (v.m_overscan_info_present_flag) v.m_overscan_appropriate_flag = r.ReadBit();
  v.m_video_signal_type_present_flag = r.ReadBit();
  if (v.m_video_signal_type_present_flag) {
    v.m_video_format = r.ReadBits(3);
    v.m_video_full_range_flag = r.ReadBit();
    v.m_colour_description_present_flag = r.ReadBit();
    // Nested in the signal type group: the colour flag is itself coded only when that group is
    // present.
    if (v.m_colour_description_present_flag) {
      v.m_colour_primaries = r.ReadBits(8);
      v.m_transfer_characteristics = r.ReadBits(8);
      v.m_matrix_coefficients = r.ReadBits(8);
    }
  }
  v.m_chroma_loc_info_present_flag = r.ReadBit();
  if (v.m_chroma_loc_info_present_flag) {
    v.m_chroma_sample_loc_type_top_field = r.ReadUE();
    v.m_chroma_sample_loc_type_bottom_field = r.ReadUE();
  }
  v.m_timing_info_present_flag = r.ReadBit();
  if (v.m_timing_info_present_flag) {
    // A clock tick lasts num_units_in_tick / time_scale seconds, so 1001 and 60000 give about 16.7
    // ms. Both take the full 32 bits.
    v.m_num_units_in_tick = r.ReadBits(32);
    v.m_time_scale = r.ReadBits(32);
    v.m_fixed_frame_rate_flag = r.ReadBit();
  }
  v.m_nal_hrd_parameters_present_flag = r.ReadBit();
  // The record follows its own flag directly, and the flag of the second record comes after the
  // whole first record. The two flags cannot be read together.
  if (v.m_nal_hrd_parameters_present_flag && !ParseHRDParameters(v.m_nal_hrd_parameters)) return false;
  v.m_vcl_hrd_parameters_present_flag = r.ReadBit();
  if (v.m_vcl_hrd_parameters_present_flag && !ParseHRDParameters(v.m_vcl_hrd_parameters)) return false;
  // Coded once for both records, and only if at least one of them is present.
  if (v.m_nal_hrd_parameters_present_flag || v.m_vcl_hrd_parameters_present_flag) v.m_low_delay_hrd_flag = r.ReadBit();
  v.m_pic_struct_present_flag = r.ReadBit();
  v.m_bitstream_restriction_flag = r.ReadBit();
  if (v.m_bitstream_restriction_flag) {
    v.m_motion_vectors_over_pic_boundaries_flag = r.ReadBit();
    v.m_max_bytes_per_pic_denom = r.ReadUE();
    // The first argument is false here and below because these values size no list and set no read
    // width. Outside the checking modes an out-of-range value is stored as read.
    KV_CHECK(false, v.m_max_bytes_per_pic_denom <= 16, kVui, "MaxBytesPerPicDenom out of legal range");
    v.m_max_bits_per_mb_denom = r.ReadUE();
    KV_CHECK(false, v.m_max_bits_per_mb_denom <= 16, kVui, "MaxBytesPerPicDenom out of legal range");
    v.m_log2_max_mv_length_horizontal = r.ReadUE();
    KV_CHECK(false, v.m_log2_max_mv_length_horizontal <= 16, kVui, "Log2MaxMvLengthHorizontal out of legal range");
    v.m_log2_max_mv_length_vertical = r.ReadUE();
    KV_CHECK(false, v.m_log2_max_mv_length_vertical <= 16, kVui, "Log2MaxMvLengthVertical out of legal range");
    v.m_num_reorder_frames = r.ReadUE();
    v.m_max_dec_frame_buffering = r.ReadUE();
  }
  return true;
}

// Expects a newly created unit: elements that are not coded are left alone, so their defaults must
// already be in place.
bool CmVideoParserH264Implementation::ParseSequenceParametersSetRBSP(
    CmParsedVideoStreamUnitH264SequenceParameterSet& u, CmParsedUnitInfo& info) {
  auto& r = m_reader;
  u.m_profile_idc = r.ReadBits(8);
  u.m_constraint_set0_flag = r.ReadBit();
  u.m_constraint_set1_flag = r.ReadBit();
  u.m_constraint_set2_flag = r.ReadBit();
  u.m_constraint_set3_flag = r.ReadBit();
  u.m_reserved_zero_4bits = r.ReadBits(4);
  u.m_level_idc = r.ReadBits(8);
  u.m_seq_parameter_set_id = r.ReadUE();
  if (Checks() && u.m_seq_parameter_set_id > 31) {
    // The throw leaves ParseUnit before it can set the result, so the failure is recorded here
    // first.
    info.m_success = false;
    KV_PARSER_THROW(kSps, kPath, "SPS-ID out of legal range", kParserErrorRange);
  }
  if (HasHighProfileBlock(u.m_profile_idc)) {
    u.m_chroma_format_idc = r.ReadUE();
    // Only 4:4:4 can code its colour planes separately, so the flag is absent for the other
    // formats.
    if (u.m_chroma_format_idc == 3) u.m_separate_colour_plane_flag = r.ReadBit();
    u.m_bit_depth_luma_minus8 = r.ReadUE();
    KV_CHECK(false, u.m_bit_depth_luma_minus8 <= 4, kSps, "BitDepthLumaMinus8 out of legal range");
    u.m_bit_depth_chroma_minus8 = r.ReadUE();
    KV_CHECK(false, u.m_bit_depth_chroma_minus8 <= 4, kSps, "BitDepthChromaMinus8 out of legal range");
    u.m_qpprime_y_zero_transform_bypass_flag = r.ReadBit();
    u.m_seq_scaling_matrix_present_flag = r.ReadBit();
    if (u.m_seq_scaling_matrix_present_flag) {
      // The count depends on chroma_format_idc, which therefore has to be read first. It is 12 for
      // 4:4:4, split into 6 and 6, and otherwise 8, split into 6 and 2.
      const uint32_t count = u.ScalingListCount();
      u.m_ScalingList4x4.assign(6, CmH264ScalingList4x4());
      u.m_ScalingList8x8.assign(count - 6, CmH264ScalingList8x8());
      for (uint32_t i = 0; i < count; ++i) {
        u.m_seq_scaling_list_present_flag[i] = r.ReadBit();
        // A list that is not present has no deltas in the stream. Its entry stays as constructed,
        // and the next bit is the flag of the next list.
        if (!u.m_seq_scaling_list_present_flag[i]) continue;
        if (i < 6)
          ParseScalingList(u.m_ScalingList4x4[i]);
        else
          ParseScalingList(u.m_ScalingList8x8[i - 6]);
      }
    }
  }
  u.m_log2_max_frame_num_minus4 = r.ReadUE();
  // Checked in every mode because frame_num is later read with this value plus 4 bits, so 12
  // allows 16 bits.
  KV_CHECK(true, u.m_log2_max_frame_num_minus4 <= 12, kSps, "Log2MaxFrameNumMinus4 out of legal range");
  u.m_pic_order_cnt_type = r.ReadUE();
  KV_CHECK(false, u.m_pic_order_cnt_type <= 2, kSps, "PicOrderCntType out of legal range");
  // Type 2 has no elements of its own, and neither branch reads anything for it.
  if (u.m_pic_order_cnt_type == 0) {
    u.m_log2_max_pic_order_cnt_lsb_minus4 = r.ReadUE();
    // The same limit as for frame_num: the lsb field is at most 12 + 4 = 16 bits wide.
    KV_CHECK(true, u.m_log2_max_pic_order_cnt_lsb_minus4 <= 12, kSps, "Log2MaxPicOrderCntLsbMinus4 out of legal range");
  } else if (u.m_pic_order_cnt_type == 1) {
    u.m_delta_pic_order_always_zero_flag = r.ReadBit();
    u.m_offset_for_non_ref_pic = r.ReadSE();
    u.m_offset_for_top_to_bottom_field = r.ReadSE();
    u.m_num_ref_frames_in_pic_order_cnt_cycle = r.ReadUE();
    KV_CHECK(true, u.m_num_ref_frames_in_pic_order_cnt_cycle <= kMaxRefFramesInPicOrderCntCycle, kSps,
             "NumRefFramesInPicOrderCntCycle out of legal range");
    // A count of 0 is legal and leaves the list empty, so the loop reads nothing.
    u.m_offset_for_ref_frame.assign(u.m_num_ref_frames_in_pic_order_cnt_cycle, 0);
    for (auto& o : u.m_offset_for_ref_frame) o = r.ReadSE();
  }
  u.m_num_ref_frames = r.ReadUE();
  u.m_gaps_in_frame_num_value_allowed_flag = r.ReadBit();
  u.m_pic_width_in_mbs_minus1 = r.ReadUE();
  u.m_pic_height_in_map_units_minus1 = r.ReadUE();
  u.m_frame_mbs_only_flag = r.ReadBit();
  // Switching between frame and field macroblocks makes sense only if field coding is allowed, so
  // the flag is absent when frame_mbs_only_flag is set.
  if (!u.m_frame_mbs_only_flag) u.m_mb_adaptive_frame_field_flag = r.ReadBit();
  u.m_direct_8x8_inference_flag = r.ReadBit();
  // H.264 requires 8x8 direct inference whenever field coding is allowed, so the pair 0 and 0 is
  // refused in the checking modes.
  KV_CHECK(false, u.m_frame_mbs_only_flag || u.m_direct_8x8_inference_flag, kSps, "FrameMbsOnlyFlag out of legal range");
  u.m_frame_cropping_flag = r.ReadBit();
  // The offsets are only stored. The size reported by FillPictureSize does not subtract them.
  if (u.m_frame_cropping_flag) {
    u.m_frame_crop_left_offset = r.ReadUE();
    u.m_frame_crop_right_offset = r.ReadUE();
    u.m_frame_crop_top_offset = r.ReadUE();
    u.m_frame_crop_bottom_offset = r.ReadUE();
  }
  u.m_vui_parameters_present_flag = r.ReadBit();
  if (u.m_vui_parameters_present_flag && !ParseVideoUsabilityInformation(u.m_vui_parameters)) return false;
  // Fills the cached size from the width and height just read. A set that fails earlier does not
  // get this far.
  u.ComputePicSizeInMapUnits();
  return true;
}

bool CmVideoParserH264Implementation::ParseSequenceParametersSetExtensionRBSP(
    CmParsedVideoStreamUnitH264SequenceParameterSetExtension& u) {
  auto& r = m_reader;
  u.m_seq_parameter_set_id = r.ReadUE();
  KV_CHECK(false, u.m_seq_parameter_set_id <= 31, kExt, "SeqParameterSetId out of legal range");
  u.m_aux_format_idc = r.ReadUE();
  if (u.m_aux_format_idc != 0) {
    u.m_bit_depth_aux_minus8 = r.ReadUE();
    // Checked in every mode because the depth sets the width of the two alpha reads below.
    KV_CHECK(true, u.m_bit_depth_aux_minus8 <= 4, kExt, "BitDepthAuxMinus8 out of legal range");
    u.m_alpha_incr_flag = r.ReadBit();
    // An alpha value is one bit wider than an auxiliary sample: a depth of 8 gives 0 + 9 = 9 bits,
    // and a depth of 12 gives 4 + 9 = 13.
    u.m_alpha_opaque_value = r.ReadBits(u.m_bit_depth_aux_minus8 + 9);
    u.m_alpha_transparent_value = r.ReadBits(u.m_bit_depth_aux_minus8 + 9);
  }
  u.m_additional_extension_flag = r.ReadBit();
  return true;
}

// Reads in three stages: identifiers and the slice group map, the prediction and quantiser
// settings, and a tail that is found by the number of bits left. Like the sequence set, it relies
// on the unit's defaults for elements that are not coded.
bool CmVideoParserH264Implementation::ParsePictureParametersSetRBSP(CmParsedVideoStreamUnitH264PictureParameterSet& u,
                                                                    CmParsedUnitInfo& info) {
  auto& r = m_reader;
  u.m_pic_parameter_set_id = r.ReadUE();
  if (Checks() && u.m_pic_parameter_set_id > 255) {
    info.m_success = false;
    KV_PARSER_THROW(kPps, kPath, "PicParameterSetId out of legal range", kParserErrorRange);
  }
  u.m_seq_parameter_set_id = r.ReadUE();
  if (Checks() && u.m_seq_parameter_set_id > 31) {
    info.m_success = false;
    KV_PARSER_THROW(kPps, kPath, "SeqParameterSetId out of legal range", kParserErrorRange);
  }
  u.m_entropy_coding_mode_flag = r.ReadBit();
  u.m_pic_order_present_flag = r.ReadBit();
  u.m_num_slice_groups_minus1 = r.ReadUE();
  KV_CHECK(true, u.m_num_slice_groups_minus1 <= kMaxSliceGroupsMinus1, kPps, "NumSliceGroupsMinus1 out of legal range");
  // With a single slice group there is no map, so neither the type nor its data is coded.
  if (u.m_num_slice_groups_minus1 > 0) {
    u.m_slice_group_map_type = r.ReadUE();
    KV_CHECK(false, u.m_slice_group_map_type <= 6, kPps, "SliceGroupMapType out of legal range");
    const uint32_t groups = u.m_num_slice_groups_minus1;
    switch (u.m_slice_group_map_type) {
      case 0:
        // Needs a run length for every group, while type 2 below codes one rectangle fewer. With
        // num_slice_groups_minus1 equal to 2 that makes 3 runs but 2 rectangles, as the last group
        // takes what the rectangles leave.
        u.m_run_length_minus1.assign(groups + 1, 0);
        for (auto& v : u.m_run_length_minus1) v = r.ReadUE();
        break;
      case 2:
        u.m_top_left.assign(groups, 0);
        u.m_bottom_right.assign(groups, 0);
        for (uint32_t i = 0; i < groups; ++i) {
          // The corners are coded in pairs, so both lists are filled in the same pass.
          u.m_top_left[i] = r.ReadUE();
          u.m_bottom_right[i] = r.ReadUE();
        }
        break;
      case 3:
      case 4:
      case 5:
        u.m_slice_group_change_direction_flag = r.ReadBit();
        u.m_slice_group_change_rate_minus1 = r.ReadUE();
        break;
      case 6: {
        u.m_pic_size_in_map_units_minus1 = r.ReadUE();
        // Checked in every mode, before the list is allocated: the code alone could ask for
        // billions of entries.
        KV_CHECK(true, u.m_pic_size_in_map_units_minus1 < kMaxPicSizeInMapUnits, kPps,
                 "PicSizeInMapUnitsMinus1 out of legal range");
        // The number of bits that tells all groups apart: 2 groups need 1 bit, 3 groups need 2 and
        // 8 groups need 3.
        const uint32_t bits = CeilLog2(static_cast<uint64_t>(groups) + 1);
        u.m_slice_group_id.assign(static_cast<size_t>(u.m_pic_size_in_map_units_minus1) + 1, 0);
        for (auto& v : u.m_slice_group_id) v = r.ReadBits(bits);
        break;
      }
      // Type 1 follows a fixed pattern and has no data. Types above 6, which pass outside the
      // checking modes, also read nothing here.
      default:
        break;
    }
  }
  u.m_num_ref_idx_l0_active_minus1 = r.ReadUE();
  KV_CHECK(false, u.m_num_ref_idx_l0_active_minus1 <= 31, kPps, "NumRefIdxL0ActiveMinus1 out of legal range");
  u.m_num_ref_idx_l1_active_minus1 = r.ReadUE();
  KV_CHECK(false, u.m_num_ref_idx_l1_active_minus1 <= 31, kPps, "NumRefIdxL1ActiveMinus1 out of legal range");
  u.m_weighted_pred_flag = r.ReadBit();
  u.m_weighted_bipred_idc = r.ReadBits(2);
  // Two bits can hold 3, which has no meaning in H.264, so the read width alone is not enough.
  KV_CHECK(false, u.m_weighted_bipred_idc <= 2, kPps, "WeightedBipredIdc out of legal range");
  u.m_pic_init_qp_minus26 = r.ReadSE();
  u.m_pic_init_qs_minus26 = r.ReadSE();
  // The range puts the initial QS, 26 plus this value, between 0 and 51.
  KV_CHECK(false, u.m_pic_init_qs_minus26 >= -26 && u.m_pic_init_qs_minus26 <= 25, kPps,
           "PicInitQsMinus26 out of legal range");
  u.m_chroma_qp_index_offset = r.ReadSE();
  KV_CHECK(false, u.m_chroma_qp_index_offset >= -12 && u.m_chroma_qp_index_offset <= 12, kPps,
           "ChromaQpIndexOffset out of legal range");
  u.m_deblocking_filter_control_present_flag = r.ReadBit();
  u.m_constrained_intra_pred_flag = r.ReadBit();
  u.m_redundant_pic_cnt_present_flag = r.ReadBit();
  if (r.GetBitsLeft() > 2) {  // more_rbsp_data(): the tail is at least three bits
    u.m_transform_8x8_mode_flag = r.ReadBit();
    u.m_pic_scaling_matrix_present_flag = r.ReadBit();
    if (u.m_pic_scaling_matrix_present_flag) {
      // 4:4:4 sequences carry six 8x8 lists; the set's SPS tells, when the parser has it.
      const auto* sps = m_state.FindSPS(u.m_seq_parameter_set_id);
      // An unknown sequence set counts as not 4:4:4, giving two 8x8 lists. The total is thus 6
      // without the 8x8 transform, 8 with it, or 12 with it in 4:4:4. A wrong total would shift
      // every later read, so the sequence set should be parsed before its picture sets.
      const uint32_t lists_8x8 = u.m_transform_8x8_mode_flag ? (sps && sps->chroma_format_idc() == 3 ? 6 : 2) : 0;
      const uint32_t count = 6 + lists_8x8;
      u.m_pic_scaling_list_present_flag.assign(count, false);
      u.m_ScalingList4x4.assign(6, CmH264ScalingList4x4());
      // Two entries are made even if no 8x8 list is coded. The loop runs to count and does not
      // touch them in that case.
      u.m_ScalingList8x8.assign(lists_8x8 > 2 ? 6 : 2, CmH264ScalingList8x8());
      for (uint32_t i = 0; i < count; ++i) {
        const bool present = r.ReadBit() != 0;
        u.m_pic_scaling_list_present_flag[i] = present;
        if (!present) continue;
        if (i < 6)
          ParseScalingList(u.m_ScalingList4x4[i]);
        else
          ParseScalingList(u.m_ScalingList8x8[i - 6]);
      }
    }
    // Comes after the scaling lists, so it is read correctly only if the exact number of lists was
    // consumed.
    u.m_second_chroma_qp_index_offset = r.ReadSE();
    KV_CHECK(false, u.m_second_chroma_qp_index_offset >= -12 && u.m_second_chroma_qp_index_offset <= 12, kPps,
             "SecondChromaQpIndexOffset out of legal range");
  } else {
    // Without the tail the second offset is inferred equal to the first.
    u.m_second_chroma_qp_index_offset = u.m_chroma_qp_index_offset;
  }
  return true;
}

}  // namespace NmMediaProcessing
