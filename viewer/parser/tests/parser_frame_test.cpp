// ParseUnit: Annex B start, dispatch, info fields, state rules and their error codes.
#include <gtest/gtest.h>

#include "parameter_sets.h"
#include "parser_implementation.h"
#include "sei_units.h"
#include "stream_builder.h"

using namespace NmMediaProcessing;
using namespace h264test;

namespace {

// Four-byte start code, header byte 0x09 (nal_ref_idc 0, type 9), then 0x10: three zero bits for
// primary_pic_type, the stop bit and zero padding.
const std::vector<uint8_t> kAud4 = {0x00, 0x00, 0x00, 0x01, 0x09, 0x10};

// Chunks go one after another to the same parser and the same info record, so a test can check
// both what a later unit changes and what it leaves alone.
struct Stream {
  explicit Stream(unsigned mode) { parser.SetParameters(Params(mode)); }
  bool Feed(const std::vector<uint8_t>& chunk) {
    // These flags are cleared by hand because a true from an earlier unit can stay, as
    // SameRecordTwice_FirstUnitReplaced shows for m_is_idr. Other fields, such as m_unit_category
    // and m_picture_size, carry over to the next chunk.
    info.m_is_idr = info.m_irregular = info.m_has_user_data = false;
    return Parse(parser, chunk, info);
  }
  CmVideoParserH264 parser;
  CmParsedUnitInfo info;
};

}  // namespace

TEST(ParserFrame, AnnexBStarts_PerMode) {
  struct Case {
    std::vector<uint8_t> chunk;
    bool accepted[3];
    bool irregular_mode0;
  } cases[] = {
      {kAud4, {true, true, true}, false},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x09, 0x10}, {true, true, true}, false},
      {{0x00, 0x00, 0x01, 0x09, 0x10}, {true, false, false}, true},  // first unit needs its zero_byte
  };
  for (const auto& c : cases) {
    for (unsigned mode = 0; mode < 3; ++mode) {
      // A new parser for each pair keeps the chunk the first unit of its stream, which is what the
      // third case depends on.
      Stream s(mode);
      EXPECT_EQ(s.Feed(c.chunk), c.accepted[mode]) << mode;
      EXPECT_EQ(s.info.m_success, c.accepted[mode]);
      if (mode == 0) {
        EXPECT_EQ(s.info.m_irregular, c.irregular_mode0);
      }
    }
  }
}

TEST(ParserFrame, NonZeroByteBeforeStartCode) {
  const std::vector<uint8_t> chunk = {0x05, 0x00, 0x00, 0x01, 0x09, 0x10};
  Stream s0(0);
  EXPECT_FALSE(s0.Feed(chunk));
  // Mode 0 reports the stray byte by returning false, but modes 1 and 2 throw, so the return value
  // cannot be used here.
  for (unsigned mode : {1u, 2u}) {
    Stream s(mode);
    std::string message;
    EXPECT_EQ(ErrorCode([&] { s.Feed(chunk); }, &message), kParserErrorShortUnit);
    EXPECT_EQ(message, "Annex B not correct or not present");
  }
}

TEST(ParserFrame, ThreeByteChunk_LeavesInfoUntouched) {
  Stream s(0);
  ASSERT_TRUE(s.Feed(kAud4));
  ASSERT_TRUE(s.info.m_unit);
  const ImParsedVideoStreamUnit* before = s.info.m_unit.get();
  // Three bytes are too few even for mode 0, which throws instead of returning false. Feed does
  // not clear m_success, so the true checked below is the one left by kAud4.
  EXPECT_EQ(ErrorCode([&] { s.Feed({0x00, 0x00, 0x01}); }), kParserErrorShortUnit);
  EXPECT_EQ(s.info.m_unit.get(), before);
  EXPECT_TRUE(s.info.m_success);
}

TEST(ParserFrame, UnitWithoutStopBitIsRefused) {
  Stream s(0);
  // The payload after header 0x09 is a single zero byte, so it has no set bit that could be the
  // stop bit.
  EXPECT_FALSE(s.Feed({0x00, 0x00, 0x00, 0x01, 0x09, 0x00}));
  EXPECT_FALSE(s.info.m_success);
  // An empty payload right after the header (stop bit first) is fine.
  EXPECT_TRUE(s.Feed({0x00, 0x00, 0x00, 0x01, 0x0C, 0x80}));
}

