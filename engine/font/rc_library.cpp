#include <cstring>

#include "../api/version_info.h"
#include "font_library.h"

namespace {
constexpr KvVersion kRcVersion = {"2", "0", "0", "RC 2.0.0: character recognizer",
                                  "2.0.0 (built on May 14 2009 15:09:06)"};
int g_initialized = 0;
}  // namespace

const char* RcGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kRcVersion, major, minor, build, name);
}

int RcInitialize(const char* major, const char* minor, const char*) {
  if (g_initialized) return 0;
  if (!major || !minor || std::strcmp(major, "2") != 0 || std::strcmp(minor, "0") != 0) return 4;
  g_initialized = 1;
  return 0;
}

int RcFinalize() {
  g_initialized = 0;
  return 0;
}
