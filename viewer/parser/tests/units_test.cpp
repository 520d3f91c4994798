// Dump texts, Load, Equals and Reset of every parsed object.
#include <gtest/gtest.h>

#include <sstream>

#include "parameter_sets.h"
#include "sei_units.h"

using namespace NmMediaProcessing;

namespace {

std::string DumpOf(const ImParsedVideoStreamUnit& u) {
  std::stringstream ss;
  u.Dump(ss);
  return ss.str();
}

// Dumps a unit, reads it back through the header section and compares.
void ExpectRoundTrip(const CmParsedVideoStreamUnitH264& u) {
  std::stringstream ss;
  u.Dump(ss);
  const std::string text = ss.str();
  // The text is all that LoadUnit gets, so the class has to be found again from the dumped header.
  auto back = LoadUnit(ss);
  ASSERT_TRUE(back) << text;
  EXPECT_TRUE(static_cast<bool>(ss)) << text;
  EXPECT_TRUE(back->Equals(u)) << text;
  // Equals passes over some members, for example an SPS scaling list whose flag is clear, so the
  // second dump must match the first text as well.
  EXPECT_EQ(DumpOf(*back), text);
}

// Varied values, some of them negative, so that a swapped field or a lost sign shows up in a round
// trip. Reset_PerClass relies on frame_num being 9.
H264SliceHeader SampleHeader() {
  H264SliceHeader h;
  h.m_first_mb_in_slice = 12;
  h.m_slice_type = 6;
  h.m_pic_parameter_set_id = 3;
  h.m_frame_num = 9;
  h.m_field_pic_flag = true;
  h.m_bottom_field_flag = true;
  h.m_idr_pic_id = 4;
  h.m_pic_order_cnt_lsb = 17;
  h.m_delta_pic_order_cnt_bottom = -2;
  h.m_delta_pic_order_cnt[0] = -5;
  h.m_delta_pic_order_cnt[1] = 6;
  h.m_redundant_pic_cnt = 1;
  h.m_direct_spatial_mv_pred_flag = true;
  h.m_num_ref_idx_l1_active_minus1 = 2;
  h.m_cabac_init_idc = 2;
  h.m_slice_qp_delta = -11;
  h.m_slice_alpha_c0_offset_div2 = -6;
  h.m_slice_beta_offset_div2 = 6;
  h.m_slice_group_change_cycle = 77;
  h.m_ref_pic_list_reordering_flag_l1 = true;
  h.m_colour_plane_id = 2;
  return h;
}

CmParsedVideoStreamUnitH264SequenceParameterSet SampleSps(bool four_four_four) {
  CmParsedVideoStreamUnitH264SequenceParameterSet s;
  s.set_nal_unit_type(7);
  s.set_nal_ref_idc(3);
  s.m_profile_idc = four_four_four ? 244 : 100;
  s.m_level_idc = 40;
  s.m_seq_parameter_set_id = 2;
  s.m_chroma_format_idc = four_four_four ? 3 : 1;
  s.m_seq_scaling_matrix_present_flag = true;
  s.m_ScalingList4x4.resize(6);
  // Together with the six 4x4 lists this makes 8 lists, or 12 for 4:4:4.
  s.m_ScalingList8x8.resize(four_four_four ? 6 : 2);
  s.m_seq_scaling_list_present_flag[1] = true;
  // The value comes first and the position second: 33 goes to position 5.
  s.m_ScalingList4x4[1].SetValue(33, 5);
  s.m_ScalingList4x4[1].SetUseDefaultScalingMatrixFlag(false);
  // The flags run through the 4x4 lists first, so flag 6 belongs to 8x8 list 0. Flag 7 is
  // therefore 8x8 list 1, and flag 11 is list 5, the last one in each variant.
  const size_t last = four_four_four ? 11 : 7;
  s.m_seq_scaling_list_present_flag[last] = true;
  s.m_ScalingList8x8[last - 6].SetValue(99, 63);
  s.m_pic_order_cnt_type = 1;
  s.m_offset_for_non_ref_pic = -7;
  // Has to agree with the three offsets on the next line.
  s.m_num_ref_frames_in_pic_order_cnt_cycle = 3;
  s.m_offset_for_ref_frame = {-1, 0, 5};
  s.m_pic_width_in_mbs_minus1 = 119;
  s.m_pic_height_in_map_units_minus1 = 33;
  s.m_frame_cropping_flag = true;
  s.m_frame_crop_bottom_offset = 4;
  s.m_vui_parameters_present_flag = true;
  auto& v = s.m_vui_parameters;
  v.m_timing_info_present_flag = true;
  v.m_num_units_in_tick = 1001;
  v.m_time_scale = 60000;
  v.m_nal_hrd_parameters_present_flag = true;
  v.m_vcl_hrd_parameters_present_flag = true;
  // The count is stored minus one, so 1 goes with two entries in each of the three lists below.
  v.m_nal_hrd_parameters.m_cpb_cnt_minus1 = 1;
  v.m_nal_hrd_parameters.m_bit_rate_value_minus1 = {10, 20};
  v.m_nal_hrd_parameters.m_cpb_size_value_minus1 = {30, 40};
  v.m_nal_hrd_parameters.m_cbr_flag = {false, true};
  v.m_vcl_hrd_parameters.m_bit_rate_value_minus1 = {5};
  v.m_vcl_hrd_parameters.m_cpb_size_value_minus1 = {6};
  v.m_vcl_hrd_parameters.m_cbr_flag = {true};
  v.m_vcl_hrd_parameters.m_time_offset_length = 0;
  // Must run after the width and height are set: (119 + 1) * (33 + 1) = 4080 map units.
  s.ComputePicSizeInMapUnits();
  return s;
}

}  // namespace

