// New Jersey: six or seven letters and digits in sixteen layouts, a dash between the groups; the layout-row check with its character models.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// NORMAL has to be the same word here, in the styles and after the colon in kFontNames.
const CmFontEntry kFonts[] = {{"NORMAL", "USA_NJ-font1"}};

// The result points into cm_data, which owns the entry, so nobody holding a style may free it. An
// index has to be below kPictureCount.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// The 11 styles use pictures 0 to 10 in order, one each, so a style's position is also its picture
// index. A style put in the middle shifts that pairing for the ones after it.
static_assert(cm_data::kPictureCount == 11, "USA_NJ has 11 example pictures");

// Several layouts of one style share a single string, separated by a comma and a space. The plate
// size is given twice, in the bracketed text and as numbers, 178 x 102 for the motorcycle and 305
// x 152 for the others, and the two have to be changed together.
const CmPlateStyle kStyles[] = {
    {"passenger_new", "+1passenger plate [305 x 152 mm, black on yellow, front and rear]", "USA_NJ", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLACK", "YELLOW", "LLL-DDL, LL-DDDL, L-DDDDL",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"passenger_old1", "+1passenger plate, older series [305 x 152 mm, black on yellow, front and rear]", "USA_NJ", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLACK", "YELLOW", "LDD-LDD, LDD-LDL, LDL-DDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"passenger_old2", "+1passenger plate, oldest series [305 x 152 mm, black on yellow, front and rear]", "USA_NJ", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLACK", "YELLOW", "LLL-DDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"trailer_new", "-2trailer plate [305 x 152 mm, black on yellow, rear]", "USA_NJ", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "BLACK", "YELLOW", "LLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"trailer_old", "-2older trailer plate [305 x 152 mm, black on yellow, rear]", "USA_NJ", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "BLACK", "YELLOW", "LLDDDD",
     "REAR", 305, 152, 1, 1},
    {"motorcycle_new", "-3motorcycle plate [178 x 102 mm, black on yellow, rear]", "USA_NJ", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLACK", "YELLOW", "LLDDDD",
     "REAR", 178, 102, 1, 1},
    {"commercial_new", "-4commercial plate [305 x 152 mm, black on yellow, front and rear]", "USA_NJ", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLACK", "YELLOW", "LLDDDDD, LLLDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"commercial_old", "-4older commercial plate [305 x 152 mm, black on yellow, front and rear]", "USA_NJ", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLACK", "YELLOW", "LD-LDDD, LL-LDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"apportioned_new", "-5apportioned plate [305 x 152 mm, black on yellow, rear]", "USA_NJ", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "BLACK", "YELLOW", "LDDD-LL, LL-DDDD",
     "REAR", 305, 152, 1, 1},
    {"specials", "-6special plate [305 x 152 mm, blue on white, front and rear]", "USA_NJ", "NORMAL", "NORMAL", {Picture(9), nullptr, nullptr}, "BLUE", "WHITE", "LL-DDLL, DDDL-LD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"vanity_new", "-7personalised plate [305 x 152 mm, black on yellow, front and rear]", "USA_NJ", "NORMAL", "NORMAL", {Picture(10), nullptr, nullptr}, "BLACK", "YELLOW", "LL-DDDD, LL-DDDL",
     "FRONT_AND_REAR", 305, 152, 1, 1},
};

// The counts 1, 1 and 11 have to follow the lengths of kSeries, kFonts and kStyles; no assert
// compares them.
const CmCountryInfo kCountry = {"USA - New Jersey", "USA_NJ", "USA_NJ", 1, kSeries, 1, kFonts, 11, kStyles};

// ---- Layout row: character models (space before, width, space after) ----
const CmSpacingEntry kModels[] = {{'1', 1104, 1600, 1104}, {'-', 0, 1794, 0}, {0, 454, 2900, 454}};

// Twelve of the sixteen layouts carry one dash and four have none, so a dash is part of the layout
// and not optional within it. In kModels the default takes 454 + 2900 + 454 = 3808, and the narrow
// 1 takes 1104 + 1600 + 1104 = 3808, so a 1 leaves the step to its neighbours unchanged. A new
// width for either needs new side spaces to keep that sum. The null row ends the table, which is
// passed without a length.
const CmLayoutRow kLayoutRows[] = {
    {"All", "lll-ddl|ll-dddl|l-ddddl|ldd-ldd|ldd-ldl|ldl-ddd|llldddd|llddddl|ld-lddd|dddl-ld|ll-ddll|llddddd|lddd-ll|lldddd|ll-lddd|ll-dddd", 0, kModels, 3},
    {nullptr, nullptr, 0, nullptr, 0},
};


// The sixteen layouts are also built into these states, so an edit to kLayoutRows needs matching
// automaton tables. The 125 states tell them from the Maryland ones, which have 38 classes too.
static_assert(cm_data::kClassCount == 38 && cm_data::kStateCount == 125 && cm_data::kAcceptingCount == 2,
              "USA_NJ automaton: 38 classes, 125 states, 2 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kA && cm_data::kNet13Variant == CmNetVariant::kA,
              "USA_NJ networks are variants A and A");
// There are 33 outputs for 35 characters, because the labels 0O and 1I each cover two.
static_assert(cm_data::kNet12Outputs == 33 && cm_data::kNet13Outputs == 33, "USA_NJ networks have 33 outputs");
// The New York networks add up to the same 5466, so this sum can't tell the two sets apart.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5466,
              "USA_NJ holds 5466 weight and bias ints");

// The part before the colon repeats the module code and the part after it the name in kFonts.
const char* const kFontNames[] = {"USA_NJ:NORMAL"};

const CmModuleDesc kDesc = {
    .code = "USA_NJ",
    .version_text = "5.1.10 (built on Jan 26 2009 15:53:12)",
    .version_major = "5",
    .version_minor = "1",
    .version_build = "10",
    .version_description = "USA - New Jersey country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxLayoutRows,
               .rows = nullptr,
               .max_lines = 1,
               .layout_rows = kLayoutRows,
               .spacing_rule = nullptr,
               .geometry_variant = nullptr,
               .rows_by_pattern = 1,
               .pair_tolerance = 300,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "USA_NJ",
               .description = "USA_NJ neural font model based on features F12 and F13. The networks are taken from exp_USA_NJ_02.",
               .label_list = "0O,1I,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNOPRSTUVWXYZ",
               .declared_outputs = 33,
               .net12 = {48, 33, CmNetVariant::kA, cm_data::kNet12Weights},
               .net13 = {64, 33, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "USA_NJ",
                 .description = "USA - New Jersey model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 0,
                 .neural_count = 2,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kZeroOneIO,
                 .last_step = 2,
                 .score_tenths = 0},
};

}  // namespace

// Has to follow kDesc in the same file, as the table can't be named from elsewhere.
KORVANE_CM_MODULE(USA_NJ, kDesc)
