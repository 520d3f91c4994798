// Parameter sets, scaling lists, SEI and slice headers read from units made by the bit writer.
#include <gtest/gtest.h>

#include "parameter_sets.h"
#include "parser_implementation.h"
#include "sei_units.h"
#include "stream_builder.h"

using namespace NmMediaProcessing;
using namespace h264test;

namespace {

// The cast gives null both when no unit was produced and when the unit has another class, and
// either case throws, so a wrong type fails the test instead of being dereferenced. The reference
// points into the unit that info owns; read it before info.m_unit is replaced.
template <class T>
const T& UnitAs(const CmParsedUnitInfo& info) {
  const T* u = dynamic_cast<const T*>(info.m_unit.get());
  if (!u) throw std::runtime_error("unexpected unit class");
  return *u;
}

// Keeps one parser and one result record across calls, so parameter sets fed earlier are there for
// the slices and SEI fed later. A test that needs a fresh state builds another Stream.
struct Stream {
  // As the tests below use it, modes 0 and 1 refuse out-of-range values, while mode 2 lets many
  // through but still refuses those that would break a field width or a list size. Mode 1 is also
  // the one that throws on an unsupported SEI payload type.
  explicit Stream(unsigned mode) { parser.SetParameters(Params(mode)); }
  bool Feed(const std::vector<uint8_t>& chunk) {
    // These two flags are cleared here so that a value seen after the call comes from this chunk.
    // m_success and m_user_data are left as they were, which the SPS id and user data tests rely
    // on.
    info.m_irregular = info.m_has_user_data = false;
    return Parse(parser, chunk, info);
  }
  CmVideoParserH264 parser;
  CmParsedUnitInfo info;
};

// The body writes the SEI messages, type and size bytes included. The stop bit and alignment are
// added here, followed by the NAL header values nal_ref_idc 0 and type 6.
std::vector<uint8_t> SeiUnit(const std::function<void(BitWriter&)>& body) {
  BitWriter w;
  body(w);
  w.Trailing();
  return Unit(0, 6, w.Bytes());
}

}  // namespace

TEST(ParseSps, HighProfileBlock_EveryProfileThatHasIt) {
  // The last three profiles, 66, 77 and 88, have no chroma_format_idc in their syntax, so the
  // value must be inferred as 1 (4:2:0) although the spec object asks for 2. Reading the block for
  // the wrong profile would shift the picture size fields checked below.
  for (unsigned profile : {100u, 110u, 122u, 244u, 44u, 83u, 86u, 118u, 128u, 138u, 139u, 134u, 135u, 66u, 77u, 88u}) {
    Stream s(1);
    SpsSpec sp;
    sp.profile_idc = profile;
    sp.chroma_format_idc = 2;
    ASSERT_TRUE(s.Feed(Sps(sp))) << profile;
    const auto& u = UnitAs<CmParsedVideoStreamUnitH264SequenceParameterSet>(s.info);
    EXPECT_EQ(u.chroma_format_idc(), IsHigh(profile) ? 2u : 1u) << profile;
    EXPECT_EQ(u.pic_width_in_mbs_minus1(), 19u) << profile;  // the elements after it stay in step
    EXPECT_EQ(u.pic_height_in_map_units_minus1(), 14u) << profile;
  }
}

TEST(ParseSps, FourFourFour_ReadsTwelveScalingListFlags) {
  Stream s(1);
  SpsSpec sp;
  sp.profile_idc = 244;
  sp.chroma_format_idc = 3;
  sp.separate_colour_plane = true;
  sp.scaling_matrix = true;
  // With chroma_format_idc 3 there are twelve flags, not eight: six 4x4 lists, then six 8x8 lists.
  // Entry 1 produces a flat list of 8s and entry 11 a list that falls back to the default matrix.
  sp.scaling_flags = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  ASSERT_TRUE(s.Feed(Sps(sp)));
  const auto& u = UnitAs<CmParsedVideoStreamUnitH264SequenceParameterSet>(s.info);
  EXPECT_TRUE(u.separate_colour_plane_flag());
  ASSERT_EQ(u.m_ScalingList8x8.size(), 6u);
  EXPECT_TRUE(u.seq_scaling_list_present_flag(11));
  // Flag 11 belongs to 8x8 list 11 - 6 = 5.
  EXPECT_TRUE(u.m_ScalingList8x8[5].GetUseDefaultScalingMatrixFlag());
  EXPECT_FALSE(u.m_ScalingList4x4[1].GetUseDefaultScalingMatrixFlag());
  for (uint32_t j = 0; j < 16; ++j) EXPECT_EQ(u.m_ScalingList4x4[1].GetValue(j), 8u);
  EXPECT_EQ(u.pic_width_in_mbs_minus1(), 19u);
}

