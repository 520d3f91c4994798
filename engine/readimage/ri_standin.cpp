// Stand-in for the candidate reader while it is not part of the build: reads nothing.
#include "ri_standin.h"

// Sets only *widen and reports 0; the candidate stays as the caller left it.
int NaMultiExpert(const RecognitionContext*, int64_t, RecognitionCandidate*, int32_t* widen) {
  *widen = 0;
  return 0;
}

void SgDestroyExpertRun(SgExpertRun*) {}

#include "result_records.h"

#include "area_readings.h"

// Leaves the area without readings, so position queries fall back from the reading to the
// candidate's most confident path; the two indexes stored here are what leads back to that
// candidate.
void RiBuildArea(RecognitionPass* pass, int32_t pass_index, int32_t candidate_index, RecognitionCandidate* c,
                 RecognitionArea* area, const RecognitionContext*) {
  area->image_index = pass->image_index;
  area->pass_index = pass_index;
  area->candidate_index = candidate_index;
  area->box = c->box;
  area->quad = c->quad;
  area->confidence = c->area_confidence;
  area->reading_count = 0;
  area->readings = nullptr;
}

void RiSelectBestReading(const SyntaxResultEntry* const*, int32_t, const SgExpertRun*, const SyntaxResultEntry** best,
                         int32_t* hit) {
  *best = nullptr;
  *hit = -1;
}

// Writes none of its outputs, so the caller's own starting values stand.
void RiCharacterOptions(const PlateCharacter*, int32_t*, char*, int32_t*) {}

// Score 0 favours neither reading.
int RiCompareCharacterSets(const PlateReading*, const PlateReading*, int32_t* score) {
  *score = 0;
  return 0;
}

int RiCompareSeparators(const PlateReading*, const PlateReading*, int32_t* score) {
  *score = 0;
  return 0;
}
