// The complementary European module for plates of countries without a module of
// their own: one line of 3 to 15 characters or two lines, judged by the geometry
// checks with the European variant (capping instead of rejecting, three text lines).
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// Adjacent literals are joined before anything reads them, so a pattern may run across the break:
// the five x closing the first literal and the eight opening the second form the pattern of 13
// characters. A '|' added at the break would cut that pattern in two.
const char kModel1[] =
    "xxx|xxxx|xxxxx|xxxxxx|xxxxxxx|xxxxxxxx|xxxxxxxxx|xxxxxxxxxx|xxxxxxxxxxx|xxxxxxxxxxxx|xxxxx"
    "xxxxxxxx|xxxxxxxxxxxxxx|xxxxxxxxxxxxxxx|";
// The '/' parts the upper line from the lower one. Each holds one to eight characters, though not
// in every combination: the shortest pairs have three characters together, as x/xx, and the
// longest thirteen, as xxxxxxxx/xxxxx.
const char kSquare1[] =
    "x/xx|x/xxx|x/xxxx|x/xxxxx|x/xxxxxx|x/xxxxxxx|xx/x|xx/xx|xx/xxx|xx/xxxx|xx/xxxxx|xx/xxxxxx|"
    "xx/xxxxxxx|xx/xxxxxxxx|xxx/x|xxx/xx|xxx/xxx|xxx/xxxx|xxx/xxxxx|xxx/xxxxxx|xxx/xxxxxxx|xxx/"
    "xxxxxxxx|xxxx/x|xxxx/xx|xxxx/xxx|xxxx/xxxx|xxxx/xxxxx|xxxx/xxxxxx|xxxx/xxxxxxx|xxxx/xxxxxx"
    "xx|xxxxx/xx|xxxxx/xxx|xxxxx/xxxx|xxxxx/xxxxx|xxxxx/xxxxxx|xxxxx/xxxxxxx|xxxxx/xxxxxxxx|xxx"
    "xxx/xx|xxxxxx/xxx|xxxxxx/xxxx|xxxxxx/xxxxx|xxxxxx/xxxxxx|xxxxxx/xxxxxxx|xxxxxxx/xx|xxxxxxx"
    "/xxx|xxxxxxx/xxxx|xxxxxxx/xxxxx|xxxxxxx/xxxxxx|xxxxxxxx/xx|xxxxxxxx/xxx|xxxxxxxx/xxxx|xxxx"
    "xxxx/xxxxx";
// This text only describes style P1. The check takes its patterns from kModel1 through
// kSyntaxRows, so editing one leaves the other as it was.
const char kP1Syntax[] =
    "Any string of 5 to 15 characters [0..9,A..Z]\nxxxx, xxxxx, xxxxxx, xxxxxxx, xxxxxxxx, xxxxx"
    "xxxx, xxxxxxxxxx, xxxxxxxxxxx, xxxxxxxxxxxx, xxxxxxxxxxxxx, xxxxxxxxxxxxxx, xxxxxxxxxxxxxx"
    "x,";
const char kP2Syntax[] =
    "x/xxxx, x/xxxxx, x/xxxxxx, x/xxxxxxx, xx/xxx, xx/xxxx, xx/xxxxx, xx/xxxxxx, xx/xxxxxxx, xx"
    "/xxxxxxxxxxx/xx, xxx/xxx, xxx/xxxx, xxx/xxxxx, xxx/xxxxxx, xxx/xxxxxxx, xxx/xxxxxxxx, xxxx"
    "/x, xxxx/xx, xxxx/xxx, xxxx/xxxx, xxxx/xxxxx, xxxx/xxxxxx, xxxx/xxxxxxx, xxxx/xxxxxxxx, xx"
    "xxx/xx, xxxxx/xxx, xxxxx/xxxx, xxxxx/xxxxx, xxxxx/xxxxxx, xxxxx/xxxxxxx, xxxxx/xxxxxxxx, x"
    "xxxxx/xx, xxxxxx/xxx, xxxxxx/xxxx, xxxxxx/xxxxx, xxxxxx/xxxxxx, xxxxxx/xxxxxxx, xxxxxxx/xx"
    ", xxxxxxx/xxx, xxxxxxx/xxxx, xxxxxxx/xxxxx, xxxxxxx/xxxxxx, xxxxxxxx/xx, xxxxxxxx/xxx, xxx"
    "xxxxx/xxxx, xxxxxxxx/xxxxx";

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};
// kStyles takes the addresses of pictures 0 and 1, so a shorter table has to stop the build here.
static_assert(cm_data::kPictureCount == 2, "X_EU has two example pictures");

// The closing numbers are width and height in millimetres, the count of text lines and a flag: 520
// by 110 with one line for P1, 300 by 200 with two for P2.
const CmPlateStyle kStyles[] = {
    {"P1", "+1standard plate", "X_EU", "NORMAL", "NORMAL", {&cm_data::kPictures[0], nullptr, nullptr}, "DARK",
     "LIGHT", kP1Syntax, "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P2", "+1square plate", "X_EU", "NORMAL", "NORMAL", {&cm_data::kPictures[1], nullptr, nullptr}, "DARK",
     "LIGHT", kP2Syntax, "FRONT_AND_REAR", 300, 200, 2, 0},
};

