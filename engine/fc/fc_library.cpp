/*
 * Reports the version data and gates a one-time start-up: the first call whose version strings
 * match reads the configuration and sets g_started, after which further calls return 0 at once
 * without looking at their arguments.
 */
#include "fc_library.h"

#include <cstring>

#include "../api/version_info.h"
#include "fc_records.h"

namespace {
constexpr KvVersion kFcVersion = {"8", "0", "24", "FC-module with ACE, GLE", "8.0.24 (built on Apr 15 2009 09:07:52)"};
int g_started = 0;
}  // namespace

const char* FcGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kFcVersion, major, minor, build, name);
}

int FcInitialize(const char* major, const char* minor) {
  if (g_started) return 0;
  // Two bytes each, so "80" or "8x" do not pass for "8".
  if (!major || !minor || std::memcmp(major, "8", 2) != 0 || std::memcmp(minor, "0", 2) != 0) return 15;
  FcReadConfiguration();
  g_started = 1;
  return 0;
}
