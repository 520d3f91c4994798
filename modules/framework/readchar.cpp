/*
 * Runs two reading procedures as small state machines: each call looks at s->step, reads what the
 * previous request brought back and writes the next one. A neural request comes first, and its
 * best class fills the leading alternatives. The single pass outputs these directly, with a second
 * alternative where the module's rule allows one; the paired-set procedure runs a template match
 * in between and outputs the matched symbols. Operation and result slot 0 serve every step, and an
 * operation_count of 0 ends the sequence.
 */
#include "readchar.h"

#include <cstdio>
#include <cstring>

#include "readchar_partner.h"

// Needs a size of at least 1, because the terminator is written even for an empty name. A null
// text gives an empty field. With size 4, "ABCDE" has n = 5, which becomes 3, and the field holds
// "ABC".
void CmCopyName(char* field, size_t size, const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  if (n >= size) n = size - 1;
  if (n) std::memcpy(field, text, n);
  field[n] = '\0';
}

namespace {

constexpr const char* kRangeSet = "DEFAULT_RANGES";

void NeuralRequest(const CmModuleDesc& desc, CmReadcharRequest* request) {
  CmReadcharOperation& op = request->operations[0];
  op.kind = CM_READCHAR_NEURAL;
  op.count = desc.readchar.neural_count;
  op.model_code = desc.neural.code;
  request->operation_count = 1;
}

// The caller still has to set operation_count and the step. For the symbol 'K' the character set
// is named "Set_K".
void MatchRequest(const CmModuleDesc& desc, char symbol, CmReadcharOperation* op) {
  op->kind = CM_READCHAR_MATCH;
  op->count = 1;
  CmCopyName(op->font_model_code, sizeof op->font_model_code, desc.font_model ? desc.font_model->code : desc.code);
  CmCopyName(op->range_set, sizeof op->range_set, kRangeSet);
  char set[CM_CHARACTER_SET_SIZE];
  std::snprintf(set, sizeof set, "Set_%c", symbol);
  CmCopyName(op->character_set, sizeof op->character_set, set);
  CmCopyName(op->font_list, sizeof op->font_list, desc.readchar.font_list);
}

// Output fields of the alternatives: the module's font index, the chosen symbol, the score.
void SetOutputs(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, bool match_symbol) {
  for (int32_t k = 0; k < s->alternative_count; ++k) {
    CmReadcharAlternative& a = s->alternatives[k];
    a.font_index = CmReadcharFontIndex(desc, state);
    a.output_symbol = match_symbol ? a.match.symbol : a.symbol;
    a.output_score = a.score;
  }
}

// The test on c is needed because strchr also finds the terminating zero, so a symbol of 0 would
// otherwise belong to every set.
bool OneOf(char c, const char* set) { return c && std::strchr(set, c); }

// The second alternative of the single-pass procedure, after alternative 0 holds the best class.
void AddSecondAlternative(CmSecondAlternative rule, const CmReadcharOperation& op, const CmReadcharResult& result,
                          int32_t classes, CmReadcharState* s) {
  const CmNeuralCandidate& best = result.classes[0];
  CmReadcharAlternative& second = s->alternatives[1];
  const bool has_second = classes > 1;
  switch (rule) {
    case CmSecondAlternative::kNone:
      return;
    case CmSecondAlternative::kZeroOrO:
      if (!has_second || !OneOf(best.symbol, "0O")) return;
      CmReadcharClassCopy(&second, op, result.classes[1]);
      break;
    case CmSecondAlternative::kZeroOneIO:
      if (!has_second || !OneOf(best.symbol, "0O1I")) return;
      CmReadcharClassCopy(&second, op, result.classes[1]);
      break;
    case CmSecondAlternative::kZeroOAndIOne:
      // 'I' needs no second class: '1' is offered with the same score even when the engine
      // returned a single class.
      if (best.symbol == 'I') {
        second.symbol = '1';
        second.score = best.score;
      } else if (has_second && OneOf(best.symbol, "0O")) {
        CmReadcharClassCopy(&second, op, result.classes[1]);
      } else {
        return;
      }
      break;
    case CmSecondAlternative::kZeroAsO:
      if (best.symbol != '0') return;
      CmReadcharClassCopy(&second, op, best);
      second.symbol = 'O';
      break;
    case CmSecondAlternative::kConfusablePair: {
      if (!has_second) return;
      const CmNeuralCandidate& next = result.classes[1];
      static const char* const kPairs[] = {"Z2", "2Z", "S5", "5S", "B8", "8B"};
      bool pair = false;
      for (const char* p : kPairs) pair = pair || (best.symbol == p[0] && next.symbol == p[1]);
      // A best '0' or 'Q' takes the next class whatever it is. Otherwise the two must form a
      // listed pair and lie less than 300 apart: 'S' at 800 with '5' at 600 qualifies, 'S' at 900
      // with '5' at 600 does not.
      if (!OneOf(best.symbol, "0Q") && !(best.score - next.score < 300 && pair)) return;
      CmReadcharClassCopy(&second, op, next);
      break;
    }
    case CmSecondAlternative::kOneIZeroQ:
      if (!has_second) return;
      if (OneOf(best.symbol, "1I")) {
        CmReadcharClassCopy(&second, op, result.classes[1]);
      } else if (OneOf(best.symbol, "0QO")) {
        CmReadcharClassCopy(&second, op, result.classes[1]);
        // The second class lends its score, but the symbol follows from the parity of that score:
        // 731 gives 'Q', 730 gives '0'.
        second.symbol = second.score % 2 ? 'Q' : '0';
      } else {
        return;
      }
      break;
  }
  s->alternative_count = 2;
}

// The engine's answer may hold fewer classes than were asked for; never read past it.
int32_t ClassCount(const CmReadcharResult& result) {
  int32_t n = result.class_count;
  return n < 0 ? 0 : n > CM_READCHAR_MAX_CLASSES ? CM_READCHAR_MAX_CLASSES : n;
}

int32_t CandidateCount(const CmReadcharResult& result) {
  int32_t n = result.candidate_count;
  return n < 0 ? 0 : n > CM_READCHAR_MAX_CANDIDATES ? CM_READCHAR_MAX_CANDIDATES : n;
}

}  // namespace

