// The log keeps no file open: every write opens, appends and closes.
#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "../env/du.h"
#include "../os/os.h"

namespace {

// Both settings are looked up in the store on every call, so a change there counts from the next
// message on. With neither set, the log is off and the level is 7.
int LogLevel() { return DuEnvIntOr("LOG_LEVEL", 7); }
bool LogOn() { return DuEnvIntOr("LOG_ENABLE", 0) == 1; }

FILE* OpenLog() {
  char name[kKorvaneLogNameSize];
  KorvaneLogFileName(name);
  return std::fopen(name, "a");
}

void AppendV(const char* format, va_list args) {
  FILE* file = OpenLog();
  // A log that cannot be opened drops the message without a word, so tracing never makes the
  // traced call fail.
  if (!file) return;
  std::vfprintf(file, format, args);
  std::fclose(file);
}

}  // namespace

// The buffer must hold kKorvaneLogNameSize characters. With the pid setting at 1 and process 42
// the name is korvane_log_42.txt; if the pid cannot be read, the plain name is used.
void KorvaneLogFileName(char* buffer) {
  int32_t pid = 0;
  if (DuEnvIntOr("LOG_ADD_PID_TO_FILENAME", 0) == 1 && OsGetProcessId(&pid) == 0)
    std::snprintf(buffer, kKorvaneLogNameSize, "korvane_log_%d.txt", pid);
  else
    std::snprintf(buffer, kKorvaneLogNameSize, "korvane_log.txt");
  const char* folder = nullptr;
  if (DuEnvGetString("LOG_PATH", &folder) == kDuOk && folder && *folder) OsJoinPath(buffer, folder);
}

// Tests neither the switch nor the level, so the caller asks KorvaneLogEnabled first.
void KorvaneLogPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendV(format, args);
  va_end(args);
}

// The level counts only when test_level is 1: with LOG_LEVEL 3, level 4 gives 0 for test_level 1
// but 1 for test_level 0.
int KorvaneLogEnabled(int level, int test_level) {
  if (!LogOn()) return 0;
  return (test_level != 1 || LogLevel() >= level) ? 1 : 0;
}

void KorvaneLogEnter(const char* name) { KorvaneLogPrintf("--> %s()", name); }

void KorvaneLogMessage(int level, const char* format, ...) {
  if (!LogOn() || LogLevel() < level) return;
  va_list args;
  va_start(args, format);
  AppendV(format, args);
  va_end(args);
}

void KorvaneLogLeave(int level, KorvaneReturnCode code, const char* name) {
  if (code == KORVANE_RETURN_OK) {
    KorvaneLogMessage(level, "<-- %s()\n", name);
    return;
  }
  const char* text = nullptr;
  KorvaneGetErrorText(code, &text);
  // Failures go out at level 0, whatever level the caller passed, so a low LOG_LEVEL hides
  // successful exits before it hides errors.
  KorvaneLogMessage(0, "<-- %s() - %s (%d)\n", name, text, code);
}

KorvaneReturnCode KorvaneLogStart() {
  if (!LogOn()) return KORVANE_RETURN_OK;
  FILE* file = OpenLog();
  if (!file) return KORVANE_RETURN_CANNOT_OPEN_FILE;
  std::time_t now = std::time(nullptr);
  char stamp[32] = "";
  struct tm local;
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%a %b %e %H:%M:%S %Y", &local);
  std::fprintf(file, "\n===== %s\n", stamp);
  // Buffered text may reach the disk only at fclose, so its result decides whether the start line
  // was written.
  return std::fclose(file) == 0 ? KORVANE_RETURN_OK : KORVANE_RETURN_CANNOT_OPEN_FILE;
}

void KorvaneLogEnvironment() {
  if (!LogOn()) return;
  FILE* file = OpenLog();
  if (!file) return;
  std::fputs("===== begin korvane environment =====\n", file);
  DuEnvPrint(file);
  std::fputs("===== end korvane environment   =====\n", file);
  std::fclose(file);
}