TEST(Units, FreshSliceDumpsOutOfRangeDefaults) {
  CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning u;
  const std::string d = DumpOf(u);
  // The defaults lie outside what the syntax allows (nal_unit_type ends at 31, a PPS id at 255,
  // idr_pic_id at 65535), so a unit that was never filled in cannot pass for a parsed one.
  EXPECT_NE(d.find("m_nal_unit_type 9999\nm_nal_ref_idc 9999\n"), std::string::npos);
  EXPECT_NE(d.find("\nm_pic_parameter_set_id 1000\n"), std::string::npos);
  EXPECT_NE(d.find("\nm_idr_pic_id 99999\n"), std::string::npos);
  CmParsedVideoStreamUnitH264SequenceParameterSet sps;
  const std::string s = DumpOf(sps);
  EXPECT_NE(s.find("\nm_seq_parameter_set_id 1000\nm_chroma_format_idc 1\n"), std::string::npos);
  // A new SPS has its scaling matrix and VUI flags clear, and the dump then leaves those sections
  // out.
  EXPECT_EQ(s.find("Scaling=List"), std::string::npos);
  EXPECT_EQ(s.find("VUI"), std::string::npos);
  CmParsedVideoStreamUnitH264PictureParameterSet pps;
  EXPECT_NE(DumpOf(pps).find("m_pic_parameter_set_id 1000\nm_seq_parameter_set_id 9999\n"), std::string::npos);
  CmH264SEIMessageBufferingPeriod bp;
  std::stringstream ss;
  bp.Dump(ss);
  EXPECT_NE(ss.str().find("m_seq_parameter_set_id 9999\nm_initial_cpb_removal_delay.size() 0\n"), std::string::npos);
}

