/*
 * Supplies the request and output steps that the reading procedures share, plus one complete
 * procedure that matches a symbol and its partner side by side. The neural fields of an
 * alternative and its match fields are written by separate copies, so the neural ones are filled
 * in step 1 and must survive until output. Steps 0, 1 and 2 ask for classes, ask for matches and
 * hand out the result. Step 3 has no case of its own and ends the sequence with an empty request.
 */
#include "readchar_partner.h"

#include <cstdio>
#include <cstring>

#include "readchar.h"

// The table ends at a pair whose members are both 0, and a null table holds no partners. Pairs
// work both ways and the first hit wins: with {'8', 'B'}, '8' gives 'B' and 'B' gives '8'.
char CmPartnerOf(const CmPartnerPair* pairs, char symbol) {
  for (const CmPartnerPair* p = pairs; p && (p->a || p->b); ++p) {
    if (symbol == p->a) return p->b;
    if (symbol == p->b) return p->a;
  }
  return 0;
}

// The clamped count is what callers may index by: -3 becomes 0, and anything above the maximum
// becomes the maximum.
int32_t CmReadcharClassCount(const CmReadcharResult& r) {
  return r.class_count < 0 ? 0 : r.class_count > CM_READCHAR_MAX_CLASSES ? CM_READCHAR_MAX_CLASSES : r.class_count;
}

int32_t CmReadcharCandidateCount(const CmReadcharResult& r) {
  return r.candidate_count < 0                            ? 0
         : r.candidate_count > CM_READCHAR_MAX_CANDIDATES ? CM_READCHAR_MAX_CANDIDATES
                                                          : r.candidate_count;
}

void CmReadcharClassCopy(CmReadcharAlternative* a, const CmReadcharOperation& op, const CmNeuralCandidate& c) {
  a->model_code = op.model_code;
  a->symbol = c.symbol;
  a->score = c.score;
}

// Leaves symbol, score and model_code alone. The names come from the operation, so op must still
// hold the match request that produced r, and k must be below the candidate count.
void CmReadcharCandidateCopy(CmReadcharAlternative* a, const CmReadcharOperation& op, const CmReadcharResult& r,
                             int32_t k) {
  std::memcpy(a->font_model_code, op.font_model_code, sizeof a->font_model_code);
  std::memcpy(a->range_set, op.range_set, sizeof a->range_set);
  std::memcpy(a->character_set, op.character_set, sizeof a->character_set);
  std::memcpy(a->font_list, op.font_list, sizeof a->font_list);
  a->template_height = r.template_height;
  a->font_model_index = r.font_model_index;
  a->match = r.candidates[k];
}

// desc.font_model and readchar.font_list must be set, as both are read directly.
void CmReadcharMatchRequest(const CmModuleDesc& desc, char symbol, CmReadcharOperation* op) {
  op->kind = CM_READCHAR_MATCH;
  op->count = 1;
  CmCopyName(op->font_model_code, sizeof op->font_model_code, desc.font_model->code);
  CmCopyName(op->range_set, sizeof op->range_set, "DEFAULT_RANGES");
  char name[CM_CHARACTER_SET_SIZE];
  std::snprintf(name, sizeof name, "Set_%c", symbol);
  CmCopyName(op->character_set, sizeof op->character_set, name);
  // A list too long for the field is sent empty: it names every typeface of the model anyway.
  const char* list = desc.readchar.font_list;
  CmCopyName(op->font_list, sizeof op->font_list, std::strlen(list) < sizeof op->font_list ? list : "");
}

int CmReadcharAskNeural(const CmModuleDesc& desc, int32_t count, CmReadcharState* s, CmReadcharRequest* request) {
  CmReadcharOperation& op = request->operations[0];
  op.kind = CM_READCHAR_NEURAL;
  op.count = count;
  op.model_code = desc.neural.code;
  request->operation_count = 1;
  s->step = 1;
  return 0;
}

int CmReadcharNothing(CmReadcharState* s, CmReadcharRequest* request) {
  s->alternative_count = 0;
  request->operation_count = 0;
  s->step = 3;
  return 0;
}

// A slot that is negative or beyond the state's fonts gives index 0.
int32_t CmReadcharFontIndex(const CmModuleDesc& desc, const CmModuleState& state) {
  const int32_t slot = desc.readchar.font_slot;
  return slot >= 0 && slot < state.readchar.font_count ? state.font_slots[slot] : 0;
}

// Only the kind changes in operation 0, so the names of the match request stay in place.
int CmReadcharHandOut(int32_t kind, CmReadcharState* s, CmReadcharRequest* request) {
  request->operations[0].kind = kind;
  request->operation_count = 1;
  s->step = 3;
  return 0;
}