TEST(ParseSps, ScalingListDeltas) {
  // 8, -8, then zeros: 16, 8, 8, ... (sixteen deltas read)
  std::vector<int> deltas = {8, -8};
  // Each delta is added to the previous scale, which starts at 8: 8 + 8 = 16, 16 - 8 = 8, and then
  // zeros hold it at 8. The scale does not reach 0, so the parser must read all sixteen deltas.
  deltas.resize(16, 0);
  BitWriter w;
  // Profile 100, constraint flags 0 and level 30 are followed by SPS id 0, chroma format 1, both
  // bit depths 8, no transform bypass, and the flag saying that a scaling matrix follows.
  w.U(100, 8).U(0, 8).U(30, 8).UE(0).UE(1).UE(0).UE(0).Bit(false).Bit(true);
  w.Bit(true);
  for (int d : deltas) w.SE(d);
  // 8 + 0 = 8, then 8 - 8 = 0 ends the list after two deltas, and the remaining entries repeat 8.
  // Reading a third delta would swallow the flags of the next lists.
  w.Bit(true).SE(0).SE(-8);  // list 1: 8 then ends
  for (int i = 2; i < 8; ++i) w.Bit(false);
  // The rest of the SPS, with width 3 and height 2 as markers: they come out right only if both
  // scaling lists consumed exactly their own bits.
  w.UE(0).UE(0).UE(0).UE(1).Bit(false).UE(3).UE(2).Bit(true).Bit(true).Bit(false).Bit(false);
  w.Trailing();
  Stream s(1);
  ASSERT_TRUE(s.Feed(Unit(3, 7, w.Bytes())));
  const auto& u = UnitAs<CmParsedVideoStreamUnitH264SequenceParameterSet>(s.info);
  EXPECT_EQ(u.m_ScalingList4x4[0].GetValue(0), 16u);
  for (uint32_t j = 1; j < 16; ++j) EXPECT_EQ(u.m_ScalingList4x4[0].GetValue(j), 8u) << j;
  // A scale of 0 selects the default matrix only when it comes from the very first delta.
  EXPECT_FALSE(u.m_ScalingList4x4[0].GetUseDefaultScalingMatrixFlag());
  EXPECT_EQ(u.pic_width_in_mbs_minus1(), 3u);
  EXPECT_EQ(u.pic_height_in_map_units_minus1(), 2u);
}

TEST(ParseSps, DeltaScaleOutOfRangeIsAnErrorInEveryMode) {
  for (unsigned mode : {0u, 2u}) {
    BitWriter w;
    // delta_scale may be -128 to 127, so 128 is the first value above the range. The unit stops
    // there because parsing is expected to end at that element.
    w.U(100, 8).U(0, 8).U(30, 8).UE(0).UE(1).UE(0).UE(0).Bit(false).Bit(true).Bit(true).SE(128);
    w.Trailing();
    Stream s(mode);
    EXPECT_EQ(ErrorCode([&] { s.Feed(Unit(3, 7, w.Bytes())); }), kParserErrorRange) << mode;
  }
}

TEST(ParseSps, RangeChecks_PerMode) {
  struct Case {
    const char* name;
    std::function<void(BitWriter&)> body;
    // True for values refused even in mode 2. They set how many bits or entries are read next: a
    // width code of 13 would mean 13 + 4 = 17 bits where 16 is the limit, and a cycle count of 256
    // exceeds the limit of 255.
    bool every_mode;
    const char* message;
  } cases[] = {
      {"poc type 3", [](BitWriter& w) { w.UE(0).UE(3).UE(1).Bit(false).UE(1).UE(1).Bit(true).Bit(true).Bit(false).Bit(false); },
       false, "PicOrderCntType out of legal range"},
      {"frame num width", [](BitWriter& w) { w.UE(13).UE(2).UE(1).Bit(false).UE(1).UE(1).Bit(true).Bit(true).Bit(false).Bit(false); },
       true, "Log2MaxFrameNumMinus4 out of legal range"},
      {"poc lsb width", [](BitWriter& w) { w.UE(0).UE(0).UE(13).UE(1).Bit(false).UE(1).UE(1).Bit(true).Bit(true).Bit(false).Bit(false); },
       true, "Log2MaxPicOrderCntLsbMinus4 out of legal range"},
      {"poc cycle", [](BitWriter& w) { w.UE(0).UE(1).Bit(false).SE(0).SE(0).UE(256); }, true,
       "NumRefFramesInPicOrderCntCycle out of legal range"},
      {"field without direct 8x8", [](BitWriter& w) { w.UE(0).UE(2).UE(1).Bit(false).UE(1).UE(1).Bit(false).Bit(false).Bit(false).Bit(false).Bit(false); },
       false, "FrameMbsOnlyFlag out of legal range"},
  };
  for (const auto& c : cases) {
    for (unsigned mode = 0; mode < 3; ++mode) {
      SpsSpec sp;
      // The body replaces what follows the SPS id, so each case controls the fields up to and
      // beyond the bad one. The cases that mode 2 accepts are therefore written out to the end.
      sp.after_id = c.body;
      Stream s(mode);
      std::string message;
      const int code = ErrorCode([&] { s.Feed(Sps(sp)); }, &message);
      if (mode < 2 || c.every_mode) {
        EXPECT_EQ(code, kParserErrorRange) << c.name << " mode " << mode;
        EXPECT_EQ(message, c.message) << c.name;
      } else {
        EXPECT_EQ(code, 0) << c.name << " mode " << mode;
      }
    }
  }
}

