// Illinois: passenger, truck and trailer numbers in groups, the stacked symbol of the ambulance
// and funeral plates; the first fitting layout row with pair deviations within 8 mm.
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

const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// A change of this number also has to reach the count in kCountry, the rows of kStyles and the
// module test, which expects 19 styles and 19 pictures.
static_assert(cm_data::kPictureCount == 19, "USA_IL has 19 example pictures");

// The module test pairs these rows by position with its own plates. Row n must keep its id, with
// spellings such as a_trialer, its description must contain " mm, ", and its syntax text must fit
// the test plate. There a blank stands for an inserted '_' or '.', and # for the stacked symbol,
// so "DD DDD#" fits 12_345s.
const CmPlateStyle kStyles[] = {
    {"passenger_0", ":passenger_0:Passenger plate, letter and six digits [305 x 152 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLUE", "WHITE", "LDD DDDD",
     "REAR", 305, 152, 1, 1},
    {"passenger_1", ":passenger_1:-Passenger plate, seven digits [305 x 152 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLUE", "WHITE", "DDD DDDD",
     "REAR", 305, 152, 1, 1},
    {"passenger_2", ":passenger_2:-Passenger plate, two letters and four digits [305 x 152 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLUE", "WHITE", "LL DDDD",
     "REAR", 305, 152, 1, 1},
    {"passenger_3", ":passenger_3:-Passenger plate, three letters and three digits [305 x 152 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "BLUE", "WHITE", "LLL DDD",
     "REAR", 305, 152, 1, 1},
    {"motorcycle", ":motorcycle:-Motorcycle plate [178 x 102 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "BLUE", "WHITE", "LDD DDD",
     "REAR", 178, 102, 1, 1},
    {"moped", ":moped:-Moped plate [178 x 102 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLUE", "WHITE", "DDDLDDD",
     "REAR", 178, 102, 1, 0},
    {"amateur_radio", ":amateur_radio:-Amateur radio plate [305 x 152 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLUE", "WHITE", "LDD DDD",
     "REAR", 305, 152, 1, 0},
    {"taxi", ":taxi:-Taxi plate, six digits and the series letter [305 x 152 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLUE", "WHITE", "DDDDDD L",
     "REAR", 305, 152, 1, 0},
    {"taxi_chicago", ":taxi_chicago:-Chicago taxi plate [305 x 152 mm, black on yellow]", "USA_IL", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "BLACK", "YELLOW", "DD DDD L",
     "REAR", 305, 152, 1, 0},
    {"livery", ":livery:-Livery plate [305 x 152 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(9), nullptr, nullptr}, "BLUE", "WHITE", "DD DDD L",
     "REAR", 305, 152, 1, 0},
    {"ambulance", ":ambulance:-Ambulance plate with the stacked symbol [305 x 152 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(10), nullptr, nullptr}, "BLUE", "WHITE", "DD DDD#",
     "REAR", 305, 152, 1, 0},
    {"funeral_home", ":funeral_home:-Funeral home plate with the stacked symbol [305 x 152 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(11), nullptr, nullptr}, "BLUE", "WHITE", "DDD DDD#",
     "REAR", 305, 152, 1, 0},
    {"handicapped", ":handicapped:-Plate of the disabled [305 x 152 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(12), nullptr, nullptr}, "BLUE", "WHITE", "LL DDDD",
     "REAR", 305, 152, 1, 0},
    {"b_truck", ":b_truck:-B truck plate [305 x 152 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(13), nullptr, nullptr}, "BLUE", "WHITE", "DDDDDD L",
     "REAR", 305, 152, 1, 0},
    {"d_truck", ":d_truck:-D truck plate [305 x 152 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(14), nullptr, nullptr}, "BLUE", "WHITE", "DD DDD L",
     "REAR", 305, 152, 1, 0},
    {"f_truck", ":f_truck:-F truck plate [305 x 152 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(15), nullptr, nullptr}, "BLUE", "WHITE", "DDDDDD L",
     "REAR", 305, 152, 1, 0},
    {"h_truck", ":h_truck:-H truck plate [305 x 152 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(16), nullptr, nullptr}, "BLUE", "WHITE", "DDDDDD L",
     "REAR", 305, 152, 1, 0},
    {"a_trialer", ":a_trialer:-A trailer plate [305 x 152 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(17), nullptr, nullptr}, "BLUE", "WHITE", "LDDD DDD",
     "REAR", 305, 152, 1, 0},
    {"b_trialer", ":b_trialer:-B trailer plate [305 x 152 mm, blue on white]", "USA_IL", "NORMAL", "NORMAL", {Picture(18), nullptr, nullptr}, "BLUE", "WHITE", "LDDDDDD",
     "REAR", 305, 152, 1, 0},
};

const CmCountryInfo kCountry = {"USA_IL", "USA_IL", "USA_IL", 1, kSeries, 1, kFonts, 19, kStyles};

