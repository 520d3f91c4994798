#include <cstring>

#include "neural_net.h"
#include "readchar_partner.h"
#include "usa_tx.h"

namespace {

// The module's classes in label-list order; the last, the wheelchair, is the first network's.
constexpr char kClasses[] = "0123456789BCDEFGHJKLMNPRSTVWXYZw";
constexpr int32_t kWheelchair = 31;    // its merged output
constexpr int32_t kNarrowWheelchair = 30;  // its output of the first network
constexpr char kWideCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

void UsaTxEvaluateMergedNetwork(const CmTableNetwork& narrow, const CmTableNetwork& wide, const int32_t* features,
                                int32_t* outputs) {
  int32_t n[kCmMaxOutputs], w[kCmMaxOutputs];
  CmEvaluateTableNetwork(narrow, features, n);
  CmEvaluateTableNetwork(wide, features, w);
  for (int32_t k = 0; k < kWheelchair; ++k)
    outputs[k] = w[std::strchr(kWideCharacters, kClasses[k]) - kWideCharacters];
  outputs[kWheelchair] = n[kNarrowWheelchair];
}

int UsaTxReadchar(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext*,
                  CmReadcharRequest* request) {
  switch (s->step) {
    case 0:
      return CmReadcharAskNeural(desc, 1, s, request);
    case 1: {
      const CmReadcharResult& result = request->results[0];
      if (CmReadcharClassCount(result) < 1)
        return CmReadcharNothing(s, request);
      const CmReadcharOperation neural = request->operations[0];
      const CmNeuralCandidate best = result.classes[0];
      if (best.symbol == 'w' || best.symbol == 'E') {
        // No templates for the wheelchair nor for the 'E' of the "1E" series: out at once,
        // with the module's font like every output.
        CmReadcharAlternative& a = s->alternatives[0];
        CmReadcharClassCopy(&a, neural, best);
        a.output_symbol = a.symbol;
        a.output_score = a.score;
        a.font_index = CmReadcharFontIndex(desc, state);
        s->alternative_count = 1;
        return CmReadcharHandOut(CM_READCHAR_OUTPUT, s, request);
      }
      CmReadcharClassCopy(&s->alternatives[0], neural, best);
      CmReadcharClassCopy(&s->alternatives[1], neural, best);
      s->alternative_count = 2;
      return CmReadcharMatchOne(desc, best.symbol, s, request);
    }
    case 2: {
      const int32_t n = CmReadcharCompact(1, s, *request);
      return CmReadcharOutputVerified(desc, state, n, s, request);
    }
    default:
      return CmReadcharFinished(request);
  }
}