TEST(Units, RoundTrip_EveryUnitClass) {
  for (uint32_t type : {0u, 10u, 11u, 12u, 14u, 24u}) {
    auto u = CreateUnitForType(type);
    // Set by hand because the dumped type is what tells LoadUnit which class to create.
    u->set_nal_unit_type(type);
    u->set_nal_ref_idc(1);
    ExpectRoundTrip(*u);
  }
  CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning slice;
  slice.set_nal_unit_type(5);
  slice.set_nal_ref_idc(3);
  slice.SetSliceHeader(SampleHeader());
  ExpectRoundTrip(slice);
  CmParsedVideoStreamUnitH264SliceDataPartitionA a;
  a.set_nal_unit_type(2);
  a.set_nal_ref_idc(2);
  a.SetSliceHeader(SampleHeader());
  a.m_slice_id = 41;
  ExpectRoundTrip(a);
  CmParsedVideoStreamUnitH264SliceDataPartitionB b;
  b.set_nal_unit_type(3);
  b.set_nal_ref_idc(2);
  b.m_slice_id = 41;
  b.m_redundant_pic_cnt = 3;
  ExpectRoundTrip(b);
  CmParsedVideoStreamUnitH264SliceDataPartitionC c;
  c.set_nal_unit_type(4);
  c.set_nal_ref_idc(2);
  c.m_slice_id = 41;
  c.m_colour_plane_id = 1;
  ExpectRoundTrip(c);
  CmParsedVideoStreamUnitH264AccessUnitDelimiter aud;
  aud.set_nal_unit_type(9);
  aud.set_nal_ref_idc(0);
  aud.m_primary_pic_type = 5;
  ExpectRoundTrip(aud);
  // The two variants cover 8 and 12 scaling list flags.
  ExpectRoundTrip(SampleSps(false));
  ExpectRoundTrip(SampleSps(true));
  CmParsedVideoStreamUnitH264SequenceParameterSetExtension ext;
  ext.set_nal_unit_type(13);
  ext.set_nal_ref_idc(3);
  ext.m_seq_parameter_set_id = 4;
  ext.m_aux_format_idc = 1;
  // The largest value that nine bits can hold.
  ext.m_alpha_opaque_value = 511;
  ext.m_additional_extension_flag = true;
  ExpectRoundTrip(ext);
}

TEST(Units, RoundTrip_PictureParameterSets) {
  // The flag counts cover no matrix (0), 4x4 lists only (6), two 8x8 lists (8) and six 8x8 lists
  // (12). The map types cover run lengths, rectangles, a changing type and explicit ids.
  struct Case {
    uint32_t groups_minus1, map_type;
    bool t8x8;
    size_t flags;
  } cases[] = {{0, 0, false, 6}, {3, 0, true, 8}, {2, 2, true, 12}, {1, 4, false, 0}, {3, 6, false, 6}};
  for (const auto& c : cases) {
    CmParsedVideoStreamUnitH264PictureParameterSet p;
    p.set_nal_unit_type(8);
    p.set_nal_ref_idc(3);
    p.m_pic_parameter_set_id = 7;
    p.m_seq_parameter_set_id = 1;
    p.m_num_slice_groups_minus1 = c.groups_minus1;
    p.m_slice_group_map_type = c.map_type;
    // One run length for each group, so the loop includes the last: groups_minus1 3 gives 10, 11,
    // 12, 13.
    if (c.groups_minus1 && c.map_type == 0)
      for (uint32_t i = 0; i <= c.groups_minus1; ++i) p.m_run_length_minus1.push_back(10 + i);
    // The last group is the background and has no rectangle, so groups_minus1 2 gives two: 0 to 50
    // and 1 to 51.
    if (c.groups_minus1 && c.map_type == 2)
      for (uint32_t i = 0; i < c.groups_minus1; ++i) {
        p.m_top_left.push_back(i);
        p.m_bottom_right.push_back(50 + i);
      }
    if (c.groups_minus1 && c.map_type == 6) {
      // Stored minus one, so 5 goes with the six ids below.
      p.m_pic_size_in_map_units_minus1 = 5;
      p.m_slice_group_id = {0, 1, 2, 3, 2, 1};
    }
    p.m_slice_group_change_rate_minus1 = 4;
    p.m_pic_init_qp_minus26 = -3;
    p.m_chroma_qp_index_offset = -2;
    p.m_second_chroma_qp_index_offset = 5;
    p.m_transform_8x8_mode_flag = c.t8x8;
    if (c.flags) {
      p.m_pic_scaling_matrix_present_flag = true;
      p.m_pic_scaling_list_present_flag.assign(c.flags, false);
      p.m_ScalingList4x4.resize(6);
      p.m_ScalingList8x8.resize(c.flags > 8 ? 6 : 2);
      p.m_pic_scaling_list_present_flag[2] = true;
      p.m_ScalingList4x4[2].SetValue(77, 0);
      // The last flag lands on a different kind of list by count: 12 gives 8x8 list 12 - 7 = 5, 8
      // gives 8x8 list 1, and 6 gives 4x4 list 5.
      p.m_pic_scaling_list_present_flag[c.flags - 1] = true;
      if (c.flags > 6) p.m_ScalingList8x8[c.flags - 7].SetValue(12, 40);
      else p.m_ScalingList4x4[5].SetValue(12, 4);
    }
    ExpectRoundTrip(p);
  }
}

