// Poland: a district code of two or three letters and four or five characters, on one line or two; the character-model spacing check.
#include <cstring>
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}, {"PERSONALIZED", "personalized series"}, {"HISTORICAL", "historical series"}, {"DIPLOMATIC", "diplomatic series"}, {"TEMPORARY", "temporary series"}, {"MILITARY", "military_series"}, {"OFFICIAL", "official series"}, {"NORMAL_MOTOR", "normal motor series"}, {"PERSONALIZED_MOTOR", "personalized motor series"}, {"HISTORICAL_MOTOR", "historical motor series"}, {"TEMPORARY_MOTOR", "temporary motor series"}};
// The ids link three tables: each style in kStyles names one of them as its typeface, and "PL:"
// plus that id has to appear in kFontNames. A style with MOTOR therefore resolves to "PL:MOTOR";
// the module test walks all styles and fails on one whose name isn't listed.
const CmFontEntry kFonts[] = {{"NORMAL", "PL-font1"}, {"MOTOR", "PL-font2"}};

// Gives a pointer into the shared picture table, not a copy. The index isn't checked here, so
// callers must stay below kPictureCount.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// The styles below use the indices 0 to 19, once each. With a shorter table Picture(19) would
// point past its end, so a change of size stops the build here.
static_assert(cm_data::kPictureCount == 20, "PL has 20 example pictures");

// Values are matched by position, so their order must follow the struct. Size and line count
// appear both in text and as numbers and have to be changed together: P3 has "305 x 214 mm" and a
// '/' in "LL/DDDDD", hence 305, 214, 2, while P1 with its blank has 520, 114, 1. Series and font
// ids must exist in kSeries and kFonts. P31 has no picture, so its three picture pointers are all
// null.
const CmPlateStyle kStyles[] = {
    {"P1", "+1standard plate, two-letter district [520 x 114 mm, black on white, front and rear]", "PL", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLACK", "WHITE", "LL DDDDD, LL DDDDL",
     "FRONT_AND_REAR", 520, 114, 1, 1},
    {"P2", "+1standard plate, three-letter district [520 x 114 mm, black on white, front and rear]", "PL", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLACK", "WHITE", "LLL DDDD, LLL DDDLL",
     "FRONT_AND_REAR", 520, 114, 1, 1},
    {"P3", "-2square plate, two-letter district [305 x 214 mm, black on white, rear]", "PL", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLACK", "WHITE", "LL/DDDDD",
     "REAR", 305, 214, 2, 1},
    {"P4", "-2square plate, three-letter district [305 x 214 mm, black on white, rear]", "PL", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "BLACK", "WHITE", "LLL/DDDD",
     "REAR", 305, 214, 2, 1},
    {"P5", "-3personalised plate [520 x 114 mm, black on white, front and rear]", "PL", "PERSONALIZED", "NORMAL", {Picture(4), nullptr, nullptr}, "BLACK", "WHITE", "LD LLLLL",
     "FRONT_AND_REAR", 520, 114, 1, 0},
    {"P6", "-4historical plate [520 x 114 mm, black on yellow, front and rear]", "PL", "HISTORICAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLACK", "YELLOW", "LL DDDLo",
     "FRONT_AND_REAR", 520, 114, 1, 0},
    {"P7", "-5diplomatic plate [520 x 114 mm, white on blue, front and rear]", "PL", "DIPLOMATIC", "NORMAL", {Picture(6), nullptr, nullptr}, "WHITE", "BLUE", "L DDDDDD",
     "FRONT_AND_REAR", 520, 114, 1, 0},
    {"P8", "-6temporary plate [520 x 114 mm, red on white, front and rear]", "PL", "TEMPORARY", "NORMAL", {Picture(7), nullptr, nullptr}, "RED", "WHITE", "LL DDDDD",
     "FRONT_AND_REAR", 520, 114, 1, 0},
    {"P9", "-7military plate [520 x 114 mm, black on white, front and rear]", "PL", "MILITARY", "NORMAL", {Picture(8), nullptr, nullptr}, "BLACK", "WHITE", "LL DDDDD",
     "FRONT_AND_REAR", 520, 114, 1, 0},
    {"P9s", "-7military square plate [305 x 214 mm, black on white, rear]", "PL", "MILITARY", "NORMAL", {Picture(9), nullptr, nullptr}, "BLACK", "WHITE", "LL/DDDDD",
     "REAR", 305, 214, 2, 0},
    {"P10", "-8official plate [520 x 114 mm, black on white, front and rear]", "PL", "OFFICIAL", "NORMAL", {Picture(10), nullptr, nullptr}, "BLACK", "WHITE", "LLL DDDD",
     "FRONT_AND_REAR", 520, 114, 1, 0},
    {"P10s", "-8official square plate [305 x 214 mm, black on white, rear]", "PL", "OFFICIAL", "NORMAL", {Picture(11), nullptr, nullptr}, "BLACK", "WHITE", "LLL/DDDD",
     "REAR", 305, 214, 2, 0},
    {"P12", "-3personalised plate, second form [520 x 114 mm, black on white, front and rear]", "PL", "PERSONALIZED", "NORMAL", {Picture(12), nullptr, nullptr}, "BLACK", "WHITE", "LD LLLL",
     "FRONT_AND_REAR", 520, 114, 1, 0},
    {"P12s", "-3personalised square plate [305 x 214 mm, black on white, rear]", "PL", "PERSONALIZED", "NORMAL", {Picture(13), nullptr, nullptr}, "BLACK", "WHITE", "LD/LLLL",
     "REAR", 305, 214, 2, 0},
    {"P20", "-9motorcycle plate [220 x 160 mm, black on white, rear]", "PL", "NORMAL_MOTOR", "MOTOR", {Picture(14), nullptr, nullptr}, "BLACK", "WHITE", "LL/DDDD",
     "REAR", 220, 160, 2, 1},
    {"P21", "-9personalised motorcycle plate [220 x 160 mm, black on white, rear]", "PL", "PERSONALIZED_MOTOR", "MOTOR", {Picture(15), nullptr, nullptr}, "BLACK", "WHITE", "LD/LLL",
     "REAR", 220, 160, 2, 0},
    {"P22", "-9historical motorcycle plate [220 x 160 mm, black on yellow, rear]", "PL", "HISTORICAL_MOTOR", "MOTOR", {Picture(16), nullptr, nullptr}, "BLACK", "YELLOW", "LL/DDLm",
     "REAR", 220, 160, 2, 0},
    {"P23", "-9temporary motorcycle plate [220 x 160 mm, red on white, rear]", "PL", "TEMPORARY_MOTOR", "MOTOR", {Picture(17), nullptr, nullptr}, "RED", "WHITE", "LL/DDDD",
     "REAR", 220, 160, 2, 0},
    {"P30", "-2plate of a small car [305 x 114 mm, black on white, front and rear]", "PL", "NORMAL", "NORMAL", {Picture(18), nullptr, nullptr}, "BLACK", "WHITE", "LLL DDDD",
     "FRONT_AND_REAR", 305, 114, 1, 0},
    {"P31", "-2plate of a trailer [520 x 114 mm, black on white, rear]", "PL", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DDDDD",
     "REAR", 520, 114, 1, 0},
    {"P32", "-9moped plate [220 x 160 mm, black on white, rear]", "PL", "NORMAL_MOTOR", "MOTOR", {Picture(19), nullptr, nullptr}, "BLACK", "WHITE", "LLL/DLo",
     "REAR", 220, 160, 2, 0},
};