TEST(ParserFrame, KeepUnits_ClassAndHeader) {
  Stream s(0);
  // The constructor asked for units to be kept, so that setting has to be replaced before the
  // first chunk. The unit is still accepted, but m_unit stays empty.
  s.parser.SetParameters(Params(0, false));
  ASSERT_TRUE(s.Feed(kAud4));
  EXPECT_FALSE(s.info.m_unit);
  s.parser.SetParameters(Params(0, true));
  ASSERT_TRUE(s.Feed({0x00, 0x00, 0x00, 0x01, 0xAC, 0xFF, 0x80}));  // forbidden bit set, filler
  auto* f = dynamic_cast<CmParsedVideoStreamUnitH264FillerData*>(s.info.m_unit.get());
  ASSERT_NE(f, nullptr);
  // 0xAC is 1 01 01100 in bits: forbidden bit 1, nal_ref_idc 1, type 12. The set forbidden bit
  // must not leak into either value.
  EXPECT_EQ(f->nal_unit_type(), 12u);
  EXPECT_EQ(f->nal_ref_idc(), 1u);
}

TEST(ParserFrame, InfoFieldsOfParameterSetsAndSlices) {
  Stream s(1);
  ASSERT_TRUE(s.Feed(Sps({})));
  // An SPS refers to no other set. That needs -1, because 0 is a real id.
  EXPECT_EQ(s.info.m_referenced_id, -1);
  EXPECT_EQ(s.info.m_unit_category, 0u);
  EXPECT_EQ(s.info.m_parameter_set_kind, 1u);
  EXPECT_EQ(s.info.m_parameter_set_id, 0);
  EXPECT_EQ(s.info.m_access_unit_position, 0u);
  PpsSpec p;
  p.id = 3;
  ASSERT_TRUE(s.Feed(Pps(p)));
  // m_referenced_id is the set that the unit depends on, here SPS 0, while m_parameter_set_id is
  // its own id. The PPS uses id 3 so that the two cannot be mixed up.
  EXPECT_EQ(s.info.m_referenced_id, 0);
  EXPECT_EQ(s.info.m_unit_category, 1u);
  EXPECT_EQ(s.info.m_parameter_set_kind, 2u);
  EXPECT_EQ(s.info.m_parameter_set_id, 3);
  EXPECT_EQ(s.info.m_access_unit_position, 1u);
  SliceSpec sl;
  sl.pps_id = 3;
  ASSERT_TRUE(s.Feed(Slice(sl)));
  EXPECT_EQ(s.info.m_referenced_id, 3);
  EXPECT_EQ(s.info.m_unit_category, 2u);
  EXPECT_EQ(s.info.m_parameter_set_id, 3);
  EXPECT_EQ(s.info.m_parameter_set_kind, 2u);
  EXPECT_EQ(s.info.m_access_unit_position, 1u);
  EXPECT_TRUE(s.info.m_is_idr);
  EXPECT_TRUE(s.info.m_is_vcl);
  ASSERT_TRUE(s.info.m_picture_size);
  // From the SpsSpec defaults: (19 + 1) * 16 = 320 and (14 + 1) * 16 = 240.
  EXPECT_EQ(s.info.m_picture_size->m_width, 320u);
  EXPECT_EQ(s.info.m_picture_size->m_height, 240u);
}

TEST(ParserFrame, PictureSize_FieldCodedStreamCountsMapUnitsTwice) {
  // Widths are (79 + 1) * 16 = 1280 and (119 + 1) * 16 = 1920. Heights are (44 + 1) * 16 = 720 for
  // frames only, and (33 + 1) * 16 * 2 = 1088 where a map unit spans two macroblock rows.
  struct Case {
    unsigned w, h;
    bool frame_mbs_only;
    uint32_t width, height;
  } cases[] = {{79, 44, true, 1280, 720}, {119, 33, false, 1920, 1088}};
  for (const auto& c : cases) {
    Stream s(1);
    SpsSpec sp;
    sp.width_mbs_minus1 = c.w;
    sp.height_map_units_minus1 = c.h;
    sp.frame_mbs_only = c.frame_mbs_only;
    ASSERT_TRUE(s.Feed(Sps(sp)));
    ASSERT_TRUE(s.Feed(Pps({})));
    SliceSpec sl;
    // With frame_mbs_only clear, the slice header carries field_pic_flag. If the builder left it
    // out, the elements after frame_num would be read one bit off.
    sl.field_coded_sps = !c.frame_mbs_only;
    ASSERT_TRUE(s.Feed(Slice(sl)));
    ASSERT_TRUE(s.info.m_picture_size);
    EXPECT_EQ(s.info.m_picture_size->m_width, c.width);
    EXPECT_EQ(s.info.m_picture_size->m_height, c.height);
  }
}

