/*
 * Hands one constant version record and the caller's four output pointers to KvVersionInfo and
 * returns its result.
 */
#include "segment_version.h"

#include "../api/version_info.h"

namespace {
constexpr KvVersion kSegmentVersion = {"4", "0", "0", "Segment library", "4.0.0 (built on Apr 29 2009 14:45:43)"};
}

const char* SegmentGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kSegmentVersion, major, minor, build, name);
}
