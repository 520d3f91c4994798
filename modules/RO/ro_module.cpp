// Romania: a county code of one or two letters, two or three digits and three letters, and the numbers of the provisional, official and trade plates; a reading is kept when the blank its syntax inserts stands at a gap between groups.
#include <iterator>

#include "blank_gaps.h"
#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}, {"PROVISIONAL", "provisional series"}, {"DIPLOMATIC", "diplomatic series"}, {"TEMPORARY", "temporary plates"}, {"TRADE", "trade plates"}, {"MILITARY", "military series"}, {"OFFICIAL", "official series"}};
// Styles name their typeface by this id. The only series used by the standard plates is also
// called NORMAL, so in a style row such as P1 the first "NORMAL" is the series and the second is
// the font.
const CmFontEntry kFonts[] = {{"NORMAL", "RO-font1"}};

// Returns the address of an entry in the picture table without checking the index, so callers must
// stay within 0 to 8. The assertion below ties that range to the table: a picture added or removed
// there stops the build until the styles have been gone over.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
static_assert(cm_data::kPictureCount == 9, "RO has 9 example pictures");

// Row order is id, description, country code, series id, font id, up to three pictures, text
// colour, background, syntax, mounting, width and height in mm, number of lines and a flag that is
// 1 for P1 and P2 alone. In the syntax L is a letter, D a digit, a blank the gap between groups, a
// slash the line break and a comma separates alternative layouts: P2 takes both "L DD LLL" and "L
// DDD LLL". A row with a slash must also give 2 as its number of lines. Rows from P8 on have no
// picture and hold null in all three places.
const CmPlateStyle kStyles[] = {
    {"P1", "+1standard plate, county of two letters [520 x 110 mm, black on white, front and rear]", "RO", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLACK", "WHITE", "LL DD LLL",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"P2", "+1standard plate of Bucharest [520 x 110 mm, black on white, front and rear]", "RO", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLACK", "WHITE", "L DD LLL, L DDD LLL",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"P3", "-2provisional plate [520 x 110 mm, red on white, front and rear]", "RO", "PROVISIONAL", "NORMAL", {Picture(2), nullptr, nullptr}, "RED", "WHITE", "LL DDDDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P4", "-2provisional plate of Bucharest [520 x 110 mm, red on white, front and rear]", "RO", "PROVISIONAL", "NORMAL", {Picture(3), nullptr, nullptr}, "RED", "WHITE", "L DDDDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"official_mai", "-3official plate of the interior ministry [520 x 110 mm, black on white, front and rear]", "RO", "OFFICIAL", "NORMAL", {Picture(4), nullptr, nullptr}, "BLACK", "WHITE", "LLL DDDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"official_mai_square", "-3square official plate of the interior ministry [280 x 200 mm, black on white, rear]", "RO", "OFFICIAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLACK", "WHITE", "LLL/DDDDD",
     "REAR", 280, 200, 2, 0},
    {"P5", "-4diplomatic plate [520 x 110 mm, white on blue, front and rear]", "RO", "DIPLOMATIC", "NORMAL", {Picture(6), nullptr, nullptr}, "WHITE", "BLUE", "LL DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P6", "-4diplomatic square plate [280 x 200 mm, white on blue, rear]", "RO", "DIPLOMATIC", "NORMAL", {Picture(7), nullptr, nullptr}, "WHITE", "BLUE", "LL/DDDD",
     "REAR", 280, 200, 2, 0},
    {"P7", "-5temporary plate [520 x 110 mm, black on white, front and rear]", "RO", "TEMPORARY", "NORMAL", {Picture(8), nullptr, nullptr}, "BLACK", "WHITE", "LL DDDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P8", "-5temporary plate of Bucharest [520 x 110 mm, black on white, front and rear]", "RO", "TEMPORARY", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "L DDDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P9", "-6trade plate [520 x 110 mm, black on white, front and rear]", "RO", "TRADE", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P10", "-6trade plate of Bucharest [520 x 110 mm, black on white, front and rear]", "RO", "TRADE", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "L DDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P11", "-7military plate [520 x 110 mm, black on white, front and rear]", "RO", "MILITARY", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LLL DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P12", "-7military plate, long number [520 x 110 mm, black on white, front and rear]", "RO", "MILITARY", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LLL DDDDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P13", "-8official plate [520 x 110 mm, black on white, front and rear]", "RO", "OFFICIAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LLL DDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P14", "-8official plate, seven digits [520 x 110 mm, black on white, front and rear]", "RO", "OFFICIAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LLL DDDDDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    // The older plates' typeface has no entry of its own: a style without one would keep the
    // engine from taking RO at all, so they are read with the standard typeface.
    {"P15", "-9older standard plate [520 x 110 mm, black on white, front and rear]", "RO", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DDDDD, L DDDDDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P16", "-9older standard plate, two lines [280 x 200 mm, black on white, rear]", "RO", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL/DDDDD",
     "REAR", 280, 200, 2, 0},
};

// The counts 7, 1 and 18 are written by hand next to their arrays. Adding or removing a series,
// font or style means changing the count as well; one that is too large would send a reader of the
// table past its end, and one that is too small would hide the last rows.
const CmCountryInfo kCountry = {"Romania", "RO", "RO", 7, kSeries, 1, kFonts, 18, kStyles};


// The automaton tables live in cm_data and are used by kDesc as they are. Of these three numbers
// only the class count is handed on there; the other two are pinned here so that a rebuilt
// automaton cannot slip in unnoticed.
static_assert(cm_data::kClassCount == 43 && cm_data::kStateCount == 53 && cm_data::kAcceptingCount == 9,
              "RO automaton: 43 classes, 53 states, 9 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kA && cm_data::kNet13Variant == CmNetVariant::kA,
              "RO networks are variants A and A");
// 34 is the number of labels in kDesc: "0O" as one, the digits 1 to 9, and 24 letters without O
// and Q. The class string has 35 characters because it lists 0 and O separately.
static_assert(cm_data::kNet12Outputs == 34 && cm_data::kNet13Outputs == 34, "RO networks have 34 outputs");
// std::size needs the bounds of both arrays, so cm_data.h has to declare them as arrays and not as
// pointers. The figure is the sum over the two networks.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5528,
              "RO holds 5528 weight and bias ints");

