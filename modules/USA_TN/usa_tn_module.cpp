// Tennessee: three letters and three digits, or three digits and three letters; the layout-row check with its character models.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// NORMAL is used both as a series key and as a font key, so the two equal strings in each style
// refer to two different tables.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// Only 0 to 15 are valid, and nothing tests the argument. The styles call this while the table is
// being initialised, and kCountry needs just the address of that table, so the order of those two
// does not matter.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// Keeps the data in step with the sixteen rows below, the last of which asks for Picture(15).
static_assert(cm_data::kPictureCount == 16, "USA_TN has 16 example pictures");

// Both arrangements are written with a plain space here: ten rows have LLL DDD and six have DDD
// LLL, namely two passenger, two emergency and two fire fighter rows. The layout row further down
// tells the two gaps apart with different signs, so the strings cannot be copied from one table to
// the other. The three motorcycle rows are 178 x 102, in the fields as well as in the text.
const CmPlateStyle kStyles[] = {
    {"Passenger_00", "+1passenger plate 2000 [305 x 152 mm, blue on white, rear]", "USA_TN", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLUE", "WHITE", "LLL DDD",
     "REAR", 305, 152, 1, 1},
    {"Passenger_0106", "+1passenger plate 2001 to 2006 [305 x 152 mm, blue on white, rear]", "USA_TN", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLUE", "WHITE", "DDD LLL",
     "REAR", 305, 152, 1, 1},
    {"Passenger_07", "+1passenger plate 2007 [305 x 152 mm, blue on white, rear]", "USA_TN", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLUE", "WHITE", "DDD LLL",
     "REAR", 305, 152, 1, 1},
    {"Auto_Dealer", "-2dealer plate [305 x 152 mm, red on white, rear]", "USA_TN", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "RED", "WHITE", "LLL DDD",
     "REAR", 305, 152, 1, 1},
    {"Motorcycle_02", "-3motorcycle plate 2002 [178 x 102 mm, blue on white, rear]", "USA_TN", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "BLUE", "WHITE", "LLL DDD",
     "REAR", 178, 102, 1, 1},
    {"Motorcycle_06", "-3motorcycle plate 2006 [178 x 102 mm, blue on white, rear]", "USA_TN", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLUE", "WHITE", "LLL DDD",
     "REAR", 178, 102, 1, 1},
    {"Motorcycle_Dealer", "-3motorcycle dealer plate [178 x 102 mm, red on white, rear]", "USA_TN", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "RED", "WHITE", "LLL DDD",
     "REAR", 178, 102, 1, 1},
    {"Antique_Auto", "-4antique car plate [305 x 152 mm, black on white, rear]", "USA_TN", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLACK", "WHITE", "LLL DDD",
     "REAR", 305, 152, 1, 1},
    {"Apportioned", "-5apportioned plate [305 x 152 mm, red on white, rear]", "USA_TN", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "RED", "WHITE", "LLL DDD",
     "REAR", 305, 152, 1, 1},
    {"Commercial_Bus", "-5commercial bus plate [305 x 152 mm, blue on white, rear]", "USA_TN", "NORMAL", "NORMAL", {Picture(9), nullptr, nullptr}, "BLUE", "WHITE", "LLL DDD",
     "REAR", 305, 152, 1, 1},
    {"Amateur_Radio", "-6amateur radio plate [305 x 152 mm, blue on white, rear]", "USA_TN", "NORMAL", "NORMAL", {Picture(10), nullptr, nullptr}, "BLUE", "WHITE", "LLL DDD",
     "REAR", 305, 152, 1, 1},
    {"Emergency", "-7emergency plate [305 x 152 mm, red on white, rear]", "USA_TN", "NORMAL", "NORMAL", {Picture(11), nullptr, nullptr}, "RED", "WHITE", "DDD LLL",
     "REAR", 305, 152, 1, 1},
    {"Emergency_Trauma_Physician", "-7trauma physician plate [305 x 152 mm, red on white, rear]", "USA_TN", "NORMAL", "NORMAL", {Picture(12), nullptr, nullptr}, "RED", "WHITE", "DDD LLL",
     "REAR", 305, 152, 1, 1},
    {"Fireman_05", "-8fire fighter plate 2005 [305 x 152 mm, red on white, rear]", "USA_TN", "NORMAL", "NORMAL", {Picture(13), nullptr, nullptr}, "RED", "WHITE", "DDD LLL",
     "REAR", 305, 152, 1, 1},
    {"Fireman_06", "-8fire fighter plate 2006 [305 x 152 mm, red on white, rear]", "USA_TN", "NORMAL", "NORMAL", {Picture(14), nullptr, nullptr}, "RED", "WHITE", "DDD LLL",
     "REAR", 305, 152, 1, 1},
    {"Manufacturer", "-9manufacturer plate [305 x 152 mm, black on white, rear]", "USA_TN", "NORMAL", "NORMAL", {Picture(15), nullptr, nullptr}, "BLACK", "WHITE", "LLL DDD",
     "REAR", 305, 152, 1, 1},
};

