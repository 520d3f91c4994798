// Parameter-set units: sequence parameter set with its VUI and HRD records, picture
// parameter set and sequence parameter set extension.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "parsed_unit.h"
#include "scaling_list.h"

namespace NmMediaProcessing {

// Keeps the syntax elements of H.264 parameter sets as plain values and does no bit reading
// itself. Each X-macro list gives a type, an element name and a default, and expanding it with
// KV_FIELD_MEMBER declares the members. The lists are split where a repeated element falls between
// scalars, which keeps members close to coded order. The parser writes the m_ members directly as
// it reads, while later steps use the accessors. The sequence parameter set also caches a picture
// size, which has to be computed once width and height are known.
#define KV_HRD_FIELDS_A(X)          \
  X(uint32_t, cpb_cnt_minus1, 0)    \
  X(uint32_t, bit_rate_scale, 0)    \
  X(uint32_t, cpb_size_scale, 0)
// Lengths with the minus1 suffix are stored one below the real bit count, so the default 23 means
// 24 bits. time_offset_length is stored as it is, and 0 there means that no time offset is coded.
#define KV_HRD_FIELDS_B(X)                                \
  X(uint32_t, initial_cpb_removal_delay_length_minus1, 23) \
  X(uint32_t, cpb_removal_delay_length_minus1, 23)         \
  X(uint32_t, dpb_output_delay_length_minus1, 23)          \
  X(uint32_t, time_offset_length, 24)

// The three lists run in parallel: entry i of each describes the same buffer schedule, and a
// parsed record has cpb_cnt_minus1 + 1 entries in each. A record that was not parsed has empty
// lists although cpb_cnt_minus1 is 0, so loop over the list size unless the matching present flag
// is set.
struct H264HrdParameters {
  KV_HRD_FIELDS_A(KV_FIELD_MEMBER)
  KV_LIST_MEMBER(uint32_t, bit_rate_value_minus1)
  KV_LIST_MEMBER(uint32_t, cpb_size_value_minus1)
  KV_LIST_MEMBER(bool, cbr_flag)
  KV_HRD_FIELDS_B(KV_FIELD_MEMBER)

  bool Equals(const H264HrdParameters& o) const;
  void Dump(std::ostream& os) const;
  void Load(std::istream& is);
};

#define KV_VUI_FIELDS_A(X)                               \
  X(bool, aspect_ratio_info_present_flag, false)         \
  X(uint32_t, aspect_ratio_idc, 0)                       \
  X(uint32_t, sar_width, 0)                              \
  X(uint32_t, sar_height, 0)                             \
  X(bool, overscan_info_present_flag, false)             \
  X(bool, overscan_appropriate_flag, false)              \
  X(bool, video_signal_type_present_flag, false)         \
  X(uint32_t, video_format, 5)                           \
  X(bool, video_full_range_flag, false)                  \
  X(bool, colour_description_present_flag, false)        \
  X(uint32_t, colour_primaries, 2)                       \
  X(uint32_t, transfer_characteristics, 2)               \
  X(uint32_t, matrix_coefficients, 2)                    \
  X(bool, chroma_loc_info_present_flag, false)           \
  X(uint32_t, chroma_sample_loc_type_top_field, 0)       \
  X(uint32_t, chroma_sample_loc_type_bottom_field, 0)    \
  X(bool, timing_info_present_flag, false)               \
  X(uint32_t, num_units_in_tick, 0)                      \
  X(uint32_t, time_scale, 1)                             \
  X(bool, fixed_frame_rate_flag, false)                  \
  X(bool, nal_hrd_parameters_present_flag, false)        \
  X(bool, vcl_hrd_parameters_present_flag, false)        \
  X(bool, low_delay_hrd_flag, false)                     \
  X(bool, pic_struct_present_flag, false)                \
  X(bool, bitstream_restriction_flag, false)             \
  X(bool, motion_vectors_over_pic_boundaries_flag, true) \
  X(uint32_t, max_bytes_per_pic_denom, 2)                \
  X(uint32_t, max_bits_per_mb_denom, 1)                  \
  X(uint32_t, log2_max_mv_length_horizontal, 16)         \
  X(uint32_t, log2_max_mv_length_vertical, 16)           \
  X(uint32_t, num_reorder_frames, 0)                     \
  X(uint32_t, max_dec_frame_buffering, 0)

// The two HRD records hold parsed data only if nal_hrd_parameters_present_flag or
// vcl_hrd_parameters_present_flag, respectively, is set.
struct H264VuiParameters {
  KV_VUI_FIELDS_A(KV_FIELD_MEMBER)
  H264HrdParameters m_nal_hrd_parameters;
  H264HrdParameters m_vcl_hrd_parameters;

