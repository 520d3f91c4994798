// Italy: two letters, three digits and two letters, and the older provincial numbers; the pattern spacing check of its layouts.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
const CmFontEntry kFonts[] = {{"NORMAL", "I-font1"}};

// Returns a pointer into the picture table without a range check; i has to be below kPictureCount.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// Guards the highest index used below, Picture(9).
static_assert(cm_data::kPictureCount == 10, "I has 10 example pictures");

// Eight styles share ten pictures, because the first two have two each; style and picture indexes
// therefore differ from the second row on. The second style fills its first and third slots and
// leaves the middle one null, so a reader must not stop at the first null.
const CmPlateStyle kStyles[] = {
    {"Passenger_standard_1", ":Passenger_standard_1:Standard passenger plate, front [360 x 110 mm, black on white]", "I", "NORMAL", "NORMAL", {Picture(0), Picture(1), nullptr}, "BLACK", "WHITE", "LL DDD LL",
     "FRONT", 360, 110, 1, 1},
    {"Passenger_standard_2", ":Passenger_standard_2:Standard passenger plate, rear [520 x 110 mm, black on white]", "I", "NORMAL", "NORMAL", {Picture(2), nullptr, Picture(3)}, "BLACK", "WHITE", "LL DDD LL",
     "REAR", 520, 110, 1, 1},
    {"Passenger_standard_3", ":Passenger_standard_3:-Passenger plate of the provinces, front [340 x 110 mm, black on white]", "I", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "BLACK", "WHITE", "LL DDDDDD",
     "FRONT", 340, 110, 1, 0},
    {"Passenger_standard_4", ":Passenger_standard_4:-Passenger plate of the provinces, short [340 x 110 mm, black on white]", "I", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLACK", "WHITE", "L DDDDDD",
     "FRONT", 340, 110, 1, 0},
    {"Passenger_standard_5", ":Passenger_standard_5:-Passenger plate of the provinces, rear [480 x 110 mm, black on white]", "I", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLACK", "WHITE", "LL DDDDDD, LL DDDDDL",
     "REAR", 480, 110, 1, 0},
    {"Passenger_standard_6", ":Passenger_standard_6:-Passenger plate with the final pair apart [480 x 110 mm, black on white]", "I", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLACK", "WHITE", "LL DDD LL",
     "REAR", 480, 110, 1, 1},
    {"Motorcycle_standard_1", ":Motorcycle_standard_1:-Motorcycle plate [170 x 170 mm, black on white]", "I", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "BLACK", "WHITE", "LL/DDDDD",
     "REAR", 170, 170, 2, 1},
    {"Passenger_twoline_1", ":Passenger_twoline_1:-Two-line passenger plate [280 x 200 mm, black on white]", "I", "NORMAL", "NORMAL", {Picture(9), nullptr, nullptr}, "BLACK", "WHITE", "LL/DDDLL",
     "REAR", 280, 200, 2, 1},
};

// The 8 has to follow the number of rows in kStyles. The first string is the country's name, the
// next two its code.
const CmCountryInfo kCountry = {"Italy", "I", "I", 1, kSeries, 1, kFonts, 8, kStyles};

// ---- Pattern spacing: units and narrow allowances in per cent, layouts by list index ----
const CmSymbolPercent kUnits[] = {{'1', 50}, {'I', 25}, {0, 100}};
// Extra room, in per cent of the character width W, for a gap beside a narrow symbol. Each value
// is half of what the symbol lacks of a full unit: (100 - 50) / 2 = 25 for '1', and (100 - 25) / 2
// = 37 for 'I', rounded down. A gap of 60 % after a '1' thus passes, since 50 + 25 = 75. The entry
// with symbol 0 comes last and covers the others with no extra.
const CmSymbolPercent kNarrow[] = {{'1', 25}, {'I', 37}, {0, 0}};