// Alternatives 0 to n - 1 must already be filled. The symbol may come from the network or from the
// match, but the score is the neural one in both cases.
int CmReadcharOutputVerified(const CmModuleDesc& desc, const CmModuleState& state, int32_t n, CmReadcharState* s,
                             CmReadcharRequest* request, CmOutputSymbol symbol) {
  s->alternative_count = n;
  const int32_t font_index = CmReadcharFontIndex(desc, state);
  for (int32_t k = 0; k < n; ++k) {
    CmReadcharAlternative& a = s->alternatives[k];
    a.font_index = font_index;
    a.output_symbol = symbol == CmOutputSymbol::kNeural ? a.symbol : a.match.symbol;
    a.output_score = a.score;
  }
  return CmReadcharHandOut(CM_READCHAR_OUTPUT_VERIFIED, s, request);
}

int CmReadcharMatchOne(const CmModuleDesc& desc, char symbol, CmReadcharState* s, CmReadcharRequest* request) {
  CmReadcharMatchRequest(desc, symbol, &request->operations[0]);
  request->operation_count = 1;
  s->step = 2;
  return 0;
}

// Takes the first candidate of each operation that has one and closes the gaps: candidate counts
// of 1, 0 and 2 put operations 0 and 2 into alternatives 0 and 1 and return 2. Setting
// alternative_count is left to the caller.
int32_t CmReadcharCompact(int32_t most, CmReadcharState* s, const CmReadcharRequest& request) {
  const int32_t operations = request.operation_count < 0      ? 0
                             : request.operation_count > most ? most
                                                              : request.operation_count;
  int32_t n = 0;
  for (int32_t i = 0; i < operations; ++i)
    if (CmReadcharCandidateCount(request.results[i]) >= 1)
      CmReadcharCandidateCopy(&s->alternatives[n++], request.operations[i], request.results[i], 0);
  return n;
}

int CmReadcharFinished(CmReadcharRequest* request) {
  request->operation_count = 0;
  return 0;
}

int CmReadcharWithPartner(const CmPartnerPair* pairs, const CmModuleDesc& desc, const CmModuleState& state,
                          CmReadcharState* s, CmReadcharRequest* request, const CmCharContext* context,
                          CmPartnerOutputHook hook, CmPartnerRule rule) {
  switch (s->step) {
    case 0:
      return CmReadcharAskNeural(desc, desc.readchar.neural_count, s, request);
    case 1: {
      const CmReadcharResult& result = request->results[0];
      if (CmReadcharClassCount(result) < 1)
        return CmReadcharNothing(s, request);
      const CmReadcharOperation neural = request->operations[0];
      const CmNeuralCandidate best = result.classes[0];
      CmReadcharClassCopy(&s->alternatives[0], neural, best);
      CmReadcharClassCopy(&s->alternatives[1], neural, best);
      s->alternative_count = 2;
      CmReadcharMatchRequest(desc, best.symbol, &request->operations[0]);
      request->operation_count = 1;
      // A rule, when given, replaces the pair table entirely. If p is 0 there is no partner, and
      // only operation 0 is sent.
      if (const char p = rule ? rule(best.symbol, best.score) : CmPartnerOf(pairs, best.symbol)) {
        CmReadcharMatchRequest(desc, p, &request->operations[1]);
        request->operation_count = 2;
      }
      s->step = 2;
      return 0;
    }
    case 2: {
      const int32_t operations = request->operation_count >= 2 ? 2 : request->operation_count;
      const CmReadcharResult& r0 = request->results[0];
      const CmReadcharResult& r1 = request->results[1];
      const int32_t c0 = CmReadcharCandidateCount(r0);
      // Step 1 filled alternatives 0 and 1; a match asks for one candidate.
      int32_t n = operations >= 1 ? (c0 < 2 ? c0 : 2) : 0;
      for (int32_t k = 0; k < n; ++k) CmReadcharCandidateCopy(&s->alternatives[k], request->operations[0], r0, k);
      if (operations == 2 && CmReadcharCandidateCount(r1) >= 1) {
        // Both alternatives hold the same neural class from step 1, so only the match fields need
        // ordering: an own score of 0.70 against a partner's 0.85 puts the partner into
        // alternative 0.
        if (c0 >= 1) {
          // On equal scores the partner comes first.
          const bool own_first = r0.candidates[0].score > r1.candidates[0].score;
          CmReadcharCandidateCopy(&s->alternatives[own_first ? 0 : 1], request->operations[0], r0, 0);
          CmReadcharCandidateCopy(&s->alternatives[own_first ? 1 : 0], request->operations[1], r1, 0);
          n = 2;
        } else {
          // The symbol itself matched nothing, so the partner stands alone and takes slot 0, where
          // the output starts counting.
          CmReadcharCandidateCopy(&s->alternatives[0], request->operations[1], r1, 0);
          n = 1;
        }
      }
      // Must come before the hook, since it sets the output fields and would overwrite anything a
      // hook changed there.
      CmReadcharOutputVerified(desc, state, n, s, request);
      if (hook)
        for (int32_t k = 0; k < n; ++k) hook(&s->alternatives[k], k, context);
      return 0;
    }
    default:
      return CmReadcharFinished(request);
  }
}
