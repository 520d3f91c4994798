// The readings of one candidate region: its syntax options, best first, made into
// plate readings, tested, dueled, ranked and thinned.
#pragma once

#include <cstdint>

#include "result_records.h"

struct SgExpertRun;
struct SyntaxResultEntry;

// Fills the area of a candidate; on memory failure the area has no readings.
void RiBuildArea(RecognitionPass* pass, int32_t pass_index, int32_t candidate_index, RecognitionCandidate* candidate,
                 RecognitionArea* area, const RecognitionContext* context);
// The best entry not yet taken (same country and text), or null; the hit index with it.
void RiSelectBestReading(const SyntaxResultEntry* const* taken, int32_t taken_count, const SgExpertRun* run,
                         const SyntaxResultEntry** best, int32_t* hit_index);