TEST(Units, RoundTrip_SeiUnit) {
  CmParsedVideoStreamUnitH264SupplementalEnhancementInformation sei;
  sei.set_nal_unit_type(6);
  sei.set_nal_ref_idc(0);
  auto bp = std::make_unique<CmH264SEIMessageBufferingPeriod>();
  bp->m_payloadSize = 9;
  bp->m_seq_parameter_set_id = 1;
  bp->m_initial_cpb_removal_delay = {100, 200};
  bp->m_initial_cpb_removal_delay_offset = {3, 4};
  sei.AppendMessage(std::move(bp));
  auto pt = std::make_unique<CmH264SEIMessagePicTiming>();
  pt->m_payloadType = 1;
  pt->m_payloadSize = 6;
  pt->m_pic_struct_present_flag = true;
  // A pic_struct of 5 goes with three clock timestamps, hence the three flags and three records
  // below. The middle flag is clear, but its record still has to be there to keep the positions
  // aligned.
  pt->m_pic_struct = 5;
  pt->m_clock_timestamp_flag = {true, false, true};
  pt->m_clock_timestamps.resize(3);
  pt->m_clock_timestamps[0].m_time_offset = -3;
  pt->m_clock_timestamps[0].m_n_frames = 24;
  pt->m_clock_timestamps[2].m_full_timestamp_flag = true;
  pt->m_clock_timestamps[2].m_hours_value = 23;
  sei.AppendMessage(std::move(pt));
  auto ud = std::make_unique<CmH264SEIMessageUserDataUnregistered>();
  ud->m_payloadType = 5;
  // Sixteen UUID bytes plus the three payload bytes below.
  ud->m_payloadSize = 19;
  ud->m_uuid_iso_iec_11578[15] = 0xEE;
  ud->m_user_data_payload_byte = {1, 2, 255};
  sei.AppendMessage(std::move(ud));
  // The plain message class stands for payload types without a class of their own and holds just
  // the type and size.
  auto other = std::make_unique<CmH264SupplementalEnhancementInformationMessage>();
  other->m_payloadType = 4;
  other->m_payloadSize = 11;
  sei.AppendMessage(std::move(other));
  ExpectRoundTrip(sei);
  const std::string d = DumpOf(sei);
  // Entries of a list are dumped as label, index, value.
  EXPECT_NE(d.find("m_time_offset 0 -3\n"), std::string::npos);
}

