// A second reading of a candidate region in the other polarity.
#pragma once

#include <cstdint>
#include <functional>

struct RecognitionContext;
struct RecognitionCandidate;
struct RecognitionPass;
struct ImageArray;

// Whether the candidate's reading produced at least one syntax-checked reading.
bool RiCandidateHasReading(const RecognitionCandidate* candidate);
// Whether any candidate of the pass has a reading.
bool RiPassHasReading(const RecognitionPass* pass);
// Frees a candidate's own run (graph, frame, crop) when a retry replaces or drops it.
void RiReleaseCandidateRun(RecognitionCandidate* candidate);
// The candidate read once more, as it is (its first run has had its chance to widen), in the
// given polarity, on a copy of its crop that prepare changes; the candidate takes the new run
// only when take accepts it. 0, or 3 when memory ran out (the candidate is unchanged).
int RiRereadCandidate(const RecognitionContext* context, int64_t start, RecognitionCandidate* candidate,
                      int32_t polarity, const std::function<void(const ImageArray&)>& prepare,
                      const std::function<bool(const RecognitionCandidate&)>& take);

// The segment library tells the polarity of a region from which of its two stroke maps
// scored it, and narrow ground between light characters scores on the dark map too: a
// light-on-dark plate can come as a dark-stroke region, and then nothing reads. When the
// search looks for both polarities (plate colour mode 3) and the candidate gave no reading,
// the region is read once more, inverted and with the other polarity; the candidate takes
// that run only when it reads. 0, or 3 when memory ran out (the candidate is unchanged).
int RiRetryOtherPolarity(const RecognitionContext* context, int64_t start, RecognitionCandidate* candidate);

// When no region of the pass read, the strongest few regions read (their first
// kRiAlwaysReadSegments cut out, widened ones included) are retried in the other polarity;
// a pass that read something pays nothing. *retried: how many took the retry's reading.
// 0, or 3 when memory ran out.
int RiRetryPassInOtherPolarity(const RecognitionContext* context, int64_t start, RecognitionPass* pass,
                               int32_t* retried);
