// Dubai: a series letter and three to five digits, read with the neural model and
// verified against the templates of the best symbol; the syntax check compares the
// centre distances with the layout row's character models.
#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// The one font is "NORMAL", the name that the style rows and the "UAE_DU:NORMAL" font name below
// repeat; a rename has to reach all of them.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};
// The style rows take the addresses of pictures 0 and 1, so this count keeps both indexes in range
// and stops the build when the picture data changes.
static_assert(cm_data::kPictureCount == 2, "UAE_DU has two example pictures");

// In the layout lists L is a letter and D a digit, so "L DDDD" covers a text such as A 1234. Only
// the long plate lists three digits, which agrees with the layout rows: "ddd" occurs there only in
// a EU row.
const CmPlateStyle kStyles[] = {
    {"P0", "+1short plate [305 x 155 mm, black on white, letter and 4 or 5 digits]", "UAE_DU", "NORMAL", "NORMAL",
     {&cm_data::kPictures[0], nullptr, nullptr}, "BLACK", "WHITE", "L DDDD, L DDDDD", "FRONT_AND_REAR", 305, 155, 1,
     1},
    {"P1", "+1long plate [520 x 110 mm, black on white, letter and 3 to 5 digits]", "UAE_DU", "NORMAL", "NORMAL",
     {&cm_data::kPictures[1], nullptr, nullptr}, "BLACK", "WHITE", "L DDD, L DDDD, L DDDDD", "FRONT_AND_REAR", 520,
     110, 1, 1},
};

// Each number is the hand-written length of the array after it; a third style would also need the
// 2 raised to 3.
const CmCountryInfo kCountry = {"UAE_DU", "UAE_DU", "UAE_DU", 1, kSeries, 1, kFonts, 2, kStyles};

// ---- Layout rows: character models in the rows' units ----
// Every table holds the letters, the digits, the blank and the default entry; the
// letters' space after grows with the row's offset (the gap before the digits).
#define DU_TABLE(offset)                                                                                         \
  {{'A', 245, 362, 319 + (offset)}, {'B', 268, 317, 342 + (offset)}, {'C', 269, 315, 343 + (offset)},            \
   {'D', 265, 323, 339 + (offset)}, {'E', 251, 350, 325 + (offset)}, {'F', 270, 312, 344 + (offset)},            \
   {'G', 269, 315, 343 + (offset)}, {'H', 267, 318, 341 + (offset)}, {'I', 309, 235, 383 + (offset)},            \
   {'J', 274, 305, 348 + (offset)}, {'0', 50, 300, 50},  {'1', 106, 188, 106}, {'2', 44, 312, 44},               \
   {'3', 56, 288, 56},  {'4', 25, 350, 25},  {'5', 49, 303, 49},  {'6', 48, 305, 48},  {'7', 56, 289, 56},       \
   {'8', 50, 300, 50},  {'9', 48, 305, 48},  {'_', 0, 0, 0},     {0, 0, 0, 0}}

// Centres worked out for 'A' then '0': half of 362 plus 319 is 500, and 50 plus half of 300 is
// 200, so they lie 700 apart. Digits fill cells of 400 or 401, which puts neighbouring digit
// centres about 400 apart.
const CmSpacingEntry kDu0[] = DU_TABLE(0);
// The offset moves only the distance from the letter to the first digit, here from 700 to 940;
// digit pairs keep their distance.
const CmSpacingEntry kDu1[] = DU_TABLE(240);
// On the long plates the gap grows as digits get fewer: offsets 900, 1050 and 1400 for five, four
// and three digits give first centre distances of 1600, 1750 and 2100.
const CmSpacingEntry kDu2[] = DU_TABLE(900);
const CmSpacingEntry kDu3[] = DU_TABLE(1050);
const CmSpacingEntry kDu4[] = DU_TABLE(1400);
#undef DU_TABLE

// The two short-plate rows must stay first, since SpacingRule tells them from the long ones by row
// <= 1. No row count is passed on in the descriptor, so the null row has to remain as the end
// mark.
const CmLayoutRow kLayoutRows[] = {
    {"US style_LDDDDD", "l_ddddd", 0, kDu0, 0}, {"US style_LDDDD", "l_dddd", 1, kDu1, 0},
    {"EU_LDDDDD", "l=ddddd", 2, kDu2, 0},       {"EU_LDDDD", "l=dddd", 3, kDu3, 0},
    {"EU_LDDD", "l=ddd", 3, kDu4, 0},           {nullptr, nullptr, 0, nullptr, 0},
};