TEST(Units, Equals_Rules) {
  CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning s1, s2;
  // The difference sits in the second array element, so a compare that stopped at the first would
  // miss it.
  s2.m_slice_header.m_delta_pic_order_cnt[1] = 1;
  EXPECT_FALSE(s1.Equals(s2));
  CmParsedVideoStreamUnitH264SliceDataPartitionA a;
  // Both units are new and hold default slice headers, so it is the class that makes them unequal.
  // The same goes for partitions B and C below.
  EXPECT_FALSE(s1.Equals(a));
  CmParsedVideoStreamUnitH264SliceDataPartitionB b;
  CmParsedVideoStreamUnitH264SliceDataPartitionC c;
  EXPECT_FALSE(b.Equals(c));
  // Picture timing: a record of a clear flag still counts.
  CmH264SEIMessagePicTiming t1, t2;
  t1.m_clock_timestamp_flag = t2.m_clock_timestamp_flag = {false};
  t1.m_clock_timestamps.resize(1);
  t2.m_clock_timestamps.resize(1);
  t2.m_clock_timestamps[0].m_n_frames = 1;
  EXPECT_FALSE(t1.Equals(t2));
  CmH264SEIMessageUserDataUnregistered u1, u2;
  u2.m_uuid_iso_iec_11578[15] = 1;
  EXPECT_FALSE(u1.Equals(u2));
  // SPS: the derived map-unit count does not count; lists only where their flag is set.
  auto sps1 = SampleSps(false), sps2 = SampleSps(false);
  sps2.m_PicSizeInMapUnits = 1;
  EXPECT_TRUE(sps1.Equals(sps2));
  // SampleSps sets the flags of list 1 and the last list, so list 3 is not compared. The change to
  // list 1 further down is.
  sps2.m_ScalingList4x4[3].SetValue(5, 5);
  EXPECT_TRUE(sps1.Equals(sps2));
  sps2.m_ScalingList4x4[1].SetValue(5, 5);
  EXPECT_FALSE(sps1.Equals(sps2));
  // VUI: HRD records count only under their flag.
  H264VuiParameters v1, v2;
  // The NAL flag is clear in both records, so the differing count is ignored.
  v2.m_nal_hrd_parameters.m_cpb_cnt_minus1 = 3;
  EXPECT_TRUE(v1.Equals(v2));
  v1.m_vcl_hrd_parameters_present_flag = v2.m_vcl_hrd_parameters_present_flag = true;
  v2.m_vcl_hrd_parameters.m_cbr_flag = {true};
  EXPECT_FALSE(v1.Equals(v2));
  // SEI units: order matters.
  CmParsedVideoStreamUnitH264SupplementalEnhancementInformation e1, e2;
  // Builds a plain message of the given payload type. Both units get types 4 and 7, in opposite
  // order.
  auto m = [](uint32_t t) {
    auto x = std::make_unique<CmH264SupplementalEnhancementInformationMessage>();
    x->m_payloadType = t;
    return x;
  };
  e1.AppendMessage(m(4));
  e1.AppendMessage(m(7));
  e2.AppendMessage(m(7));
  e2.AppendMessage(m(4));
  EXPECT_FALSE(e1.Equals(e2));
}

// Reset does not mean the same in each class, and the checks fix what is kept as well as what is
// cleared.
TEST(Units, Reset_PerClass) {
  CmParsedVideoStreamUnitH264AccessUnitDelimiter aud;
  aud.m_primary_pic_type = 4;
  aud.Reset();
  EXPECT_EQ(aud.primary_pic_type(), 0u);
  CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning s;
  s.SetSliceHeader(SampleHeader());
  s.Reset();
  // The slice header survives Reset; 9 is the value from SampleHeader.
  EXPECT_EQ(s.GetSliceHeader().frame_num(), 9u);
  auto sps = SampleSps(false);
  sps.Reset();
  // The SPS id goes back to its out-of-range default, while the offsets, scaling lists, VUI and
  // NAL header keep their values.
  EXPECT_EQ(sps.seq_parameter_set_id(), 1000u);
  EXPECT_EQ(sps.offset_for_ref_frame_size(), 3u);
  EXPECT_EQ(sps.m_ScalingList4x4.size(), 6u);
  EXPECT_EQ(sps.GetVuiParameters().time_scale(), 60000u);
  EXPECT_EQ(sps.nal_unit_type(), 7u);
  CmParsedVideoStreamUnitH264PictureParameterSet p;
  p.m_slice_group_id = {1, 2};
  p.m_pic_scaling_list_present_flag = {true};
  p.Reset();
  // Unlike the SPS, a PPS empties its lists.
  EXPECT_EQ(p.slice_group_id_size(), 0u);
  EXPECT_EQ(p.pic_scaling_list_present_flag_size(), 0u);
  // User data clears its payload size on Reset, but the buffering period message below keeps its
  // 20.
  CmH264SEIMessageUserDataUnregistered ud;
  ud.m_payloadSize = 20;
  ud.Reset();
  EXPECT_EQ(ud.payloadSize(), 0u);
  CmH264SEIMessageBufferingPeriod bp;
  bp.m_payloadSize = 20;
  bp.Reset();
  EXPECT_EQ(bp.payloadSize(), 20u);
}