  bool Equals(const H264VuiParameters& o) const;
  void Dump(std::ostream& os) const;
  void Load(std::istream& is);
};

// The default identifier 1000 lies outside the legal range 0 to 31, so an unparsed set cannot pass
// for a real one. The default chroma_format_idc of 1 is 4:2:0, the format H.264 infers for
// profiles that do not code the element.
#define KV_SPS_FIELDS_A(X)                                  \
  X(uint32_t, profile_idc, 0)                               \
  X(bool, constraint_set0_flag, false)                      \
  X(bool, constraint_set1_flag, false)                      \
  X(bool, constraint_set2_flag, false)                      \
  X(bool, constraint_set3_flag, false)                      \
  X(uint32_t, reserved_zero_4bits, 0)                       \
  X(uint32_t, level_idc, 0)                                 \
  X(uint32_t, seq_parameter_set_id, 1000)                   \
  X(uint32_t, chroma_format_idc, 1)                         \
  X(bool, separate_colour_plane_flag, false)                \
  X(uint32_t, bit_depth_luma_minus8, 0)                     \
  X(uint32_t, bit_depth_chroma_minus8, 0)                   \
  X(bool, qpprime_y_zero_transform_bypass_flag, false)      \
  X(bool, seq_scaling_matrix_present_flag, false)
// pic_order_cnt_type decides which of the others are coded: type 0 uses the lsb length, type 1
// uses the delta flag, the offsets and the cycle count, and type 2 uses none of them. Those not
// coded stay at their defaults.
#define KV_SPS_FIELDS_B(X)                                  \
  X(uint32_t, log2_max_frame_num_minus4, 0)                 \
  X(uint32_t, pic_order_cnt_type, 0)                        \
  X(uint32_t, log2_max_pic_order_cnt_lsb_minus4, 0)         \
  X(bool, delta_pic_order_always_zero_flag, false)          \
  X(int32_t, offset_for_non_ref_pic, 0)                     \
  X(int32_t, offset_for_top_to_bottom_field, 0)             \
  X(uint32_t, num_ref_frames_in_pic_order_cnt_cycle, 0)
// Width and height count macroblocks and map units, not pixels. The crop offsets are kept as
// coded, in crop units that depend on the chroma format and on frame_mbs_only_flag.
#define KV_SPS_FIELDS_C(X)                                  \
  X(uint32_t, num_ref_frames, 0)                            \
  X(bool, gaps_in_frame_num_value_allowed_flag, false)      \
  X(uint32_t, pic_width_in_mbs_minus1, 0)                   \
  X(uint32_t, pic_height_in_map_units_minus1, 0)            \
  X(bool, frame_mbs_only_flag, false)                       \
  X(bool, mb_adaptive_frame_field_flag, false)              \
  X(bool, direct_8x8_inference_flag, false)                 \
  X(bool, frame_cropping_flag, false)                       \
  X(uint32_t, frame_crop_left_offset, 0)                    \
  X(uint32_t, frame_crop_right_offset, 0)                   \
  X(uint32_t, frame_crop_top_offset, 0)                     \
  X(uint32_t, frame_crop_bottom_offset, 0)                  \
  X(bool, vui_parameters_present_flag, false)

// Limits of the standard on counts that size lists.
inline constexpr uint32_t kMaxRefFramesInPicOrderCntCycle = 255;
// Both HRD lists and flags are sized by this count plus one, so a record has at most 32 entries.
inline constexpr uint32_t kMaxCpbCntMinus1 = 31;
// At most 8 slice groups, so a group number in an explicit map takes at most 3 bits.
inline constexpr uint32_t kMaxSliceGroupsMinus1 = 7;
// The largest frame of any level (MaxFS of levels 6 to 6.2) in macroblocks.
inline constexpr uint32_t kMaxPicSizeInMapUnits = 139264;

// Members are public because the parser fills them one at a time. Code that changes width or
// height afterwards must call ComputePicSizeInMapUnits again, or the cached size goes stale.
class CmParsedVideoStreamUnitH264SequenceParameterSet : public CmParsedVideoStreamUnitH264 {
 public:
  void Reset() override;
  bool Equals(const ImParsedVideoStreamUnit& other) const override;
  void Dump(std::ostream& os) const override;
  void Load(std::istream& is) override;