// Rows 0 and 1 (the short plates) hold the letter close to the digits; the long
// plates allow a wider first gap, and a final '1', narrow and easily misplaced, may
// not stand further off than the mean error of the middle pairs allows.
int SpacingRule(int32_t row, const CmRowSpacing& s) {
  // Starts as accepted and can only turn to refused; after the first failure the && skips the
  // remaining range tests. With no pairs the result stays 1.
  bool ok = true;
  for (int32_t k = 0; k < s.pair_count; ++k) {
    // Pair 0 is the letter and the first digit, the only pair whose bounds depend on the row;
    // digit pairs share one range.
    if (k == 0)
      ok = ok && (row <= 1 ? CmPairWithin(s, k, -60, 60) : CmPairWithin(s, k, -130, 180));
    else
      ok = ok && CmPairWithin(s, k, -100, 60);
  }
  // Five pairs mean a letter and five digits, and also guarantee that indexes 1 to 4 used below
  // are filled.
  if (ok && row >= 2 && s.pair_count == 5 && s.last_symbol == '1') {
    // Signed errors of the digit pairs before the last one. The letter gap, pair 0, and the pair
    // under test, pair 4, stay out of the mean.
    const int32_t e1 = s.measured[1] - s.nominal[1], e2 = s.measured[2] - s.nominal[2],
                  e3 = s.measured[3] - s.nominal[3];
    const int32_t m = (e1 + e2 + e3) / 3;
    // Multiplying before dividing keeps the fraction: a mean of 12 at unit_width 200 gives 6 and a
    // limit of 26, where 12 / 200 would give 0. A mean of -30 gives -15 and a limit of 5.
    // unit_width must not be 0.
    const int32_t limit = (m * 100) / s.unit_width + 20;
    // An upper bound only: a final '1' standing too close is left to the general range above.
    ok = s.deviation[4] <= limit + s.box_error;
  }
  return ok ? 1 : 0;
}

// Only the class count goes into the descriptor; the state and accepting counts are checked here
// alone, so exchanged automaton tables do not slip in unnoticed.
static_assert(cm_data::kClassCount == 22 && cm_data::kStateCount == 13 && cm_data::kAcceptingCount == 5,
              "UAE_DU automaton: 22 classes, 13 states, 5 accepting");

// ---- Font model ----
static_assert(cm_data::kTemplateCount == 186 && cm_data::kNetworkCount == 20 && cm_data::kTemplateHeight == 30,
              "UAE_DU font model: 186 templates in 20 networks, height 30");
const char* const kRangeSets[] = {"DEFAULT_RANGES"};
// kNetworkCount is given twice, for the networks and for the character sets, so the data must hold
// one set per network.
const CmFontModel kFontModel = {"UAE_DU",
                                "UAE_DU model containing the fonts: UAE_DU1,UAE_DU2,UAE_DU3",
                                cm_data::kTemplateCount,
                                cm_data::kTemplateEntries,
                                cm_data::kNetworkCount,
                                cm_data::kNetworks,
                                cm_data::kNetworkCount,
                                cm_data::kCharacterSets,
                                1,
                                kRangeSets,
                                cm_data::kTemplateHeight};

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kA,
              "UAE_DU networks: B for feature set 12, A for feature set 13");
// Twenty outputs are the ten digits and the letters A to J, the same symbols the spacing tables
// cover.
static_assert(cm_data::kNet12Outputs == 20 && cm_data::kNet13Outputs == 20, "UAE_DU networks have 20 outputs");

const char* const kFontNames[] = {"UAE_DU:NORMAL"};

// label_list and class_string must keep the same order, as both name the outputs by position:
// index 10 is 'A' in each. The spacing limits come from SpacingRule, so the tolerance fields stay
// 0.
const CmModuleDesc kUaeDu = {
    .code = "UAE_DU",
    .version_text = "1.0.15 (built on May 15 2008 08:48:16)",
    .version_major = "1",
    .version_minor = "0",
    .version_build = "15",
    .version_description = "United Arabic Emirates - Dubai country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxLayoutRows,
               .rows = nullptr,
               .max_lines = 1,
               .layout_rows = kLayoutRows,
               .spacing_rule = SpacingRule,
               .geometry_variant = nullptr,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = &kFontModel,
    .neural = {.code = "UAE_DU",
               .description = "Neural model v1.0.0",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J",
               .class_string = "0123456789ABCDEFGHIJ",
               .declared_outputs = 20,
               .net12 = {48, 20, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 20, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "UAE_DU",
                 .description = "United Arabic Emirates - Dubai readchar model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = CmReadcharPairedSet,
                 .font_slot = 0,
                 .neural_count = 2,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 0,
                 .score_tenths = 0},
};

}  // namespace

KORVANE_CM_MODULE(UAE_DU, kUaeDu)
