// Chile: two letters, the shield, two digits, a dot and two digits. A reading is verified
// against the templates of the neural symbol (a '1' also stands as an 'I'), the neural
// symbol is output, and the syntax check measures the fixed format's widths and gaps
// against the character models.
#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "readchar_partner.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
const CmFontEntry kFonts[] = {{"NORMAL", "RCH-font1"}};

static_assert(cm_data::kPictureCount == 2, "RCH has 2 example pictures");

const CmPlateStyle kStyles[] = {
    {"P1", "+1standard plate [360x130 mm, black on white, front and rear]", "RCH", "NORMAL", "NORMAL",
     {&cm_data::kPictures[0], &cm_data::kPictures[1], nullptr}, "BLACK", "WHITE", "LL#DD.DD", "FRONT_AND_REAR", 360,
     130, 1, 1},
};

const CmCountryInfo kCountry = {"Chile", "RCH", "RCH", 1, kSeries, 1, kFonts, 1, kStyles};

// ---- Syntax check: the fixed format against the character models (unit 100) ----
// (symbol, space before, width, space after); the '4' has the letters' model.
const CmSpacingEntry kModels[] = {{'.', 10, 10, 10}, {'0', 17, 86, 17}, {'2', 17, 86, 17}, {'3', 17, 86, 17},
                                  {'5', 17, 86, 17}, {'6', 17, 86, 17}, {'7', 17, 86, 17}, {'8', 17, 86, 17},
                                  {'9', 17, 86, 17}, {'1', 30, 52, 30}, {'4', 10, 100, 10}, {'I', 20, 52, 20},
                                  {'s', 10, 30, 10}, {0, 10, 100, 10}};
// Two letters, shield, two digits, dot, two digits: the neighbours in each group, and
// the pairs across the shield and the dot; every measure within 30 % of W.
const CmFixedLayout kFormat = {"llsdd.dd", {{0, 1}, {3, 4}, {6, 7}}, 3, {{1, 2, 3}, {4, 5, 6}}, 2, 30};
const CmCharacterModels kCharacterModels = {kModels, 100, 0, 0, 0, 0, &kFormat};

static_assert(cm_data::kClassCount == 34 && cm_data::kStateCount == 16 && cm_data::kAcceptingCount == 1,
              "RCH automaton: 34 classes, 16 states, 1 accepting");

// ---- Font model ----
static_assert(cm_data::kTemplateCount == 1395 && cm_data::kNetworkCount == 31 && cm_data::kTemplateHeight == 27,
              "RCH font model: 1395 templates in 31 networks, height 27");
const char* const kRangeSets[] = {"DEFAULT_RANGES"};
const CmFontModel kFontModel = {"RCH",
                                "Chile font model ",
                                cm_data::kTemplateCount,
                                cm_data::kTemplateEntries,
                                cm_data::kNetworkCount,
                                cm_data::kNetworks,
                                cm_data::kNetworkCount,
                                cm_data::kCharacterSets,
                                1,
                                kRangeSets,
                                cm_data::kTemplateHeight};

// ---- Readchar: the neural symbol, verified against its own set ----
int ReadcharRch(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext*,
                CmReadcharRequest* request) {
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
      s->alternative_count = 1;
      if (best.symbol == '1') {
        // The '1' may be an 'I', which has no set of its own.
        CmReadcharClassCopy(&s->alternatives[1], neural, best);
        s->alternatives[1].symbol = 'I';
        s->alternative_count = 2;
      }
      return CmReadcharMatchOne(desc, best.symbol, s, request);
    }
    case 2: {
      int32_t n = 0;
      if (request->operation_count >= 1 && CmReadcharCandidateCount(request->results[0]) >= 1) {
        n = s->alternatives[0].symbol == '1' && s->alternative_count >= 2 ? 2 : 1;
        for (int32_t k = 0; k < n; ++k)
          CmReadcharCandidateCopy(&s->alternatives[k], request->operations[0], request->results[0], 0);
      }
      // The neural symbol is output; the template only verifies it.
      return CmReadcharOutputVerified(desc, state, n, s, request, CmOutputSymbol::kNeural);
    }
    default:
      return CmReadcharFinished(request);
  }
}

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kB,
              "RCH networks are variant B");
static_assert(cm_data::kNet12Outputs == 31 && cm_data::kNet13Outputs == 31, "RCH networks have 31 outputs");

const char* const kFontNames[] = {"RCH:NORMAL"};

const CmModuleDesc kRch = {
    .code = "RCH",
    .version_text = "1.1.2 (built on Dec 16 2005 11:11:59)",
    .version_major = "1",
    .version_minor = "1",
    .version_build = "2",
    .version_description = "Chilean country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxCharacterModels,
               .rows = nullptr,
               .max_lines = 1,
               .layout_rows = nullptr,
               .spacing_rule = nullptr,
               .geometry_variant = nullptr,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = &kCharacterModels,
               .interval_rows = nullptr},
    .font_model = &kFontModel,
    .neural = {.code = "RCH",
               .description = "Chilean neural font model based on features F12 and F13. The networks are taken from exp20.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,J,K,L,N,P,R,S,T,U,V,X,Y,Z",
               .class_string = "0123456789ABCDEFGHJKLNPRSTUVXYZ",
               .declared_outputs = 31,
               .net12 = {48, 31, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 31, CmNetVariant::kB, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "RCH",
                 .description = "Chilean model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = ReadcharRch,
                 .font_slot = 0,
                 .neural_count = 1,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 0,
                 .score_tenths = 0},
};

}  // namespace

KORVANE_CM_MODULE(RCH, kRch)