TEST(Units, Load_TruncatedTextKeepsRemainingFields) {
  CmParsedVideoStreamUnitH264AccessUnitDelimiter aud;
  aud.m_primary_pic_type = 3;
  // The text stops after the label, so reading the value fails and the old 3 must remain.
  std::stringstream ss("========Access=Unit=Delimiter=Content=======\nm_primary_pic_type");
  aud.Load(ss);
  EXPECT_FALSE(static_cast<bool>(ss));
  EXPECT_EQ(aud.primary_pic_type(), 3u);
  // A negative value for an unsigned field is refused, not wrapped.
  std::stringstream neg("x m_primary_pic_type -1");
  aud.Load(neg);
  EXPECT_FALSE(static_cast<bool>(neg));
  EXPECT_EQ(aud.primary_pic_type(), 3u);
}

TEST(Units, Load_HostileCounts) {
  struct Case {
    // The text to load and a maker for the empty unit that loads it. Both texts announce far more
    // entries than they contain, so trusting the count would mean a huge allocation.
    std::string text;
    std::function<std::unique_ptr<CmParsedVideoStreamUnitH264>()> make;
  } cases[] = {
      {"h m_SEI_messages.size() 4000000000\n", [] { return std::make_unique<CmParsedVideoStreamUnitH264SupplementalEnhancementInformation>(); }},
      {"h m_SEI_messages.size() 1\nh m_payloadType 5\nm_payloadSize 9\nh " + [] {
         // Writes all sixteen UUID lines, so that loading gets as far as the payload count after
         // them.
         std::string uuid;
         for (int i = 0; i < 16; ++i) uuid += "m_uuid_iso_iec_11578 " + std::to_string(i) + " 7\n";
         return uuid;
       }() + "m_user_data_payload_byte.size() 4294967295\n",
       [] { return std::make_unique<CmParsedVideoStreamUnitH264SupplementalEnhancementInformation>(); }},
  };
  for (const auto& c : cases) {
    auto u = c.make();
    std::stringstream ss(c.text);
    u->Load(ss);
    EXPECT_FALSE(static_cast<bool>(ss));
    const auto& sei = static_cast<const CmParsedVideoStreamUnitH264SupplementalEnhancementInformation&>(*u);
    // Looks inside when one message was read: the UUID is in place, but no payload bytes were
    // reserved for the refused count.
    if (sei.GetMessageCount() == 1) {
      const auto& m = dynamic_cast<const CmH264SEIMessageUserDataUnregistered&>(sei.GetMessage(0));
      EXPECT_EQ(m.uuid_iso_iec_11578(15), 7u);  // read up to the refused count
      EXPECT_EQ(m.user_data_payload_byte_size(), 0u);
    }
  }
  // A PPS with a huge map-unit count and an SPS with a huge offset cycle are refused.
  CmParsedVideoStreamUnitH264PictureParameterSet p;
  p.m_num_slice_groups_minus1 = 1;
  p.m_slice_group_map_type = 6;
  std::string text = DumpOf(p);
  // Load on a unit starts at the heading of its own section, so the NAL header lines in front are
  // cut off.
  text = text.substr(text.find("========Picture"));
  const auto at = text.find("m_pic_size_in_map_units_minus1 0");
  // 32 is the length of the searched text, label, space and 0, so the old value is replaced along
  // with the label. If the label were not found, replace would throw.
  text.replace(at, 32, "m_pic_size_in_map_units_minus1 4000000000");
  std::stringstream ps(text);
  CmParsedVideoStreamUnitH264PictureParameterSet q;
  q.Load(ps);
  EXPECT_FALSE(static_cast<bool>(ps));
  // Refusing the count must happen before the id list grows to four billion entries.
  EXPECT_LT(q.slice_group_id_size(), 2u);
  CmParsedVideoStreamUnitH264SequenceParameterSet sps;
  std::string st = DumpOf(sps);
  st = st.substr(st.find("========Sequence"));
  const auto k = st.find("m_num_ref_frames_in_pic_order_cnt_cycle 0");
  // 41 is again the length of the label with its space and 0.
  st.replace(k, 41, "m_num_ref_frames_in_pic_order_cnt_cycle 4294967295");
  std::stringstream ss(st);
  CmParsedVideoStreamUnitH264SequenceParameterSet back;
  back.Load(ss);
  EXPECT_FALSE(static_cast<bool>(ss));
  EXPECT_EQ(back.offset_for_ref_frame_size(), 0u);
}

