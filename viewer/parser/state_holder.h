// The parser's memory between units: stored parameter sets, the active ids, and the
// network-unit order rules that find access-unit boundaries.
#pragma once

#include <cstdint>
#include <vector>

#include "parameter_sets.h"
#include "parser_types.h"
#include "sei_units.h"

namespace NmMediaProcessing {

class CmVideoParserH264StateHolder {
 public:
  CmVideoParserH264StateHolder();

  void SetParameters(const CmVideoParserParameters& p) { m_parameters = p; }
  void SetZeroByteFlag(bool f) { m_zero_byte = f; }

  bool SetActiveSPS(uint32_t id, uint32_t nal_unit_type);
  const CmParsedVideoStreamUnitH264SequenceParameterSet& GetActiveSPS() const;
  bool SetActivePPS(uint32_t id, uint32_t nal_unit_type);
  const CmParsedVideoStreamUnitH264PictureParameterSet& GetActivePPS() const;
  // The SPS a picture timing message is read against: the active one, or before the first
  // activation the SPS stored last (the one its access unit sent), else the getter's error.
  const CmParsedVideoStreamUnitH264SequenceParameterSet& GetSPSForPictureTiming() const;
  uint32_t GetActiveSPSId() const { return m_active_sps; }
  uint32_t GetActivePPSId() const { return m_active_pps; }
  // A stored set by id, or null when the slot is empty or out of range.
  const CmParsedVideoStreamUnitH264SequenceParameterSet* FindSPS(uint32_t id) const;
  const CmParsedVideoStreamUnitH264PictureParameterSet* FindPPS(uint32_t id) const;

  bool SetSPSInState(const CmParsedVideoStreamUnitH264SequenceParameterSet& u, CmParsedUnitInfo& info);
  bool SetPPSInState(const CmParsedVideoStreamUnitH264PictureParameterSet& u, CmParsedUnitInfo& info);
  bool SetSliceInState(const CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning& u, CmParsedUnitInfo& info);
  bool SetPartitionAInState(const CmParsedVideoStreamUnitH264SliceDataPartitionA& u, CmParsedUnitInfo& info);
  bool SetPartitionBCInState(const CmParsedVideoStreamUnitH264& u, CmParsedUnitInfo& info);
  bool SetSEIInState(const CmParsedVideoStreamUnitH264& u, CmParsedUnitInfo& info);
  bool SetAUDInState(const CmParsedVideoStreamUnitH264& u, CmParsedUnitInfo& info);
  bool SetEOSeqInState(const CmParsedVideoStreamUnitH264& u, CmParsedUnitInfo& info);
  bool SetEOStreamInState(const CmParsedVideoStreamUnitH264& u, CmParsedUnitInfo& info);
  bool SetOtherUnitInState(const CmParsedVideoStreamUnitH264& u, CmParsedUnitInfo& info);

  static bool IsSamePicture(const H264SliceHeader& a, const H264SliceHeader& b);
  void CopyUnitInfo(const CmParsedUnitInfo& info);

  const CmParsedUnitInfo& GetPreviousUnit() const { return m_previous; }
  uint32_t GetPreviousUnitType() const { return m_previous_type; }

 private:
  // The zero_byte rule; false refuses the unit.
  bool ZeroByteRule(CmParsedUnitInfo& info, bool parameter_set);
  bool Accept(const CmParsedVideoStreamUnitH264& u, CmParsedUnitInfo& info);
  uint32_t SlicePosition(const H264SliceHeader& h, bool partition) const;

  uint32_t m_active_sps = 9999;
  uint32_t m_active_pps = 9999;
  std::vector<CmParsedVideoStreamUnitH264SequenceParameterSet> m_sps;
  std::vector<CmParsedVideoStreamUnitH264PictureParameterSet> m_pps;
  CmVideoParserParameters m_parameters;
  bool m_zero_byte = false;
  H264SliceHeader m_previous_slice_header;
  CmParsedUnitInfo m_previous;
  uint32_t m_previous_type = 11;
  uint32_t m_last_stored_sps = 9999;
};

}  // namespace NmMediaProcessing
