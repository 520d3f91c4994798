// Sweden: three letters and three digits (the older plates with the sticker place between
// the groups), taxi plates with the taxi sign, diplomatic and personalised plates. Two
// network pairs score the characters; a reading is verified against the templates of the
// neural symbol and of its partner, the sticker and taxi-sign sets standing for the
// marks; the syntax check compares widths and gaps with the character models.
#include "char_models.h"
#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "readchar_partner.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"},       {"TAXI", "taxi plates"},
                                 {"DIPLOMATIC", "diplomatic series"}, {"TEMPORARY", "temporary series"},
                                 {"TRADE", "trade plates"},          {"MILITARY", "military series"}};
// The ids are used in two places: as the font argument of each style, and after the "S:" prefix in
// kFontNames, which lists them in the same order. A new typeface needs an entry in both arrays and
// a higher count in each record that carries one.
const CmFontEntry kFonts[] = {{"1972", "S-1972"}, {"1994", "S-1994"}, {"2002", "S-2002"}};

// No range check: the index must be 0 to 10. Eleven of the styles use one picture each, in rising
// order, and the other six pass nullptr.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
static_assert(cm_data::kPictureCount == 11, "S has 11 example pictures");

// Fills in what all the styles share: the country code, two empty picture places and the closing
// flag of 1. The picture comes last among the arguments although it sits in the middle of the
// record. The macro is undefined again after the table.
#define S_STYLE(id, description, series, font, text_colour, background, syntax, mounting, w, h, rows, p0) \
  {id, description, "S", series, font, {p0, nullptr, nullptr}, text_colour, background, syntax, mounting, w, h, rows, 1}

// Shared by ten styles, so an edit here changes the syntax text of all of them.
const char kNormal[] = "LLL DDD";
// Six alternatives separated by commas: four letters with one to three digits after them, or the
// same digits before them.
const char kPersonal[] = "LLLL D, LLLL DD, LLLL DDD, D LLLL, DD LLLL, DDD LLLL";