// Each name is the country code, a colon and a font id from kFonts. The readchar record gives the
// length separately as font_count, which has to follow any change here.
const char* const kFontNames[] = {"RO:NORMAL"};

// Everything the module offers is gathered here as pointers to constant tables, which must
// therefore have static storage. The designated initialisers have to keep the order in which the
// fields are declared. With no font model there are no templates to compare with, so reading takes
// the single-pass procedure, and because the networks have one output for 0 and O together, the
// second alternative is set to kZeroOrO. The version appears twice, as text and in three parts,
// and both must be changed together.
const CmModuleDesc kDesc = {
    .code = "RO",
    .version_text = "5.4.1 (built on Sep 24 2008 16:40:43)",
    .version_major = "5",
    .version_minor = "4",
    .version_build = "1",
    .version_description = "Romanian country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxKeepAllGroupBlanks,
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
    .neural = {.code = "RO",
               .description = "Networks generated in exp RO_02 (master icd approach).",
               .label_list = "0O,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNOPRSTUVWXYZ",
               .declared_outputs = 34,
               .net12 = {48, 34, CmNetVariant::kA, cm_data::kNet12Weights},
               .net13 = {64, 34, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "RO",
                 .description = "Romanian model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 0,
                 .neural_count = 2,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kZeroOrO,
                 .last_step = 3,
                 .score_tenths = 0},
};

}  // namespace

// Placed after the unnamed namespace, since whatever the macro defines inside it would have
// internal linkage and could not be found from outside. kDesc is still visible here, in the same
// translation unit.
KORVANE_CM_MODULE(RO, kDesc)