// Each count is written by hand before its array. A style added to kStyles stays unseen until the
// 2 is raised, and a count too high would lead past the array.
const CmCountryInfo kCountry = {"X_EU", "X_EU", "X_EU", 1, kSeries, 1, kFonts, 2, kStyles};

// ---- Syntax rows and their geometry (1/100 mm); the gaps are not given ----
const CmGeometryRow kGeometry[] = {{'1', -1, 1250, -1, 7000},
                                   {'I', -1, 1250, -1, 7000},
                                   {'/', -1, -1, -1, 1600},
                                   {0, -1, 4000, -1, 7000}};

// No count goes with this table, so the row of null pointers has to stay last. Both rows share
// kGeometry: a changed character width affects one-line and two-line plates alike.
const CmSyntaxRow kSyntaxRows[] = {
    {"model1", kModel1, 0, kGeometry, 52000, 0x146},
    {"square1", kSquare1, 1, kGeometry, 34000, 0x246},
    {nullptr, nullptr, 0, nullptr, 0, 0},
};

// Wide characters only lose confidence; 'I' is as narrow as '1'; the line ends are
// compared with a third of the width of 'A'.
const CmGeometryVariant kEuropeanGeometry = {
    .centre_tolerance = 700,
    .alignment_tolerance = 900,
    .spacing_tolerance = 900,
    .line_end_symbol = 'A',
    .scale_skip = "1IMW",
    .scale_fallback = "MW",
    .narrow_symbols = "1I",
    .tall_symbols = "1I",
    .rigid_symbols = "1I",
    .wide_rule = CmWideRule::kCap,
    .capped_wide_symbols = "MW",
    .alignment_flag = kGeoSpacing,
    .pair_rule = CmPairRule::kPenalise,
    .strict_rows = 0,
    .skipped_symbols = "",
    .no_alignment = 0,
    .no_tall_mark = 0,
    .one_line = 0,
    .blank_breaks = 0,
    .pair_scale = 0,
    .line_end_whole = 0,
};

// Thirteen accepting states agree with the lengths 3 to 15, and sixteen states are enough for a
// start and one state after each of fifteen characters.
static_assert(cm_data::kClassCount == 36 && cm_data::kStateCount == 16 && cm_data::kAcceptingCount == 13,
              "X_EU automaton: 36 classes, 16 states, 13 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kA && cm_data::kNet13Variant == CmNetVariant::kA,
              "X_EU networks are variant A");
// The label list accounts for the 38: 35 for the digits and letters, as '0' and 'O' share an
// output, two second shapes and '#'.
static_assert(cm_data::kNet12Outputs == 38 && cm_data::kNet13Outputs == 38, "X_EU networks have 38 outputs");
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5776,
              "X_EU holds 5776 weight and bias ints");

// Outputs 4 ("a") and 6 ("b") are second shapes of '3' (output 3) and '4' (output 5).
const int32_t kSecondShapes[] = {3, 4, 5, 6, -1};

const char* const kFontNames[] = {"X_EU:NORMAL"};

// Several entries have to change together: label_list follows the output order, kSecondShapes
// holds indexes into that order, and CmScoreSecondShapes is the scoring that goes with such a
// list. As '0' and 'O' leave the networks through one output, the reader is set to offer a second
// alternative for that pair, and likewise for 'I' and '1'.
const CmModuleDesc kXeu = {
    .code = "X_EU",
    .version_text = "5.0.6 (built on Jan 15 2009 18:13:32)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "6",
    .version_description = "Complementary country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxRowsLookAlikes,
               .rows = kSyntaxRows,
               .max_lines = 3,
               .layout_rows = nullptr,
               .spacing_rule = nullptr,
               .geometry_variant = &kEuropeanGeometry,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "X_EU",
               .description = "Networks version 2.0.6The networks are trained on generated data from all known EU "
                              "templates 31-01-2008. (A,B,CH,D,DK,F,FIN,GB,I,N,NL,PL,RUS,S,SLO,X_DG)",
               .label_list = "0O,1,2,3,a,4,b,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,Q,R,S,T,U,V,W,X,Y,Z,#",
               .class_string = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ#",
               .declared_outputs = 38,
               .net12 = {48, 38, CmNetVariant::kA, cm_data::kNet12Weights},
               .net13 = {64, 38, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = kSecondShapes},
    .score = CmScoreSecondShapes,
    .readchar = {.code = "X_EU",
                 .description = "X_EU model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 0,
                 .neural_count = 2,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kZeroOAndIOne,
                 .last_step = 3,
                 .score_tenths = 0},
};

}  // namespace

// This stands outside the unnamed namespace so that what the macro defines is not made local to
// this source by it; kXeu is still visible here.
KORVANE_CM_MODULE(X_EU, kXeu)
