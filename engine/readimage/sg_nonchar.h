// Non-character detection: hypotheses whose ink does not look like the line's typical
// character (screws, stickers, emblems) read '?' with score 1; and the piece measures the
// rules compare.
#pragma once

#include <cstdint>

#include "../image/image_array.h"
#include "sg_graph.h"

// 0 (a failure inside ends the step early, still with 0).
int SgDetectNonCharacters(SgExpertRun* run);

// Median of the values whose mask is 1 and which are not 0; 0 when there is none.
int32_t SgMaskedMedian(const int32_t* values, int32_t count, const uint8_t* mask);

// One row of the rule table, evaluated for a character: 1 when it fails; *deviation 0..1000.
struct SgNonCharRule {
  int32_t median_low, median_high, median_mode;
  int32_t value_low, value_origin, value_high, value_mode;
  int32_t ratio_low, ratio_high, ratio_mode;
  int32_t bit;
  const char* symbols;
  const char* name;
};
extern const SgNonCharRule kSgNonCharRules[10];
int SgEvaluateNonCharRule(const SgNonCharRule& rule, int32_t median, int32_t value, char symbol,
                          int32_t* deviation);

// ---- Piece measures: 0, 3 no memory, 1 refused (a piece narrower than 3 columns too) ----
int SgPieceGreyMeasures(SgPiece* piece, const ImageArray& grey);
int SgPieceSideAsymmetry(SgPiece* piece, const ImageArray& grey, char symbol, int32_t* value);
// 5 (and the measure -1) for a piece under 6 rows.
int SgPieceStrokeEnds(SgPiece* piece, const ImageArray& grey);
// An 'I' or '1' whose stroke neither starts nor ends within the line (I-measure at or below 550,
// as the quality test has it): a plate border or frame edge rather than a character. Measured on
// a copy of the piece, so the graph is not changed.
bool SgBarLikeStroke(const SgCandidate* option, const SgHypothesis* h);

// Supporting routines.
int32_t SgRobustMean(const int64_t histogram[256]);  // 128 for an empty histogram
struct SgClusters {
  int32_t count;
  int32_t centres[10];
  int32_t shares[10];  // per mille
  int32_t contrast;
};
// 0, or 1 when k, the range or the step is refused.
int SgGreyClusters(const ImageArray& window, int32_t k, int32_t low, int32_t high, int32_t step, SgClusters* out);
// Paints the region of values low..high around (column, row); nesting deeper than 1000
// levels does nothing. The number of pixels painted.
int64_t SgFillRegion(const ImageArray& window, int32_t column, int32_t row, int32_t low, int32_t high,
                     int32_t paint);