// In the syntax texts '#' holds the place of a mark that is neither letter nor digit: the sticker
// between the groups in P3, the taxi sign at the end in P7 and P8. The slash in P5 is a line break
// and goes with its 2 rows.
const CmPlateStyle kStyles[] = {
    S_STYLE("P1", "+1normal plate [520 x 110 mm, black on white, S-2002 font, front and rear]", "NORMAL", "2002", "BLACK", "WHITE", kNormal, "FRONT_AND_REAR", 520, 110, 1, Picture(0)),
    S_STYLE("P2", "-1normal plate [480 x 110 mm, black on white, S-1994 font, front and rear]", "NORMAL", "1994", "BLACK", "WHITE", kNormal, "FRONT_AND_REAR", 480, 110, 1, Picture(1)),
    S_STYLE("P3", "-1normal plate with sticker place [480 x 110 mm, black on white, S-1972 font, front and rear]", "NORMAL", "1972", "BLACK", "WHITE", "LLL#DDD", "FRONT_AND_REAR", 480, 110, 1, Picture(2)),
    S_STYLE("P4", "-1short plate [300 x 110 mm, black on white, S-2002 font, front and rear]", "NORMAL", "2002", "BLACK", "WHITE", kNormal, "FRONT_AND_REAR", 300, 110, 1, Picture(3)),
    S_STYLE("P5", "-1motorcycle plate [190 x 150 mm, black on white, S-1994 font, rear only]", "NORMAL", "1994", "BLACK", "WHITE", "LLL/DDD", "REAR", 190, 150, 2, Picture(4)),
    S_STYLE("P6", "-1personalized plate [480 x 110 mm, black on white, S-1994 font, front and rear]", "NORMAL", "1994", "BLACK", "WHITE", kPersonal, "FRONT_AND_REAR", 480, 110, 1, Picture(5)),
    S_STYLE("P7", "+2taxi plate [480 x 110 mm, black on yellow, S-1994 font, front and rear]", "TAXI", "1994", "BLACK", "YELLOW", "LLLDDD#", "FRONT_AND_REAR", 480, 110, 1, Picture(6)),
    S_STYLE("P8", "-2taxi plate [520 x 110 mm, black on yellow, S-2002 font, front and rear]", "TAXI", "2002", "BLACK", "YELLOW", "LLLDDD#", "FRONT_AND_REAR", 520, 110, 1, nullptr),
    S_STYLE("P9", "+3diplomatic plate [480 x 110 mm, white on blue, S-1994 font, front and rear]", "DIPLOMATIC", "1994", "WHITE", "BLUE", "LLDDDL", "FRONT_AND_REAR", 480, 110, 1, Picture(7)),
    S_STYLE("P10", "-3diplomatic plate [520 x 110 mm, white on blue, S-2002 font, front and rear]", "DIPLOMATIC", "2002", "WHITE", "BLUE", "LLDDDL", "FRONT_AND_REAR", 520, 110, 1, nullptr),
    S_STYLE("P11", "+4temporary plate [400 x 110 mm, black on white, S-1994 font, front and rear]", "TEMPORARY", "1994", "BLACK", "WHITE", kNormal, "FRONT_AND_REAR", 400, 110, 1, Picture(8)),
    S_STYLE("P12", "-4temporary plate [480 x 110 mm, black on white, S-2002 font, front and rear]", "TEMPORARY", "2002", "BLACK", "WHITE", kNormal, "FRONT_AND_REAR", 480, 110, 1, nullptr),
    S_STYLE("P13", "+5trade plate [480 x 110 mm, white on green, S-1994 font, rear only]", "TRADE", "1994", "WHITE", "GREEN", kNormal, "REAR", 480, 110, 1, Picture(9)),
    S_STYLE("P14", "-5trade plate [300 x 110 mm, white on green, S-2002 font, rear only]", "TRADE", "2002", "WHITE", "GREEN", kNormal, "REAR", 300, 110, 1, nullptr),
    S_STYLE("P15", "+6military plate [480 x 110 mm, black on white, S-1994 font, front and rear]", "MILITARY", "1994", "BLACK", "WHITE", kNormal, "FRONT_AND_REAR", 480, 110, 1, Picture(10)),
    S_STYLE("P16", "-6military plate [520 x 110 mm, black on white, S-2002 font, front and rear]", "MILITARY", "2002", "BLACK", "WHITE", kNormal, "FRONT_AND_REAR", 520, 110, 1, nullptr),
    S_STYLE("P17", "-1normal plate [480 x 110 mm, black on white, S-1972 font, front and rear]", "NORMAL", "1972", "BLACK", "WHITE", kNormal, "FRONT_AND_REAR", 480, 110, 1, nullptr),
};
#undef S_STYLE
// Guards the 17 that kCountry states by hand; a new style needs both numbers raised.
static_assert(sizeof kStyles / sizeof kStyles[0] == 17, "S has 17 plate styles");

const CmCountryInfo kCountry = {"Sweden", "S", "S", 6, kSeries, 3, kFonts, 17, kStyles};

// ---- Syntax check: character models in 1/10 mm (width, before, after) ----
const CmCharModelRow kModelRows[] = {
    {'1', 200, 125, 175}, {'I', 200, 150, 150}, {'s', 200, 170, 170}, {'t', 300, 170, 0}, {0, 0, 0, 0}};

// Every other symbol, '_' too, is a regular character. A reading of three letters, the
// gap and three digits set closer than the models (short plates) has a second chance;
// one that holds "MABI" passes once it could be measured.
const CmCharModelSpacing kSpacing = {.rows = kModelRows,
                                     .missing = {450, 60, 60},
                                     .width_low = -35,
                                     .width_high = 35,
                                     .close_low = -30,
                                     .close_high = 35,
                                     .spaced_low = -30,
                                     .spaced_high = 60,
                                     .sum_in_tenths = 1,
                                     .compressed_layout = "lll_ddd",
                                     .compressed_close_high = -10,
                                     .compressed_spaced_low = -70,
                                     .compressed_spaced_high = -30,
                                     .passing_text = "MABI"};