TEST(ParseSps, SpsIdAboveRange) {
  SpsSpec sp;
  // Valid SPS ids are 0 to 31, so 32 is the first one outside.
  sp.id = 32;
  for (unsigned mode : {0u, 1u}) {
    Stream s(mode);
    // Set beforehand so that the false expected below proves the throwing path cleared it, rather
    // than showing a leftover initial value.
    s.info.m_success = true;
    std::string message;
    EXPECT_EQ(ErrorCode([&] { s.Feed(Sps(sp)); }, &message), kParserErrorRange);
    EXPECT_EQ(message, "SPS-ID out of legal range");
    EXPECT_FALSE(s.info.m_success);
  }
  Stream s(2);  // passes the parser, refused by the table store
  std::string message;
  EXPECT_EQ(ErrorCode([&] { s.Feed(Sps(sp)); }, &message), kParserErrorRange);
  EXPECT_EQ(message, "Attempt to store SPS with ID out of legal range");
}

TEST(ParseSps, HrdCountsAndVuiChecks) {
  SpsSpec sp;
  sp.vui = sp.nal_hrd = true;
  // The count is stored minus one, so 2 means three CPB entries, with indexes 0 to 2.
  sp.cpb_cnt_minus1 = 2;
  Stream s(1);
  ASSERT_TRUE(s.Feed(Sps(sp)));
  const auto& hrd = UnitAs<CmParsedVideoStreamUnitH264SequenceParameterSet>(s.info).GetVuiParameters().m_nal_hrd_parameters;
  ASSERT_EQ(hrd.m_cpb_size_value_minus1.size(), 3u);
  EXPECT_EQ(hrd.cpb_size_value_minus1(2), 2002u);
  EXPECT_EQ(hrd.bit_rate_value_minus1(1), 1001u);
  EXPECT_TRUE(hrd.cbr_flag(1));
  // 32 stands for 33 entries, one more than the 32 that H.264 allows.
  sp.cpb_cnt_minus1 = 32;  // checked before the lists are sized, in every mode
  Stream s2(2);
  EXPECT_EQ(ErrorCode([&] { s2.Feed(Sps(sp)); }), kParserErrorRange);
}

TEST(ParsePps, TailAndInference) {
  Stream s(1);
  ASSERT_TRUE(s.Feed(Sps({})));
  PpsSpec p;
  p.chroma_qp_offset = -3;
  ASSERT_TRUE(s.Feed(Pps(p)));
  // This PPS ends before the optional tail, so the second chroma offset is inferred from the first
  // one, -3.
  EXPECT_EQ(UnitAs<CmParsedVideoStreamUnitH264PictureParameterSet>(s.info).second_chroma_qp_index_offset(), -3);
  p.tail = p.transform_8x8 = p.scaling_matrix = true;
  // Six 4x4 lists plus two 8x8 lists, the count for a chroma format other than 4:4:4 when the 8x8
  // transform is on.
  p.scaling_flags = 8;
  p.second_chroma_qp_offset = 4;
  ASSERT_TRUE(s.Feed(Pps(p)));
  const auto& u = UnitAs<CmParsedVideoStreamUnitH264PictureParameterSet>(s.info);
  EXPECT_EQ(u.pic_scaling_list_present_flag_size(), 8u);
  EXPECT_EQ(u.second_chroma_qp_index_offset(), 4);
}

TEST(ParsePps, FourFourFourSps_TwelveFlags) {
  Stream s(1);
  SpsSpec sp;
  sp.profile_idc = 244;
  sp.chroma_format_idc = 3;
  // The PPS does not carry the chroma format, so the SPS has to be fed first. It raises the flag
  // count from 8 to 6 + 6 = 12, and with only 8 read the last offset would be taken from the wrong
  // bits.
  ASSERT_TRUE(s.Feed(Sps(sp)));
  PpsSpec p;
  p.tail = p.transform_8x8 = p.scaling_matrix = true;
  p.scaling_flags = 12;
  p.second_chroma_qp_offset = -5;
  ASSERT_TRUE(s.Feed(Pps(p)));
  const auto& u = UnitAs<CmParsedVideoStreamUnitH264PictureParameterSet>(s.info);
  EXPECT_EQ(u.pic_scaling_list_present_flag_size(), 12u);
  EXPECT_EQ(u.m_ScalingList8x8.size(), 6u);
  EXPECT_EQ(u.second_chroma_qp_index_offset(), -5);
}