TEST(ParserFrame, AccessUnitPositions_ZeroByteRule) {
  for (unsigned mode = 0; mode < 3; ++mode) {
    Stream s(mode);
    // The SPS gets a three-byte start code. Modes 1 and 2 refuse it by returning false, not by
    // throwing as they do for a stray leading byte.
    const bool ok = s.Feed(Sps({}, true));
    EXPECT_EQ(ok, mode == 0) << mode;
    if (mode == 0) {
      EXPECT_TRUE(s.info.m_irregular);
    }
  }
  Stream s(1);
  ASSERT_TRUE(s.Feed(Sps({})));
  ASSERT_TRUE(s.Feed(Pps({})));
  ASSERT_TRUE(s.Feed(Slice({})));
  EXPECT_EQ(s.info.m_access_unit_position, 1u);
  SliceSpec next;
  // Type 1 after an IDR slice, with frame_num 1 after 0, makes this the first slice of a new
  // picture.
  next.type = 1;
  next.slice_type = 7;
  next.frame_num = 1;
  next.nal_ref_idc = 2;
  // A new picture without its zero_byte is refused in strict mode, then accepted with it.
  EXPECT_FALSE(s.Feed(Slice(next, true)));
  // The refused attempt must not have advanced the picture state: the same slice still has to
  // count as the start of a picture, position 0.
  ASSERT_TRUE(s.Feed(Slice(next)));
  EXPECT_EQ(s.info.m_access_unit_position, 0u);
  EXPECT_FALSE(s.info.m_is_idr);
  // The same picture's next slice continues it.
  ASSERT_TRUE(s.Feed(Slice(next, true)));
  EXPECT_EQ(s.info.m_access_unit_position, 1u);
}

TEST(ParserFrame, OrderRules_ErrorCodes) {
  const std::vector<uint8_t> sei_user_data = [] {
    BitWriter w;
    // Payload type 5 and size 17: sixteen UUID bytes, 0x40 to 0x4F, and one user data byte, 0x50.
    w.Byte(5).Byte(17);
    for (int i = 0; i < 17; ++i) w.Byte(static_cast<uint8_t>(0x40 + i));
    w.Trailing();
    return Unit(0, 6, w.Bytes());
  }();
  const std::vector<uint8_t> eos = {0x00, 0x00, 0x00, 0x01, 0x0A};
  const std::vector<uint8_t> eostream = {0x00, 0x00, 0x00, 0x01, 0x0B};
  {
    Stream s(1);
    ASSERT_TRUE(s.Feed(sei_user_data));
    // The SEI unit has already opened the access unit, and a delimiter may only come first in one.
    EXPECT_EQ(ErrorCode([&] { s.Feed(kAud4); }), kParserErrorPosition);
  }
  {
    Stream s(1);
    ASSERT_TRUE(s.Feed(Sps({})));
    // An end of sequence needs a picture before it. The error must leave the parser usable, since
    // the PPS and slice that follow still rely on the SPS fed above.
    EXPECT_EQ(ErrorCode([&] { s.Feed(eos); }), kParserErrorPosition);
    ASSERT_TRUE(s.Feed(Pps({})));
    ASSERT_TRUE(s.Feed(Slice({})));
    EXPECT_TRUE(s.Feed(eos));
    EXPECT_EQ(s.info.m_access_unit_position, 1u);
  }
  {
    Stream s(1);
    // End of stream is accepted as the very first unit, but not after a delimiter that has no
    // picture yet.
    EXPECT_TRUE(s.Feed(eostream));
    ASSERT_TRUE(s.Feed(kAud4));
    EXPECT_EQ(ErrorCode([&] { s.Feed(eostream); }), kParserErrorPosition);
  }
}

