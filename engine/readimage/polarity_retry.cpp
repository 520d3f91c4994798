// A second reading of a candidate region in the other polarity.
#include "polarity_retry.h"

#include <algorithm>

#include "../env/du.h"
#include "../image/im_components.h"
#include "../image/im_transform.h"
#include "../image/image_array.h"
#include "../segment/segment.h"
#include "../syntax/syntax.h"
#include "area_readings.h"
#include "context.h"
#include "na_multi_exp.h"
#include "read_image.h"
#include "reading_layout.h"
#include "reading_weight.h"
#include "result_records.h"
#include "ri_clock.h"
#include "ri_combing.h"
#include "sg_graph.h"

// Gives a candidate region another run on an altered copy of its crop, and swaps that run in only
// when it passes a test. The pass-level retry walks the candidates in order and hands each unread
// one down to the reread, which works on a shallow copy of the candidate so that a failed try
// leaves the original as it was. Graph, frame and crop belong to one candidate at a time, so after
// a completed reread either the copy or the original is released, not both.
void RiReleaseCandidateRun(RecognitionCandidate* c) {
  SgDestroyExpertRun(c->graph);
  c->graph = nullptr;
  if (c->frame) ImDestroyTransform(c->frame);
  c->frame = nullptr;
  ImFreeArray(&c->crop);
}

bool RiCandidateHasReading(const RecognitionCandidate* c) {
  return c && c->graph && c->graph->syntax_results && c->graph->syntax_results->count > 0;
}

bool RiPassHasReading(const RecognitionPass* pass) {
  for (int32_t i = 0; i < pass->candidate_count; ++i)
    if (RiCandidateHasReading(&pass->candidates[i])) return true;
  return false;
}

// The larger of the two limits applies, so a low call minimum does not make a weak reading spare
// the pass.
bool RiPassSparesRetries(const RecognitionContext* context, const RecognitionPass* pass) {
  const int32_t sure = std::max(context->min_confidence, kRiSureFrameReading);
  for (int32_t i = 0; i < pass->candidate_count; ++i) {
    const SyntaxResultEntry* best = RiBestReading(pass->candidates[i].graph);
    if (best && (RiIsComplementaryCountry(best->country) || RiCountsTowardPlates(*best, sure))) return true;
  }
  return false;
}

bool RiReadsAtLeast(const RecognitionContext* context, const RecognitionCandidate& c, int32_t least) {
  if (!RiCandidateHasReading(&c)) return false;
  const SyntaxResultEntry* best = RiBestReading(c.graph);
  if (!best) return false;
  // Smoothed, spread or inverted, a grille or a row of studs reads as bars or one letter over
  // and over, surely.
  if (RiBarsOnly(best->text) || RiOneSymbolRow(best->text)) return false;
  int32_t confidence = best->score1;
  // With a bright bar a score of 801 counts as 400, so it fails a least of 500.
  if (context->detect_smear != 0 && c.graph->bright_bar) confidence /= 2;
  return confidence >= least;
}

int RiRereadCandidate(const RecognitionContext* context, int64_t start, RecognitionCandidate* candidate,
                      int32_t polarity, const std::function<void(const ImageArray&)>& prepare,
                      const std::function<bool(const RecognitionCandidate&)>& take) {
  RecognitionCandidate other = *candidate;
  // The copied pointers still belong to the candidate. They are cleared so that releasing a
  // rejected run cannot free the candidate's own graph and frame.
  other.graph = nullptr;
  other.frame = nullptr;
  other.frame_scales[0] = other.frame_scales[1] = -1;
  other.polarity = polarity;
  other.crop = ImCopyArray(candidate->crop);
  if (!ImArrayValid(other.crop)) return 3;
  prepare(other.crop);
  int32_t widen = 0;
  other.widened = kNaMostWidenings;  // so this run reads the region as it is
  const int rc = NaMultiExpert(context, start, &other, &widen);
  // The true count comes back before the copy can be accepted, because the pass loop reads it to
  // decide whether a region uses up a place.
  other.widened = candidate->widened;
  // A failed run is dropped without asking take. Error codes other than 3 end as 0, like a
  // rejected reading.
  if (rc != 0 || !take(other)) {
    RiReleaseCandidateRun(&other);
    return rc == 3 ? 3 : 0;
  }
  // The old run must go before the assignment overwrites its pointers; afterwards the candidate
  // owns what the copy held, so the copy is not released.
  RiReleaseCandidateRun(candidate);
  *candidate = other;
  return 0;
}

namespace {

// least 0 takes any reading.
int RetryOtherPolarity(const RecognitionContext* context, int64_t start, RecognitionCandidate* candidate,
                       int32_t least) {
  if (!context || !candidate || !context->segment || context->segment->plate_colour != 3) return 0;
  if (!ImArrayValid(candidate->crop) || RiCandidateHasReading(candidate)) return 0;
  // The clock is checked for each candidate, so once time is up the pass loop goes on but rereads
  // nothing more.
  if (context->max_time != -1 && RiTimeExceeded(start, context->max_time)) return 0;
  // Polarity 2 becomes 1, and any other value becomes 2.
  return RiRereadCandidate(
      context, start, candidate, candidate->polarity == 2 ? 1 : 2, [](const ImageArray& crop) { ImInvertArray(crop); },
      [context, least](const RecognitionCandidate& c) {
        return least <= 0 ? RiCandidateHasReading(&c) : RiReadsAtLeast(context, c, least);
      });
}

}  // namespace

int RiRetryOtherPolarity(const RecognitionContext* context, int64_t start, RecognitionCandidate* candidate) {
  return RetryOtherPolarity(context, start, candidate, 0);
}

int RiRetryPassInOtherPolarity(const RecognitionContext* context, int64_t start, RecognitionPass* pass,
                               int32_t* retried) {
  *retried = 0;
  if (!context || !pass || !context->segment || context->segment->plate_colour != 3) return 0;
  if (RiPassSparesRetries(context, pass)) return 0;
  // Set once before the loop, so a reading won by an early retry does not raise the bar for later
  // regions.
  const int32_t least = RiPassHasReading(pass) ? std::min(context->min_confidence, kRiSureFrameReading) : 0;
  int32_t tried = 0;
  // Places are counted before the outcome is known, so a retry that fails uses one too.
  for (int32_t i = 0; i < pass->candidate_count && tried < kRiAlwaysReadSegments; ++i) {
    RecognitionCandidate* c = &pass->candidates[i];
    if (!ImArrayValid(c->crop)) continue;  // not read: skipped, covered or past the time
    // A region that read, weakly, was read in its right polarity; it takes no retry's place.
    if (RiCandidateHasReading(c)) continue;
    // A widened region stands in for the one before it, whose window place it shares.
    if (!c->widened) ++tried;
    if (RetryOtherPolarity(context, start, c, least) == 3) return 3;
    // Candidates with a reading were skipped above, so one found here came from the retry.
    if (RiCandidateHasReading(c)) ++*retried;
  }
  return 0;
}
