// The version-info convention every internal library and country module follows.
#pragma once

struct KvVersion {
  const char* major;
  const char* minor;
  const char* build;
  const char* name;
  const char* text;  // "<major>.<minor>.<build> (built on <date> <time>)"
};

inline const char* KvVersionInfo(const KvVersion& v, const char** major, const char** minor,
                                 const char** build, const char** name) {
  if (major) *major = v.major;
  if (minor) *minor = v.minor;
  if (build) *build = v.build;
  if (name) *name = v.name;
  return v.text;
}

// Number of '.' among the leading characters that text and reference share.
// Libraries accept a caller whose expected version agrees with theirs through
// the second dot (same major and minor, any build).
inline int KvVersionAgreedDots(const char* text, const char* reference) {
  if (!text || !reference) return 0;
  int dots = 0;
  for (; *text && *reference && *text == *reference; ++text, ++reference)
    if (*text == '.') ++dots;
  return dots;
}

inline bool KvVersionAgrees(const char* text, const char* reference) {
  return text && *text && KvVersionAgreedDots(text, reference) >= 2;
}