int CmReadcharSinglePass(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext*,
                         CmReadcharRequest* request) {
  switch (s->step) {
    case 0:
      NeuralRequest(desc, request);
      s->step = 1;
      return 0;
    case 1: {
      CmReadcharOperation& op = request->operations[0];
      const CmReadcharResult& result = request->results[0];
      s->alternative_count = 0;
      if (ClassCount(result) >= 1) {
        CmReadcharClassCopy(&s->alternatives[0], op, result.classes[0]);
        s->alternative_count = 1;
        AddSecondAlternative(desc.readchar.second_alternative, op, result, ClassCount(result), s);
      }
      SetOutputs(desc, state, s, false);
      // Must follow SetOutputs, which would overwrite the scaled value; a.score itself stays
      // unscaled. The division truncates: 9 tenths of 805 is 7245 / 10 = 724.
      if (desc.readchar.score_tenths > 0)
        for (int32_t k = 0; k < s->alternative_count; ++k)
          s->alternatives[k].output_score = (desc.readchar.score_tenths * s->alternatives[k].score) / 10;
      op.kind = CM_READCHAR_OUTPUT;
      request->operation_count = 1;
      // The step must leave 1, or the next call would build the output again. A last_step of 0 or
      // 1 gives 2 and a last_step of 4 gives 4; both land in the default case.
      s->step = desc.readchar.last_step > 1 ? desc.readchar.last_step : 2;
      return 0;
    }
    default:
      request->operation_count = 0;
      return 0;
  }
}

int CmReadcharPairedSet(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext*,
                        CmReadcharRequest* request) {
  switch (s->step) {
    case 0:
      NeuralRequest(desc, request);
      s->step = 1;
      return 0;
    case 1: {
      const CmReadcharResult& result = request->results[0];
      if (ClassCount(result) < 1) {
        // Nothing to verify: end without output, so the engine falls back to its placeholders.
        s->alternative_count = 0;
        request->operation_count = 0;
        s->step = 3;
        return 0;
      }
      const CmReadcharOperation neural = request->operations[0];
      CmReadcharClassCopy(&s->alternatives[0], neural, result.classes[0]);
      // Both alternatives get the same best class, because step 2 adds only match fields and
      // relies on the neural score already being there.
      CmReadcharClassCopy(&s->alternatives[1], neural, result.classes[0]);
      s->alternative_count = 2;
      MatchRequest(desc, result.classes[0].symbol, &request->operations[0]);
      request->operation_count = 1;
      s->step = 2;
      return 0;
    }
    case 2: {
      CmReadcharOperation& op = request->operations[0];
      const CmReadcharResult& result = request->results[0];
      // Only the alternatives step 1 filled with the best class can take a candidate.
      const int32_t n = CandidateCount(result) < 2 ? CandidateCount(result) : 2;
      for (int32_t k = 0; k < n; ++k) CmReadcharCandidateCopy(&s->alternatives[k], op, result, k);
      // Must be set before SetOutputs, which loops over it. It may be 0, and the output operation
      // is then still sent, with no alternatives.
      s->alternative_count = n;
      op.kind = CM_READCHAR_OUTPUT_VERIFIED;
      SetOutputs(desc, state, s, true);
      request->operation_count = 1;
      s->step = 3;
      return 0;
    }
    default:
      request->operation_count = 0;
      return 0;
  }
}