TEST(ParsePps, SliceGroupIdWidthsAndListLimits) {
  for (unsigned groups_minus1 : {3u, 4u}) {
    BitWriter w;
    // Map type 6 lists a group id for each map unit. The size field 3 is also stored minus one and
    // announces four ids.
    w.UE(0).UE(0).Bit(false).Bit(false).UE(groups_minus1).UE(6).UE(3);
    // An id takes Ceil(Log2(number of groups)) bits: four groups need 2 and five need 3. The pair
    // sits on both sides of a power of two, where an off-by-one in the width shows up.
    const unsigned bits = groups_minus1 == 3 ? 2 : 3;
    for (unsigned k = 0; k < 4; ++k) w.U(k % (groups_minus1 + 1), bits);
    w.UE(0).UE(0).Bit(false).U(0, 2).SE(0).SE(0).SE(0).Bit(false).Bit(false).Bit(false).Trailing();
    Stream s(1);
    ASSERT_TRUE(s.Feed(Unit(3, 8, w.Bytes()))) << groups_minus1;
    const auto& u = UnitAs<CmParsedVideoStreamUnitH264PictureParameterSet>(s.info);
    ASSERT_EQ(u.slice_group_id_size(), 4u);
    for (unsigned k = 0; k < 4; ++k) EXPECT_EQ(u.slice_group_id(k), k % (groups_minus1 + 1));
  }
  struct Case {
    unsigned groups_minus1, size_minus1;
  } bad[] = {{8, 0}, {1, kMaxPicSizeInMapUnits}};
  for (const auto& c : bad) {
    BitWriter w;
    w.UE(0).UE(0).Bit(false).Bit(false).UE(c.groups_minus1).UE(6).UE(c.size_minus1).Trailing();
    Stream s(2);  // no range checks in this mode, but sizes are still bounded
    EXPECT_EQ(ErrorCode([&] { s.Feed(Unit(3, 8, w.Bytes())); }), kParserErrorRange);
  }
}

TEST(ParsePps, QsRangePerMode) {
  // Two values just outside the range -26 to 25, then the two end points themselves. No SPS is
  // fed, as this PPS has no tail that depends on one.
  for (int qs : {-27, 26, -26, 25}) {
    BitWriter w;
    w.UE(0).UE(0).Bit(false).Bit(false).UE(0).UE(0).UE(0).Bit(false).U(0, 2).SE(0).SE(qs).SE(0);
    w.Bit(false).Bit(false).Bit(false).Trailing();
    const bool legal = qs >= -26 && qs <= 25;
    for (unsigned mode = 0; mode < 3; ++mode) {
      Stream s(mode);
      const int code = ErrorCode([&] { s.Feed(Unit(3, 8, w.Bytes())); });
      // The condition groups as (legal || mode == 2), so 0, meaning no error, is expected for
      // legal values in each mode and for illegal ones in mode 2.
      EXPECT_EQ(code, legal || mode == 2 ? 0 : kParserErrorRange) << qs << " " << mode;
    }
  }
}

TEST(ParseSei, PayloadTypeSumsAndUnsupportedTypes) {
  // Each 0xFF byte adds 255 and the first other byte ends the sum: 255 + 0x2D (45) = 300. The next
  // byte gives the size, 2.
  auto unit = SeiUnit([](BitWriter& w) { w.Byte(0xFF).Byte(0x2D).Byte(2).Byte(0xAB).Byte(0xCD); });
  for (unsigned mode = 0; mode < 3; ++mode) {
    Stream s(mode);
    if (mode == 1) {
      std::string message;
      EXPECT_EQ(ErrorCode([&] { s.Feed(unit); }, &message), kParserErrorRange);
      EXPECT_EQ(message, "A SEI contains an unsupported payload type");
      // Mode 1 threw, so there is no SEI unit to look at. The other modes keep the message with
      // its type and size and mark the unit irregular.
      continue;
    }
    ASSERT_TRUE(s.Feed(unit)) << mode;
    EXPECT_TRUE(s.info.m_irregular);
    const auto& sei = UnitAs<CmParsedVideoStreamUnitH264SupplementalEnhancementInformation>(s.info);
    ASSERT_EQ(sei.GetMessageCount(), 1u);
    EXPECT_EQ(sei.GetMessage(0).payloadType(), 300u);
    EXPECT_EQ(sei.GetMessage(0).payloadSize(), 2u);
  }
}

