// ParseUnit: start code, network-unit header, dispatch by nal_unit_type, state rule.
#include <limits>

#include "parser_errors.h"
#include "parser_implementation.h"
#include "video_parser_h264.h"

namespace NmMediaProcessing {

namespace {
// Turns one Annex B unit into a typed object and feeds it to the parser's stream state. ParseUnit
// finds the start code, reads the header, bounds the payload, creates the object for the unit
// type, runs the matching payload parser and then hands the result to the state. The state is
// updated only after the payload parsed, and the reader position, the header values and the stream
// state are members shared by these steps. The public class just forwards to an implementation
// object that it owns.
const char kPath[] = "Parser/VideoParserH264Implementation";

// Units whose syntax ends in rbsp_trailing_bits; one without a stop bit is refused.
bool EndsInStopBit(uint32_t type) { return (type >= 1 && type <= 9) || type == 12 || type == 13 || type == 19; }
}  // namespace

CmVideoParserH264::CmVideoParserH264() : m_implementation(std::make_unique<CmVideoParserH264Implementation>()) {}
CmVideoParserH264::~CmVideoParserH264() = default;

// Swaps in a new implementation, so stream state and parameters held by the old one are gone. Call
// SetParameters again if the settings matter.
void CmVideoParserH264::Reset() { m_implementation = std::make_unique<CmVideoParserH264Implementation>(); }

bool CmVideoParserH264::ParseUnit(const CmByteSource& source, CmParsedUnitInfo& info) {
  return m_implementation->ParseUnit(source, info);
}

void CmVideoParserH264::SetParameters(CmVideoParserParameters parameters) {
  m_implementation->SetParameters(parameters);
}

// Steps over leading zero bytes until a start code is next, then consumes it. Reads with a false
// second argument only peek. For 00 00 00 00 01 one byte is skipped, the next four match the long
// start code, and m_zero_byte becomes true.
bool CmVideoParserH264Implementation::ParseNALAnnexBData() {
  m_zero_byte = false;
  while (m_reader.ReadBits(24, false) != 0x000001) {
    // Stops before the extra zero of a four-byte start code. Without this test the loop would eat
    // that byte as padding and m_zero_byte would stay false.
    if (m_reader.ReadBits(32, false) == 0x00000001) break;
    if (m_reader.ReadBits(8) != 0x00) {
      // Mode 0 reports a nonzero byte before the start code by returning false, while the other
      // modes throw.
      if (m_parameters.m_mode == 0) return false;
      KV_PARSER_THROW("NmMediaProcessing::CmVideoParserH264Implementation::ParseNALAnnexBData", kPath,
                      "Annex B not correct or not present", kParserErrorShortUnit);
    }
  }
  if (m_reader.ReadBits(24, false) != 0x000001) {
    m_zero_byte = true;
    m_reader.ReadBits(8);
  }
  return m_reader.ReadBits(24) == 0x000001;
}

// Uses the active sequence parameter set, so it must run after SetSliceInState has accepted a
// slice.
void CmVideoParserH264Implementation::FillPictureSize(CmParsedUnitInfo& info) {
  const auto& sps = m_state.GetActiveSPS();
  // Field-coded streams code two map-unit rows per macroblock row pair: the frame is twice
  // as tall as its map units. The size stays the coded size (no cropping).
  const uint64_t rows_per_map_unit = sps.frame_mbs_only_flag() ? 1 : 2;
  const uint64_t w = (static_cast<uint64_t>(sps.pic_width_in_mbs_minus1()) + 1) * 16;
  // With 34 map-unit rows and frame_mbs_only_flag false, the height is 34 * 16 * 2 = 1088.
  const uint64_t h = (static_cast<uint64_t>(sps.pic_height_in_map_units_minus1()) + 1) * 16 * rows_per_map_unit;
  constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
  auto size = std::make_unique<CmPictureSize>();
  // The fields have 32 bits, so a larger product is clamped to the maximum instead of being cut to
  // its low bits.
  size->m_width = static_cast<uint32_t>(w > kMax ? kMax : w);
  size->m_height = static_cast<uint32_t>(h > kMax ? kMax : h);
  info.m_picture_size = std::move(size);
}

bool CmVideoParserH264Implementation::ParseUnit(const CmByteSource& source, CmParsedUnitInfo& info) {
  m_reader.SetWorkData(source);
  // Drops the unit of an earlier call, so a call that fails does not leave an old unit in info.
  info.m_unit.reset();
  if (!ParseNALAnnexBData()) return false;
  // Passed on before the switch, so the state knows the start code form when it handles this unit.
  m_state.SetZeroByteFlag(m_zero_byte);

  m_reader.ReadBit();  // forbidden_zero_bit, not checked
  m_nal_ref_idc = m_reader.ReadBits(2);
  m_nal_unit_type = m_reader.ReadBits(5);
  const uint32_t type = m_nal_unit_type;

  // End of sequence and end of stream have no payload and no trailing bits, so there is no stop
  // bit to look for.
  if (type != 10 && type != 11) {
    const uint64_t end = m_reader.FindStopBit(m_reader.GetLastBitIndex());
    if (EndsInStopBit(type) && end + 1 < m_reader.GetPosition()) {
      // No stop bit after the header: the payload's end is unknown.
      info.m_success = false;
      return false;
    }
    // Must be set before the payload parsers run: the picture parameter set finds out from the
    // bits left whether its optional tail is there.
    m_reader.SetEndBit(end);
  }

  // The switch below uses unchecked static_casts, so the class created here must match the cast
  // for that type. The pointer is used at once, hence every type from 0 to 31 needs an object.
  std::unique_ptr<CmParsedVideoStreamUnitH264> unit = CreateUnitForType(type);
  unit->set_nal_unit_type(type);
  unit->set_nal_ref_idc(m_nal_ref_idc);

  bool ok = true;
  switch (type) {
    case 1:
    case 5: {
      auto& s = static_cast<CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning&>(*unit);
      ok = ParseSliceLayerWithoutPartitioningRBSP(s, info);
      if (ok) {
        info.m_referenced_id = static_cast<int32_t>(s.GetSliceHeader().pic_parameter_set_id());
        info.m_unit_category = 2;
        // The info fields are filled first because the state receives info along with the slice.
        ok = m_state.SetSliceInState(s, info);
        if (ok && m_parameters.m_report_picture_size) FillPictureSize(info);
      }
      break;
    }
    case 2: {
      auto& a = static_cast<CmParsedVideoStreamUnitH264SliceDataPartitionA&>(*unit);
      ok = ParseSliceDataPartitionARBSP(a, info);
      if (ok) {
        info.m_referenced_id = static_cast<int32_t>(a.GetSliceHeader().pic_parameter_set_id());
        info.m_unit_category = 2;
        ok = m_state.SetPartitionAInState(a, info);
      }
      break;
    }
    case 3:
    case 4:
      // The && keeps the state untouched when the payload does not parse. The other cases follow
      // the same rule.
      ok = ParseSliceDataPartitionBCRBSP(static_cast<CmParsedVideoStreamUnitH264SliceDataPartitionBC&>(*unit)) &&
           m_state.SetPartitionBCInState(*unit, info);
      break;
    case 6:
      ok = ParseSEIRBSP(static_cast<CmParsedVideoStreamUnitH264SupplementalEnhancementInformation&>(*unit), info) &&
           m_state.SetSEIInState(*unit, info);
      break;
    case 7: {
      auto& sps = static_cast<CmParsedVideoStreamUnitH264SequenceParameterSet&>(*unit);
      ok = ParseSequenceParametersSetRBSP(sps, info);
      if (ok) {
        // A sequence parameter set refers to no other set, which -1 expresses. A picture parameter
        // set stores its sequence set's identifier here instead.
        info.m_referenced_id = -1;
        info.m_unit_category = 0;
        info.m_parameter_set_id = static_cast<int32_t>(sps.seq_parameter_set_id());
        info.m_parameter_set_kind = 1;
        ok = m_state.SetSPSInState(sps, info);
      }
      break;
    }
    case 8: {
      auto& pps = static_cast<CmParsedVideoStreamUnitH264PictureParameterSet&>(*unit);
      ok = ParsePictureParametersSetRBSP(pps, info);
      if (ok) {
        info.m_referenced_id = static_cast<int32_t>(pps.seq_parameter_set_id());
        info.m_unit_category = 1;
        info.m_parameter_set_id = static_cast<int32_t>(pps.pic_parameter_set_id());
        info.m_parameter_set_kind = 2;
        ok = m_state.SetPPSInState(pps, info);
      }
      break;
    }
    case 9:
      ok = ParseAccessUnitDelimiterRBSP(static_cast<CmParsedVideoStreamUnitH264AccessUnitDelimiter&>(*unit)) &&
           m_state.SetAUDInState(*unit, info);
      break;
    case 10:
      ok = m_state.SetEOSeqInState(*unit, info);
      break;
    case 11:
      ok = m_state.SetEOStreamInState(*unit, info);
      break;
    case 13: {
      auto& ext = static_cast<CmParsedVideoStreamUnitH264SequenceParameterSetExtension&>(*unit);
      ok = ParseSequenceParametersSetExtensionRBSP(ext);
      if (ok) {
        info.m_referenced_id = static_cast<int32_t>(ext.seq_parameter_set_id());
        ok = m_state.SetOtherUnitInState(*unit, info);
      }
      break;
    }
    // Type 19 has slice syntax but belongs to an auxiliary picture. It goes to the state as an
    // other unit and yields no picture size.
    case 19:
      ok = ParseSliceLayerWithoutPartitioningRBSP(
               static_cast<CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning&>(*unit), info) &&
           m_state.SetOtherUnitInState(*unit, info);
      break;
    default:  // 0, 12, 14 to 18, 20 to 31: nothing is read
      ok = m_state.SetOtherUnitInState(*unit, info);
      break;
  }

  if (!ok) {
    info.m_success = false;
    return false;
  }
  // Without m_keep_units the unit is destroyed on return and the caller gets only the info fields.
  if (m_parameters.m_keep_units) info.m_unit = std::move(unit);
  info.m_success = true;
  return true;
}

}  // namespace NmMediaProcessing
