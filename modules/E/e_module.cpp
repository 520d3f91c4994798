// Spain: four digits and three letters since 2000, and the provincial numbers before, on one line or two; the interval layout rows, row 0 for one-line plates.
#include <cstring>
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
const CmFontEntry kFonts[] = {{"NORMAL", "E-font1"}};

// Does no bounds check: the index must stay below kPictureCount.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// The styles use pictures 0 to 7, once each, so a smaller set would leave Picture pointing outside
// the array.
static_assert(cm_data::kPictureCount == 8, "E has 8 example pictures");

// Here pictures sit in the first and third slots and the second stays null, unlike in a module
// that fills the second. Dealer_used_1 has no picture at all, so a reader must test each slot
// before using it. The order of the styles counts too, since the module test looks them up by
// index.
const CmPlateStyle kStyles[] = {
    {"Passenger_standard_1", ":Passenger_standard_1:Standard passenger plate since 2000 [520 x 110 mm, black on white]", "E", "NORMAL", "NORMAL", {Picture(0), nullptr, Picture(1)}, "BLACK", "WHITE", "DDDD LLL",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"Passenger_standard_2", ":Passenger_standard_2:Provincial passenger plate [520 x 110 mm, black on white]", "E", "NORMAL", "NORMAL", {Picture(2), nullptr, Picture(3)}, "BLACK", "WHITE", "L DDDD L, LL DDDD LL, L DDDDD L",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"Trailer_standard_1", ":Trailer_standard_1:-Trailer plate [520 x 110 mm, black on red]", "E", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "BLACK", "RED", "L DDDD LLL",
     "REAR", 520, 110, 1, 0},
    {"Dealer_new_1", ":Dealer_new_1:-Dealer plate for new vehicles [520 x 110 mm, white on green]", "E", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "WHITE", "GREEN", "DDDD LLL",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"Dealer_used_1", ":Dealer_used_1:-Dealer plate for used vehicles [520 x 110 mm, white on red]", "E", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "WHITE", "RED", "L.DDDD.L, LL.DDDD.LL",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"Passenger_twoline_1", ":Passenger_twoline_1:-Two-line passenger plate [280 x 200 mm, black on white]", "E", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLACK", "WHITE", "DDDD/LLL",
     "REAR", 280, 200, 2, 1},
    {"Passenger_twoline_2", ":Passenger_twoline_2:-Two-line provincial plate [280 x 200 mm, black on white]", "E", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLACK", "WHITE", "LL L/DDDD, L LL/DDDD",
     "REAR", 280, 200, 2, 0},
};

// The 7 must follow kStyles by hand; nothing at compile time compares these counts with the
// arrays.
const CmCountryInfo kCountry = {"Spain", "E", "E", 1, kSeries, 1, kFonts, 7, kStyles};

// ---- Interval layout rows: one table (space before, width, space after, low, high) ----
const CmIntervalEntry kModels[] = {{'1', 1720, 2060, 1720, -1300, 1200}, {'I', 2015, 1470, 2015, -1300, 1200},
                                   {'_', 0, 3300, 0, -3300, 3300},       {'.', 0, 3300, 0, -3300, 3300},
                                   {'/', 0, 0, 0, -999999, 999999},      {0, 550, 4400, 550, -1200, 1200}};

// The first row serves one-line plates and the others two-line ones, so it must stay first, and
// the null row ends the list. Patterns are alternatives split by '|'; a reading that fits none is
// dropped. All rows share kModels, whose entry for symbol 0 covers characters not named. Two
// ordinary characters should stand 550 + 550 = 1100 units apart, give or take 1200. Across '_' the
// expected gap grows to 550 + 3300 + 550 = 4400 and the tolerance to 1200 + 3300 = 4500. The huge
// limits of '/' keep a line break from failing.
const CmIntervalRow kIntervalRows[] = {
    {"normal", "dddd_lll|l.dddd.l|ll.dddd.l|l.dddd.ll|ll.dddd.ll|l_dddd_lll|l_dddd_l|ll_dddd_l|l_ddddd_l|ll_ddddd_l", 0,
     kModels},
    {"square_new", "dddd/lll", 1, kModels},
    {"square_old1", "ll_ll/dddd|l_ll/dddd", 2, kModels},
    {"square_old2", "ll_l/dddd|l_l/dddd", 3, kModels},
    {nullptr, nullptr, 0, nullptr},
};


// Guards the size of the automaton tables, not their content: a table with other transitions but
// the same dimensions still builds. Only class_count is handed on in kDesc, so the number of
// states is fixed here alone.
static_assert(cm_data::kClassCount == 38 && cm_data::kStateCount == 72 && cm_data::kAcceptingCount == 5,
              "E automaton: 38 classes, 72 states, 5 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kA,
              "E networks are variants B and A");
// There are 34 outputs for 35 characters in class_string, because 0 and O share the first label,
// "0O". A change to the label list therefore has to be matched in both network entries and in
// declared_outputs.
static_assert(cm_data::kNet12Outputs == 34 && cm_data::kNet13Outputs == 34, "E networks have 34 outputs");
// Adds up both arrays, so it catches a change in the total but not one array growing by as much as
// the other shrinks.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5528,
              "E holds 5528 weight and bias ints");

// The entry is the module code and a font name from kFonts joined by a colon; font_count in kDesc
// must equal the length of this list.
const char* const kFontNames[] = {"E:NORMAL"};

// What sets this module apart is the pairing of CmCheckSyntaxIntervalRows with interval_rows; the
// check reads its patterns and tolerances from there, so the two must be changed together. The
// networks give one class for 0 and O, which is why readchar uses kZeroOrO: the automaton can then
// pick the character that suits the position, a digit or a letter. Q appears in neither the labels
// nor class_string. The initialisers must keep the order in which the members are declared, as C++
// demands of designated initialisers.
const CmModuleDesc kDesc = {
    .code = "E",
    .version_text = "5.0.10 (built on Feb  4 2009 15:28:38)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "10",
    .version_description = "Spanish country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxIntervalRows,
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
               .interval_rows = kIntervalRows},
    .font_model = nullptr,
    .neural = {.code = "E",
               .description = "E neural font model based on features F12 and F13. The networks are taken from expE_01.",
               .label_list = "0O,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNOPRSTUVWXYZ",
               .declared_outputs = 34,
               .net12 = {48, 34, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 34, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "E",
                 .description = "Spanish model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 0,
                 .neural_count = 2,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kZeroOrO,
                 .last_step = 2,
                 .score_tenths = 0},
};

}  // namespace

// The first argument is a bare token and has to agree with the code string "E" in kDesc, the name
// under which the tests load the module.
KORVANE_CM_MODULE(E, kDesc)
