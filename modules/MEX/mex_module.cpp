// Mexico: two or three groups of letters and digits; a reading is verified against the
// templates of the neural symbol, and every reading the automaton finds is kept.

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "readchar_partner.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"},
                                 {"BORDERZONE", "border zone series"},
                                 {"COMMERCIAL", "commercial series"},
                                 {"MILITARY", "military series"},
                                 {"OTHER", "other series"}};
// FONT2 belongs to the three 180 x 130 mm styles, P5, P20 and P27; the other styles use FONT1. The
// same two fonts return as "MEX:FONT1" in kFontNames and as "MEX_FONT1" in font_list, so a renamed
// font has to be changed in all three spellings.
const CmFontEntry kFonts[] = {{"FONT1", "Normal Mexican font"}, {"FONT2", "Small Mexican font"}};

// Plain address arithmetic into the picture table with no range check; valid indices are 0 to 12.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
static_assert(cm_data::kPictureCount == 13, "MEX has 13 example pictures");

// Fills in what the Mexican styles share: the country "MEX", black on white, two empty image slots
// and the closing 1. p0 may be nullptr for a style without a picture.
#define MEX_STYLE(id, description, series, font, syntax, mounting, w, h, rows, p0) \
  {id, description, "MEX", series, font, {p0, nullptr, nullptr}, "BLACK", "WHITE", syntax, mounting, w, h, rows, 1}

