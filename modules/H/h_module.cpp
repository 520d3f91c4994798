// Hungary: three letters and three digits with a dash or the emblem between, or a letter, the emblem or a dash, a letter and four digits; the syntax-row check with the Hungarian variant of its geometry checks.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// The id is repeated as plain text in the style entries and, behind the module code, in kFontNames
// as H:NORMAL. Renaming it here means changing those strings as well, since no compile-time check
// links them.
const CmFontEntry kFonts[] = {{"NORMAL", "H-font1"}};

// Hands out the address of an element of the data table, not a copy, so the styles can hold it as
// a plain pointer. The index is not checked here and has to stay within 0 to 10.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// Ten styles use eleven pictures because the first style takes two, indices 0 and 1; the other
// nine take one each, 2 to 10. A picture added to the data stops the build here until the styles
// have been looked at again.
static_assert(cm_data::kPictureCount == 11, "H has 11 example pictures");

// In the layout text L is a letter, D a digit, s the emblem and a slash the break between two
// lines, so the two LLL/DDD entries give 2 as their row count and the rest give 1. Each layout has
// its lower-case twin in kPatterns, with the blank written as an underscore: L-L DDDD becomes
// l-l_dddd. A new layout needs both.
const CmPlateStyle kStyles[] = {
    {"Passenger_standard_1", ":Passenger_standard_1:Standard passenger plate [520 x 110 mm, black on white]", "H", "NORMAL", "NORMAL", {Picture(0), nullptr, Picture(1)}, "BLACK", "WHITE", "LLL-DDD",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"Passenger_twoline_1", ":Passenger_twoline_1:-Two-line passenger plate [280 x 200 mm, black on white]", "H", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLACK", "WHITE", "LLL/DDD",
     "REAR", 280, 200, 2, 1},
    {"Taxi_standard_1", ":Taxi_standard_1:-Taxi plate [520 x 110 mm, black on yellow]", "H", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "BLACK", "YELLOW", "LLL-DDD",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"Passenger_temporary_1", ":Passenger_temporary_1:-Temporary passenger plate [520 x 110 mm, black on green]", "H", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "BLACK", "GREEN", "L-L DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"Commercial_temporary_1", ":Commercial_temporary_1:-Temporary commercial plate [520 x 110 mm, black on white]", "H", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLACK", "WHITE", "L-L DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"Passenger_diplomatic_1", ":Passenger_diplomatic_1:-Diplomatic plate [520 x 110 mm, white on blue]", "H", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "WHITE", "BLUE", "LsL DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"Agricultural_1", ":Agricultural_1:-Agricultural vehicle plate [520 x 110 mm, black on white]", "H", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLACK", "WHITE", "LLL-DDD",
     "REAR", 520, 110, 1, 0},
    {"Motorcycle_standard_1", ":Motorcycle_standard_1:-Motorcycle plate [200 x 160 mm, black on white]", "H", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "BLACK", "WHITE", "LLL/DDD",
     "REAR", 200, 160, 2, 1},
    {"Passenger_personalized_1", ":Passenger_personalized_1:-Personalised passenger plate [520 x 110 mm, black on white]", "H", "NORMAL", "NORMAL", {Picture(9), nullptr, nullptr}, "BLACK", "WHITE", "LLLsDDD",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"Passenger_standard_2", ":Passenger_standard_2:Standard passenger plate with the emblem [520 x 110 mm, black on white]", "H", "NORMAL", "NORMAL", {Picture(10), nullptr, nullptr}, "BLACK", "WHITE", "LLLsDDD",
     "FRONT_AND_REAR", 520, 110, 1, 1},
};

// The counts 1, 1 and 10 are literals, not taken from the arrays. Adding a style means raising the
// 10 too, or a loop up to the style count stops before the new entry.
const CmCountryInfo kCountry = {"Hungary", "H", "H", 1, kSeries, 1, kFonts, 10, kStyles};

// ---- Syntax rows and their geometry (1/100 mm) ----
#define H_DIGITS(gap, width, height)                                                                          \
  {'0', gap, width, gap, height}, {'2', gap, width, gap, height}, {'3', gap, width, gap, height},             \
      {'4', gap, width, gap, height}, {'5', gap, width, gap, height}, {'6', gap, width, gap, height},         \
      {'7', gap, width, gap, height}, {'8', gap, width, gap, height}, {'9', gap, width, gap, height}

