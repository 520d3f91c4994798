// Shadows, dirt and the smear of a blurred plate leave faint blobs between the characters,
// which character finding may hand on as hypotheses with no gap beside them, so that every
// reading has to pass through one. A hypothesis whose ink is far fainter than the line's
// well-read characters (below 30 % of their median contrast, with at least three of them) and
// that no expert reads well is no character: it becomes a gap.
#pragma once

#include <cstdint>

#include "sg_graph.h"

// 0 (the step needs no memory of its own).
int SgPassFaintBlobs(SgExpertRun* run);

// The ink contrast of a hypothesis: the highest contrast of its pieces, -1 without pieces.
int32_t SgHypothesisContrast(const SgHypothesis* h);

// Whether a hypothesis of that contrast is faint beside the line's reference contrast.
bool SgFaintBeside(int32_t contrast, int32_t reference);
