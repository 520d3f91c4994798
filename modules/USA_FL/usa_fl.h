// The Florida reading: the look-alike groups 'B'/'8' and '0'/'D'/'Q' are verified against
// one template set each, and a shape test of the character image picks the member.
#pragma once

#include <cstdint>

#include "cm_module.h"

// Corner verdict: 0 square left corners ('B', 'D'), 1 rounded ('8', '0', 'Q'), -1 undecided.
// Tail verdict: 1 a 'Q' tail, 0 none, -1 undecided. Mode 1 measures the corners only.
void UsaFlShapeTest(const CmImageArray* image, int32_t mode, int32_t* corner, int32_t* tail);

// The share of the ink's rows, per cent, whose ink begins within a tenth of the width of the
// leftmost column, and whose ink ends as near the rightmost: a stem ('D') against a bowl.
// Both -1 when the image is too small or blank.
void UsaFlSideStraightness(const CmImageArray* image, int32_t* left_share, int32_t* right_share);

int UsaFlReadchar(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext* context,
                  CmReadcharRequest* request);

// Scores of the 32 network outputs remapped by their thresholds; the reject class scores
// 1000 when no other class scored above 0, else 0.
int UsaFlScore(const CmModuleDesc& desc, const CmModuleState& state, const int32_t* feature12,
               const int32_t* feature13, CmCharContext* context, int32_t* scores);

// A raw network score (0..1000) of output k remapped by the output's two thresholds.
int32_t UsaFlRemapScore(int32_t output, int32_t raw);