// The order matters: P1 to P13 take pictures 0 to 12 in turn, P14 to P32 have none, and the test
// expects the id at index i to be "P" followed by i + 1. A syntax with two layouts, such as
// "LL-DD, D-LLL" of P5, separates them with a comma and one blank; the test splits at exactly that
// pair of characters.
const CmPlateStyle kStyles[] = {
    MEX_STYLE("P1", "+1passenger plate [300 x 150 mm, black on white, front and rear]", "NORMAL", "FONT1", "LLL-DD-DD", "FRONT_AND_REAR", 300, 150, 1, Picture(0)),
    MEX_STYLE("P2", "-1passenger plate, second series [300 x 150 mm, black on white, front and rear]", "NORMAL", "FONT1", "LL-DD-DDD", "FRONT_AND_REAR", 300, 150, 1, Picture(1)),
    MEX_STYLE("P3", "-1passenger plate, third series [300 x 150 mm, black on white, front and rear]", "NORMAL", "FONT1", "L-DDD-DDD", "FRONT_AND_REAR", 300, 150, 1, Picture(2)),
    MEX_STYLE("P4", "-1passenger plate, fourth series [300 x 150 mm, black on white, front and rear]", "NORMAL", "FONT1", "DDD-LLL", "FRONT_AND_REAR", 300, 150, 1, Picture(3)),
    MEX_STYLE("P5", "-1motorcycle plate [180 x 130 mm, black on white, rear only]", "NORMAL", "FONT2", "LL-DD, D-LLL", "REAR", 180, 130, 1, Picture(4)),
    MEX_STYLE("P6", "+2border zone plate [300 x 150 mm, black on white, front and rear]", "BORDERZONE", "FONT1", "LLL-DDD", "FRONT_AND_REAR", 300, 150, 1, Picture(5)),
    MEX_STYLE("P7", "-2border zone plate, second series [300 x 150 mm, black on white, front and rear]", "BORDERZONE", "FONT1", "LL-DD-DD", "FRONT_AND_REAR", 300, 150, 1, Picture(6)),
    MEX_STYLE("P8", "+3truck plate [300 x 150 mm, black on white, front and rear]", "COMMERCIAL", "FONT1", "DD-DD-LLL", "FRONT_AND_REAR", 300, 150, 1, Picture(7)),
    MEX_STYLE("P9", "-3public service plate [300 x 150 mm, black on white, front and rear]", "COMMERCIAL", "FONT1", "DDD-DD-DD", "FRONT_AND_REAR", 300, 150, 1, Picture(8)),
    MEX_STYLE("P10", "-3trailer plate [300 x 150 mm, black on white, rear only]", "COMMERCIAL", "FONT1", "D-LL-DDDD", "REAR", 300, 150, 1, Picture(9)),
    MEX_STYLE("P11", "+4military plate [300 x 150 mm, black on white, front and rear]", "MILITARY", "FONT1", "DD-DDD", "FRONT_AND_REAR", 300, 150, 1, Picture(10)),
    MEX_STYLE("P12", "+5demonstration plate [300 x 150 mm, black on white, front and rear]", "OTHER", "FONT1", "D-LLL-DDD", "FRONT_AND_REAR", 300, 150, 1, Picture(11)),
    MEX_STYLE("P13", "-5diplomatic plate [300 x 150 mm, black on white, front and rear]", "OTHER", "FONT1", "DDD-DDD", "FRONT_AND_REAR", 300, 150, 1, Picture(12)),
    MEX_STYLE("P14", "-1passenger plate, fifth series [300 x 150 mm, black on white, front and rear]", "NORMAL", "FONT1", "DDD-LLL-D", "FRONT_AND_REAR", 300, 150, 1, nullptr),
    MEX_STYLE("P15", "-1passenger plate, sixth series [300 x 150 mm, black on white, front and rear]", "NORMAL", "FONT1", "DD-DDD-L", "FRONT_AND_REAR", 300, 150, 1, nullptr),
    MEX_STYLE("P16", "-1passenger plate, seventh series [300 x 150 mm, black on white, front and rear]", "NORMAL", "FONT1", "L-DD-DD", "FRONT_AND_REAR", 300, 150, 1, nullptr),
    MEX_STYLE("P17", "-1passenger plate, eighth series [300 x 150 mm, black on white, front and rear]", "NORMAL", "FONT1", "D-LL-DD", "FRONT_AND_REAR", 300, 150, 1, nullptr),
    MEX_STYLE("P18", "-1disabled driver plate [300 x 150 mm, black on white, front and rear]", "NORMAL", "FONT1", "D-LLL-DD", "FRONT_AND_REAR", 300, 150, 1, nullptr),
    MEX_STYLE("P19", "-1classic car plate [300 x 150 mm, black on white, front and rear]", "NORMAL", "FONT1", "LL-DD", "FRONT_AND_REAR", 300, 150, 1, nullptr),
    MEX_STYLE("P20", "-2border zone motorcycle plate [180 x 130 mm, black on white, rear only]", "BORDERZONE", "FONT2", "DD-LL", "REAR", 180, 130, 1, nullptr),
    MEX_STYLE("P21", "-2border zone truck plate [300 x 150 mm, black on white, front and rear]", "BORDERZONE", "FONT1", "DD-LL-DD", "FRONT_AND_REAR", 300, 150, 1, nullptr),
    MEX_STYLE("P22", "-3taxi plate [300 x 150 mm, black on white, front and rear]", "COMMERCIAL", "FONT1", "DD-DD-LL", "FRONT_AND_REAR", 300, 150, 1, nullptr),
    MEX_STYLE("P23", "-3bus plate [300 x 150 mm, black on white, front and rear]", "COMMERCIAL", "FONT1", "L-DD-DDD", "FRONT_AND_REAR", 300, 150, 1, nullptr),
    MEX_STYLE("P24", "-3cargo plate [300 x 150 mm, black on white, front and rear]", "COMMERCIAL", "FONT1", "DDD-DDD-L", "FRONT_AND_REAR", 300, 150, 1, nullptr),
    MEX_STYLE("P25", "-3federal service plate [300 x 150 mm, black on white, front and rear]", "COMMERCIAL", "FONT1", "DDD-LL-D", "FRONT_AND_REAR", 300, 150, 1, nullptr),
    MEX_STYLE("P26", "-4military trailer plate [300 x 150 mm, black on white, rear only]", "MILITARY", "FONT1", "DD-DD", "REAR", 300, 150, 1, nullptr),
    MEX_STYLE("P27", "-4military motorcycle plate [180 x 130 mm, black on white, rear only]", "MILITARY", "FONT2", "D-LLL", "REAR", 180, 130, 1, nullptr),
    MEX_STYLE("P28", "-5provisional plate [300 x 150 mm, black on white, front and rear]", "OTHER", "FONT1", "L-DDD-LL", "FRONT_AND_REAR", 300, 150, 1, nullptr),
    MEX_STYLE("P29", "-5chauffeur plate [300 x 150 mm, black on white, front and rear]", "OTHER", "FONT1", "D-LL-DDD", "FRONT_AND_REAR", 300, 150, 1, nullptr),
    MEX_STYLE("P30", "-5foreign resident plate [300 x 150 mm, black on white, front and rear]", "OTHER", "FONT1", "LL-DD-DD", "FRONT_AND_REAR", 300, 150, 1, nullptr),
    MEX_STYLE("P31", "-5press plate [300 x 150 mm, black on white, front and rear]", "OTHER", "FONT1", "DD-DDD", "FRONT_AND_REAR", 300, 150, 1, nullptr),
    MEX_STYLE("P32", "-5antique plate [300 x 150 mm, black on white, front and rear]", "OTHER", "FONT1", "D-LL-DD", "FRONT_AND_REAR", 300, 150, 1, nullptr),
};
#undef MEX_STYLE
// Guards the size of the array. The 32 in kCountry is a separate literal, so a new style needs
// both numbers changed.
static_assert(sizeof kStyles / sizeof kStyles[0] == 32, "MEX has 32 plate styles");

