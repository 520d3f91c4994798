#include <cstring>

#include "neural_net.h"
#include "readchar_partner.h"
#include "usa_tx.h"

namespace {

constexpr char kNarrowCharacters[] = "0123456789BCDFGHJKLMNPRSTVWXYZw";
constexpr char kWideCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

int32_t SlotValue(const CmModuleDesc& desc, const CmModuleState& state) {
  const int32_t slot = desc.readchar.font_slot;
  return slot >= 0 && slot < state.readchar.font_count ? state.font_slots[slot] : 0;
}

}  // namespace

void UsaTxEvaluateMergedNetwork(const CmTableNetwork& narrow, const CmTableNetwork& wide, const int32_t* features,
                                int32_t* outputs) {
  int32_t n[kCmMaxOutputs], w[kCmMaxOutputs];
  CmEvaluateTableNetwork(narrow, features, n);
  CmEvaluateTableNetwork(wide, features, w);
  for (int32_t k = 0; k < 30; ++k)
    outputs[k] = w[std::strchr(kWideCharacters, kNarrowCharacters[k]) - kWideCharacters];
  outputs[30] = n[30];
}

int UsaTxReadchar(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext*,
                  CmReadcharRequest* request) {
  switch (s->step) {
    case 0: {
      CmReadcharOperation& op = request->operations[0];
      op.kind = CM_READCHAR_NEURAL;
      op.count = 1;
      op.model_code = desc.neural.code;
      request->operation_count = 1;
      s->step = 1;
      return 0;
    }
    case 1: {
      const CmReadcharResult& result = request->results[0];
      if (CmReadcharClassCount(result) < 1) {
        s->alternative_count = 0;
        request->operation_count = 0;
        s->step = 3;
        return 0;
      }
      const CmReadcharOperation neural = request->operations[0];
      const CmNeuralCandidate best = result.classes[0];
      if (best.symbol == 'w') {
        // No templates for the wheelchair: out at once, with the module's font like every output.
        CmReadcharAlternative& a = s->alternatives[0];
        CmReadcharClassCopy(&a, neural, best);
        a.output_symbol = a.symbol;
        a.output_score = a.score;
        a.font_index = SlotValue(desc, state);
        s->alternative_count = 1;
        request->operations[0].kind = CM_READCHAR_OUTPUT;
        request->operation_count = 1;
        s->step = 3;
        return 0;
      }
      CmReadcharClassCopy(&s->alternatives[0], neural, best);
      CmReadcharClassCopy(&s->alternatives[1], neural, best);
      s->alternative_count = 2;
      CmReadcharMatchRequest(desc, best.symbol, &request->operations[0]);
      request->operation_count = 1;
      s->step = 2;
      return 0;
    }
    case 2: {
      // Compacting: every operation whose set matched gives the next alternative.
      const int32_t operations = request->operation_count < 0 ? 0
                                 : request->operation_count > 1 ? 1
                                                                : request->operation_count;
      const int32_t font_index = SlotValue(desc, state);
      int32_t n = 0;
      for (int32_t i = 0; i < operations; ++i) {
        const CmReadcharResult& r = request->results[i];
        if (CmReadcharCandidateCount(r) < 1) continue;
        CmReadcharAlternative& a = s->alternatives[n++];
        CmReadcharCandidateCopy(&a, request->operations[i], r, 0);
        a.font_index = font_index;
        a.output_symbol = a.match.symbol;
        a.output_score = a.score;
      }
      s->alternative_count = n;
      request->operations[0].kind = CM_READCHAR_OUTPUT_VERIFIED;
      request->operation_count = 1;
      s->step = 3;
      return 0;
    }
    default:
      request->operation_count = 0;
      return 0;
  }
}
