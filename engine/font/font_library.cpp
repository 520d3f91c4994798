#include "font_library.h"

#include "../api/version_info.h"

namespace {
constexpr KvVersion kFontVersion = {"2", "0", "0", "Font model library", "2.0.0 (built on May 14 2009 15:09:08)"};
constexpr KvVersion kMatchVersion = {"2", "0", "2", "no information available",
                                     "2.0.2 (built on May 14 2009 15:09:07)"};
int g_initialized = 0;
}  // namespace

const char* FontGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kFontVersion, major, minor, build, name);
}

const char* MatchGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kMatchVersion, major, minor, build, name);
}

int FontInitialize(const char* version, const char*) {
  if (g_initialized) return 0;
  if (!KvVersionAgrees(version, "2.0.0")) return 1;
  g_initialized = 1;
  return 0;
}

int FontFinalize() {
  g_initialized = 0;
  return 0;
}

int FontFreeTemplates() { return 0; }
