// The German reading: classify, match the templates of the neural symbol (of '0', 'O'
// and 'Q' together for '0' and 'O'), test for the dots of an umlaut, output the
// matched candidates for verification.
#pragma once

#include "cm_abi.h"
#include "cm_module.h"

// The umlaut of a letter body that may carry dots: 'Ä', 'Ö' or 'Ü' (Latin-1), or 0.
char CmUmlautOf(char symbol);

// Counts the blank rows between the dots and the letter body of an H-row image: the
// ink opened with a 3 x 3 square, rows floor(H - 0.7 H) down to floor(H - 0.85 H)
// scanned; *t takes the confidence of the last blank row found in that order.
int CmUmlautGapRows(const CmImageArray& image, int32_t reference_height, double* t);

int CmReadcharGerman(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s,
                     CmCharContext* context, CmReadcharRequest* request);