// Binds kSpacing to the shared check, as the syntax record has room for a function but the check
// also needs the table. The rows are passed without a length, so the all-zero row must stay last
// in kModelRows. A symbol that has no row is measured by .missing: 450, 60, 60 is 45.0 mm wide
// with 6.0 mm on either side. The result of the shared check is returned unchanged.
int CheckSyntax(const CmModuleDesc&, CmSyntaxCandidate* c) { return CmCheckCharacterModels(kSpacing, c); }

static_assert(cm_data::kClassCount == 37 && cm_data::kStateCount == 46 && cm_data::kAcceptingCount == 3,
              "S automaton: 37 classes, 46 states, 3 accepting");

// ---- Font model ----
static_assert(cm_data::kTemplateCount == 750 && cm_data::kNetworkCount == 36 && cm_data::kTemplateHeight == 30,
              "S font model: 750 templates in 36 networks, height 30");
// The single name matches the count of 1 given just before this array in kFontModel.
const char* const kRangeSets[] = {"DEFAULT_RANGES"};
// A positional initialiser in which each count precedes its array. The network count appears
// twice, because networks and character sets are parallel arrays of the same length, 36; a set
// added without its network would break that.
const CmFontModel kFontModel = {"S",
                                "Swedish font model ",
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
// '0' and 'O' are each other's partner and 'T' has the taxi sign's set; an uncertain
// reading of any other symbol is tried against the sticker's set.
char Partner(char symbol, int32_t score) {
  // 'V' and 'Q' can name the mark sets because the class string of the neural model contains
  // neither letter, so they never collide with a symbol the networks read. The three named cases
  // ignore the score: a 'T' is paired with the taxi sign even at a high score, and is not paired
  // with the sticker at a low one.
  switch (symbol) {
    case '0': return 'O';
    case 'O': return '0';
    case 'T': return 'V';
    // The limit is inclusive: a 'K' scored 750 gets 'Q', one scored 751 gets 0, meaning no
    // partner.
    default: return score <= 750 ? 'Q' : 0;
  }
}

// The taxi sign's templates ('V') stand for 't', the sticker's ('Q') for 's'.
void Output(CmReadcharAlternative* a, int32_t, const CmCharContext*) {
  // The lower-case forms are the ones kModelRows has rows for. Left as 'V', a taxi sign would be
  // measured as a regular character, 45.0 mm wide instead of 30.0. Letters 'T' and 'S' that were
  // really read pass through untouched.
  if (a->output_symbol == 'V') a->output_symbol = 't';
  else if (a->output_symbol == 'Q') a->output_symbol = 's';
}

// Gives the shared procedure the signature that the readchar record expects and adds this
// country's two callbacks: Partner chooses what else to compare with, Output renames the marks in
// an alternative.
int ReadcharS(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext* context,
              CmReadcharRequest* request) {
  // The request goes before the context here, the reverse of this function's own parameter order.
  return CmReadcharWithPartner(nullptr, desc, state, s, request, context, Output, Partner);
}

// ---- Neural model: two network pairs ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kA && cm_data::kNet13Variant == CmNetVariant::kA &&
                  cm_data::kNet12Outputs == 33 && cm_data::kNet13Outputs == 33,
              "S first pair: variant A, 33 outputs");
static_assert(cm_data::kNet12SecondVariant == CmNetVariant::kB && cm_data::kNet13SecondVariant == CmNetVariant::kB &&
                  cm_data::kNet12SecondOutputs == 32 && cm_data::kNet13SecondOutputs == 32,
              "S second pair: variant B, 32 outputs (without 'I')");
