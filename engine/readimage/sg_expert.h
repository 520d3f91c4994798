// Expert runs: every readchar model of the recognition reads every character hypothesis
// of a candidate's segmentation graph, and each hypothesis's piece readings are combined
// into at most four ranked options per expert.
#pragma once

#include <cstdint>

#include "../image/image_array.h"
#include "sg_graph.h"

struct RecognitionContext;
struct RcCharacterOutput;

constexpr int32_t kSgMaxOptions = 4;

// 0 (also when the time limit is reached), 3 when memory runs out.
int SgRecognize(const RecognitionContext* context, SgExpertRun* run, int64_t start);
// Reads every piece with expert k (unless read already) and rebuilds the hypothesis's options.
int SgRunExpert(const RecognitionContext* context, SgHypothesis* hypothesis, int32_t k);
int SgCombineOptions(const RecognitionContext* context, SgHypothesis* hypothesis, int32_t k);

// Checks of one output, exposed for their tests.
// Inside and outside differences (percent) of the output's template against the piece image.
void SgOutputDifferences(const ImageArray& piece, RcCharacterOutput* output);
// Score after the penalty for ink beside the template (segmentation image in the line frame).
int32_t SgBlobPenaltyScore(const ImageArray& template_image, const ImageArray& segmentation, int32_t row,
                           int32_t column, int32_t score);
// Stroke contrast of a template against its piece over the grey image: 1 rejected, 0 kept
// (with the differences adjusted).
int SgStrokeContrastCheck(const ImageArray& grey, const ImageArray& piece, int32_t piece_row, int32_t piece_column,
                          int32_t min_score, int32_t strict, RcCharacterOutput* output);
// The two checks of the "S:2002" font; 1 when the symbol is doubtful.
int SgDoubtfulO(const ImageArray& grey, const ImageArray& template_image, int32_t row, int32_t column);
int SgDoubtfulG(const ImageArray& grey, const ImageArray& template_image, int32_t row, int32_t column);
