/*
 * Places each H.264 unit within its access unit and remembers what later units are judged against.
 * A Set...InState call derives the unit's position from the previous unit's type and position, in
 * most cases applies the zero_byte rule, and then records the unit as the new previous one.
 * Parameter sets are also stored by id, and slices leave their header behind so that the next
 * slice can be compared with it. Activation is a separate step: SetActivePPS picks a stored PPS
 * and may bring in its SPS, which the getters then return. Units have to arrive in stream order,
 * and a refused unit is not recorded as the previous one.
 */
#include "state_holder.h"

#include "parser_errors.h"

namespace NmMediaProcessing {

namespace {
const char kPath[] = "Parser/VideoParserH264StateHolder";
const char kSetSps[] = "NmMediaProcessing::CmVideoParserH264StateHolder::SetActiveSPS";
const char kGetSps[] = "NmMediaProcessing::CmVideoParserH264StateHolder::GetActiveSPS";
const char kSetPps[] = "NmMediaProcessing::CmVideoParserH264StateHolder::SetActivePPS";
const char kGetPps[] = "NmMediaProcessing::CmVideoParserH264StateHolder::GetActivePPS";
const char kNoPicture[] = "No primary coded picture in previous access unit";
const char kBadEnd[] = "End of sequence at illegal position, or no primary coded picture in previous access unit";

// These are nal_unit_type values of H.264: 6 is SEI and 9 an access unit delimiter, 7 and 8 are
// SPS and PPS, 1 and 5 are non-IDR and IDR slices. Data partitions, types 2 to 4, do not count as
// slices here.
bool IsSeiOrAud(uint32_t t) { return t == 6 || t == 9; }
bool IsParameterSet(uint32_t t) { return t == 7 || t == 8; }
bool IsSlice(uint32_t t) { return t == 1 || t == 5; }
}  // namespace

// The vectors have one slot for each legal id, 0 to 31 and 0 to 255, so an id that passed its
// range check is a valid index. They are not resized later.
CmVideoParserH264StateHolder::CmVideoParserH264StateHolder() : m_sps(32), m_pps(256) {
  m_previous.m_access_unit_position = kAccessUnitStreamStart;
}

const CmParsedVideoStreamUnitH264SequenceParameterSet* CmVideoParserH264StateHolder::FindSPS(uint32_t id) const {
  // The order of the tests matters: the range check keeps the index inside the vector, and then
  // the set's own id tells whether the slot was filled. An id above 31 in the slot marks it as
  // empty.
  if (id > 31 || m_sps[id].seq_parameter_set_id() > 31) return nullptr;
  return &m_sps[id];
}

const CmParsedVideoStreamUnitH264PictureParameterSet* CmVideoParserH264StateHolder::FindPPS(uint32_t id) const {
  if (id > 255 || m_pps[id].pic_parameter_set_id() > 255) return nullptr;
  return &m_pps[id];
}

// Type 5 (IDR slice) and type 6 (SEI, for a buffering period) may change the active SPS; other
// types get false and change nothing. For example, id 3 with type 1 is refused, with type 5 it
// becomes active. Whether slot 3 holds a set is not tested here but in GetActiveSPS.
bool CmVideoParserH264StateHolder::SetActiveSPS(uint32_t id, uint32_t type) {
  if (id > 31) {
    // Mode 0 reports a bad id by returning false, the other modes by throwing.
    if (m_parameters.m_mode == 0) return false;
    KV_PARSER_THROW(kSetSps, kPath, "Attempt to set SPS with ID out of legal range", kParserErrorRange);
  }
  if (type == 5 || type == 6) {
    m_active_sps = id;
    return true;
  }
  return false;
}

// Before the first activation the id is 9999, so the call ends in the first error. The second
// error means that the active id is legal but its slot is empty.
const CmParsedVideoStreamUnitH264SequenceParameterSet& CmVideoParserH264StateHolder::GetActiveSPS() const {
  if (m_active_sps > 31)
    KV_PARSER_THROW(kGetSps, kPath, "Attempt to get SPS with ID out of legal range", kParserErrorRange);
  if (m_sps[m_active_sps].seq_parameter_set_id() > 31)
    KV_PARSER_THROW(kGetSps, kPath, "Attempt to get SPS with ID that is not known by the parser", kParserErrorRange);
  return m_sps[m_active_sps];
}

const CmParsedVideoStreamUnitH264SequenceParameterSet& CmVideoParserH264StateHolder::GetSPSForPictureTiming() const {
  // With no active SPS and SPS 0 stored last, slot 0 is returned. After an activation the active
  // set wins, even when another SPS has been stored since.
  if (m_active_sps > 31 && m_last_stored_sps <= 31) return m_sps[m_last_stored_sps];
  return GetActiveSPS();
}

const CmParsedVideoStreamUnitH264PictureParameterSet& CmVideoParserH264StateHolder::GetActivePPS() const {
  if (m_active_pps > 255)
    KV_PARSER_THROW(kGetPps, kPath, "Attempt to get PPS with ID out of legal range", kParserErrorRange);
  if (m_pps[m_active_pps].pic_parameter_set_id() > 255)
    KV_PARSER_THROW(kGetPps, kPath, "Attempt to get PPS with ID that is not known by the parser", kParserErrorRange);
  return m_pps[m_active_pps];
}

// An id above 255 throws in every mode, unlike a bad SPS id, while an id whose slot is empty gives
// false in mode 0 and throws otherwise.
bool CmVideoParserH264StateHolder::SetActivePPS(uint32_t id, uint32_t type) {
  if (id > 255) KV_PARSER_THROW(kSetPps, kPath, "Attempt to get PPS with ID out of legal range", kParserErrorRange);
  if (m_pps[id].pic_parameter_set_id() > 255) {
    if (m_parameters.m_mode == 0) return false;
    KV_PARSER_THROW(kSetPps, kPath,
                    "Attempt to set a PPS active that doesnt exists. Either the read value is bad or a PPS has been lost",
                    kParserErrorRange);
  }
  if (id == m_active_pps) return true;
  const uint32_t sps_id = m_pps[id].seq_parameter_set_id();
  // Any picture may switch to another PPS of the active SPS; only an IDR picture (or a
  // buffering period) may bring in another SPS.
  if (sps_id != m_active_sps || m_active_sps > 31) {
    if (!SetActiveSPS(sps_id, type)) return false;
  }
  // Set after the SPS was accepted, so a refused switch leaves both active ids as they were.
  m_active_pps = id;
  return true;
}

// A difference in one field is enough to separate two pictures: headers that agree except for
// frame_num 4 and 5 belong to different ones. Two slices of one picture agree in all of these
// fields, while values that may vary between them, such as slice_qp_delta, are left out.
bool CmVideoParserH264StateHolder::IsSamePicture(const H264SliceHeader& a, const H264SliceHeader& b) {
  return a.m_pic_parameter_set_id == b.m_pic_parameter_set_id && a.m_frame_num == b.m_frame_num &&
         a.m_field_pic_flag == b.m_field_pic_flag && a.m_bottom_field_flag == b.m_bottom_field_flag &&
         a.m_idr_pic_id == b.m_idr_pic_id && a.m_pic_order_cnt_lsb == b.m_pic_order_cnt_lsb &&
         a.m_delta_pic_order_cnt_bottom == b.m_delta_pic_order_cnt_bottom &&
         a.m_delta_pic_order_cnt[0] == b.m_delta_pic_order_cnt[0] &&
         a.m_delta_pic_order_cnt[1] == b.m_delta_pic_order_cnt[1] && a.m_sp_for_switch_flag == b.m_sp_for_switch_flag &&
         a.m_slice_group_change_cycle == b.m_slice_group_change_cycle;
}

// Copies the state fields one by one. The parsed unit, picture size and user data that info can
// also carry are left out, so m_previous does not hold on to them.
void CmVideoParserH264StateHolder::CopyUnitInfo(const CmParsedUnitInfo& info) {
  m_previous.m_access_unit_position = info.m_access_unit_position;
  m_previous.m_parameter_set_id = info.m_parameter_set_id;
  m_previous.m_has_user_data = info.m_has_user_data;
  m_previous.m_is_vcl = info.m_is_vcl;
  m_previous.m_is_parameter_set = info.m_is_parameter_set;
  m_previous.m_is_idr = info.m_is_idr;
  m_previous.m_referenced_id = info.m_referenced_id;
  m_previous.m_irregular = info.m_irregular;
  m_previous.m_success = info.m_success;
}

// Reads the new unit's position from info and the old one from m_previous, so callers set the
// position first and record the unit afterwards. With the flag missing, mode 0 marks the unit
// irregular and lets it pass; other modes clear m_success and refuse it.
bool CmVideoParserH264StateHolder::ZeroByteRule(CmParsedUnitInfo& info, bool parameter_set) {
  if (m_zero_byte) return true;
  // The first unit of an access unit is exempt when the previous position was undetermined. In the
  // order slice, SPS, slice, the SPS is undetermined and was checked itself, so the second slice
  // needs no zero_byte.
  const bool applies = parameter_set || (info.m_access_unit_position == kAccessUnitFirst &&
                                         m_previous.m_access_unit_position != kAccessUnitUndetermined);
  if (!applies) return true;
  if (m_parameters.m_mode == 0) {
    info.m_irregular = true;
    return true;
  }
  info.m_success = false;
  return false;
}

// The commit step: from here on this unit is what the next one is judged by. Handlers call it
// last, after their refusals and throws.
bool CmVideoParserH264StateHolder::Accept(const CmParsedVideoStreamUnitH264& u, CmParsedUnitInfo& info) {
  CopyUnitInfo(info);
  m_previous_type = u.nal_unit_type();
  return true;
}

bool CmVideoParserH264StateHolder::SetSPSInState(const CmParsedVideoStreamUnitH264SequenceParameterSet& u,
                                                 CmParsedUnitInfo& info) {
  info.m_is_parameter_set = true;
  info.m_is_vcl = false;
  const uint32_t pp = m_previous.m_access_unit_position;
  // An SPS opens the stream or continues an access unit that so far has no slice. Right after a
  // slice it is undetermined, and it stays so for further parameter sets, until an SEI, a
  // delimiter or a slice starts the new access unit.
  if (pp == kAccessUnitStreamStart)
    info.m_access_unit_position = kAccessUnitFirst;
  else if (pp == kAccessUnitFirst && !m_previous.m_is_vcl)
    info.m_access_unit_position = kAccessUnitContinues;
  else if (pp == kAccessUnitContinues && (m_previous_type == 6 || IsParameterSet(m_previous_type)))
    info.m_access_unit_position = kAccessUnitContinues;
  else
    info.m_access_unit_position = kAccessUnitUndetermined;
  // Checked before the store, so a refused SPS does not replace the one kept under its id.
  if (!ZeroByteRule(info, true)) return false;
  if (u.seq_parameter_set_id() > 31)
    KV_PARSER_THROW("NmMediaProcessing::CmVideoParserH264StateHolder::SetSPSInState", kPath,
                    "Attempt to store SPS with ID out of legal range", kParserErrorRange);
  // Overwrites an earlier SPS with the same id; the active id is not touched.
  m_sps[u.seq_parameter_set_id()] = u;
  m_last_stored_sps = u.seq_parameter_set_id();
  return Accept(u, info);
}

// Follows the same position rules as SetSPSInState. The SPS named by the PPS is not looked up, so
// a PPS may arrive before its SPS.
bool CmVideoParserH264StateHolder::SetPPSInState(const CmParsedVideoStreamUnitH264PictureParameterSet& u,
                                                 CmParsedUnitInfo& info) {
  info.m_is_parameter_set = true;
  info.m_is_vcl = false;
  const uint32_t pp = m_previous.m_access_unit_position;
  if (pp == kAccessUnitStreamStart)
    info.m_access_unit_position = kAccessUnitFirst;
  else if (pp == kAccessUnitFirst && !m_previous.m_is_vcl)
    info.m_access_unit_position = kAccessUnitContinues;
  else if (pp == kAccessUnitContinues && (m_previous_type == 6 || IsParameterSet(m_previous_type)))
    info.m_access_unit_position = kAccessUnitContinues;
  else
    info.m_access_unit_position = kAccessUnitUndetermined;
  if (!ZeroByteRule(info, true)) return false;
  if (u.pic_parameter_set_id() > 255)
    KV_PARSER_THROW("NmMediaProcessing::CmVideoParserH264StateHolder::SetPPSInState", kPath,
                    "Attempt to store PPS with ID out of legal range", kParserErrorRange);
  m_pps[u.pic_parameter_set_id()] = u;
  return Accept(u, info);
}

uint32_t CmVideoParserH264StateHolder::SlicePosition(const H264SliceHeader& h, bool partition) const {
  const uint32_t pp = m_previous.m_access_unit_position;
  const uint32_t pt = m_previous_type;
  // Types 1 and 5 count as one kind, so a type 1 slice after a type 5 slice is still decided by
  // the headers.
  const uint32_t same_type_as_previous = partition ? (pt == 2) : IsSlice(pt);
  if (!partition) {
    if (pp == kAccessUnitStreamStart) return kAccessUnitFirst;
    // The parameter sets before this slice already belong to its access unit. When their position
    // was undetermined, the slice falls through to the type test below and comes out as first.
    if (IsParameterSet(pt) && (pp == kAccessUnitFirst || pp == kAccessUnitContinues)) return kAccessUnitContinues;
  }
  if (IsSeiOrAud(pt)) return kAccessUnitContinues;
  if (!same_type_as_previous) return kAccessUnitFirst;
  // A redundant slice repeats part of a picture already begun, so it cannot start an access unit.
  // The range check comes first because m_active_pps is 9999 until a PPS is active.
  if (m_active_pps <= 255 && m_pps[m_active_pps].redundant_pic_cnt_present_flag() && h.m_redundant_pic_cnt != 0)
    return kAccessUnitContinues;
  if (IsSamePicture(h, m_previous_slice_header)) return kAccessUnitContinues;
  return kAccessUnitFirst;
}

bool CmVideoParserH264StateHolder::SetSliceInState(const CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning& u,
                                                   CmParsedUnitInfo& info) {
  info.m_is_parameter_set = false;
  info.m_is_vcl = true;
  info.m_access_unit_position = SlicePosition(u.GetSliceHeader(), false);
  // A refused slice leaves the previous header alone, or the next slice of a new picture
  // would be taken for a continuation of the refused one.
  if (!ZeroByteRule(info, false)) return false;
  m_previous_slice_header = u.GetSliceHeader();
  CopyUnitInfo(info);
  // Set for an IDR slice and left alone otherwise, so a caller that reuses info clears the flag
  // before each unit.
  if (u.nal_unit_type() == 5) info.m_is_idr = true;
  m_previous_type = u.nal_unit_type();
  return true;
}

bool CmVideoParserH264StateHolder::SetPartitionAInState(const CmParsedVideoStreamUnitH264SliceDataPartitionA& u,
                                                        CmParsedUnitInfo& info) {
  info.m_is_parameter_set = false;
  info.m_is_vcl = true;
  info.m_access_unit_position = SlicePosition(u.GetSliceHeader(), true);
  if (!ZeroByteRule(info, false)) return false;
  m_previous_slice_header = u.GetSliceHeader();
  return Accept(u, info);
}

// Partitions B and C belong to the slice that a partition A began and carry no full slice header,
// so there is nothing to compare and the saved header stays.
bool CmVideoParserH264StateHolder::SetPartitionBCInState(const CmParsedVideoStreamUnitH264& u, CmParsedUnitInfo& info) {
  info.m_is_parameter_set = false;
  info.m_is_vcl = true;
  info.m_access_unit_position = kAccessUnitContinues;
  return Accept(u, info);
}

bool CmVideoParserH264StateHolder::SetSEIInState(const CmParsedVideoStreamUnitH264& u, CmParsedUnitInfo& info) {
  info.m_is_parameter_set = false;
  info.m_is_vcl = false;
  const uint32_t pp = m_previous.m_access_unit_position;
  // An SEI continues what an SEI, a delimiter or a parameter set of known position began. After a
  // slice, or as the first unit of the stream, it starts a new access unit.
  if (IsSeiOrAud(m_previous_type) ||
      ((pp == kAccessUnitFirst || pp == kAccessUnitContinues) && IsParameterSet(m_previous_type)))
    info.m_access_unit_position = kAccessUnitContinues;
  else
    info.m_access_unit_position = kAccessUnitFirst;
  if (!ZeroByteRule(info, false)) return false;
  return Accept(u, info);
}

bool CmVideoParserH264StateHolder::SetAUDInState(const CmParsedVideoStreamUnitH264& u, CmParsedUnitInfo& info) {
  // Thrown before info or the stored state is changed, and in every mode.
  if (IsSeiOrAud(m_previous_type))
    KV_PARSER_THROW("NmMediaProcessing::CmVideoParserH264StateHolder::SetAUDInState", kPath, kNoPicture,
                    kParserErrorPosition);
  info.m_is_parameter_set = false;
  info.m_is_vcl = false;
  const uint32_t pp = m_previous.m_access_unit_position;
  if ((pp == kAccessUnitFirst || pp == kAccessUnitContinues) && IsParameterSet(m_previous_type))
    info.m_access_unit_position = kAccessUnitContinues;
  else
    info.m_access_unit_position = kAccessUnitFirst;
  if (!ZeroByteRule(info, false)) return false;
  return Accept(u, info);
}

bool CmVideoParserH264StateHolder::SetEOSeqInState(const CmParsedVideoStreamUnitH264& u, CmParsedUnitInfo& info) {
  // An end of sequence is accepted directly after a type 1 or type 5 slice and nowhere else.
  if (!IsSlice(m_previous_type))
    KV_PARSER_THROW("NmMediaProcessing::CmVideoParserH264StateHolder::SetEOSeqInState", kPath, kBadEnd,
                    kParserErrorPosition);
  info.m_is_parameter_set = false;
  info.m_is_vcl = false;
  info.m_access_unit_position = kAccessUnitContinues;
  return Accept(u, info);
}

bool CmVideoParserH264StateHolder::SetEOStreamInState(const CmParsedVideoStreamUnitH264& u, CmParsedUnitInfo& info) {
  // Looser than the end of sequence: an end of stream may also follow other units, such as an end
  // of sequence.
  if (IsSeiOrAud(m_previous_type))
    KV_PARSER_THROW("NmMediaProcessing::CmVideoParserH264StateHolder::SetEOStreamInState", kPath, kBadEnd,
                    kParserErrorPosition);
  info.m_is_parameter_set = false;
  info.m_is_vcl = false;
  info.m_access_unit_position = kAccessUnitContinues;
  return Accept(u, info);
}

bool CmVideoParserH264StateHolder::SetOtherUnitInState(const CmParsedVideoStreamUnitH264& u, CmParsedUnitInfo& info) {
  info.m_is_parameter_set = false;
  info.m_is_vcl = false;
  info.m_access_unit_position = kAccessUnitContinues;
  return Accept(u, info);
}

}  // namespace NmMediaProcessing
