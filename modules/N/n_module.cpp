// Norway: two letters and four or five digits; a reading is verified against the
// templates of the neural symbol, and the syntax rows of the three typefaces judge the
// spacing, where any misplaced pair rejects the row.

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "readchar_partner.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// Both styles name font "3"; the two older fonts live on in the geometry rows and the templates.
const CmFontEntry kFonts[] = {{"1", "font since 1971"}, {"2", "font since 1991"}, {"3", "font since 2001"}};

// Neither style has a picture, so a reader of images[0] must accept null.
const CmPlateStyle kStyles[] = {
    {"P1", "+1standard plate [520 x 110 mm, black on white, front and rear]", "N", "NORMAL", "3",
     {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DDDDD", "FRONT_AND_REAR", 520, 110, 1, 1},
    {"P2", "-1small plate [280 x 200 mm, black on white, rear only]", "N", "NORMAL", "3",
     {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DDDD", "REAR", 280, 200, 1, 1},
};

// The 3 and the 2 are typed by hand and must follow kFonts and kStyles.
const CmCountryInfo kCountry = {"N", "N", "N", 1, kSeries, 3, kFonts, 2, kStyles};

// ---- Syntax rows and their geometry (1/100 mm) ----
#define N_ROW(c, gap, width, height) {c, gap, width, gap, height}
// N_ROW writes the gap twice, on both sides of the width, so a character has the same margin left
// and right. The last row, with symbol 0, stands for symbols without a row: 4, for example, gets a
// width of 5500, or 55 mm, while '1' has its own 2500. The rows for 's' and '/' carry no margin.
const CmGeometryRow kGeometry1971[] = {
    N_ROW('1', 500, 2500, 8000), N_ROW('2', 500, 5000, 8000), N_ROW('3', 500, 5000, 8000),
    N_ROW('5', 500, 5000, 8000), N_ROW('E', 500, 5000, 8000), N_ROW('F', 500, 5000, 8000),
    N_ROW('J', 500, 5000, 8000), N_ROW('L', 500, 5000, 8000), N_ROW('P', 500, 5000, 8000),
    N_ROW('0', 500, 6000, 8000), N_ROW('B', 500, 6000, 8000), N_ROW('G', 500, 6000, 8000),
    N_ROW('H', 500, 6000, 8000), N_ROW('S', 500, 6000, 8000), N_ROW('U', 500, 6000, 8000),
    N_ROW('W', 500, 6500, 8000), N_ROW('M', 500, 6500, 8000), N_ROW('A', 500, 6500, 8000),
    N_ROW('V', 500, 6500, 8000), N_ROW('X', 500, 6500, 8000), N_ROW('Y', 500, 6500, 8000),
    N_ROW('s', 0, 1750, 8000),   N_ROW('/', 0, 0, 1900),      N_ROW(0, 500, 5500, 8000)};
// With no row for letters or digits, all of them fall to the last one, so here a '1' is as wide as
// a 'W': 5000.
const CmGeometryRow kGeometry1991[] = {N_ROW('s', 0, 5000, 7700), N_ROW('/', 0, 0, 1900), N_ROW(0, 500, 5000, 7700)};
// The margin is 1000, twice that of the older fonts. Of the symbols the networks know, M and W
// alone have no row and take the 5500 of the last one, which makes them the widest.
const CmGeometryRow kGeometry2001[] = {
    N_ROW('1', 1000, 2700, 7200), N_ROW('J', 1000, 2700, 7200), N_ROW('0', 1000, 4000, 7200),
    N_ROW('2', 1000, 4000, 7200), N_ROW('3', 1000, 4000, 7200), N_ROW('4', 1000, 4000, 7200),
    N_ROW('5', 1000, 4000, 7200), N_ROW('6', 1000, 4000, 7200), N_ROW('7', 1000, 4000, 7200),
    N_ROW('8', 1000, 4000, 7200), N_ROW('9', 1000, 4000, 7200), N_ROW('B', 1000, 4000, 7200),
    N_ROW('C', 1000, 4000, 7200), N_ROW('P', 1000, 4000, 7200), N_ROW('S', 1000, 4000, 7200),
    N_ROW('T', 1000, 4000, 7200), N_ROW('Z', 1000, 4000, 7200), N_ROW('E', 1000, 3500, 7200),
    N_ROW('F', 1000, 3500, 7200), N_ROW('L', 1000, 3500, 7200), N_ROW('D', 1000, 4500, 7200),
    N_ROW('G', 1000, 4500, 7200), N_ROW('H', 1000, 4500, 7200), N_ROW('K', 1000, 4500, 7200),
    N_ROW('N', 1000, 4500, 7200), N_ROW('R', 1000, 4500, 7200), N_ROW('U', 1000, 4500, 7200),
    N_ROW('X', 1000, 4500, 7200), N_ROW('Y', 1000, 4500, 7200), N_ROW('A', 1000, 5000, 7200),
    N_ROW('V', 1000, 5000, 7200), N_ROW('s', 0, 4000, 7200),    N_ROW('/', 0, 0, 1900),
    N_ROW(0, 1000, 5500, 7200)};
#undef N_ROW

// Only the spacing flag: line alignment and character spacing at 900, every misplaced pair rejecting.
// Four digits as well as five: the small plates and the shorter numbers carry four, and the
// automaton reads both; a row of five alone would drop every such plate.
const char kPatterns[] = "ll$sddddd|ll$sdddd";
// A typeface per row, all with the same two patterns, so the rows differ in geometry alone. The
// descriptor passes this table without a count, so the null row at the end is what marks where it
// stops and must stay last.
const CmSyntaxRow kSyntaxRows[] = {
    {"font_1971_now", kPatterns, 0, kGeometry1971, 5200, 0x1},
    {"font_1991_now", kPatterns, 0, kGeometry1991, 5200, 0x1},
    {"font_2001_now", kPatterns, 0, kGeometry2001, 5200, 0x1},
    {nullptr, nullptr, 0, nullptr, 0, 0},
};

// How strictly the rows are applied. wide_rule and pair_rule are both set to reject, so a poor fit
// costs the row and not just some score. A tolerance changed here applies to all three typefaces,
// since the rows share this one record. The symbol lists with "1" single out the narrow digit,
// whose box says little about the scale of the plate.
const CmGeometryVariant kNorwegianGeometry = {
    .centre_tolerance = 700,
    .alignment_tolerance = 900,
    .spacing_tolerance = 900,
    .line_end_symbol = '8',
    .scale_skip = "1",
    .scale_fallback = "1",
    .narrow_symbols = "1",
    .tall_symbols = "1",
    .rigid_symbols = "1",
    .wide_rule = CmWideRule::kReject,
    .capped_wide_symbols = "",
    .alignment_flag = kGeoSpacing,
    .pair_rule = CmPairRule::kRejectAny,
    .strict_rows = 0,
    .skipped_symbols = "",
    .no_alignment = 0,
    .no_tall_mark = 0,
    .one_line = 0,
    .blank_breaks = 0,
    .pair_scale = 1,  // the older generation's scales, from the spans of character pairs
    .line_end_whole = 0,
    .pitch_scale = 1,
};

// The shape of the generated automaton is fixed at build time; kPatterns must be kept in step with
// the layouts it accepts, or readings would arrive that no row can take.
static_assert(cm_data::kClassCount == 34 && cm_data::kStateCount == 35 && cm_data::kAcceptingCount == 3,
              "N automaton: 34 classes, 35 states, 3 accepting");

// ---- Font model ----
static_assert(cm_data::kTemplateCount == 582 && cm_data::kNetworkCount == 33 && cm_data::kTemplateHeight == 30,
              "N font model: 582 templates in 33 networks, height 30");
const char* const kRangeSets[] = {"DEFAULT_RANGES"};
// 582 templates do not divide evenly by 33, so the networks differ in size, unlike the 12 apiece
// in MEX. Code that walks them has to use the count of the set at hand. As there, networks and
// character sets share one count and one index.
const CmFontModel kFontModel = {"N",
                                "N model containing the fonts: since_1971, since_1991, since_2001",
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
// Classify, match the best symbol's set, output its first candidate.
int ReadcharN(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext*,
              CmReadcharRequest* request) {
  // Works as a sequence of calls: each helper records the next step, and the request brings back
  // the results of the operations it asked for. The order is classification, match, output.
  switch (s->step) {
    case 0:
      // neural_count is 2 in this module, but the next step reads the first result alone.
      return CmReadcharAskNeural(desc, desc.readchar.neural_count, s, request);
    case 1: {
      const CmReadcharResult& result = request->results[0];
      // An empty classification ends the character here, before classes[0] is read. There is no
      // exception for particular symbols as in ReadcharMex.
      if (CmReadcharClassCount(result) < 1)
        return CmReadcharNothing(s, request);
      // The class has to be copied before the match is requested, because result refers into the
      // request and operations[0] is about to be reused.
      CmReadcharClassCopy(&s->alternatives[0], request->operations[0], result.classes[0]);
      s->alternative_count = 1;
      // The symbol comes from the alternative just stored, which selects the template set to
      // verify against.
      return CmReadcharMatchOne(desc, s->alternatives[0].symbol, s, request);
    }
    case 2: {
      // One operation, one alternative: it is kept when its set matched.
      const bool matched = request->operation_count >= 1 && request->results[0].candidate_count >= 1;
      // Without a match there is no candidate 0 to copy, so the alternative is left as it was and
      // the next call drops it by passing 0.
      if (matched) CmReadcharCandidateCopy(&s->alternatives[0], request->operations[0], request->results[0], 0);
      // Called in both cases, so the engine gets its output operation even when no alternative
      // survives.
      return CmReadcharOutputVerified(desc, state, matched ? 1 : 0, s, request);
    }
    default:
      return CmReadcharFinished(request);
  }
}

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kA && cm_data::kNet13Variant == CmNetVariant::kA,
              "N networks are variant A");
// The same 33 symbols as in MEX, with I, O and Q missing. The counts in net12, net13 and
// declared_outputs and the two label texts must agree with it.
static_assert(cm_data::kNet12Outputs == 33 && cm_data::kNet13Outputs == 33, "N networks have 33 outputs");

// Ids 1 to 3 in the order of kFonts; font_list names the same three as N_1, N_2 and N_3.
const char* const kFontNames[] = {"N:1", "N:2", "N:3"};

// Here the check is CmCheckSyntaxRows, so rows and geometry_variant must both be set, while L and
// MEX leave them null. A reading therefore passes two tests: the automaton for its layout and the
// rows for its spacing. max_lines is 2, against 1 in the other two modules. The syntax fields
// after pair_tolerance are left to their defaults.
const CmModuleDesc kN = {
    .code = "N",
    .version_text = "1.4.6 (built on Jan 11 2008 11:56:10)",
    .version_major = "1",
    .version_minor = "4",
    .version_build = "6",
    .version_description = "Norwegian country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxRows,
               .rows = kSyntaxRows,
               .max_lines = 2,
               .layout_rows = nullptr,
               .spacing_rule = nullptr,
               .geometry_variant = &kNorwegianGeometry,
               .rows_by_pattern = 0,
               .pair_tolerance = 0},
    .font_model = &kFontModel,
    .neural = {.code = "N",
               .description = "Neural N-font model based on features F12 and F13. ",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHJKLMNPRSTUVWXYZ",
               .declared_outputs = 33,
               .net12 = {48, 33, CmNetVariant::kA, cm_data::kNet12Weights},
               .net13 = {64, 33, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "N",
                 .description = "Norwegian model",
                 .font_names = kFontNames,
                 .font_count = 3,
                 .procedure = ReadcharN,
                 .font_slot = 0,
                 .neural_count = 2,
                 .font_list = "N_1:N_2:N_3",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 0,
                 .score_tenths = 0},
};

}  // namespace

// Hands the finished descriptor to the engine under the name N; the arrays it points to are
// constants of this module and need no release.
KORVANE_CM_MODULE(N, kN)
