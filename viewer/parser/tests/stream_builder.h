// Test-only builders of parameter sets, slices and SEI units through the bit writer.
#pragma once

#include <functional>
#include <vector>

#include "bit_writer.h"
#include "parser_errors.h"
#include "video_parser_h264.h"

namespace h264test {

// The defaults describe a 320x240 frame-only stream. Profile 66 is not in IsHigh, so the chroma
// and scaling settings reach the stream only if profile_idc is changed as well.
struct SpsSpec {
  unsigned profile_idc = 66, level_idc = 30, id = 0;
  unsigned chroma_format_idc = 1;
  bool separate_colour_plane = false;
  bool scaling_matrix = false;
  // One entry per list: 0 writes a clear flag, 1 a list of all 8, 2 the code for the default
  // matrix. The builder does not check the count, which must be 8, or 12 for chroma_format_idc 3.
  std::vector<int> scaling_flags;  // flags written when scaling_matrix is set
  unsigned log2_max_frame_num_minus4 = 0, poc_type = 0, log2_max_poc_lsb_minus4 = 0;
  unsigned num_ref_frames = 1, width_mbs_minus1 = 19, height_map_units_minus1 = 14;
  bool frame_mbs_only = true, direct_8x8 = true;
  // VUI with HRD (NAL, VCL) and pic_struct when set
  bool vui = false, nal_hrd = false, vcl_hrd = false, pic_struct = false;
  unsigned cpb_cnt_minus1 = 0, initial_delay_len_minus1 = 23, cpb_delay_len_minus1 = 23, dpb_delay_len_minus1 = 23,
           time_offset_length = 24;
  // Takes over everything up to the trailing bits, so the fields below the id have no effect when
  // it is set.
  std::function<void(BitWriter&)> after_id;  // replaces the elements after seq_parameter_set_id
};

// Profiles whose SPS carries the chroma format, bit depth and scaling matrix elements.
inline bool IsHigh(unsigned p) {
  for (unsigned q : {100u, 110u, 122u, 244u, 44u, 83u, 86u, 118u, 128u, 138u, 139u, 134u, 135u})
    if (p == q) return true;
  return false;
}

inline void WriteHrd(BitWriter& w, const SpsSpec& s) {
  w.UE(s.cpb_cnt_minus1).U(0, 4).U(0, 4);
  // The count is stored minus one, so 0 still writes one entry: 1000, 2000, false. The flag
  // alternates, so a second entry gets true.
  for (unsigned i = 0; i <= s.cpb_cnt_minus1; ++i) w.UE(1000 + i).UE(2000 + i).Bit(i & 1);
  w.U(s.initial_delay_len_minus1, 5).U(s.cpb_delay_len_minus1, 5).U(s.dpb_delay_len_minus1, 5).U(s.time_offset_length, 5);
}

inline std::vector<uint8_t> Sps(const SpsSpec& s, bool short_start = false) {
  BitWriter w;
  w.U(s.profile_idc, 8).U(0, 8).U(s.level_idc, 8).UE(s.id);
  if (s.after_id) {
    s.after_id(w);
  } else {
    if (IsHigh(s.profile_idc)) {
      w.UE(s.chroma_format_idc);
      if (s.chroma_format_idc == 3) w.Bit(s.separate_colour_plane);
      w.UE(0).UE(0).Bit(false).Bit(s.scaling_matrix);
      if (s.scaling_matrix)
        for (int f : s.scaling_flags) {
          // Lists start from a scale of 8, so a first delta of -8 gives 0 at once, which selects
          // the default matrix. A delta of 0 first keeps one 8, and the 0 after it repeats that
          // value to the end.
          w.Bit(f != 0);
          if (f == 2) w.SE(-8);               // the default-matrix list
          if (f == 1) w.SE(0).SE(-8);         // 8, then the list ends: all 8
        }
    }
    w.UE(s.log2_max_frame_num_minus4).UE(s.poc_type);
    // Type 1 needs further elements, which have to come from after_id.
    if (s.poc_type == 0) w.UE(s.log2_max_poc_lsb_minus4);
    w.UE(s.num_ref_frames).Bit(false).UE(s.width_mbs_minus1).UE(s.height_map_units_minus1).Bit(s.frame_mbs_only);
    if (!s.frame_mbs_only) w.Bit(false);
    w.Bit(s.direct_8x8).Bit(false).Bit(s.vui);
    if (s.vui) {
      w.Bit(false).Bit(false).Bit(false).Bit(false).Bit(false);  // aspect, overscan, signal, chroma loc, timing
      w.Bit(s.nal_hrd);
      if (s.nal_hrd) WriteHrd(w, s);
      w.Bit(s.vcl_hrd);
      if (s.vcl_hrd) WriteHrd(w, s);
      // The low delay flag follows once if either HRD block is present.
      if (s.nal_hrd || s.vcl_hrd) w.Bit(false);
      w.Bit(s.pic_struct).Bit(false);
    }
  }
  w.Trailing();
  return Unit(3, 7, w.Bytes(), short_start);
}

struct PpsSpec {
  unsigned id = 0, sps_id = 0;
  bool cabac = false, pic_order_present = false;
  unsigned num_slice_groups_minus1 = 0, map_type = 0, change_rate_minus1 = 0;
  bool weighted_pred = false;
  unsigned weighted_bipred = 0;
  int chroma_qp_offset = 0;
  bool deblocking_control = true, redundant_pic_cnt = false;
  // Without tail the PPS ends after the redundant_pic_cnt flag, and the other settings from here
  // down are not written.
  bool tail = false, transform_8x8 = false, scaling_matrix = false;
  unsigned scaling_flags = 0;  // flags written when the matrix is present
  int second_chroma_qp_offset = 0;
};

inline std::vector<uint8_t> Pps(const PpsSpec& p) {
  BitWriter w;
  w.UE(p.id).UE(p.sps_id).Bit(p.cabac).Bit(p.pic_order_present).UE(p.num_slice_groups_minus1);
  if (p.num_slice_groups_minus1 > 0) {
    w.UE(p.map_type);
    // Types 0, 2 and 6 need elements of their own that are not written here.
    if (p.map_type >= 3 && p.map_type <= 5) w.Bit(false).UE(p.change_rate_minus1);
  }
  w.UE(0).UE(0).Bit(p.weighted_pred).U(p.weighted_bipred, 2).SE(0).SE(0).SE(p.chroma_qp_offset);
  w.Bit(p.deblocking_control).Bit(false).Bit(p.redundant_pic_cnt);
  if (p.tail) {
    w.Bit(p.transform_8x8).Bit(p.scaling_matrix);
    if (p.scaling_matrix)
      for (unsigned i = 0; i < p.scaling_flags; ++i) w.Bit(false);
    w.SE(p.second_chroma_qp_offset);
  }
  w.Trailing();
  return Unit(3, 8, w.Bytes());
}

// A slice header for the default SPS and PPS above (frame_num 4 bits, poc lsb 4 bits,
// deblocking control present), I slice unless told.
struct SliceSpec {
  // frame_num_bits and poc_bits must equal the SPS's log2 values, that is the minus4 fields plus
  // 4. Otherwise the reader splits the header at the wrong bits.
  unsigned type = 5, nal_ref_idc = 3, slice_type = 7, pps_id = 0, frame_num = 0, idr_pic_id = 0, poc_lsb = 0;
  unsigned frame_num_bits = 4, poc_bits = 4;
  bool field_coded_sps = false, field_pic = false;
  std::function<void(BitWriter&)> tail;  // replaces everything after the pic_order_cnt_lsb
};

inline std::vector<uint8_t> Slice(const SliceSpec& s, bool short_start = false) {
  BitWriter w;
  w.UE(0).UE(s.slice_type).UE(s.pps_id).U(s.frame_num, s.frame_num_bits);
  if (s.field_coded_sps) {
    w.Bit(s.field_pic);
    if (s.field_pic) w.Bit(false);
  }
  if (s.type == 5) w.UE(s.idr_pic_id);
  w.U(s.poc_lsb, s.poc_bits);
  if (s.tail) {
    s.tail(w);
  } else {
    const unsigned kind = s.slice_type % 5;
    if (kind == 0 || kind == 3) w.Bit(false).Bit(false);  // override flag, reordering flag
    // Reference marking: two flags for an IDR slice, one for other reference slices, none when
    // nal_ref_idc is 0.
    if (s.nal_ref_idc) {
      if (s.type == 5)
        w.Bit(false).Bit(false);
      else
        w.Bit(false);
    }
    // Idc 1 switches deblocking off, so no filter offsets follow.
    w.SE(0).UE(1);  // slice_qp_delta, disable_deblocking_filter_idc 1
  }
  w.Bit(true).U(0x35, 8);  // some slice data
  w.Trailing();
  return Unit(s.nal_ref_idc, s.type, w.Bytes(), short_start);
}

// Returns 0 when nothing is thrown and then leaves message as it was. Exceptions of other types
// pass through.
inline int ErrorCode(const std::function<void()>& f, std::string* message = nullptr) {
  try {
    f();
  } catch (const NmMediaProcessing::CmVideoParserError& e) {
    if (message) *message = e.GetMessage();
    return e.GetCodeValue();
  }
  return 0;
}

// Parses a chunk with the parser; returns the result (errors propagate).
inline bool Parse(NmMediaProcessing::CmVideoParserH264& p, const std::vector<uint8_t>& chunk,
                  NmMediaProcessing::CmParsedUnitInfo& info) {
  NmMediaProcessing::CmByteSource src(chunk);
  return p.ParseUnit(src, info);
}

// Picture size reporting and user data copying are always on, and tests that read m_picture_size
// rely on it.
inline NmMediaProcessing::CmVideoParserParameters Params(unsigned mode, bool keep = true) {
  NmMediaProcessing::CmVideoParserParameters p;
  p.m_mode = mode;
  p.m_keep_units = keep;
  p.m_copy_user_data = true;
  p.m_report_picture_size = true;
  return p;
}

}  // namespace h264test