// The pairs of count and array are 5 series, 2 fonts and 32 styles. The series ids in the style
// rows must be among the five in kSeries.
const CmCountryInfo kCountry = {"Mexican Module", "MEX", "MEX", 5, kSeries, 2, kFonts, 32, kStyles};

// Pins the generated tables to the known automaton, so that regenerating them with another shape
// stops the build instead of changing which readings are accepted.
static_assert(cm_data::kClassCount == 36 && cm_data::kStateCount == 65 && cm_data::kAcceptingCount == 14,
              "MEX automaton: 36 classes, 65 states, 14 accepting");

// ---- Font model ----
static_assert(cm_data::kTemplateCount == 396 && cm_data::kNetworkCount == 33 && cm_data::kTemplateHeight == 30,
              "MEX font model: 396 templates in 33 networks, height 30");
// One range set; its count is the literal 1 in kFontModel.
const char* const kRangeSets[] = {"DEFAULT_RANGES"};
// kNetworkCount stands here twice, for the networks and again for the character sets, because
// there is one set per network and both are reached with the same index. The 396 templates are 12
// for each of the 33 networks: two typefaces at six width factors.
const CmFontModel kFontModel = {"MEX",
                                "MEX model containing: MEX_FONT1, MEX_FONT2",
                                cm_data::kTemplateCount,
                                cm_data::kTemplateEntries,
                                cm_data::kNetworkCount,
                                cm_data::kNetworks,
                                cm_data::kNetworkCount,
                                cm_data::kCharacterSets,
                                1,
                                kRangeSets,
                                cm_data::kTemplateHeight};

