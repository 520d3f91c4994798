/*
 * Keeps the process-wide error handler and the initialized flag, and gives API functions their
 * common entry and exit. KorvaneEnter traces the call; KorvaneLeave logs the outcome, calls the
 * handler on failure and hands the code back, so a function can return its result directly. Calls
 * marked silent skip all of that. Return codes get their names from one table, which the log and
 * the default handler both use.
 */
#include "frame.h"

#include <cstdio>
#include <cstdlib>

#include "log.h"

namespace {

struct CodeText {
  KorvaneReturnCode code;
  const char* text;
};

#define KORVANE_RETURN_TEXT_ENTRY(name, value) {value, #name},
// Built from the same table macro as the codes, so a code added there gets its name here without
// further work.
constexpr CodeText kCodeTexts[] = {KORVANE_RETURN_CODE_TABLE(KORVANE_RETURN_TEXT_ENTRY)};
#undef KORVANE_RETURN_TEXT_ENTRY

KorvaneErrorHandler g_handler = nullptr;
void* g_user = nullptr;
int g_initialized = 0;

}  // namespace

// An unknown code yields the placeholder text and still returns OK, so callers can print the text
// without testing the result.
extern "C" KORVANE_API KorvaneReturnCode KorvaneGetErrorText(KorvaneReturnCode code, const char** text) {
  *text = "<INVALID RETURN CODE>";
  for (const CodeText& entry : kCodeTexts)
    if (entry.code == code) {
      *text = entry.text;
      break;
    }
  return KORVANE_RETURN_OK;
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneGetErrorHandler(KorvaneErrorHandler* handler, void** user) {
  if (!handler || !user) return KORVANE_RETURN_ILLEGAL_NULL_POINTER;
  *handler = g_handler;
  *user = g_user;
  return KORVANE_RETURN_OK;
}

// Null does not switch error handling off: it installs the default handler, after which the next
// failing call that is not silent ends the process. Before the first call here no handler is set
// and failures are only returned.
extern "C" KORVANE_API KorvaneReturnCode KorvaneSetErrorHandler(KorvaneErrorHandler handler, void* user) {
  if (handler) {
    g_handler = handler;
    g_user = user;
  } else {
    g_handler = KorvaneDefaultErrorHandler;
    g_user = nullptr;
  }
  return KORVANE_RETURN_OK;
}

// Installed on purpose by the caller: it keeps its documented behaviour and ends the process.
extern "C" KORVANE_API void KorvaneDefaultErrorHandler(int32_t code, const char* name, void*) {
  const char* text = nullptr;
  KorvaneGetErrorText(code, &text);
  std::fprintf(stderr, "Error, %s returns %s\n", name ? name : "", text);
  std::exit(1);
}

int KorvaneIsInitialized() { return g_initialized; }
void KorvaneSetInitializedFlag(int value) { g_initialized = value; }

KorvaneReturnCode KorvaneLeave(int silent, KorvaneReturnCode code, const char* name, int level) {
  if (silent) return code;
  KorvaneLogLeave(level, code, name);
  // The handler runs after the log line because it may not come back, as the default one does not.
  if (g_handler && code != KORVANE_RETURN_OK) g_handler(code, name, g_user);
  return code;
}

void KorvaneEnter(int silent, const char* name, int level) {
  if (silent) return;
  if (KorvaneLogEnabled(level, 1)) {
    KorvaneLogEnter(name);
    // KorvaneLogEnter leaves the line open, so it is ended here.
    KorvaneLogPrintf("\n");
  }
}

// The internal code is the index into the table, so the order of the entries must follow the
// internal numbering: 3 gives out of memory. Values below 0 or above 10 become an internal error.
KorvaneReturnCode KorvaneDbReturnCode(int internal_code) {
  static constexpr KorvaneReturnCode kMap[] = {
      KORVANE_RETURN_OK,           KORVANE_RETURN_ILLEGAL_VERSION,   KORVANE_RETURN_LIB_NOT_INITIALIZED,
      KORVANE_RETURN_OUT_OF_MEMORY, KORVANE_RETURN_ILLEGAL_FILENAME, KORVANE_RETURN_CANNOT_OPEN_FILE,
      KORVANE_RETURN_ILLEGAL_FILE_FORMAT, KORVANE_RETURN_ILLEGAL_DB, KORVANE_RETURN_ILLEGAL_NULL_POINTER,
      KORVANE_RETURN_ILLEGAL_DB_ENTRY, KORVANE_RETURN_ILLEGAL_SERIALIZATION};
  if (internal_code < 0 || internal_code >= static_cast<int>(sizeof kMap / sizeof kMap[0]))
    return KORVANE_RETURN_INTERNAL_ERROR;
  return kMap[internal_code];
}