// The 16 is separate from the asserted picture count, although both have to rise with a new style.
// The compiler does not compare it with the length of kStyles.
const CmCountryInfo kCountry = {"USA_TN", "USA_TN", "USA_TN", 1, kSeries, 1, kFonts, 16, kStyles};

// ---- Layout row: character models (space before, width, space after) ----
const CmSpacingEntry kModels[] = {{'1', 844, 2280, 844}, {'_', 0, 4031, 0}, {'=', 0, 7300, 0}, {0, 504, 2960, 504}};

// The bar divides two arrangements, and each uses its own gap sign from kModels: _ is 4031 wide
// and = is 7300, both without extra space at the sides. A 1 takes 844 + 2280 + 844 = 3968, equal
// to 504 + 2960 + 504 for the entry with code 0, so six characters come to 23808. Letters first
// then spans 27839 and digits first 31108. A new sign in the pattern needs its own entry in
// kModels. The null row closes the table and has to stay last.
const CmLayoutRow kLayoutRows[] = {
    {"Predominant", "lll_ddd|ddd=lll", 0, kModels, 0},
    {nullptr, nullptr, 0, nullptr, 0},
};


// The automaton has 14 states for its two arrangements. The state count does not go into the
// descriptor, so this is where a replaced table with another number of states is noticed.
static_assert(cm_data::kClassCount == 38 && cm_data::kStateCount == 14 && cm_data::kAcceptingCount == 1,
              "USA_TN automaton: 38 classes, 14 states, 1 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kA,
              "USA_TN networks are variants B and A");
static_assert(cm_data::kNet12Outputs == 34 && cm_data::kNet13Outputs == 34, "USA_TN networks have 34 outputs");
// The total equals that of South Carolina, since both have 34 outputs and the variants B and A.
// This assert alone therefore cannot tell the weights of those two modules apart; the picture and
// automaton counts can.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5528,
              "USA_TN holds 5528 weight and bias ints");

// A single entry, so index 0, the font_slot chosen below, is the only valid one.
const char* const kFontNames[] = {"USA_TN:NORMAL"};

// Uses the layout-row check, so layout_rows has to point to a table that ends in a null row, and
// rows_by_pattern 1 and pair_tolerance 500 are set beside it. The older rows pointer stays null,
// as do the other spacing hooks. Each network entry names its input figure, output count, variant
// and weights, and the last three have to match the asserts above: net12 takes 34 and variant B,
// net13 takes 34 and variant A.
const CmModuleDesc kDesc = {
    .code = "USA_TN",
    .version_text = "1.0.2 (built on Jan 23 2008 16:39:44)",
    .version_major = "1",
    .version_minor = "0",
    .version_build = "2",
    .version_description = "USA - Tennessee country module",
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
               .pair_tolerance = 500,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "USA_TN",
               .description = "Initial network trained on synthetic data.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,J,K,L,M,N,P,Q,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ",
               .declared_outputs = 34,
               .net12 = {48, 34, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 34, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "USA_TN",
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

// The single use of kDesc in this file; without it the descriptor and the tables it points to
// would have no user, because nothing outside can name them.
KORVANE_CM_MODULE(USA_TN, kDesc)
