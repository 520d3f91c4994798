/*
 * Passes one constant record of version strings and the caller's four output pointers to
 * KvVersionInfo.
 */
#include "ri_version.h"

#include "../api/version_info.h"

namespace {
constexpr KvVersion kRiVersion = {"3", "1", "3", "VOV, ZUV", "3.1.3 (built on May 14 2009 15:09:16)"};
}

const char* RiGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kRiVersion, major, minor, build, name);
}
