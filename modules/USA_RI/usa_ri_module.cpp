// Rhode Island: five or six digits, or one or two letters and two or three digits; the anchor symbol a; every reading is kept.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// Each style names this entry by its key, as text, so a key that is misspelt in a style still
// compiles.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// Valid for 0 to 8 only, with no check at run time. The returned address points into the module's
// own picture table, so the caller has nothing to release.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
static_assert(cm_data::kPictureCount == 9, "USA_RI has 9 example pictures");

// One style may list several patterns in one string, separated by a comma and a space, as in
// "DDDDD, aDDDDD", where the a is the same symbol that ends the network's label list. The mounting
// position is a field of its own: the three passenger rows and the vanity row use FRONT_AND_REAR,
// the others REAR, even where the description gives no position. The motorcycle row is the only
// one with 178 x 102, which has to match its bracketed text.
const CmPlateStyle kStyles[] = {
    {"passenger1", "+1passenger plate [305 x 152 mm, blue on white, front and rear]", "USA_RI", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLUE", "WHITE", "DDDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"passenger2", "+1passenger plate [305 x 152 mm, blue on white, front and rear]", "USA_RI", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLUE", "WHITE", "LL-DDD, LL DDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"passenger3", "+1passenger plate [305 x 152 mm, blue on white, front and rear]", "USA_RI", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLUE", "WHITE", "DDDDD, aDDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"apportioned", "-2apportioned plate [305 x 152 mm, blue on white]", "USA_RI", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "BLUE", "WHITE", "LL DDD",
     "REAR", 305, 152, 1, 1},
    {"commercial_truck", "-2commercial truck plate [305 x 152 mm, blue on white]", "USA_RI", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "BLUE", "WHITE", "L DDD, LL DDD",
     "REAR", 305, 152, 1, 1},
    {"trailer", "-3trailer plate [305 x 152 mm, blue on white]", "USA_RI", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLUE", "WHITE", "LL DD, LL DDD",
     "REAR", 305, 152, 1, 1},
    {"vanity", "-4personalised plate [305 x 152 mm, blue on white, front and rear]", "USA_RI", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLUE", "WHITE", "DDDDD, DDDDDD, LL DDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"dealer", "-5dealer plate [305 x 152 mm, red on white]", "USA_RI", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "RED", "WHITE", "L DDD",
     "REAR", 305, 152, 1, 1},
    {"motorcycle", "-6motorcycle plate [178 x 102 mm, blue on white, rear]", "USA_RI", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "BLUE", "WHITE", "LL DD",
     "REAR", 178, 102, 1, 1},
};

// The 9 has to equal the number of rows in kStyles, as the pointer alone does not tell where the
// table ends.
const CmCountryInfo kCountry = {"USA_RI", "USA_RI", "USA_RI", 1, kSeries, 1, kFonts, 9, kStyles};


// Three accepting states are expected here, where the sibling modules have one. Only the class
// count is passed on in the descriptor, so the other two figures are held by this assert alone.
static_assert(cm_data::kClassCount == 40 && cm_data::kStateCount == 23 && cm_data::kAcceptingCount == 3,
              "USA_RI automaton: 40 classes, 23 states, 3 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kA && cm_data::kNet13Variant == CmNetVariant::kA,
              "USA_RI networks are variants A and A");
// Ten digits, all 26 letters and the a make 37 labels. Zero and O are separate outputs here, so
// the label list and the class string have the same length and order: O is at position 24 in both,
// counted from 0.
static_assert(cm_data::kNet12Outputs == 37 && cm_data::kNet13Outputs == 37, "USA_RI networks have 37 outputs");
// The total fits 3420 + 62 * 37 = 5714. Both networks are variant A here, yet the sum follows the
// same rule as in the modules that pair B with A.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5714,
              "USA_RI holds 5714 weight and bias ints");

// The part before the colon repeats the module code and the part after it the key in kFonts. One
// name goes with font_count 1 and font_slot 0.
const char* const kFontNames[] = {"USA_RI:NORMAL"};

// CmCheckSyntaxKeepAll is set up without layout rows: every row and spacing pointer is null and
// the pair fields are 0, which leaves the character map, transitions and accepting table as the
// syntax data. Moving to the layout-row check would mean supplying a row table and these numbers
// as well. The text 5.0.1 and the three version parts have to be edited together.
const CmModuleDesc kDesc = {
    .code = "USA_RI",
    .version_text = "5.0.1 (built on Sep 18 2008 12:10:03)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "1",
    .version_description = "USA Rhode Island country module",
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
    .neural = {.code = "USA_RI",
               .description = "Neural font model based on features F12 and F13. The networks are trained on characters from USA_RI.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W,X,Y,Z,a",
               .class_string = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZa",
               .declared_outputs = 37,
               .net12 = {48, 37, CmNetVariant::kA, cm_data::kNet12Weights},
               .net13 = {64, 37, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "USA_RI",
                 .description = " readchar model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 0,
                 .neural_count = 1,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 2,
                 .score_tenths = 0},
};

}  // namespace

// The first argument is a bare token and not a string, so it has to be written exactly like the
// code in kDesc, which the compiler does not compare with it.
KORVANE_CM_MODULE(USA_RI, kDesc)
