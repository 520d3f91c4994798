// Graph steps between the expert runs and the path enumeration: blank margins cut off,
// too-wide hypotheses split for two country experts, contradicted hypotheses rejected,
// and the splitting fallback over the font model's templates.
#pragma once

#include <cstdint>

#include "sg_graph.h"

struct RecognitionContext;

// Each answers 0, or 3 when memory runs out.
int SgTrimMargins(const RecognitionContext* context, SgExpertRun* run);
int SgSplitWideUsaFl(const RecognitionContext* context, SgExpertRun* run);
int SgSplitWideUsaTx(const RecognitionContext* context, SgExpertRun* run);
int SgRejectOverlapped(SgExpertRun* run);
int SgRejectInnerPieces(SgExpertRun* run);
int SgRejectCoveredWide(SgExpertRun* run);

// Cuts the hypothesis at start + offset for expert k; the sides are null when no cut was made.
int SgCutHypothesis(SgHypothesis* h, int32_t offset, int32_t k, SgHypothesis** left, int32_t* left_new,
                    SgHypothesis** right, int32_t* right_new);
// A side without pieces becomes a gap; a side with pieces is read by expert k.
int SgTreatSide(const RecognitionContext* context, SgHypothesis* side, int32_t k);
struct SgCutSides {
  SgHypothesis* left = nullptr;
  SgHypothesis* right = nullptr;
  int32_t left_new = 0, right_new = 0;
};
// Cuts at the offset when the rule allows it, then reads both sides; the sides go to sides
// when it is given.
int SgCutAndTreat(const RecognitionContext* context, SgHypothesis* h, int32_t offset, int32_t k,
                  SgCutSides* sides = nullptr);
// A cut that does not stand: the sides it made are rejected for expert k and worth nothing, so
// no reading passes through half a character and no later rule takes a side for a well-read
// character covering its whole.
void SgCloseNewSides(const SgCutSides& cut, int32_t k);
// 1 when exactly one path of hypotheses of source -1 or k joins the hypothesis's ends.
int SgIsUnsplit(const SgHypothesis* h, int32_t k);
// The median reading width in columns of expert k over readings scoring at least limit; -1 none.
int32_t SgMedianWidth(const SgExpertRun* run, int32_t k, int32_t limit);

// Splitting fallback.
int SgSplitFallback(const RecognitionContext* context, SgExpertRun* run, int64_t start);
int SgSplitForExpert(const RecognitionContext* context, SgExpertRun* run, int32_t k, int64_t start);
int SgNeedsSplit(const SgHypothesis* h, int32_t k);
int SgSplitHypothesis(const RecognitionContext* context, SgHypothesis* h, int32_t k, int64_t start,
                      int32_t max_time);
