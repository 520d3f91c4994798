// Marks far fainter than the characters of their line: a shadow's edge, a smudge or the
// blurred rim of a hole, which ink verification may still keep as a thin dark stroke.
#pragma once

#include <cstdint>

#include "sg_graph.h"

// The strongest contrast of the hypothesis's pieces, -1 when none is known.
int32_t SgHypothesisContrast(const SgHypothesis* h);

// On every line with at least three characters read well (600 or more, bars and marks aside),
// each hypothesis read as a character whose contrast is below a quarter of the median contrast
// of those characters becomes a gap, so that the paths step over it instead of reading it.
// Marks keep their readings. 0, or 3 when memory runs out.
int SgGapFaintHypotheses(SgExpertRun* run);
