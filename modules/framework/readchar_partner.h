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

// The steps every neural-first readchar shares. Each returns the procedure's result (0).
// Step 0: ask for `count` neural classes of the module's network.
int CmReadcharAskNeural(const CmModuleDesc& desc, int32_t count, CmReadcharState* s, CmReadcharRequest* request);
// Nothing to read: no alternative, no operation, done.
int CmReadcharNothing(CmReadcharState* s, CmReadcharRequest* request);
// The module's typeface index, given to every output.
int32_t CmReadcharFontIndex(const CmModuleDesc& desc, const CmModuleState& state);
// Hand the alternatives out as they stand with an operation of `kind`, done.
int CmReadcharHandOut(int32_t kind, CmReadcharState* s, CmReadcharRequest* request);
// The first n alternatives are output verified: the module's typeface, the matched symbol
// (or the neural one, where the template only verifies it) and the neural score.
enum class CmOutputSymbol { kMatched, kNeural };
int CmReadcharOutputVerified(const CmModuleDesc& desc, const CmModuleState& state, int32_t n, CmReadcharState* s,
                             CmReadcharRequest* request, CmOutputSymbol symbol = CmOutputSymbol::kMatched);
// Step 1's usual end: one match of the set "Set_<symbol>".
int CmReadcharMatchOne(const CmModuleDesc& desc, char symbol, CmReadcharState* s, CmReadcharRequest* request);
// Compacting: each of the first `most` operations whose set matched gives the next
// alternative its first candidate; the number of alternatives so filled.
int32_t CmReadcharCompact(int32_t most, CmReadcharState* s, const CmReadcharRequest& request);
// After the output: nothing more to ask.
int CmReadcharFinished(CmReadcharRequest* request);

// A module's last word on the k-th verified alternative before it is output.
using CmPartnerOutputHook = void (*)(CmReadcharAlternative* a, int32_t k, const CmCharContext* context);

// A partner chosen by the best class and its score (0: none); when given, it stands for
// the pair table.
using CmPartnerRule = char (*)(char symbol, int32_t score);

// Classify, match the best symbol's set and its partner's, output the better match first.
int CmReadcharWithPartner(const CmPartnerPair* pairs, const CmModuleDesc& desc, const CmModuleState& state,
                          CmReadcharState* s, CmReadcharRequest* request, const CmCharContext* context = nullptr,
                          CmPartnerOutputHook hook = nullptr, CmPartnerRule rule = nullptr);