TEST(ParseSei, UserData_CopiedOnceAndShortPayloadRefused) {
  auto user_data = [](int size) {
    return SeiUnit([size](BitWriter& w) {
      // The size is written as a single byte, so it has to stay below 255; a 0xFF here would be
      // read as a sum that continues.
      w.Byte(5).Byte(static_cast<uint8_t>(size));
      for (int i = 0; i < size; ++i) w.Byte(static_cast<uint8_t>(i + 1));
    });
  };
  Stream s(0);
  ASSERT_TRUE(s.Feed(user_data(20)));
  const auto& m = static_cast<const CmH264SEIMessageUserDataUnregistered&>(
      UnitAs<CmParsedVideoStreamUnitH264SupplementalEnhancementInformation>(s.info).GetMessage(0));
  // Payload bytes count up from 1. The first sixteen are the UUID, so its index 15 holds 16, and
  // the remaining 20 - 16 = 4 bytes are user data ending in 20.
  EXPECT_EQ(m.uuid_iso_iec_11578(15), 16u);
  ASSERT_EQ(m.user_data_payload_byte_size(), 4u);
  EXPECT_EQ(m.user_data_payload_byte(3), 20u);
  ASSERT_TRUE(s.info.m_user_data);
  // The copy handed to the caller is the whole payload, UUID included, not just the four user
  // bytes.
  EXPECT_EQ(s.info.m_user_data->size(), 20u);
  EXPECT_TRUE(s.info.m_has_user_data);
  s.info.m_has_user_data = false;
  ASSERT_TRUE(s.Feed(user_data(30)));
  EXPECT_EQ(s.info.m_user_data->size(), 20u);  // kept until the caller takes it
  EXPECT_TRUE(s.info.m_has_user_data);
  // Both sizes are too short for the 16-byte UUID. The unit is refused through the return value,
  // without an exception, even in mode 2.
  for (int size : {0, 15}) {
    Stream t(2);
    EXPECT_FALSE(t.Feed(user_data(size))) << size;
    EXPECT_TRUE(t.info.m_irregular);
    EXPECT_FALSE(t.info.m_success);
    EXPECT_FALSE(t.info.m_has_user_data);
  }
}

TEST(ParseSei, SizeBeyondUnitIsRefused) {
  Stream s(0);
  // The message claims 40 bytes, but only two and the trailing byte follow.
  EXPECT_FALSE(s.Feed(SeiUnit([](BitWriter& w) { w.Byte(5).Byte(40).Byte(1).Byte(2); })));
  EXPECT_TRUE(s.info.m_irregular);
  // 0xFF runs cannot wrap the size into something small.
  Stream t(0);
  EXPECT_FALSE(t.Feed(SeiUnit([](BitWriter& w) {
    w.Byte(4);
    // The declared size is 40 * 255 + 3 = 10203. A sum held in too few bits could wrap to a size
    // that fits the few bytes left.
    for (int i = 0; i < 40; ++i) w.Byte(0xFF);
    w.Byte(3).Byte(1).Byte(2).Byte(3);
  })));
}

TEST(ParseSei, BufferingPeriodAndPicTiming_ReaderMovesToPayloadEnd) {
  SpsSpec sp;
  sp.vui = sp.nal_hrd = sp.pic_struct = true;
  // These lengths set the field widths used below: 9 + 1 = 10 bits for the initial delays, 5 + 1 =
  // 6 for the removal delay and 3 + 1 = 4 for the output delay. time_offset_length is used as it
  // stands, 4 bits.
  sp.initial_delay_len_minus1 = 9;
  sp.cpb_delay_len_minus1 = 5;
  sp.dpb_delay_len_minus1 = 3;
  sp.time_offset_length = 4;
  Stream s(1);
  ASSERT_TRUE(s.Feed(Sps(sp)));
  auto unit = SeiUnit([](BitWriter& w) {
    // buffering period of 4 bytes: id 0 (1 bit), two 10-bit values, then padding bytes
    w.Byte(0).Byte(4).Bit(true).U(700, 10).U(300, 10).Str("100").Byte(0xEE);
    // picture timing: delays, pic_struct 4 with two timestamps, one set
    BitWriter pt;
    // After the two delays and pic_struct come the first timestamp's flag, its type, the field
    // flag, a 5-bit counting type, three flags (full timestamp false) and the frame count 7.
    pt.U(33, 6).U(5, 4).U(4, 4).Bit(true).U(1, 2).Bit(false).U(0, 5).Bit(false).Bit(false).Bit(false).U(7, 8);
    // As the timestamp is not full, seconds have their own flag: present with value 12, then no
    // minutes. The 4-bit time offset follows, and the last bit says that the second timestamp is
    // absent.
    pt.Bit(true).U(12, 6).Bit(false).U(0xD, 4).Bit(false);
    pt.Trailing();
    w.Byte(1).Byte(static_cast<uint8_t>(pt.Bytes().size()));
    for (uint8_t b : pt.Bytes()) w.Byte(b);
  });
  ASSERT_TRUE(s.Feed(unit));
  const auto& sei = UnitAs<CmParsedVideoStreamUnitH264SupplementalEnhancementInformation>(s.info);
  ASSERT_EQ(sei.GetMessageCount(), 2u);
  const auto& bp = dynamic_cast<const CmH264SEIMessageBufferingPeriod&>(sei.GetMessage(0));
  EXPECT_EQ(bp.payloadSize(), 4u);
  ASSERT_EQ(bp.initial_cpb_removal_delay_size(), 1u);
  EXPECT_EQ(bp.initial_cpb_removal_delay(0), 700u);
  EXPECT_EQ(bp.initial_cpb_removal_delay_offset(0), 300u);
  const auto& pt = dynamic_cast<const CmH264SEIMessagePicTiming&>(sei.GetMessage(1));
  EXPECT_EQ(pt.cpb_removal_delay(), 33u);
  EXPECT_EQ(pt.dpb_output_delay(), 5u);
  EXPECT_EQ(pt.pic_struct(), 4u);
  ASSERT_EQ(pt.clock_timestamp_flag_size(), 2u);
  EXPECT_TRUE(pt.clock_timestamp_flag(0));
  EXPECT_EQ(pt.clock_timestamp(0).n_frames(), 7u);
  EXPECT_EQ(pt.clock_timestamp(0).seconds_value(), 12u);
  // The offset is signed in 4 bits: 0xD is 13, and 13 - 16 = -3.
  EXPECT_EQ(pt.clock_timestamp(0).time_offset(), -3);
  EXPECT_FALSE(pt.clock_timestamp_flag(1));
}

