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
// Whether a pass's readings spare its regions the retries that run on a frame read weakly: a
// candidate read surely (a plate's characters at kRiSureFrameReading and the call's minimum
// confidence, weighed for their length), or read at all by a catch-all module. A sign or
// grille beside the plate reads, but weakly, and must not spare it; a catch-all module's
// layouts take any text, so its readings are weak on clear plates too.
bool RiPassSparesRetries(const RecognitionContext* context, const RecognitionPass* pass);
// Whether the candidate's best reading, rated as the merge rates it (halved when a bright bar
// smeared the region), reaches least, and is no row of bars or of one symbol.
bool RiReadsAtLeast(const RecognitionContext* context, const RecognitionCandidate& candidate, int32_t least);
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

// Unless RiPassSparesRetries, the strongest few regions read that gave no reading (their
// first kRiAlwaysReadSegments cut out, widened ones included) are retried in the other
// polarity. In a pass that read nothing any reading is taken; beside a weak reading, only one
// reaching the call's minimum confidence, at most kRiSureFrameReading (an inverted crop
// gives clutter more chances to pass for a plate). *retried: how many took the retry's
// reading. 0, or 3 when memory ran out.
int RiRetryPassInOtherPolarity(const RecognitionContext* context, int64_t start, RecognitionPass* pass,
                               int32_t* retried);