// ---- Layout rows: character models (space before, width, space after) ----
const CmSpacingEntry kStyle1[] = {{'I', 763, 2360, 763}, {'_', 0, 3750, 0}, {0, 443, 3000, 443}};
const CmSpacingEntry kStyle2[] = {{'I', 790, 2360, 790}, {'_', 0, 3582, 0}, {0, 470, 3000, 470}};
// The stacked symbol keeps the cell as well: 235 + 3294 + 235 = 3764, the same as 702 + 2360 + 702
// for I.
const CmSpacingEntry kStyle3[] = {{'I', 702, 2360, 702}, {'s', 235, 3294, 235}, {'_', 0, 3647, 0}, {0, 382, 3000, 382}};
const CmSpacingEntry kStyle4[] = {{'I', 886, 2360, 886}, {'m', 733, 2666, 733}, {'_', 0, 3666, 0}, {'.', 0, 2200, 0}, {0, 566, 3000, 566}};
// Serves the same dd_ddd.l as style_4, with narrower gaps. Between the boxes around '_' it expects
// 523 + 2023 + 523 = 3069, where kStyle4 expects 566 + 3666 + 566 = 4798. The difference of 1729
// exceeds the tolerance of 800, so one row could not cover both.
const CmSpacingEntry kStyle5[] = {{'I', 843, 2360, 843}, {'_', 0, 2023, 0}, {'.', 0, 2023, 0}, {0, 523, 3000, 523}};
const CmSpacingEntry kStyle6[] = {{'I', 820, 2360, 820}, {'_', 0, 3772, 0}, {0, 500, 3000, 500}};
const CmSpacingEntry kStyle7[] = {{'_', 0, 3300, 0}, {0, 523, 3000, 523}};

// In a pattern l is a letter, d a digit, | splits alternatives and $ marks the next character as a
// literal symbol, so dd_ddd$s fits 12_345s. The first fitting row wins, so the order of rows
// matters. kDesc passes no row count; the row of nulls ends the table, and new rows go before it.
const CmLayoutRow kLayoutRows[] = {
    {"style_1", "lll_ddd|ldd_ddd|dddlddd", 0, kStyle1, 0},
    {"style_2", "ddd_dddd|ldd_dddd", 1, kStyle2, 0},
    {"style_3", "ddd_ddd$s|dd_ddd$s", 2, kStyle3, 0},
    {"style_4", "dddddd.l|dd_ddd.l", 3, kStyle4, 0},
    {"style_5", "dd_ddd.l", 4, kStyle5, 0},
    {"style_6", "ll_dddd", 5, kStyle6, 0},
    {"style_7", "lddd_ddd|ldddddd", 6, kStyle7, 0},
    {nullptr, nullptr, 0, nullptr, 0},
};


// The module test holds 39, 56 and 2 as well, so new tables need both places changed.
static_assert(cm_data::kClassCount == 39 && cm_data::kStateCount == 56 && cm_data::kAcceptingCount == 2,
              "USA_IL automaton: 39 classes, 56 states, 2 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNetworkPairs == 2, "USA_IL has a second network pair for the small letters");
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kA,
              "USA_IL networks are variants B and A");
static_assert(cm_data::kNet12SecondVariant == CmNetVariant::kB && cm_data::kNet13SecondVariant == CmNetVariant::kA,
              "USA_IL second pair: variants B and A");
// This is one fewer than the 37 characters of class_string, because 0 and O share the first
// output, written 0O in label_list. The kZeroOrO setting gives these two readings a second
// alternative.
static_assert(cm_data::kNet12Outputs == 36 && cm_data::kNet13Outputs == 36, "USA_IL networks have 36 outputs");
// 25 is the alphabet without O, as listed in pair_classes. Digits, O and the stacked symbol have
// no output in this pair and keep their first scores.
static_assert(cm_data::kNet12SecondOutputs == 25 && cm_data::kNet13SecondOutputs == 25, "USA_IL second pair has 25 outputs");
// The four arrays are checked as one sum, so a size change in one that another offsets would go
// unnoticed.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) +
                      std::size(cm_data::kNet12SecondWeights) + std::size(cm_data::kNet13SecondWeights) ==
                  10622,
              "USA_IL holds 10622 weight and bias ints");

const char* const kFontNames[] = {"USA_IL:NORMAL"};

// The pair_tolerance of 800 stands for 8 mm, so the model units are hundredths of a millimetre.
// The limit is inclusive: a character moved by 800 passes, one moved by 801 fails.
// CmScoreSmallLetters brings in the second pair for an image with blank rows around the glyph;
// without such rows, or without a context, the first pair's scores stand. neural_count is 2
// because the second alternative for 0 or O needs a runner-up class.
const CmModuleDesc kDesc = {
    .code = "USA_IL",
    .version_text = "5.0.17 (built on Sep 25 2008 16:47:28)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "17",
    .version_description = "USA - Illinois country module",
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
               .pair_tolerance = 800,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "USA_IL",
               .description = "Neural model v1.0.1 based on features F12 and F13. The networks are trained on characters from IL.s = stacked symbol output, m = small symbol in middle output",
               .label_list = "0O,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,Q,R,S,T,U,V,W,X,Y,Z,s",
               .class_string = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZs",
               .declared_outputs = 36,
               .net12 = {48, 36, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 36, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr,
               .pair12 = {48, 25, CmNetVariant::kB, cm_data::kNet12SecondWeights},
               .pair13 = {64, 25, CmNetVariant::kA, cm_data::kNet13SecondWeights},
               .pair_classes = "ABCDEFGHIJKLMNPQRSTUVWXYZ"},
    .score = CmScoreSmallLetters,
    .readchar = {.code = "USA_IL",
                 .description = " readchar model",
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

// The module test loads this module by the code USA_IL, so a new name has to reach this token, the
// strings in the records and the test's table.
KORVANE_CM_MODULE(USA_IL, kDesc)
