// The parser's parameters and its per-unit result record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "parsed_unit.h"

namespace NmMediaProcessing {

struct CmVideoParserParameters {
  uint32_t m_mode = 0;  // 0 lenient, 1 strict, 2 and above: no range checks
  bool m_keep_units = false;
  bool m_copy_user_data = false;
  bool m_report_picture_size = false;
};

struct CmPictureSize {
  uint32_t m_width = 0;
  uint32_t m_height = 0;
};

// Positions of a unit in its access unit.
enum : uint32_t {
  kAccessUnitFirst = 0,
  kAccessUnitContinues = 1,
  kAccessUnitUndetermined = 2,
  kAccessUnitStreamStart = 3,
};

struct CmParsedUnitInfo {
  std::unique_ptr<ImParsedVideoStreamUnit> m_unit;
  std::unique_ptr<std::vector<uint8_t>> m_user_data;
  std::unique_ptr<CmPictureSize> m_picture_size;
  uint32_t m_access_unit_position = kAccessUnitUndetermined;
  bool m_is_vcl = false;
  bool m_is_parameter_set = false;
  bool m_success = false;
  bool m_is_idr = false;
  bool m_has_user_data = false;
  bool m_irregular = false;
  int32_t m_parameter_set_id = -1;
  uint32_t m_parameter_set_kind = 0;
  int32_t m_referenced_id = -1;
  uint32_t m_unit_category = 0;
};

}  // namespace NmMediaProcessing
