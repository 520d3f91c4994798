// The parser's working object: the bit reader, the state holder and the payload parsers.
#pragma once

#include <cstdint>
#include <memory>

#include "byte_source.h"
#include "parameter_sets.h"
#include "parser_types.h"
#include "reader_utility.h"
#include "sei_units.h"
#include "state_holder.h"

namespace NmMediaProcessing {

// Payload parsers share m_reader and take no position argument, so each one starts at the bit
// where the previous read ended and their call order must follow the stream syntax. Reader
// failures arrive as CmVideoParserError exceptions, not through the bool results.
class CmVideoParserH264Implementation {
 public:
  bool ParseUnit(const CmByteSource& source, CmParsedUnitInfo& info);
  // Parameters are handed on to the state holder as well; setting m_parameters alone would leave
  // the two working in different modes.
  void SetParameters(const CmVideoParserParameters& p) {
    m_parameters = p;
    m_state.SetParameters(p);
  }
  const CmVideoParserParameters& GetParameters() const { return m_parameters; }
  const CmVideoParserH264StateHolder& GetStateHolder() const { return m_state; }
  bool GetZeroByteFlag() const { return m_zero_byte; }

  bool ParseNALAnnexBData();
  bool ParseSequenceParametersSetRBSP(CmParsedVideoStreamUnitH264SequenceParameterSet& u, CmParsedUnitInfo& info);
  // Takes the abstract list, so one method can serve both sizes; GetSize() gives 16 or 64, and
  // SetValue does not check its index.
  bool ParseScalingList(CmH264ScalingList& list);
  bool ParseVideoUsabilityInformation(H264VuiParameters& vui);
  bool ParseHRDParameters(H264HrdParameters& hrd);
  bool ParseSequenceParametersSetExtensionRBSP(CmParsedVideoStreamUnitH264SequenceParameterSetExtension& u);
  bool ParsePictureParametersSetRBSP(CmParsedVideoStreamUnitH264PictureParameterSet& u, CmParsedUnitInfo& info);

  bool ParseSEIRBSP(CmParsedVideoStreamUnitH264SupplementalEnhancementInformation& u, CmParsedUnitInfo& info);
  bool ParseSEIMessage(CmParsedVideoStreamUnitH264SupplementalEnhancementInformation& u, CmParsedUnitInfo& info);
  // Equals compares the dynamic type, so the class put in holder for a type has to be the one the
  // SEI unit's Load creates, or a reloaded message would never equal the parsed one.
  bool ParseSEIPayload(std::unique_ptr<CmH264SupplementalEnhancementInformationMessage>& holder, uint32_t type,
                       uint32_t size, CmParsedUnitInfo& info);
  bool ParseSEIMessageBufferingPeriod(CmH264SEIMessageBufferingPeriod& m);
  bool ParseSEIMessagePicTiming(CmH264SEIMessagePicTiming& m);
  // The payload has no count of its own, so size is needed: 16 UUID bytes come first, and a size
  // of 20 leaves 4 data bytes.
  bool ParseSEIMessageUserDataUnregistered(CmH264SEIMessageUserDataUnregistered& m, uint32_t size);

  bool ParseSliceLayerWithoutPartitioningRBSP(CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning& u,
                                              CmParsedUnitInfo& info);
  bool ParseSliceDataPartitionARBSP(CmParsedVideoStreamUnitH264SliceDataPartitionA& u, CmParsedUnitInfo& info);
  bool ParseSliceDataPartitionBCRBSP(CmParsedVideoStreamUnitH264SliceDataPartitionBC& u);
  bool ParseAccessUnitDelimiterRBSP(CmParsedVideoStreamUnitH264AccessUnitDelimiter& u);
  bool ParseSliceHeader(H264SliceHeader& h, CmParsedUnitInfo& info);
  bool ParseRefPicListReordering(H264SliceHeader& h);
  bool ParsePredWeightTable(H264SliceHeader& h);
  bool ParseDecRefPicMarking();

  // Smallest n with 2^n >= x (0 for x = 0).
  static uint32_t CeilLog2(uint64_t x);
  // Bits of slice_group_change_cycle: Ceil(Log2(PicSizeInMapUnits / SliceGroupChangeRate + 1)),
  // the division exact.
  static uint32_t SliceGroupChangeCycleBits(uint64_t pic_size_in_map_units, uint64_t change_rate);

 private:
  // True for modes 0 and 1, false from 2 upwards.
  bool Checks() const { return m_parameters.m_mode < 2; }
  void FillPictureSize(CmParsedUnitInfo& info);

  // Keeps pointers into the attached source and makes no copy, so the source must outlive the
  // reads.
  CmReaderUtility m_reader;
  CmVideoParserH264StateHolder m_state;
  CmVideoParserParameters m_parameters;
  uint32_t m_nal_ref_idc = 0;
  uint32_t m_nal_unit_type = 0;
  bool m_zero_byte = false;
};

}  // namespace NmMediaProcessing