  // (width in macroblocks) x (height in map units), in 64 bits: both come from ue(v) codes.
  uint64_t ComputePicSizeInMapUnits() {
    // Widening comes before the addition, so 0xFFFFFFFF + 1 does not wrap to 0. For example,
    // minus1 values of 119 and 67 give 120 * 68 = 8160 map units.
    m_PicSizeInMapUnits = (static_cast<uint64_t>(m_pic_width_in_mbs_minus1) + 1) *
                          (static_cast<uint64_t>(m_pic_height_in_map_units_minus1) + 1);
    return m_PicSizeInMapUnits;
  }
  // Returns the cached product, which is 0 in a new object until ComputePicSizeInMapUnits has run.
  uint64_t PicSizeInMapUnits() const { return m_PicSizeInMapUnits; }
  // 0 when the colour planes are coded separately, else chroma_format_idc.
  uint32_t ChromaArrayType() const { return m_separate_colour_plane_flag ? 0 : m_chroma_format_idc; }
  // 12 present flags for 4:4:4 (six 8x8 lists), else 8.
  uint32_t ScalingListCount() const { return m_chroma_format_idc == 3 ? 12 : 8; }

  KV_SPS_FIELDS_A(KV_FIELD_MEMBER)
  std::array<bool, 12> m_seq_scaling_list_present_flag{};
  // at() throws std::out_of_range for an index of 12 or more. With 8 coded lists, entries 8 to 11
  // are valid to ask for and stay false after parsing a new unit.
  bool seq_scaling_list_present_flag(size_t i) const { return m_seq_scaling_list_present_flag.at(i); }
  void set_seq_scaling_list_present_flag(size_t i, bool v) { m_seq_scaling_list_present_flag.at(i) = v; }
  // Empty unless seq_scaling_matrix_present_flag was set, then 6 entries. An entry whose present
  // flag is false was not read from the stream, so test the flag before using its values.
  std::vector<CmH264ScalingList4x4> m_ScalingList4x4;
  // Holds 2 entries, or 6 for 4:4:4. Entry k belongs to present flag k + 6, as the 4x4 lists take
  // the first six flags.
  std::vector<CmH264ScalingList8x8> m_ScalingList8x8;
  KV_SPS_FIELDS_B(KV_FIELD_MEMBER)
  KV_LIST_MEMBER(int32_t, offset_for_ref_frame)
  KV_SPS_FIELDS_C(KV_FIELD_MEMBER)
  H264VuiParameters m_vui_parameters;
  const H264VuiParameters& GetVuiParameters() const { return m_vui_parameters; }
  // Gives write access to the record inside this unit. The reference is valid only as long as the
  // unit exists.
  H264VuiParameters& GetVuiParameters() { return m_vui_parameters; }
  uint64_t m_PicSizeInMapUnits = 0;
};

// Both default identifiers are out of range: legal values end at 255 for the picture set and 31
// for the sequence set it refers to.
#define KV_PPS_FIELDS_A(X)                                  \
  X(uint32_t, pic_parameter_set_id, 1000)                   \
  X(uint32_t, seq_parameter_set_id, 9999)                   \
  X(bool, entropy_coding_mode_flag, false)                  \
  X(bool, pic_order_present_flag, false)                    \
  X(uint32_t, num_slice_groups_minus1, 0)                   \
  X(uint32_t, slice_group_map_type, 0)
// The first two elements are coded for map types 3 to 5, the last for type 6, where it gives the
// length of slice_group_id minus one.
#define KV_PPS_FIELDS_B(X)                                  \
  X(bool, slice_group_change_direction_flag, false)         \
  X(uint32_t, slice_group_change_rate_minus1, 0)            \
  X(uint32_t, pic_size_in_map_units_minus1, 0)
// The last three elements form an optional tail of the set. When it is absent, the parser copies
// chroma_qp_index_offset into second_chroma_qp_index_offset, so the default 0 does not survive
// parsing.
#define KV_PPS_FIELDS_C(X)                                  \
  X(uint32_t, num_ref_idx_l0_active_minus1, 0)              \
  X(uint32_t, num_ref_idx_l1_active_minus1, 0)              \
  X(bool, weighted_pred_flag, false)                        \
  X(uint32_t, weighted_bipred_idc, 0)                       \
  X(int32_t, pic_init_qp_minus26, 0)                        \
  X(int32_t, pic_init_qs_minus26, 0)                        \
  X(int32_t, chroma_qp_index_offset, 0)                     \
  X(bool, deblocking_filter_control_present_flag, false)    \
  X(bool, constrained_intra_pred_flag, false)               \
  X(bool, redundant_pic_cnt_present_flag, false)            \
  X(bool, transform_8x8_mode_flag, false)                   \
  X(bool, pic_scaling_matrix_present_flag, false)           \
  X(int32_t, second_chroma_qp_index_offset, 0)

// Which slice group lists are filled depends on slice_group_map_type, and the others stay empty in
// a newly parsed unit. A reader should choose by the type before indexing.
class CmParsedVideoStreamUnitH264PictureParameterSet : public CmParsedVideoStreamUnitH264 {
 public:
  void Reset() override;
  bool Equals(const ImParsedVideoStreamUnit& other) const override;
  void Dump(std::ostream& os) const override;
  void Load(std::istream& is) override;