// The second pair stands outside the descriptor, whose neural record holds one network for each
// feature set. ScoreS runs this one on the same feature vector as net12, so the leading 48 has to
// agree with it.
const CmTableNetwork kSecond12 = {48, 32, CmNetVariant::kB, cm_data::kNet12SecondWeights};
const CmTableNetwork kSecond13 = {64, 32, CmNetVariant::kB, cm_data::kNet13SecondWeights};
constexpr int32_t kOutputI = 18;  // the entry of the letter I

// The second pair's outputs, the letter I from the first pair; then the standard form.
int ScoreS(const CmModuleDesc& desc, const CmModuleState& state, const int32_t* feature12, const int32_t* feature13,
           CmCharContext*, int32_t* scores) {
  // Sized for the largest network allowed; only the first 33 entries of a12 and a13 and the first
  // 32 of b12 and b13 are used below.
  int32_t a12[kCmMaxOutputs], a13[kCmMaxOutputs], b12[kCmMaxOutputs], b13[kCmMaxOutputs];
  CmEvaluateTableNetwork(desc.neural.net12, feature12, a12);
  CmEvaluateTableNetwork(desc.neural.net13, feature13, a13);
  CmEvaluateTableNetwork(kSecond12, feature12, b12);
  CmEvaluateTableNetwork(kSecond13, feature13, b13);
  int32_t o12[kCmMaxOutputs], o13[kCmMaxOutputs];
  // The bound is the declared number of outputs, one more than the second pair delivers.
  for (int32_t k = 0; k < 33; ++k) {
    o12[k] = k < kOutputI ? b12[k] : k == kOutputI ? a12[k] : b12[k - 1];
    // Must select exactly as the line above, since the two arrays are mapped together and entry k
    // has to mean the same symbol in both.
    o13[k] = k < kOutputI ? b13[k] : k == kOutputI ? a13[k] : b13[k - 1];
  }
  // The merge comes before the mapping, so the result is scored as if a single pair with 33
  // outputs had produced it.
  CmMapPairScores(state, o12, o13, scores);
  // The only return value; there is no failure path here.
  return 0;
}

// Same order as kFonts, with the country code in front; font_count below repeats the length.
const char* const kFontNames[] = {"S:1972", "S:1994", "S:2002"};

// The neural record shows only the first pair. The second is reached through ScoreS alone, so
// putting another function in .score would drop it without any build error. The label list has 33
// entries and the class string 34 characters, as 0 and O share an output. Partner supplies the 0
// and O pairing, and .second_alternative is kNone. The three assertion groups above must match the
// counts given here.
const CmModuleDesc kS = {
    .code = "S",
    .version_text = "1.2.15 (built on Jul 16 2007 15:45:13)",
    .version_major = "1",
    .version_minor = "2",
    .version_build = "15",
    .version_description = "Swedish country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CheckSyntax,
               .rows = nullptr,
               .max_lines = 1,
               .layout_rows = nullptr,
               .spacing_rule = nullptr,
               .geometry_variant = nullptr,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = &kFontModel,
    .neural = {.code = "S",
               .description = "Original model + I",
               .label_list = "0O,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,R,S,T,U,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNOPRSTUWXYZ",
               .declared_outputs = 33,
               .net12 = {48, 33, CmNetVariant::kA, cm_data::kNet12Weights},
               .net13 = {64, 33, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = ScoreS,
    .readchar = {.code = "S",
                 .description = "Swedish model",
                 .font_names = kFontNames,
                 .font_count = 3,
                 .procedure = ReadcharS,
                 .font_slot = 2,
                 .neural_count = 2,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 0,
                 .score_tenths = 0},
};

}  // namespace

// Needs to stay outside the unnamed namespace for the sake of external linkage. This is a
// different macro from the one RO uses, so the two are not interchangeable.
KORVANE_CM_MODULE_WITHOUT_LOCALIZED_CHAR(S, kS)
