// Readings of the segmentation graph: per expert, the paths from each line's first node to
// its last, combined line by line.
#pragma once

#include <cstdint>
#include <vector>

#include "../env/du.h"

struct SgExpertRun;
struct SgHypothesis;
struct SgLine;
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

// What a path through the hypothesis is worth to expert k: the reading's score; gaps and the
// marks the syntax passes over ('-', '#', '?') INT32_MAX, no reading INT32_MIN.
int32_t SgWalkScore(const SgHypothesis* h, int32_t k);
// The paths from the line's first node to its last over hypotheses expert k may enter whose
// walk score is at least `floor`, counted up to `limit`; `reach`, when given, gets per column
// from the first node whether such a path goes on from there to the last.
int64_t SgCountLinePaths(const SgLine* line, int32_t k, int32_t floor, int64_t limit, std::vector<char>* reach);
// The lowest floor under which at most `max_paths` paths cross the line (INT32_MIN when all of
// them fit). When every floor that fits leaves no path, the highest floor that leaves some.
int32_t SgPathFloor(const SgLine* line, int32_t k, int32_t max_paths);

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
