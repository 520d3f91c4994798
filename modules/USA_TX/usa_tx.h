// The Texas reading and its merged networks.
#pragma once

#include <cstdint>

#include "cm_module.h"

// Per feature set, the merged output k: for the 31 digits and letters of the label list
// the wide (36-output, 0-9 then A-Z) network's output of the same character, for the
// wheelchair (k = 31) the narrow (31-output) network's own (its output 30).
void UsaTxEvaluateMergedNetwork(const CmTableNetwork& narrow, const CmTableNetwork& wide, const int32_t* features,
                                int32_t* outputs);

// Classify; the wheelchair and the 'E', which have no templates, are output as they are, any
// other symbol is verified against the templates of its own set.
int UsaTxReadchar(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext* context,
                  CmReadcharRequest* request);
