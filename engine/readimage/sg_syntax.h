// The syntax stage of a candidate's reading: which registration numbers the experts' paths
// through the segmentation graph can spell, per country of the model table.
#pragma once

#include <cstdint>

#include "../image/image_array.h"
#include "../syntax/syntax.h"

struct RecognitionContext;
struct RiModelTable;
struct SgExpertRun;
struct SgPath;
struct SgCandidate;

// One syntax check of one path.
struct SgSyntaxRun {
  int32_t record_count;
  SyntaxInputRecord* records;
  SgCandidate** candidates;  // behind each record
  SyntaxInput input;         // its boxes are `records`
  SyntaxResult result;
};

struct SgSyntaxHit {
  int32_t country;  // position in the model table
  SgPath* path;
  SgSyntaxRun* run;  // owned by the list
};

constexpr int32_t kSgMaxRecordPositions = 15;

// 0, or 3 when memory runs out. Creates the run's syntax results list.
int SgSyntax(const RecognitionContext* context, int64_t start, SgExpertRun* run);
int SgSyntaxExpert(const RecognitionContext* context, SgExpertRun* run, int32_t country, SgPath* path,
                   int64_t start, int32_t* progress);
// One pixel of the region the run was found in, in the 1/100 pixels of the boxes of its
// rectified frame (at least 100, one rectified pixel).
int32_t SgBoxErrorUnits(const SgExpertRun* run);
// mask: one flag per hypothesis of the path.
int SgSyntaxCheckExpert(int32_t capacity, const RecognitionContext* context, SgExpertRun* run, int32_t country,
                        SgPath* path, const uint8_t* mask, int32_t left_column, int32_t left_marker,
                        int32_t right_column, int32_t right_marker);
// The syntax records of the path's hypotheses under the mask for the path's expert: every
// candidate but '-', '#', '?' and '*', a candidate of "X_XX:NORMAL" ending its hypothesis's
// list; the number of positions that gave records (*out_count the records, at most capacity).
int32_t SgBuildSyntaxRecords(const SgPath* path, const uint8_t* mask, const RiModelTable* table, int32_t capacity,
                             SyntaxInputRecord* records, SgCandidate** candidates, int32_t* out_count);
void SgDeletionTest(const SyntaxInput* input, SyntaxResultEntry* option);
void SgMarginTest(const SyntaxInput* input, const ImageArray& verified_ink, SyntaxResultEntry* option);
// Sum and product (saturated above 1000) of the candidate list lengths of the path's hypotheses.
void SgCandidateListSizes(const SgPath* path, int32_t* sum, int32_t* product);
// The six well-read hypotheses of the path whose gaps best fit the layout of a six-symbol
// plate with a wide gap after the third; the fit's value (100 when fewer than 6 or more than 8).
float SgSixSymbolChoice(const SgPath* path, int32_t k, int32_t chosen[6]);
void SgFreeSyntaxRun(SgSyntaxRun* run);
void SgFreeSyntaxResults(SgExpertRun* run);