// Columns are symbol, left gap, width, right gap and height. Every digit fills 60 mm, the narrow 1
// included (19 + 22 + 19), and letters fill 70 mm. The closing row with symbol 0 holds the
// measures for letters other than I, which have no row of their own. For lll-ddd this adds up to 3
// x 70 + 36 + 3 x 60 = 426 mm, within the 520 mm plate.
const CmGeometryRow kGeometry1[] = {{'1', 1900, 2200, 1900, 7600}, H_DIGITS(800, 4400, 7600),
                                    {'I', 2922, 1155, 2923, 8000}, {'-', 0, 3600, 0, 8000},
                                    {'s', 0, 3600, 0, 8000},       {'_', 0, 1000, 0, 8000},
                                    {0, 700, 5600, 700, 8000}};
// Differs from kGeometry1 only in the dash and the emblem, 40 mm wide where the first has 36, so
// lll-ddd comes to 430 mm. A change to a digit or letter measure usually belongs in both tables.
const CmGeometryRow kGeometry2[] = {{'1', 1900, 2200, 1900, 7600}, H_DIGITS(800, 4400, 7600),
                                    {'I', 2922, 1155, 2923, 8000}, {'-', 0, 4000, 0, 8000},
                                    {'s', 0, 4000, 0, 8000},       {'_', 0, 1000, 0, 8000},
                                    {0, 700, 5600, 700, 8000}};
#undef H_DIGITS

// Alternatives are separated by a bar and shared by both syntax rows, so an edit here changes what
// either model accepts.
const char kPatterns[] = "lll-ddd|lll/ddd|lllsddd|l-l_dddd|lsl_dddd";
// The descriptor passes this table without a count, so the row of nulls marks its end and new rows
// go before it. The 52000 is the 520 mm plate width in the unit of the geometry tables.
const CmSyntaxRow kSyntaxRows[] = {
    {"model1", kPatterns, 0, kGeometry1, 52000, 0x147},
    {"model2", kPatterns, 1, kGeometry2, 52000, 0x147},
    {nullptr, nullptr, 0, nullptr, 0, 0},
};

// Misplaced pairs reject the row; the line alignment runs under its own flag.
const CmGeometryVariant kHungarianGeometry = {
    .centre_tolerance = 400,
    .alignment_tolerance = 950,
    .spacing_tolerance = 950,
    .line_end_symbol = '8',
    .scale_skip = "1",
    .scale_fallback = "1",
    .narrow_symbols = "1",
    .tall_symbols = "1",
    .rigid_symbols = "1",
    .wide_rule = CmWideRule::kReject,
    .capped_wide_symbols = "",
    .alignment_flag = kGeoLineAlign,
    .pair_rule = CmPairRule::kRejectAny,
    .strict_rows = 0,
    .skipped_symbols = "",
    .no_alignment = 0,
    .no_tall_mark = 0,
    .one_line = 0,
    .blank_breaks = 0,
    .pair_scale = 0,
    .line_end_whole = 0,
    .pitch_scale = 1,
};


// Of these three numbers only the class count travels on in kDesc; the state and accepting counts
// are pinned here alone, so regenerated tables of another shape stop the build.
static_assert(cm_data::kClassCount == 39 && cm_data::kStateCount == 16 && cm_data::kAcceptingCount == 1,
              "H automaton: 39 classes, 16 states, 1 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kA,
              "H networks are variants B and A");
// kDesc repeats 36 as a literal for both nets and for the declared outputs, and the label list has
// 36 entries: ten digits, the letters without a separate O, and s. All of these have to change
// together.
static_assert(cm_data::kNet12Outputs == 36 && cm_data::kNet13Outputs == 36, "H networks have 36 outputs");
// std::size needs the real arrays, not pointers, so the weights must stay declared as arrays in
// the data header.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5652,
              "H holds 5652 weight and bias ints");

// The form is module code, colon, font id. The descriptor states the length separately as
// font_count 1.
const char* const kFontNames[] = {"H:NORMAL"};

const CmModuleDesc kDesc = {
    .code = "H",
    .version_text = "5.0.6 (built on Feb  5 2009 12:11:59)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "6",
    .version_description = "Hungarian country module",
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
               .geometry_variant = &kHungarianGeometry,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "H",
               .description = "Copy of Belgium for the time being",
               .label_list = "0O,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,Q,R,S,T,U,V,W,X,Y,Z,s",
               .class_string = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZs",
               .declared_outputs = 36,
               .net12 = {48, 36, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 36, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "H",
                 .description = "Hungarian model",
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

// Stands after the closing brace of the unnamed namespace but in the same source file, because
// kDesc has internal linkage and cannot be named from another one.
KORVANE_CM_MODULE_OLDER(H, kDesc)