TEST(Units, HrdLoad_WalksByPosition) {
  {  // indexes 0, 1 fill both entries
    // Labels are skipped unread, so single letters do: a is the bit rate, b the buffer size, c the
    // cbr flag, each with index and value. The four x values are the lengths, ending with
    // time_offset_length 4.
    std::stringstream ss(
        "h m_cpb_cnt_minus1 1 m_bit_rate_scale 0 m_cpb_size_scale 0 a 0 5 a 1 6 b 0 7 b 1 8 c 0 1 c 1 0 "
        "x 1 x 2 x 3 x 4");
    H264HrdParameters h;
    h.Load(ss);
    ASSERT_TRUE(static_cast<bool>(ss));
    EXPECT_EQ(h.m_cpb_size_value_minus1, (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(h.m_cbr_flag, (std::vector<bool>{true, false}));
    EXPECT_EQ(h.time_offset_length(), 4u);
  }
  {  // a repeated index cannot hold the walk: the loop ends after two entries
    // The second b entry names index 0 again, so 8 overwrites 7. The lengths after the lists still
    // come out right, which shows that the number of entries read depends on the count and not on
    // the indexes.
    std::stringstream ss(
        "h m_cpb_cnt_minus1 1 m_bit_rate_scale 0 m_cpb_size_scale 0 a 0 5 a 1 6 b 0 7 b 0 8 c 0 1 c 0 1 "
        "x 1 x 2 x 3 x 4");
    H264HrdParameters h;
    h.Load(ss);
    EXPECT_EQ(h.cpb_size_value_minus1(0), 8u);
    EXPECT_EQ(h.dpb_output_delay_length_minus1(), 3u);
  }
  {  // an index beyond the list is the out-of-range error
    // Index 5 does not fit a list of two entries. This surfaces as std::out_of_range, not as a
    // failed stream, so callers of Load have to expect both.
    std::stringstream ss("h m_cpb_cnt_minus1 1 m_bit_rate_scale 0 m_cpb_size_scale 0 a 0 5 a 1 6 b 5 7");
    H264HrdParameters h;
    EXPECT_THROW(h.Load(ss), std::out_of_range);
  }
}

TEST(Units, ScalingLists_NewAndCopied) {
  CmH264ScalingList4x4 a;
  CmH264ScalingList8x8 b;
  std::stringstream sa, sb;
  a.Dump(sa);
  b.Dump(sb);
  // A new 4x4 list starts with the default-matrix flag set and a new 8x8 list with it clear.
  // Positions 15 and 63 are the last ones.
  EXPECT_NE(sa.str().find("m_scalingList 15 0\nm_useDefaultScalingMatrixFlag 1\n"), std::string::npos);
  EXPECT_NE(sb.str().find("m_scalingList 63 0\nm_useDefaultScalingMatrixFlag 0\n"), std::string::npos);
  // Set to the opposite of the initial value, so that a copy which merely started afresh would be
  // noticed.
  a.SetUseDefaultScalingMatrixFlag(false);
  a.SetValue(9, 3);
  CmH264ScalingList4x4 c = a;
  EXPECT_TRUE(c.SameAs(a));
  EXPECT_FALSE(c.GetUseDefaultScalingMatrixFlag());
}