TEST(ParserFrame, PpsSwitch_WithinSpsAcceptedAcrossSpsNeedsIdr) {
  Stream s(1);
  SpsSpec sps1;
  sps1.id = 1;
  ASSERT_TRUE(s.Feed(Sps({})));
  ASSERT_TRUE(s.Feed(Sps(sps1)));
  PpsSpec p1, p2;
  p1.id = 1;
  p2.id = 2;
  p2.sps_id = 1;
  // PPS 0 and 1 refer to SPS 0, and PPS 2 refers to SPS 1. The IDR slice below makes PPS 0 and SPS
  // 0 active.
  ASSERT_TRUE(s.Feed(Pps({})));
  ASSERT_TRUE(s.Feed(Pps(p1)));
  ASSERT_TRUE(s.Feed(Pps(p2)));
  ASSERT_TRUE(s.Feed(Slice({})));
  SliceSpec non_idr;
  non_idr.type = 1;
  non_idr.frame_num = 1;
  non_idr.pps_id = 1;  // same SPS: a legal switch
  EXPECT_TRUE(s.Feed(Slice(non_idr)));
  EXPECT_EQ(s.parser.GetImplementation().GetStateHolder().GetActivePPSId(), 1u);
  non_idr.pps_id = 2;  // another SPS: only an IDR picture may bring it in
  non_idr.frame_num = 2;
  EXPECT_FALSE(s.Feed(Slice(non_idr)));
  SliceSpec idr;
  idr.pps_id = 2;
  // This differs from the first IDR picture's idr_pic_id of 0.
  idr.idr_pic_id = 1;
  EXPECT_TRUE(s.Feed(Slice(idr)));
  EXPECT_EQ(s.parser.GetImplementation().GetStateHolder().GetActiveSPSId(), 1u);
}

TEST(ParserFrame, FirstNonIdrSlice_PerMode) {
  SliceSpec non_idr;
  non_idr.type = 1;
  {
    Stream s(0);
    // The same unknown PPS gives a plain false in mode 0 and a range error in mode 1.
    EXPECT_FALSE(s.Feed(Slice(non_idr)));
  }
  {
    Stream s(1);
    std::string message;
    EXPECT_EQ(ErrorCode([&] { s.Feed(Slice(non_idr)); }, &message), kParserErrorRange);
    EXPECT_EQ(message,
              "Attempt to set a PPS active that doesnt exists. Either the read value is bad or a PPS has been lost");
  }
  {  // PPS known, no SPS active: the activation of its SPS fails
    Stream s(1);
    ASSERT_TRUE(s.Feed(Sps({})));
    ASSERT_TRUE(s.Feed(Pps({})));
    EXPECT_FALSE(s.Feed(Slice(non_idr)));
  }
}

TEST(ParserFrame, Reset_ForgetsParameterSetsAndMode) {
  Stream s(1);
  ASSERT_TRUE(s.Feed(Sps({})));
  ASSERT_TRUE(s.Feed(Pps({})));
  // Both effects show in the last check: with its PPS still stored the slice would be accepted,
  // and in mode 1 the unknown PPS would throw.
  s.parser.Reset();
  EXPECT_EQ(s.parser.GetImplementation().GetParameters().m_mode, 0u);
  EXPECT_FALSE(s.Feed(Slice({})));  // mode 0: refused, no error
}

TEST(ParserFrame, StateHolder_SetActiveSpsOutOfRange) {
  CmVideoParserH264StateHolder h;
  EXPECT_FALSE(h.SetActiveSPS(40, 5));
  CmVideoParserParameters p;
  p.m_mode = 1;
  h.SetParameters(p);
  EXPECT_EQ(ErrorCode([&] { h.SetActiveSPS(40, 5); }), kParserErrorRange);
  // Id 3 passes the range check although no such SPS was stored, so the failure comes later, in
  // GetActiveSPS.
  EXPECT_TRUE(h.SetActiveSPS(3, 6));
  std::string message;
  EXPECT_EQ(ErrorCode([&] { h.GetActiveSPS(); }, &message), kParserErrorRange);
  EXPECT_EQ(message, "Attempt to get SPS with ID that is not known by the parser");
}

TEST(ParserFrame, ErrorDescription_HasLocationAndCode) {
  Stream s(1);
  try {
    s.Feed({0x05, 0x00, 0x00, 0x01, 0x09, 0x10});
    // Without this the test would pass silently if nothing were thrown.
    FAIL() << "no error";
  } catch (const CmVideoParserError& e) {
    const std::string d = e.GetDescription();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The line number itself falls between the two checked parts and stays free to change.
    EXPECT_EQ(d.rfind("NmMediaProcessing::CmVideoParserH264Implementation::ParseNALAnnexBData (line "
                      "Parser/VideoParserH264Implementation, ",
                      0),
              0u)
        << d;
    EXPECT_NE(d.find("): Annex B not correct or not present: error code 3"), std::string::npos) << d;
  }
}

