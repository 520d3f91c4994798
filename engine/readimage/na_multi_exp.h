// The multi-expert run: one candidate region read from end to end (characters found, the
// segmentation graph built, every expert reading every hypothesis, the graph steps and the
// syntax stage), leaving the graph and its syntax hits in the candidate.
#pragma once

#include <cstdint>

struct RecognitionContext;
struct RecognitionCandidate;
struct FcRequest;

// 0 or an error code (3 no memory, also when character finding ran out of memory). Sets
// *widen to 0 first, to 1 when the caller should retry with a widened candidate. The time
// limit ends the run quietly with 0 and what the candidate holds by then.
int NaMultiExpert(const RecognitionContext* context, int64_t start, RecognitionCandidate* candidate,
                  int32_t* widen);

// The character-finding request of a candidate: heights, rows and the width percentage.
void NaFillRequest(const RecognitionContext* context, const RecognitionCandidate* candidate, FcRequest* request);
