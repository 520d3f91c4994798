// Shadows, dirt, the smear of a blurred plate or the rim of a hole leave blobs far fainter than
// the printed characters, which character finding and ink verification may still hand on as
// hypotheses. Printed characters of one plate share their ink, so each line's well-read
// characters (at least three of them) give the reference contrast such blobs are judged by.
#pragma once

#include <cstdint>

#include "sg_graph.h"

// A hypothesis that no expert reads at 800 or more and whose contrast is below 30 % of the
// line's reference (its characters read at 800 or more) becomes a gap, so that the readings
// need not pass through it. 0 (the step needs no memory of its own).
int SgPassFaintBlobs(SgExpertRun* run);

// After the readers: each hypothesis read as a letter or digit whose typical contrast is below
// a quarter of the line's reference (the typical contrast of its characters read at 600 or
// more, bars aside: a frame edge is read as one and may be of any contrast) becomes a gap the
// paths step over. Marks keep their readings. 0, or 3 when memory runs out.
int SgGapFaintHypotheses(SgExpertRun* run);

// The best score an expert gives the hypothesis as a character (marks and '?' aside), -1 when none.
int32_t SgBestReadScore(const SgHypothesis* h, int32_t experts);

// The ink contrast of a hypothesis: the highest contrast of its pieces, -1 without pieces.
int32_t SgHypothesisContrast(const SgHypothesis* h);

// The median contrast of a hypothesis's pieces (the upper one of an even count), -1 without
// pieces: the contrast most cuts of its ink give.
int32_t SgTypicalContrast(const SgHypothesis* h);

// Whether a hypothesis of that contrast is faint beside the line's reference contrast.
bool SgFaintBeside(int32_t contrast, int32_t reference);
