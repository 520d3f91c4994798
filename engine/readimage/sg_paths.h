// Readings of the segmentation graph: per expert, the paths from each line's first node to
// its last, combined line by line.
#pragma once

#include <cstdint>

#include "../env/du.h"

struct SgExpertRun;
struct SgPathSet;

struct SgPath {
  SgPathSet* set;
  DuArray* hypotheses;  // SgHypothesis*, reading order
};

struct SgPathSet {
  SgExpertRun* run;
  DuArray* paths;  // SgPath*, at most kSgMaxPaths
  int32_t expert;
};

constexpr int32_t kSgMaxPaths = 500;

// 0, or 3 when memory runs out or a walk fails.
int SgEnumeratePaths(SgExpertRun* run);
int SgLinePaths(SgExpertRun* run, int32_t expert);
// Either set may be null (not both); out is a new set.
int SgCombinePathSets(SgExpertRun* run, const SgPathSet* a, const SgPathSet* b, SgPathSet** out);
void SgFreePathSet(SgPathSet* set);

inline int32_t SgPathCount(const SgPathSet* s) { return s && s->paths ? s->paths->count : 0; }
inline SgPath* SgGetPath(const SgPathSet* s, int32_t i) {
  return reinterpret_cast<SgPath*>(DuArrayItems(s->paths)[i]);
}