TEST(ParserFrame, ExtensionAndAuxiliarySlice_GenericRule) {
  Stream s(1);
  ASSERT_TRUE(s.Feed(Sps({})));
  ASSERT_TRUE(s.Feed(Pps({})));
  ASSERT_TRUE(s.Feed(Slice({})));
  // A marker value: the extension must leave the category as it found it.
  s.info.m_unit_category = 7;
  BitWriter ext;
  // The third element, 2, sets the width of both alpha values: 2 + 9 = 11 bits. 300 would not fit
  // in 8.
  ext.UE(4).UE(1).UE(2).Bit(true).U(300, 11).U(5, 11).Bit(false).Trailing();
  ASSERT_TRUE(s.Feed(Unit(3, 13, ext.Bytes())));
  EXPECT_EQ(s.info.m_referenced_id, 4);
  EXPECT_EQ(s.info.m_unit_category, 7u);
  const auto& e = dynamic_cast<const CmParsedVideoStreamUnitH264SequenceParameterSetExtension&>(*s.info.m_unit);
  EXPECT_EQ(e.alpha_opaque_value(), 300u);
  EXPECT_EQ(e.alpha_transparent_value(), 5u);
  // An auxiliary slice is read like a slice, but only the generic rule applies.
  SliceSpec aux;
  aux.type = 19;
  aux.nal_ref_idc = 2;
  aux.slice_type = 7;
  // One clear reference marking flag, slice_qp_delta 5 and deblocking idc 1. The default tail
  // writes a delta of 0, which would not show that the header was really read.
  aux.tail = [](BitWriter& w) { w.Bit(false).SE(5).UE(1); };
  // The earlier slice filled this in and Feed does not clear it, so it is emptied to show that the
  // auxiliary slice reports no size.
  s.info.m_picture_size.reset();
  ASSERT_TRUE(s.Feed(Slice(aux)));
  EXPECT_EQ(s.info.m_access_unit_position, 1u);
  EXPECT_FALSE(s.info.m_picture_size);
  EXPECT_EQ(dynamic_cast<const CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning&>(*s.info.m_unit)
                .GetSliceHeader()
                .slice_qp_delta(),
            5);
}

TEST(ParserFrame, ResentActivePps_KeepsActiveSps) {
  Stream s(1);
  SpsSpec sps1;
  sps1.id = 1;
  ASSERT_TRUE(s.Feed(Sps({})));
  ASSERT_TRUE(s.Feed(Sps(sps1)));
  ASSERT_TRUE(s.Feed(Pps({})));
  ASSERT_TRUE(s.Feed(Slice({})));
  PpsSpec moved;
  // PPS 0 is sent again, now pointing at SPS 1, while SPS 0 is active.
  moved.sps_id = 1;
  ASSERT_TRUE(s.Feed(Pps(moved)));
  EXPECT_EQ(s.info.m_access_unit_position, 2u);  // after a picture: undetermined
  SliceSpec next;
  next.type = 1;
  next.nal_ref_idc = 2;
  next.frame_num = 1;
  // A slice after parameter sets of undetermined position starts a picture with no
  // zero_byte check.
  ASSERT_TRUE(s.Feed(Slice(next, true)));
  EXPECT_EQ(s.info.m_access_unit_position, 0u);
  EXPECT_EQ(s.parser.GetImplementation().GetStateHolder().GetActiveSPSId(), 0u);
}

TEST(ParserFrame, SameRecordTwice_FirstUnitReplaced) {
  Stream s(0);
  ASSERT_TRUE(s.Feed(kAud4));
  ASSERT_TRUE(s.Feed({0x00, 0x00, 0x00, 0x01, 0x0C, 0xFF, 0x80}));
  EXPECT_NE(dynamic_cast<const CmParsedVideoStreamUnitH264FillerData*>(s.info.m_unit.get()), nullptr);
  // An IDR flag stays set until the caller clears it.
  ASSERT_TRUE(s.Feed(Sps({})));
  ASSERT_TRUE(s.Feed(Pps({})));
  // Parse is called directly because Feed would clear the flag under test.
  ASSERT_TRUE(Parse(s.parser, Slice({}), s.info));
  SliceSpec next;
  next.type = 1;
  next.frame_num = 1;
  ASSERT_TRUE(Parse(s.parser, Slice(next), s.info));
  EXPECT_TRUE(s.info.m_is_idr);
}