TEST(ParseSei, PicTimingWithoutHrdOrPicStruct_PerMode) {
  SpsSpec sp;
  // The VUI exists but has neither HRD nor pic_struct, so a picture timing message has no fields
  // defined for it.
  sp.vui = true;
  auto unit = SeiUnit([](BitWriter& w) { w.Byte(1).Byte(1).Byte(0x80); });
  for (unsigned mode = 0; mode < 3; ++mode) {
    Stream s(mode);
    ASSERT_TRUE(s.Feed(Sps(sp)));
    ASSERT_TRUE(s.Feed(Pps({})));
    // The slice makes the SPS active, so the message is judged against the active SPS rather than
    // a stored one.
    ASSERT_TRUE(s.Feed(Slice({})));
    EXPECT_EQ(s.Feed(unit), mode == 2) << mode;
  }
  // No VUI at all: an error in every mode.
  Stream s(2);
  ASSERT_TRUE(s.Feed(Sps({})));
  ASSERT_TRUE(s.Feed(Pps({})));
  ASSERT_TRUE(s.Feed(Slice({})));
  // Without a VUI the failure is an exception, unlike the false return that modes 0 and 1 give
  // above.
  EXPECT_EQ(ErrorCode([&] { s.Feed(unit); }), kParserErrorRange);
}

TEST(ParseSlice, HeaderChecksPerMode) {
  struct Case {
    const char* name;
    std::function<void(BitWriter&)> tail;  // after pic_order_cnt_lsb of a P slice (slice_type 5)
    // Decides the reference limit. The count is coded minus one, so 16 means 17 references: too
    // many for a frame, whose limit is 16, but fine for a field, whose limit is 32. A coded 32
    // means 33 and fails for fields too.
    bool field;
    bool legal;
  } cases[] = {
      {"16 refs frame", [](BitWriter& w) { w.Bit(true).UE(16).Bit(false).Bit(false).SE(0).UE(1); }, false, false},
      {"16 refs field", [](BitWriter& w) { w.Bit(true).UE(16).Bit(false).Bit(false).SE(0).UE(1); }, true, true},
      {"32 refs field", [](BitWriter& w) { w.Bit(true).UE(32).Bit(false).Bit(false).SE(0).UE(1); }, true, false},
      {"deblocking 3", [](BitWriter& w) { w.Bit(false).Bit(false).Bit(false).SE(0).UE(3); }, false, false},
      {"alpha 7", [](BitWriter& w) { w.Bit(false).Bit(false).Bit(false).SE(0).UE(0).SE(7).SE(0); }, false, false},
      {"beta -6", [](BitWriter& w) { w.Bit(false).Bit(false).Bit(false).SE(0).UE(0).SE(0).SE(-6); }, false, true},
  };
  for (const auto& c : cases) {
    for (unsigned mode = 0; mode < 3; ++mode) {
      Stream s(mode);
      SpsSpec sp;
      // field_pic_flag is in the slice header only when this is false, so field_coded_sps must be
      // set on both slices below to match it.
      sp.frame_mbs_only = false;
      ASSERT_TRUE(s.Feed(Sps(sp)));
      ASSERT_TRUE(s.Feed(Pps({})));
      SliceSpec idr;
      idr.field_coded_sps = true;
      // The IDR slice comes first so that the P slice is read with active parameter sets and a
      // picture before it.
      ASSERT_TRUE(s.Feed(Slice(idr)));
      SliceSpec p;
      p.type = 1;
      p.nal_ref_idc = 2;
      p.slice_type = 5;
      p.frame_num = 1;
      p.field_coded_sps = true;
      p.field_pic = c.field;
      p.tail = c.tail;
      // Bad slice headers show up as a false return, whereas bad parameter sets in the tests above
      // throw.
      EXPECT_EQ(s.Feed(Slice(p)), c.legal || mode == 2) << c.name << " mode " << mode;
    }
  }
}