// The counts 11, 2 and 21 are typed by hand and stand before their tables, which are passed as
// bare pointers. Adding a series, font or style means raising the matching count here and in the
// module test.
const CmCountryInfo kCountry = {"Poland", "PL", "PL", 11, kSeries, 2, kFonts, 21, kStyles};

// ---- Character models (unit 100: space before, width, space after) ----
const CmSpacingEntry kModels[] = {{'-', 0, 75, 0}, {'1', 30, 40, 30}, {'I', 40, 20, 40}, {0, 15, 100, 15}};

// Measures are in hundredths of the character width W. In the test's "WA 12345" with W = 1000, the
// gap from 'A' to '1' is 15 after the 'A', 130 for the blank and 30 before the '1': 175, or 1750.
// A blank 1200 wider is off by 120, more than spaced_tolerance allows, and the plate is dropped.
// Fields left out, among them the fixed format that Chile's record supplies, take their defaults.
const CmCharacterModels kCharacterModels = {
    .table = kModels,
    .unit = 100,
    .width_tolerance = 50,
    .close_tolerance = 50,
    .spaced_tolerance = 100,
};


// Ties this module to the generated automaton tables. The module test repeats the same three
// numbers, so new tables with other sizes need both places updated.
static_assert(cm_data::kClassCount == 39 && cm_data::kStateCount == 330 && cm_data::kAcceptingCount == 13,
              "PL automaton: 39 classes, 330 states, 13 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kB,
              "PL networks are variants B and B");
// There are 34 outputs for 35 symbols because '0' and 'O' share the label "0O": label_list has 34
// entries, class_string 35 characters. The same 34 recurs in declared_outputs and in both network
// entries of kDesc, and all must agree.
static_assert(cm_data::kNet12Outputs == 34 && cm_data::kNet13Outputs == 34, "PL networks have 34 outputs");
// std::size counts elements, not bytes, and needs arrays whose bounds are visible here. The check
// is on the sum, so a failure doesn't tell which network changed.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5528,
              "PL holds 5528 weight and bias ints");

// Full names are the country code, a colon and the id from kFonts. The readchar entry's font_count
// must equal the number of names.
const char* const kFontNames[] = {"PL:NORMAL", "PL:MOTOR"};

// Joins the tables above into the one record handed to the engine. Designated initialisers must
// keep the struct's declaration order. With no font model, readings rest on the two networks,
// whereas Chile verifies its symbol against templates. kZeroOrO keeps the runner-up only for a
// best '0' or 'O': '0' before 'D' leaves two alternatives, '1' before 'D' just one. The version
// appears whole in version_text and again in three parts, which must match.
const CmModuleDesc kDesc = {
    .code = "PL",
    .version_text = "2.3.100 (built on Aug 17 2007 18:16:46)",
    .version_major = "2",
    .version_minor = "3",
    .version_build = "100",
    .version_description = "Polish country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxCharacterModels,
               .rows = nullptr,
               .max_lines = 1,
               .layout_rows = nullptr,
               .spacing_rule = nullptr,
               .geometry_variant = nullptr,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = &kCharacterModels,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "PL",
               .description = "Specific PL networks (see neural_overview_PL.tif)",
               .label_list = "0O,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNOPRSTUVWXYZ",
               .declared_outputs = 34,
               .net12 = {48, 34, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 34, CmNetVariant::kB, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "PL",
                 .description = "Polish model",
                 .font_names = kFontNames,
                 .font_count = 2,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 0,
                 .neural_count = 2,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kZeroOrO,
                 .last_step = 2,
                 .score_tenths = 0},
};

}  // namespace

// Stands outside the unnamed namespace, whose contents have internal linkage, yet in the same
// source file, since kDesc can't be named from elsewhere.
KORVANE_CM_MODULE(PL, kDesc)
