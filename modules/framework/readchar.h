// Character-reading procedures of the readchar protocol.
#pragma once

#include <cstddef>

#include "cm_module.h"

// Classify once, output the best class as it is (the modules without template networks).
int CmReadcharSinglePass(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s,
                         CmCharContext* context, CmReadcharRequest* request);

// Classify, match the templates of the best symbol's character set, output the
// matched candidates for verification (paired-set procedure without a partner).
int CmReadcharPairedSet(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s,
                        CmCharContext* context, CmReadcharRequest* request);

// Copies a name into a fixed-size field, cut to fit with its terminator.
void CmCopyName(char* field, size_t size, const char* text);