TEST(ParseSlice, IdrPicIdAndSliceTypeChecks) {
  for (unsigned mode = 0; mode < 3; ++mode) {
    Stream s(mode);
    ASSERT_TRUE(s.Feed(Sps({})));
    ASSERT_TRUE(s.Feed(Pps({})));
    SliceSpec idr;
    // idr_pic_id runs from 0 to 65535, so this is the first value too large.
    idr.idr_pic_id = 65536;
    EXPECT_EQ(s.Feed(Slice(idr)), mode == 2) << mode;
    SliceSpec ten;
    ten.slice_type = 10;
    // Slice types run from 0 to 9. The tail is laid out as for a P slice (10 % 5 = 0): a reference
    // count override flag and a reordering flag come before the two IDR marking flags.
    ten.tail = [](BitWriter& w) { w.Bit(false).Bit(false).Bit(false).Bit(false).SE(0).UE(1); };
    EXPECT_EQ(s.Feed(Slice(ten)), mode == 2) << mode;
  }
}

TEST(ParseSlice, SliceGroupChangeCycle_ExactWidth) {
  // 12 map units (4 x 3), change rate 8: Ceil(Log2(12 / 8 + 1)) = 2 bits.
  SpsSpec sp;
  sp.width_mbs_minus1 = 3;
  sp.height_map_units_minus1 = 2;
  PpsSpec pp;
  pp.num_slice_groups_minus1 = 1;
  pp.map_type = 4;
  pp.change_rate_minus1 = 7;
  Stream s(1);
  ASSERT_TRUE(s.Feed(Sps(sp)));
  ASSERT_TRUE(s.Feed(Pps(pp)));
  SliceSpec idr;
  // Deblocking mode 1 carries no filter offsets, so the change cycle follows directly. The value 3
  // fills both bits; a one-bit read would return 1.
  idr.tail = [](BitWriter& w) { w.Bit(false).Bit(false).SE(0).UE(1).U(3, 2); };
  ASSERT_TRUE(s.Feed(Slice(idr)));
  EXPECT_EQ(UnitAs<CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning>(s.info).GetSliceHeader().slice_group_change_cycle(), 3u);
  // The division is exact, not integer: 12 / 8 + 1 = 2.5 needs 2 bits, while a truncated quotient
  // would give 2 and just 1 bit.
  EXPECT_EQ(CmVideoParserH264Implementation::SliceGroupChangeCycleBits(12, 8), 2u);
  EXPECT_EQ(CmVideoParserH264Implementation::SliceGroupChangeCycleBits(16, 8), 2u);
  EXPECT_EQ(CmVideoParserH264Implementation::SliceGroupChangeCycleBits(8, 8), 1u);
  // 99 / 1 + 1 = 100, which lies between 64 and 128 and so needs 7 bits.
  EXPECT_EQ(CmVideoParserH264Implementation::SliceGroupChangeCycleBits(99, 1), 7u);
}

TEST(ParseSlice, SeparateColourPlaneAndMarkingCommands) {
  SpsSpec sp;
  sp.profile_idc = 244;
  sp.chroma_format_idc = 3;
  sp.separate_colour_plane = true;
  Stream s(1);
  ASSERT_TRUE(s.Feed(Sps(sp)));
  ASSERT_TRUE(s.Feed(Pps({})));
  // colour_plane_id comes right after pic_parameter_set_id.
  BitWriter w;
  // Plane 2 is followed by a 4-bit frame number, idr_pic_id 5, a 4-bit order count, two marking
  // flags, QP delta -4 and deblocking off. A missed plane id would shift the values checked below.
  w.UE(0).UE(7).UE(0).U(2, 2).U(0, 4).UE(5).U(0, 4).Bit(false).Bit(false).SE(-4).UE(1).Trailing();
  ASSERT_TRUE(s.Feed(Unit(3, 5, w.Bytes())));
  const auto& h = UnitAs<CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning>(s.info).GetSliceHeader();
  EXPECT_EQ(h.colour_plane_id(), 2u);
  EXPECT_EQ(h.idr_pic_id(), 5u);
  EXPECT_EQ(h.slice_qp_delta(), -4);
  // A P slice with long-term memory-control commands, then qp delta.
  BitWriter p;
  // No reference count override, then a reordering list with one long-term entry (command 2,
  // picture number 7) that command 3 closes.
  p.UE(0).UE(5).UE(0).U(1, 2).U(1, 4).U(2, 4).Bit(false).Bit(true).UE(2).UE(7).UE(3);
  // Marking commands 1, 2, 6 and 4 take one operand each, command 3 takes two, and 0 ends the
  // list. A wrong operand count would move the QP delta that follows.
  p.Bit(true).UE(1).UE(0).UE(2).UE(3).UE(6).UE(1).UE(4).UE(2).UE(3).UE(0).UE(1).UE(0);
  p.SE(3).UE(1).Trailing();
  ASSERT_TRUE(s.Feed(Unit(2, 1, p.Bytes())));
  const auto& ph = UnitAs<CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning>(s.info).GetSliceHeader();
  EXPECT_TRUE(ph.ref_pic_list_reordering_flag_l0());
  EXPECT_EQ(ph.slice_qp_delta(), 3);
  EXPECT_EQ(ph.disable_deblocking_filter_idc(), 1u);
}

