// Iceland: two letters, then three digits or a letter and two digits, the shield or a blank between; prefixes d and f; every reading is kept.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// The result points into the picture table and i is not checked, so callers keep it between 0 and
// 8.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// Ten styles use nine pictures, so the two counts are not meant to agree; Picture(8) is the
// highest index taken.
static_assert(cm_data::kPictureCount == 9, "IS has 9 example pictures");

// In the patterns L is a letter and D a digit, while the small d and f are printed prefixes that
// stand for themselves; the networks have a class for each of them. The personalised plate has no
// picture, so the trade plate after it, at style index 9, takes Picture(8). Plates with a '/' in
// the pattern carry a 2 after their size, the others a 1.
const CmPlateStyle kStyles[] = {
    {"Standard", "+1standard plate [520 x 110 mm, blue on white, front and rear]", "IS", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLUE", "WHITE", "LL DDD, LL LDD",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"Standard_square", "+1square plate [280 x 200 mm, blue on white]", "IS", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLUE", "WHITE", "LL/DDD, LL/LDD",
     "FRONT_AND_REAR", 280, 200, 2, 1},
    {"Motor", "-2motorcycle plate [170 x 130 mm, blue on white, rear]", "IS", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLUE", "WHITE", "LL/DDD",
     "REAR", 170, 130, 2, 1},
    {"Taxfreetruck", "-3tax-free truck plate [520 x 110 mm, white on green]", "IS", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "WHITE", "GREEN", "LL DDD, LL LDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"Diplomatic", "-4diplomatic plate [520 x 110 mm, white on blue]", "IS", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "WHITE", "BLUE", "d LL DDD, d LL LDD",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"Diplomatic_square", "-4diplomatic square plate [280 x 200 mm, white on blue]", "IS", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "WHITE", "BLUE", "d LL/DDD",
     "FRONT_AND_REAR", 280, 200, 2, 1},
    {"Temp", "-5temporary plate [520 x 110 mm, black on white]", "IS", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLACK", "WHITE", "LL DDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"CommercialNoTax", "-6commercial plate without tax [520 x 110 mm, black on yellow]", "IS", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLACK", "YELLOW", "f LL DDD, f LL LDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"Vanity", "-7personalised plate [520 x 110 mm, blue on white]", "IS", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLUE", "WHITE", "LL DDD, LL LDD",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"Trade", "-8trade plate [280 x 200 mm, red on white]", "IS", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "RED", "WHITE", "LL/DDD",
     "FRONT_AND_REAR", 280, 200, 2, 0},
};

// The 10 is the length of kStyles, written by hand; a row added there stays unseen until it is
// raised.
const CmCountryInfo kCountry = {"IS", "IS", "IS", 1, kSeries, 1, kFonts, 10, kStyles};


// Char map, transitions and accepting list belong together and have to be replaced as one set. Of
// these three counts only kClassCount goes into kDesc, so a change in the other two shows up here.
static_assert(cm_data::kClassCount == 50 && cm_data::kStateCount == 30 && cm_data::kAcceptingCount == 1,
              "IS automaton: 50 classes, 30 states, 1 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kA,
              "IS networks are variants B and A");
// The 36 outputs are ten for the digits, with O sharing that of 0, 23 for the other letters
// without Q and W, and three for the small d, f and i. The class string names 0 and O separately
// and so has 37 characters. A class added to the networks has to be added to both strings, in
// output order for the label list, and to the 36 in declared_outputs, net12 and net13.
static_assert(cm_data::kNet12Outputs == 36 && cm_data::kNet13Outputs == 36, "IS networks have 36 outputs");
// Fits 30 hidden units with biases in each network: 49 * 30 + 31 * 36 = 2586 and 65 * 30 + 31 * 36
// = 3066, together 5652. The variant does not enter into this, although the two networks differ in
// it.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5652,
              "IS holds 5652 weight and bias ints");

// The entry joins the module code and the series id from kSeries with a colon. font_count in kDesc
// has to match the length of this array.
const char* const kFontNames[] = {"IS:NORMAL"};

// CmCheckSyntaxKeepAll measures nothing, so all the geometry and spacing tables are null and the
// automaton alone decides which readings exist; a misplaced character does not drop a plate here.
// Because 0 and O come from one output, the network gives them a single score, and a plate such as
// "LL LDD" may hold either kind in its third place. The variants in net12 and net13, B and A, have
// to stay as the assertion above has them, since each goes with its own weight array.
const CmModuleDesc kDesc = {
    .code = "IS",
    .version_text = "5.0.2 (built on Mar 10 2009 11:57:31)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "2",
    .version_description = "IS - Iceland country module country module",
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
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "IS",
               .description = "Neural font model based on features F12 and F13. The networks are trained on characters from IS.",
               .label_list = "0O,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,R,S,T,U,V,X,Y,Z,d,f,i",
               .class_string = "0123456789ABCDEFGHIJKLMNOPRSTUVXYZdfi",
               .declared_outputs = 36,
               .net12 = {48, 36, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 36, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "IS",
                 .description = " readchar model",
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

// Keep this last and outside the unnamed namespace: it needs the finished kDesc, and definitions
// made inside would not be visible to a loader.
KORVANE_CM_MODULE(IS, kDesc)
