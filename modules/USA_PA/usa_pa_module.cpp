// Pennsylvania: three letters and four digits, or two letters and five, the keystone between; the layout-row check with its character models.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// The key NORMAL comes back as plain text in the plate styles and after the colon in kFontNames.
// The compiler compares none of these strings, so a renamed key has to be changed in each of those
// places by hand.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// Turns a picture number into an address inside cm_data::kPictures, so the style table carries
// pointers and no picture data. The index is not checked and has to lie between 0 and
// kPictureCount - 1, here 0 to 39. As the function is not constexpr, kStyles formally counts as
// initialised at start-up, so a static initialiser in another source file has no guarantee of
// finding the table filled.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// The styles use Picture(0) to Picture(39) once each, and this stops the build when the data holds
// another number of pictures. The sibling modules assert other values for the same constant, so
// each module has to be compiled against its own cm_data.h.
static_assert(cm_data::kPictureCount == 40, "USA_PA has 40 example pictures");

// Rows follow picture order, one picture each, with the other two picture slots null. The size
// stands twice, in the bracketed text and as 305 and 152, so both change together. Each
// description begins with a sign and a digit that are part of the string: after the two +1 rows
// the digit is 2 plus the row index modulo 8, so row 12 gives 2 + 4 and reads -6. The last number
// is 1 in rows 0 to 7 and 0 in rows 8 to 39, so check it when copying a row.
const CmPlateStyle kStyles[] = {
    {"passenger_visitPA_base", "+1passenger visitPA base plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 1},
    {"passenger_wwww_base", "+1passenger wwww base plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 1},
    {"trailer_wwww_base", "-4trailer wwww base plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 1},
    {"trailer_visitPA_base", "-5trailer visitPA base plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 1},
    {"truck_wwww_base", "-6truck wwww base plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 1},
    {"truck_visitPA_base", "-7truck visitPA base plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 1},
    {"vanity_wwww_base", "-8vanity wwww base plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 1},
    {"vanity_visitPA_base", "-9vanity visitPA base plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 1},
    {"emergency_old_base_1", "-2emergency old base 1 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"emergency_old_base_2", "-3emergency old base 2 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(9), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"emergency_visitPA_base", "-4emergency visitPA base plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(10), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"fire_department", "-5fire department plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(11), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"municipal_covernment_owned_old", "-6municipal covernment owned old plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(12), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"municipal_covernment_owned_new", "-7municipal covernment owned new plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(13), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"official_use_old", "-8official use old plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(14), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"official_use_new", "-9official use new plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(15), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"antique_historic_car_old1", "-2antique historic car old1 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(16), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"antique_historic_car_old2", "-3antique historic car old2 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(17), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"antique_historic_car__visitPA_base", "-4antique historic car visitPA base plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(18), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"classic_car", "-5classic car plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(19), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"street_rod", "-6street rod plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(20), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"disability_wwww_base", "-7disability wwww base plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(21), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"disability_visitPA_base", "-8disability visitPA base plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(22), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"school_bus1", "-9school bus1 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(23), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"dealer_plate1", "-2dealer plate1 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(24), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"dealer_plate2", "-3dealer plate2 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(25), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"style1", "-4style1 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(26), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"style2", "-5style2 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(27), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"style3", "-6style3 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(28), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"style4", "-7style4 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(29), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"mc_dealer_plate1", "-8mc dealer plate1 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(30), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"mc_dealer_plate2", "-9mc dealer plate2 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(31), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"moped_and_motorcycle_www", "-2moped and motorcycle www plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(32), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"motorcycle_visitPA", "-3motorcycle visitPA plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(33), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"special_organization_visitPA_base", "-4special organization visitPA base plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(34), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"special_organization_wwww_base", "-5special organization wwww base plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(35), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"special_fund1", "-6special fund1 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(36), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"special_fund2", "-7special fund2 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(37), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"ATV1", "-8ATV1 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(38), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
    {"ATV1_2_and_ATV2", "-9ATV1 2 and ATV2 plate [305 x 152 mm, blue on white, rear]", "USA_PA", "NORMAL", "NORMAL", {Picture(39), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 305, 152, 1, 0},
};

// The counts 1, 1 and 40 are typed by hand because the arrays turn into bare pointers here and
// lose their length. A 41st style needs a further picture, the asserted picture count raised and
// the 40 raised here as well. Too low a count hides the last rows, and too high a count points
// past the end of the array.
const CmCountryInfo kCountry = {"USA_PA", "USA_PA", "USA_PA", 1, kSeries, 1, kFonts, 40, kStyles};

// ---- Layout row: character models (space before, width, space after) ----
const CmSpacingEntry kModels[] = {{'1', 875, 1700, 875}, {'I', 170, 2040, 705}, {'.', 0, 2200, 0}, {0, 345, 2760, 345}};

const CmLayoutRow kLayoutRows[] = {
    {"Predominant", "lll.dddd", 0, kModels, 0},
    {nullptr, nullptr, 0, nullptr, 0},
};


// Pins the size of the syntax tables to the data they came with. The class count also travels in
// the descriptor, but the state count and the number of accepting states do not, so a changed
// automaton shows up here at compile time. Update the three figures together with the tables.
static_assert(cm_data::kClassCount == 43 && cm_data::kStateCount == 34 && cm_data::kAcceptingCount == 1,
              "USA_PA automaton: 43 classes, 34 states, 1 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kA,
              "USA_PA networks are variants B and A");
// The descriptor repeats 36 as a literal for declared_outputs and for both networks, and this
// keeps those literals in step with the data. The label list has 36 entries too: 0O is one label,
// then nine digits, A to N, P to Z and w (1 + 9 + 14 + 11 + 1). The class string has 37 characters
// because it lists 0 and O separately, so P is label 24 but character 25, counted from 0.
static_assert(cm_data::kNet12Outputs == 36 && cm_data::kNet13Outputs == 36, "USA_PA networks have 36 outputs");
// std::size accepts real arrays only, so the length is taken here, before the descriptor reduces
// both weight tables to pointers. In these four modules the total follows 3420 + 62 for each
// output: 3420 + 62 * 36 = 5652. A network with one more label would therefore be expected to hold
// 62 more ints.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5652,
              "USA_PA holds 5652 weight and bias ints");

// Joins the module code and the font key with a colon. The descriptor gives font_count 1 and
// font_slot 0 beside it, so a second name needs the count raised, and the slot has to stay below
// that count.
const char* const kFontNames[] = {"USA_PA:NORMAL"};

// Gathers the whole module in one constant that mostly holds pointers, which is why the tables
// above are namespace-scope objects that live as long as the program. Designated initialisers have
// to keep the order in which the struct declares its members. CmCheckSyntaxLayoutRows goes
// together with layout_rows, rows_by_pattern 1 and pair_tolerance 500, so choose the check and
// these fields as a set. The version is stored both as text and in parts: 1.0.2 has to agree with
// "1", "0" and "2".
const CmModuleDesc kDesc = {
    .code = "USA_PA",
    .version_text = "1.0.2 (built on Jan 23 2008 16:38:29)",
    .version_major = "1",
    .version_minor = "0",
    .version_build = "2",
    .version_description = "USA - Pennsylvania country module country module",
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
    .neural = {.code = "USA_PA",
               .description = "Initial network based on synthetic data",
               .label_list = "0O,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,Q,R,S,T,U,V,W,X,Y,Z,w",
               .class_string = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZw",
               .declared_outputs = 36,
               .net12 = {48, 36, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 36, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "USA_PA",
                 .description = "USA - Pennsylvania country module readchar model",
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

// Stands outside the unnamed namespace and has to stay in this source file, since kDesc has
// internal linkage and cannot be named from elsewhere. That linkage also lets every module reuse
// names such as kDesc, kStyles and Picture without a clash at link time.
KORVANE_CM_MODULE(USA_PA, kDesc)
