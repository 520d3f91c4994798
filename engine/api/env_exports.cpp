// Environment-store exports and the two exports that only log.
#include <climits>

#include "../env/du.h"
#include "frame.h"

// Stores value under name through DuEnvSetString and turns the store's result into an export code.
// A null pointer is refused before the store is touched, while an empty string passes this test
// and is left for the store to judge.
extern "C" KORVANE_API KorvaneReturnCode KorvaneEnvSet(const char* name, const char* value) {
  static const char* const kName = "KorvaneEnvSet";
  KORVANE_ENTER(0, kName, 4);
  if (!name || !value) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 4);
  int rc = DuEnvSetString(name, value);
  // Codes not listed in this chain fall through to KORVANE_RETURN_INTERNAL_ERROR, so a new store
  // code needs its own arm to reach callers distinctly.
  KorvaneReturnCode code = rc == kDuOk ? KORVANE_RETURN_OK
                           : rc == kDuNoMemory ? KORVANE_RETURN_OUT_OF_MEMORY
                           : rc == kDuBadName  ? KORVANE_RETURN_ILLEGAL_VARIABLE_NAME
                                               : KORVANE_RETURN_INTERNAL_ERROR;
  return KorvaneLeave(0, code, kName, 4);
}

// The value is copied out under the store's lock: a text handed out of the store itself
// would be the caller's to read while another thread sets the variable again.
extern "C" KORVANE_API KorvaneReturnCode KorvaneEnvGet(const char* name, char* value, int32_t* length) {
  static const char* const kName = "KorvaneEnvGet";
  KORVANE_ENTER(0, kName, 4);
  if (!name || !length) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 4);
  // On entry *length is the room in value. Zero or a negative number becomes capacity 0, since
  // casting -1 straight to size_t would give a huge capacity.
  const size_t capacity = *length > 0 ? static_cast<size_t>(*length) : 0;
  size_t needed = 0;
  int rc = DuEnvCopyString(name, value, capacity, &needed);
  // Written on kDuTooSmall as well, so a caller can read the needed size and call again with a
  // larger buffer. After other failures *length keeps the caller's number.
  if (rc == kDuOk || rc == kDuTooSmall)
    *length = needed > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(needed);
  KorvaneReturnCode code = rc == kDuOk          ? KORVANE_RETURN_OK
                           : rc == kDuTooSmall  ? KORVANE_RETURN_BUFFER_SIZE_TOO_SMALL
                           : rc == kDuBadName   ? KORVANE_RETURN_ILLEGAL_VARIABLE_NAME
                           : rc == kDuUndefined ? KORVANE_RETURN_UNDEFINED_VARIABLE
                                                : KORVANE_RETURN_INTERNAL_ERROR;
  return KorvaneLeave(0, code, kName, 4);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneEnvSave(const char* file_name) {
  static const char* const kName = "KorvaneEnvSave";
  KORVANE_ENTER(0, kName, 4);
  // The name is passed on without a null test, so this export never answers
  // KORVANE_RETURN_ILLEGAL_NULL_POINTER.
  int rc = DuEnvSave(file_name);
  KorvaneReturnCode code = rc == kDuOk            ? KORVANE_RETURN_OK
                           : rc == kDuNoFileName  ? KORVANE_RETURN_ILLEGAL_FILENAME
                           : rc == kDuCannotOpen  ? KORVANE_RETURN_CANNOT_OPEN_FILE
                                                  : KORVANE_RETURN_INTERNAL_ERROR;
  return KorvaneLeave(0, code, kName, 4);
}

// Takes no data and changes none; its only failure is an uninitialised library.
extern "C" KORVANE_API KorvaneReturnCode KorvaneStoreData() {
  static const char* const kName = "KorvaneStoreData";
  KORVANE_ENTER(0, kName, 4);
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 4);
}

// Calls KorvaneEnter directly instead of KORVANE_ENTER, so it returns OK even before the library
// is initialised.
extern "C" KORVANE_API KorvaneReturnCode KorvanePrintMemoryUsage() {
  static const char* const kName = "KorvanePrintMemory";
  KorvaneEnter(0, kName, 4);
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 4);
}
