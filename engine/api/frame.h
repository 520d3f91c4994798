// The frame every export runs in: entry line, initialised test, handle tests,
// and one common exit that logs and reports failures to the error handler.
#pragma once

#include "korvane.h"

int KorvaneIsInitialized();
void KorvaneSetInitializedFlag(int value);

KorvaneReturnCode KorvaneLeave(int silent, KorvaneReturnCode code, const char* name, int level);
KorvaneReturnCode KorvaneDbReturnCode(int internal_code);

// Writes "--> name()\n" (two appends) when the level is enabled and the call is not silent.
void KorvaneEnter(int silent, const char* name, int level);

// A handle is valid while its first field holds its own address.
template <class T>
inline bool KorvaneHandleValid(const T* handle) {
  return handle != nullptr && handle->self == handle;
}

// Common shape of a level-4 export that needs the library initialised.
#define KORVANE_ENTER(silent, name, level)                                     \
  KorvaneEnter((silent), (name), (level));                                     \
  if (!KorvaneIsInitialized())                                                 \
    return KorvaneLeave((silent), KORVANE_RETURN_LIB_NOT_INITIALIZED, (name), (level))
