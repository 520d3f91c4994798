// Environment-store exports and the two exports that only log.
#include "../env/du.h"
#include "frame.h"

extern "C" KORVANE_API KorvaneReturnCode KorvaneEnvSet(const char* name, const char* value) {
  static const char* const kName = "KorvaneEnvSet";
  KORVANE_ENTER(0, kName, 4);
  if (!value) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 4);
  int rc = DuEnvSetString(name, value);
  KorvaneReturnCode code = rc == kDuOk ? KORVANE_RETURN_OK
                           : rc == kDuNoMemory ? KORVANE_RETURN_OUT_OF_MEMORY
                           : rc == kDuBadName  ? KORVANE_RETURN_ILLEGAL_VARIABLE_NAME
                                               : KORVANE_RETURN_INTERNAL_ERROR;
  return KorvaneLeave(0, code, kName, 4);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneEnvGet(const char* name, const char** value) {
  static const char* const kName = "KorvaneEnvGet";
  KORVANE_ENTER(0, kName, 4);
  if (!value) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 4);
  int rc = DuEnvGetString(name, value);
  KorvaneReturnCode code = rc == kDuOk          ? KORVANE_RETURN_OK
                           : rc == kDuBadName   ? KORVANE_RETURN_ILLEGAL_VARIABLE_NAME
                           : rc == kDuUndefined ? KORVANE_RETURN_UNDEFINED_VARIABLE
                                                : KORVANE_RETURN_INTERNAL_ERROR;
  return KorvaneLeave(0, code, kName, 4);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneEnvSave(const char* file_name) {
  static const char* const kName = "KorvaneEnvSave";
  KORVANE_ENTER(0, kName, 4);
  int rc = DuEnvSave(file_name);
  KorvaneReturnCode code = rc == kDuOk            ? KORVANE_RETURN_OK
                           : rc == kDuNoFileName  ? KORVANE_RETURN_ILLEGAL_FILENAME
                           : rc == kDuCannotOpen  ? KORVANE_RETURN_CANNOT_OPEN_FILE
                                                  : KORVANE_RETURN_INTERNAL_ERROR;
  return KorvaneLeave(0, code, kName, 4);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneStoreData() {
  static const char* const kName = "KorvaneStoreData";
  KORVANE_ENTER(0, kName, 4);
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 4);
}

extern "C" KORVANE_API KorvaneReturnCode KorvanePrintMemoryUsage() {
  static const char* const kName = "KorvanePrintMemory";
  KorvaneEnter(0, kName, 4);
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 4);
}