TEST(ParseSlice, PartitionsAndAccessUnitDelimiter) {
  PpsSpec pp;
  pp.redundant_pic_cnt = true;
  Stream s(1);
  ASSERT_TRUE(s.Feed(Sps({})));
  ASSERT_TRUE(s.Feed(Pps(pp)));
  BitWriter a;
  // This slice activates the PPS whose redundant_pic_cnt flag is on, which adds the UE(0) between
  // the order count and the marking flags.
  a.UE(0).UE(7).UE(0).U(0, 4).UE(0).U(0, 4).UE(0).Bit(false).Bit(false).SE(0).UE(1).UE(9).Trailing();
  // partition A of an IDR picture is not legal H.264, but the header syntax is what is read
  ASSERT_TRUE(s.Feed(Unit(3, 5, a.Bytes())));
  BitWriter pa;
  // Partition A has the same header as a non-IDR slice, then the slice id, 9, straight after the
  // deblocking field.
  pa.UE(0).UE(7).UE(0).U(1, 4).U(0, 4).UE(0).Bit(false).SE(0).UE(1).UE(9).Trailing();
  ASSERT_TRUE(s.Feed(Unit(2, 2, pa.Bytes())));
  EXPECT_EQ(UnitAs<CmParsedVideoStreamUnitH264SliceDataPartitionA>(s.info).slice_id(), 9u);
  BitWriter b;
  // Partition B carries a slice id but no PPS id, so the parser needs the active PPS to know that
  // a redundant picture count, 2, comes next.
  b.UE(9).UE(2).Trailing();
  ASSERT_TRUE(s.Feed(Unit(2, 3, b.Bytes(), true)));
  EXPECT_EQ(UnitAs<CmParsedVideoStreamUnitH264SliceDataPartitionB>(s.info).redundant_pic_cnt(), 2u);
  EXPECT_EQ(s.info.m_access_unit_position, 1u);
  // A partition B before any PPS is active raises the state holder's error.
  Stream t(1);
  std::string message;
  EXPECT_EQ(ErrorCode([&] { t.Feed(Unit(2, 3, b.Bytes())); }, &message), kParserErrorRange);
  EXPECT_EQ(message, "Attempt to get PPS with ID out of legal range");
}

TEST(ParseSei, PicTimingBeforeFirstActivation_ReadsTheStoredSps) {
  // A stream without HRD sends picture timing ahead of its first IDR slice; no SPS is active
  // yet, so the message is read against the SPS its access unit sent.
  SpsSpec sp;
  sp.vui = sp.pic_struct = true;
  Stream s(1);
  ASSERT_TRUE(s.Feed(Sps(sp)));
  ASSERT_TRUE(s.Feed(Pps({})));
  // With no HRD there are no delay fields: 4 bits of pic_struct, two absent timestamps (pic_struct
  // 3 has two) and "10" as padding make exactly one byte.
  ASSERT_TRUE(s.Feed(SeiUnit([](BitWriter& w) { w.Byte(1).Byte(1).U(3, 4).Bit(false).Bit(false).Str("10"); })));
  const auto& pt = dynamic_cast<const CmH264SEIMessagePicTiming&>(
      UnitAs<CmParsedVideoStreamUnitH264SupplementalEnhancementInformation>(s.info).GetMessage(0));
  EXPECT_EQ(pt.pic_struct(), 3u);
  EXPECT_EQ(pt.clock_timestamp_flag_size(), 2u);
  // Activation has to work normally after the early read from the stored SPS.
  ASSERT_TRUE(s.Feed(Slice({})));
  EXPECT_EQ(s.info.m_access_unit_position, 1u);
}
