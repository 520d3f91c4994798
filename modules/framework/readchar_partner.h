// Readchar with template verification of the best class and its look-alike partner.
#pragma once

#include <cstdint>

#include "cm_module.h"

// Two characters the network confuses; each is the other's partner.
struct CmPartnerPair {
  char a;
  char b;
};

// A module's partner table: pairs, ended by {0, 0}.
char CmPartnerOf(const CmPartnerPair* pairs, char symbol);

int32_t CmReadcharClassCount(const CmReadcharResult& r);
int32_t CmReadcharCandidateCount(const CmReadcharResult& r);
void CmReadcharClassCopy(CmReadcharAlternative* a, const CmReadcharOperation& op, const CmNeuralCandidate& c);
void CmReadcharCandidateCopy(CmReadcharAlternative* a, const CmReadcharOperation& op, const CmReadcharResult& r,
                             int32_t k);
// A template match of the set "Set_<symbol>" over the module's default ranges and typeface list.
void CmReadcharMatchRequest(const CmModuleDesc& desc, char symbol, CmReadcharOperation* op);

// A module's last word on the k-th verified alternative before it is output.
using CmPartnerOutputHook = void (*)(CmReadcharAlternative* a, int32_t k, const CmCharContext* context);

// A partner chosen by the best class and its score (0: none); when given, it stands for
// the pair table.
using CmPartnerRule = char (*)(char symbol, int32_t score);

// Classify, match the best symbol's set and its partner's, output the better match first.
int CmReadcharWithPartner(const CmPartnerPair* pairs, const CmModuleDesc& desc, const CmModuleState& state,
                          CmReadcharState* s, CmReadcharRequest* request, const CmCharContext* context = nullptr,
                          CmPartnerOutputHook hook = nullptr, CmPartnerRule rule = nullptr);