// Indexes count every symbol of the reading, inserted marks included. In "ll*dddll" the mark is 2,
// so the digits are 3 to 5 and {1, 3, 60, 140} bounds the gap from the second letter to the first
// digit: 60 to 140 % of W. Pairs inside a group are listed first, followed by their count.
// Alternatives joined by '|' share one index table, so they need equal length and the mark in the
// same place.
const CmPatternLayout kLayouts[] = {
    // Compact: prefix, mark, three digits and the final pair in one group; a second
    // try at 26/40 of the nominal gaps.
    {"ll*dddll", {{0, 1}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}, 5, {{1, 3, 60, 140}}, 1, 1},
    {"ll*ddd_ll", {{0, 1}, {3, 4}, {4, 5}, {7, 8}}, 4, {{1, 3, 100, 230}, {5, 7, 60, 150}}, 2, 0},
    {"lmdddddd|lmdddddl|lmdldddd|lmddlddd|lmlddddd", {{2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}, 5,
     {{0, 2, 100, 230}}, 1, 0},
    {"llpdddddd|llpdddddl|llpdldddd|llpddlddd|llplddddd", {{0, 1}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}}, 6,
     {{1, 3, 100, 230}}, 1, 0},
};

// Limits in per cent of W. Within a group a gap may run from a 20 % overlap to 50 %: at W = 1000,
// -150 passes and 600 fails. A character may differ from its expected width by 30 %. On a one-line
// area a reading without a layout is rejected, while a two-line area is kept unmeasured, which
// lets "AB12345" of the motorcycle plate through. layout_count has to equal the rows of kLayouts.
const CmPatternSpacing kPatternSpacing = {
    .layouts = kLayouts,
    .layout_count = 4,
    .units = kUnits,
    .narrow = kNarrow,
    .width_low = -30,
    .width_high = 30,
    .close_low = -20,
    .close_high = 50,
    .one_line_only = 1,
};


// The module's test expects the same 40 classes and 71 states, so new automaton data means
// changing both places.
static_assert(cm_data::kClassCount == 40 && cm_data::kStateCount == 71 && cm_data::kAcceptingCount == 1,
              "I automaton: 40 classes, 71 states, 1 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kB,
              "I networks are variants B and B");
// The label list has 34 entries but the class string 35 characters, because "0O" puts the digit
// and the letter on one output. Q is in neither list.
static_assert(cm_data::kNet12Outputs == 34 && cm_data::kNet13Outputs == 34, "I networks have 34 outputs");
// Fits 30 hidden units with biases in each network: 49 * 30 + 31 * 34 = 2524 and 65 * 30 + 31 * 34
// = 3004, together 5528.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5528,
              "I holds 5528 weight and bias ints");

const char* const kFontNames[] = {"I:NORMAL"};

// Two neural classes are requested per character because the second alternative is chosen from the
// runner-up. A best 'Z' at 620 with '2' at 330 gives two alternatives, but 'Z' at 640 gives one;
// 'A' with a '4' close behind gives one as well, not being such a pair. Of the check tables only
// pattern_spacing is set, the one that CmCheckSyntaxPatternSpacing measures by.
const CmModuleDesc kDesc = {
    .code = "I",
    .version_text = "5.2.5 (built on Feb  4 2009 09:14:48)",
    .version_major = "5",
    .version_minor = "2",
    .version_build = "5",
    .version_description = "Italian country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxPatternSpacing,
               .rows = nullptr,
               .max_lines = 1,
               .layout_rows = nullptr,
               .spacing_rule = nullptr,
               .geometry_variant = nullptr,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = &kPatternSpacing,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "I",
               .description = "Italian neural font model based on features F12 and F13. The networks are taken from exp14.",
               .label_list = "0O,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNOPRSTUVWXYZ",
               .declared_outputs = 34,
               .net12 = {48, 34, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 34, CmNetVariant::kB, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "I",
                 .description = "Italian model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 0,
                 .neural_count = 2,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kConfusablePair,
                 .last_step = 2,
                 .score_tenths = 0},
};

}  // namespace

// Has to come after kDesc and in this file, since the descriptor has internal linkage.
KORVANE_CM_MODULE(I, kDesc)