  KV_PPS_FIELDS_A(KV_FIELD_MEMBER)
  KV_LIST_MEMBER(uint32_t, run_length_minus1)
  KV_LIST_MEMBER(uint32_t, top_left)
  KV_LIST_MEMBER(uint32_t, bottom_right)
  KV_PPS_FIELDS_B(KV_FIELD_MEMBER)
  KV_LIST_MEMBER(uint32_t, slice_group_id)
  KV_PPS_FIELDS_C(KV_FIELD_MEMBER)
  KV_LIST_MEMBER(bool, pic_scaling_list_present_flag)
  std::vector<CmH264ScalingList4x4> m_ScalingList4x4;
  // When a scaling matrix is present this has at least 2 entries, even if transform_8x8_mode_flag
  // is off and only six present flags were read. Its size therefore does not tell how many 8x8
  // lists were coded.
  std::vector<CmH264ScalingList8x8> m_ScalingList8x8;
};

// The bit depth and alpha elements are coded only when aux_format_idc is not 0. The depth also
// sets how many bits each alpha value takes.
#define KV_SPS_EXT_FIELDS(X)                 \
  X(uint32_t, seq_parameter_set_id, 0)       \
  X(uint32_t, aux_format_idc, 0)             \
  X(uint32_t, bit_depth_aux_minus8, 0)       \
  X(bool, alpha_incr_flag, false)            \
  X(uint32_t, alpha_opaque_value, 0)         \
  X(uint32_t, alpha_transparent_value, 0)    \
  X(bool, additional_extension_flag, false)

class CmParsedVideoStreamUnitH264SequenceParameterSetExtension : public CmParsedVideoStreamUnitH264 {
 public:
  // Expands the same list that declares the members, so an element added to the list is reset too.
  void Reset() override { KV_SPS_EXT_FIELDS(KV_FIELD_RESET) }
  bool Equals(const ImParsedVideoStreamUnit& other) const override;
  void Dump(std::ostream& os) const override;
  void Load(std::istream& is) override;

  KV_SPS_EXT_FIELDS(KV_FIELD_MEMBER)
};

}  // namespace NmMediaProcessing