// ---- Readchar with template verification ----
// Classify, match the best symbol's set, output its candidate. A flipped 'h' has no set
// of its own (its name would not fit the request either): it is not matched and gives
// no output, as a match that finds nothing.
int ReadcharMex(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext*,
                CmReadcharRequest* request) {
  // The procedure is called again and again, and s->step says where it is. It does not change the
  // step itself; the helpers it returns through do that. Between two calls the request carries the
  // answers to the operations asked for in the call before.
  switch (s->step) {
    case 0:
      // First round: neural_count is 1, so one classification is requested.
      return CmReadcharAskNeural(desc, desc.readchar.neural_count, s, request);
    case 1: {
      // A reference into the request, not a copy. It must be used up before CmReadcharMatchOne
      // writes the next operation into the same request.
      const CmReadcharResult& result = request->results[0];
      // The count is tested first, because classes[0] holds no answer when nothing was classified.
      // Both cases end here with no operation requested and no alternative left.
      if (CmReadcharClassCount(result) < 1 || result.classes[0].symbol == 'h')
        return CmReadcharNothing(s, request);
      // Stores the best class with the operation it came from, while operations[0] still describes
      // the classification. The next call replaces that operation with the match.
      CmReadcharClassCopy(&s->alternatives[0], request->operations[0], result.classes[0]);
      s->alternative_count = 1;
      // Asks for one match in the set of the stored symbol: 'R' leads to "Set_R", tried with the
      // fonts of font_list.
      return CmReadcharMatchOne(desc, s->alternatives[0].symbol, s, request);
    }
    case 2: {
      // The match verifies the neural symbol, so one candidate is enough and no candidate means
      // the symbol is not confirmed.
      const bool matched = request->results[0].candidate_count >= 1;
      // Takes candidate 0 into the alternative, including the font index. The score that goes out
      // is still the neural one: a class at 777 leaves with 777 although the candidate carries
      // 0.9.
      if (matched) CmReadcharCandidateCopy(&s->alternatives[0], request->operations[0], request->results[0], 0);
      // The third argument is how many alternatives survive. With 0 the alternative stored in step
      // 1 is dropped, yet the output operation is still issued, so the engine gets an empty answer
      // and not a missing one.
      return CmReadcharOutputVerified(desc, state, matched ? 1 : 0, s, request);
    }
    // Catches the call after the output, and with it a step value that has no case, so that the
    // sequence ends instead of repeating.
    default:
      return CmReadcharFinished(request);
  }
}

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kA && cm_data::kNet13Variant == CmNetVariant::kA,
              "MEX networks are variant A");
// The 33 outputs are the ten digits and 23 letters, without I, O and Q. label_list and
// class_string must name them in this same order, and the 33 template networks follow it too.
static_assert(cm_data::kNet12Outputs == 33 && cm_data::kNet13Outputs == 33, "MEX networks have 33 outputs");

// The order follows kFonts, and font_count in the descriptor must match the two entries.
const char* const kFontNames[] = {"MEX:FONT1", "MEX:FONT2"};

// The fields that the L descriptor sets after pair_tolerance are left out here and take their
// defaults, which is what designated initializers do. The initializers have to stay in the order
// of the declaration. CmCheckSyntaxKeepAll needs no rows or geometry, so those pointers are null,
// and the automaton alone decides which layouts pass. Unlike L, this module has both a font model
// and networks, because ReadcharMex uses the networks to choose a symbol and the templates to
// confirm it.
const CmModuleDesc kMex = {
    .code = "MEX",
    .version_text = "5.0.4 (built on Jul  8 2008 10:38:30)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "4",
    .version_description = "Mexico country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxKeepAll,
               .rows = nullptr,
               .max_lines = 1,
               .layout_rows = nullptr,
               .spacing_rule = nullptr,
               .geometry_variant = nullptr,
               .rows_by_pattern = 0,
               .pair_tolerance = 0},
    .font_model = &kFontModel,
    .neural = {.code = "MEX",
               .description = "Neural model based on features F12 and F13. The networks (v2.0.2) are trained with "
                              "data generated with templates, J was missing, Alabama J used.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHJKLMNPRSTUVWXYZ",
               .declared_outputs = 33,
               .net12 = {48, 33, CmNetVariant::kA, cm_data::kNet12Weights},
               .net13 = {64, 33, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "MEX",
                 .description = "Mexico readchar model",
                 .font_names = kFontNames,
                 .font_count = 2,
                 .procedure = ReadcharMex,
                 .font_slot = 0,
                 .neural_count = 1,
                 .font_list = "MEX_FONT1:MEX_FONT2",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 0,
                 .score_tenths = 0},
};

}  // namespace

// The name given here is the one the tests open with Module("MEX"). The descriptor has static
// storage, so its address stays valid for as long as the module is loaded.
KORVANE_CM_MODULE(MEX, kMex)
