// The intermediate results of the last recognition of a data handle: the XML text, and the
// per-position symbols of one reading.
#include <cstdlib>

#include "../readimage/result_records.h"
#include "../readimage/ri_xml.h"
#include "data_object.h"
#include "frame.h"

namespace {

constexpr int kLevel = 4;

// Turns the fault number for an area and reading pair into an export code: 0 is a valid pair, 1
// blames the area, and whatever else blames the reading.
KorvaneReturnCode IndexCode(const RecognitionResult* result, int32_t area, int32_t reading) {
  switch (RiIntermediateIndexFault(result, area, reading)) {
    case 0: return KORVANE_RETURN_OK;
    case 1: return KORVANE_RETURN_ILLEGAL_AREA_INDEX;
    default: return KORVANE_RETURN_ILLEGAL_ALTERNATIVE_INDEX;
  }
}

}  // namespace

extern "C" {

// Hands out the handle's own XML text, not a copy, so *text points into storage kept in
// d->intermediate.
KORVANE_API KorvaneReturnCode KorvaneGetIntermediateRecognitionResults(KorvaneData d, const char** text) {
  static const char* const kName = "KorvaneGetIntermediateRecognitionResults";
  KORVANE_ENTER(0, kName, kLevel);
  if (!KorvaneHandleValid(d)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_DATA, kName, kLevel);
  if (!text) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, kLevel);
  // The text is built on the first call and kept; later calls skip the writer and return the same
  // pointer. Code that replaces d->result must also clear d->intermediate, or the old text would
  // be returned.
  if (!d->intermediate && RiWriteResultsXml(d->result, &d->intermediate) != 0) {
    *text = nullptr;
    return KorvaneLeave(0, KORVANE_RETURN_OUT_OF_MEMORY, kName, kLevel);
  }
  *text = d->intermediate;
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, kLevel);
}

KORVANE_API KorvaneReturnCode KorvaneGetIntermediateNofPositions(KorvaneData d, int32_t area, int32_t reading,
                                                                 int32_t* count) {
  static const char* const kName = "KorvaneGetIntermediateNofPositions";
  KorvaneEnter(0, kName, kLevel);
  // Returns directly where KORVANE_ENTER would go through KorvaneLeave, so an uninitialised call
  // gets no exit line and no error handler report.
  if (!KorvaneIsInitialized()) return KORVANE_RETURN_LIB_NOT_INITIALIZED;
  if (!KorvaneHandleValid(d)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_DATA, kName, kLevel);
  if (!count) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, kLevel);
  // The lookup only says that it failed; IndexCode then examines the same indices to find which
  // one to report. The count is set to -1 so that it can't be taken for a real number of
  // positions.
  if (RiGetIntermediateNofPositions(d->result, area, reading, count) != 0) {
    *count = -1;
    return KorvaneLeave(0, IndexCode(d->result, area, reading), kName, kLevel);
  }
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, kLevel);
}

KORVANE_API KorvaneReturnCode KorvaneGetIntermediatePositionResults(KorvaneData d, int32_t area, int32_t reading,
                                                                    int32_t position, char* symbol, int32_t* used,
                                                                    int32_t* confidence) {
  static const char* const kName = "KorvaneGetIntermediatePositionResults";
  KorvaneEnter(0, kName, kLevel);
  if (!KorvaneIsInitialized()) return KORVANE_RETURN_LIB_NOT_INITIALIZED;
  if (!KorvaneHandleValid(d)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_DATA, kName, kLevel);
  if (!symbol || !used || !confidence) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, kLevel);
  // Area and reading are tested before the lookup, because its failure is reported as a bad
  // position. Without this order, a wrong area would come back as
  // KORVANE_RETURN_ILLEGAL_CHARACTER_INDEX.
  const KorvaneReturnCode index_rc = IndexCode(d->result, area, reading);
  if (index_rc != KORVANE_RETURN_OK) return KorvaneLeave(0, index_rc, kName, kLevel);
  if (RiGetIntermediatePositionResults(d->result, area, reading, position, symbol, used, confidence) != 0)
    return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_CHARACTER_INDEX, kName, kLevel);
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, kLevel);
}

}  // extern "C"
