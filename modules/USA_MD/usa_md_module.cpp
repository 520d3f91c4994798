// Maryland: seven characters of digits and letters, with the shield or a blank in the middle; the syntax-row check with the Maryland variant of its geometry checks.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// The styles below name the series and the font with their two NORMAL strings, and kFontNames ends
// in the same word after its colon. A rename has to be made in all of these places, since the
// compiler sees only unrelated strings.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// Gives the address of an entry in the picture table, so a style holds a pointer and no copy. The
// index isn't checked here and has to stay below kPictureCount; a style without a picture writes
// nullptr instead of calling this.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// Ties the literal indexes 0 to 15 in kStyles to the picture data: a table of another length stops
// the build. The order isn't covered, so exchanging two pictures compiles and gives two styles the
// wrong one.
static_assert(cm_data::kPictureCount == 16, "USA_MD has 16 example pictures");

// Picture numbers fall one behind the style positions after the motorcycle dealer entry, which has
// none: the style at position 12 takes Picture(11). The last style has none either, hence 16
// pictures for 18 styles. The test finds the disabled plate by position as styles[8], so a new
// entry ahead of it breaks that lookup. The layout texts in capitals aren't linked to the check;
// kDesc.syntax takes its layouts from kSyntaxRows and the automaton.
const CmPlateStyle kStyles[] = {
    {"Passenger_standard_1", "+1passenger plate [305 x 152 mm, black on white, front and rear]", "USA_MD", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLACK", "WHITE", "DDDLDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Passenger_standard_2", "+1passenger plate, seven characters [305 x 152 mm, black on white, front and rear]", "USA_MD", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLACK", "WHITE", "LDDDDDD, DLDDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Passenger_farmland_1", "-2farmland plate [305 x 152 mm, black on white]", "USA_MD", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLACK", "WHITE", "DDDDDDL",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Vehicle_multipurpose_1", "-3multipurpose vehicle plate [305 x 152 mm, black on white]", "USA_MD", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "BLACK", "WHITE", "DDDDDLD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Truck_standard_1", "-4truck plate [305 x 152 mm, black on white]", "USA_MD", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "BLACK", "WHITE", "DDDDDLD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Motorcycle_standard_1", "-5motorcycle plate [178 x 102 mm, black on white, rear]", "USA_MD", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLACK", "WHITE", "DDDDDs",
     "REAR", 178, 102, 1, 1},
    {"Passenger_personalized_1", "-6personalised plate [305 x 152 mm, black on white, front and rear]", "USA_MD", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLACK", "WHITE", "DDDLDDD, LLL DDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Motorcycle_personalized_1", "-5personalised motorcycle plate [178 x 102 mm, black on white, rear]", "USA_MD", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLACK", "WHITE", "DDDDDs",
     "REAR", 178, 102, 1, 1},
    {"Passenger_disabled_1", "-7disabled plate [305 x 152 mm, black on white, front and rear]", "USA_MD", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "BLACK", "WHITE", "DDDwDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Motorcycle_disabled_1", "-7disabled motorcycle plate [178 x 102 mm, black on white, rear]", "USA_MD", "NORMAL", "NORMAL", {Picture(9), nullptr, nullptr}, "BLACK", "WHITE", "DDDwDD",
     "REAR", 178, 102, 1, 1},
    {"Passenger_dealer_1", "-8dealer plate [305 x 152 mm, red on white, front and rear]", "USA_MD", "NORMAL", "NORMAL", {Picture(10), nullptr, nullptr}, "RED", "WHITE", "DDD LLL",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Motorcycle_dealer_1", "-8dealer motorcycle plate [178 x 102 mm, red on white, rear]", "USA_MD", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "RED", "WHITE", "DDDDDs",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Truck_apportioned_1", "-4apportioned truck plate [305 x 152 mm, black on white]", "USA_MD", "NORMAL", "NORMAL", {Picture(11), nullptr, nullptr}, "BLACK", "WHITE", "DDL DDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Passenger_chesapeake_1", "-9Chesapeake Bay plate [305 x 152 mm, black on white, front and rear]", "USA_MD", "NORMAL", "NORMAL", {Picture(12), nullptr, nullptr}, "BLACK", "WHITE", "DLL LDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Passenger_chesapeake_2", "-9Chesapeake Bay plate [305 x 152 mm, black on white, front and rear]", "USA_MD", "NORMAL", "NORMAL", {Picture(13), nullptr, nullptr}, "BLACK", "WHITE", "DDD LDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Passenger_chesapeake_3", "-9Chesapeake Bay plate [305 x 152 mm, black on white, front and rear]", "USA_MD", "NORMAL", "NORMAL", {Picture(14), nullptr, nullptr}, "BLACK", "WHITE", "DDD DDL",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Passenger_taxi_1", "-3taxi plate [305 x 152 mm, black on yellow, front and rear]", "USA_MD", "NORMAL", "NORMAL", {Picture(15), nullptr, nullptr}, "BLACK", "YELLOW", "DDDDDDL",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Trailer_standard_1", "-4trailer plate [305 x 152 mm, black on white]", "USA_MD", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "DDD DDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
};

// The 1, 1 and 18 are the lengths of kSeries, kFonts and kStyles, written by hand. Too high a
// count sends a reader past the array and too low a one hides the last entries, so adding a style
// means raising 18 here and in the test.
const CmCountryInfo kCountry = {"USA_MD", "USA_MD", "USA_MD", 1, kSeries, 1, kFonts, 18, kStyles};

// ---- Syntax row and its geometry (1/100 mm) ----
const CmGeometryRow kGeometry[] = {{'I', 1000, 2000, 1000, 7000}, {'1', 1325, 1350, 1325, 7000},
                                   {'n', 0, 1850, 0, 5934},       {'_', 0, 1465, 0, 7000},
                                   {'w', 0, 3500, 0, 7000},       {'%', 0, 3500, 0, 7000},
                                   {0, 500, 3000, 500, 7000}};

// In a pattern d is a digit, l a letter, and $ makes the next character stand for itself. Shield
// layouts come in pairs: $m for a shield that was read, $% for the mark the automaton inserts
// where none was, so 246824 becomes 246[%]824 and fits ddd$%ddd. Each half of a pair covers its
// own case. The table is passed without a length, so the null row stays last. In kGeometry symbol
// 0 is the default model; its 500 + 3000 + 500 equals the 1325 + 1350 + 1325 of the 1, so both
// advance 4000.
const CmSyntaxRow kSyntaxRows[] = {
    {"normal_style",
     "dll$mldd|dll$%ldd|lll$mddd|lll$%ddd|ddddddl|ldddddd|dddlddd|dddddld|ddl$mddd|ddl$%ddd|ddd$mddd|ddd$%ddd|"
     "ddd$mldd|ddd$%ldd|ddd$mddl|ddd$%ddl|ddd$blll|dlddddd|dddddl",
     0, kGeometry, 0, 0x41},
    {nullptr, nullptr, 0, nullptr, 0, 0},
};

// One line, no alignment; wide characters only capped; the wheelchair neither measured
// nor paired; misplaced pairs cost a graded penalty within 3 mm steps.
const CmGeometryVariant kMarylandGeometry = {
    .centre_tolerance = 700,
    .alignment_tolerance = 900,
    .spacing_tolerance = 300,
    .line_end_symbol = '8',
    .scale_skip = "1IMW",
    .scale_fallback = "MW",
    .narrow_symbols = "1I",
    .tall_symbols = "1I",
    .rigid_symbols = "",
    .wide_rule = CmWideRule::kCap,
    .capped_wide_symbols = "",
    .alignment_flag = kGeoSpacing,
    .pair_rule = CmPairRule::kGraded,
    .strict_rows = 0,
    .skipped_symbols = "w",
    .no_alignment = 1,
    .no_tall_mark = 1,
    .one_line = 1,
    .blank_breaks = 0,
    .pair_scale = 0,
    .line_end_whole = 0,
};


// The layouts exist twice, as the patterns above and as states of this automaton, and the assert
// compares only table sizes. A layout added to kSyntaxRows alone doesn't reach the automaton, so
// both change together, and these counts with them if the sizes move.
static_assert(cm_data::kClassCount == 38 && cm_data::kStateCount == 69 && cm_data::kAcceptingCount == 1,
              "USA_MD automaton: 38 classes, 69 states, 1 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kA,
              "USA_MD networks are variants B and A");
// 35 is 10 digits, 22 letters (no I, O, Q or U) and the three signs s, m and w. kDesc repeats the
// number in declared_outputs, net12 and net13, which the assert doesn't look at.
static_assert(cm_data::kNet12Outputs == 35 && cm_data::kNet13Outputs == 35, "USA_MD networks have 35 outputs");
// Only the sum is compared, so entries moved from one table to the other would pass. std::size
// needs real arrays; kDesc takes the tables as bare pointers without a length, so a truncated one
// has to be caught here.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5590,
              "USA_MD holds 5590 weight and bias ints");

// An entry is the module code, a colon and the font name from kFonts. The length is repeated by
// hand as font_count in kDesc.readchar.
const char* const kFontNames[] = {"USA_MD:NORMAL"};

// Designated initialisers have to keep the order in which the members are declared.
// geometry_variant brings in the Maryland rules: a character 700 off its place is two full steps
// of spacing_tolerance 300 away, costs 200 in each of its two pairs and drops from 800 to 400.
// label_list and class_string run in step, with s, m and w at positions 32, 33 and 34 of both; a
// symbol moved in one has to move in the other, and in the trained outputs too.
const CmModuleDesc kDesc = {
    .code = "USA_MD",
    .version_text = "5.0.14 (built on Feb  5 2009 14:45:36)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "14",
    .version_description = "USA Maryland country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxRows,
               .rows = kSyntaxRows,
               .max_lines = 1,
               .layout_rows = nullptr,
               .spacing_rule = nullptr,
               .geometry_variant = &kMarylandGeometry,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "USA_MD",
               .description = "Neural font model based on features F12 and F13. The networks are trained on characters from USA_MD. This is network version 1.0.2, with shield (m), wheelchair (w), and stacked characters (s). ",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,J,K,L,M,N,P,R,S,T,V,W,X,Y,Z,s,m,w",
               .class_string = "0123456789ABCDEFGHJKLMNPRSTVWXYZsmw",
               .declared_outputs = 35,
               .net12 = {48, 35, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 35, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "USA_MD",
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

// kDesc has internal linkage, so the macro has to be used in this file and after the table. It
// stands outside the unnamed namespace, which would otherwise give internal linkage to whatever is
// declared here.
KORVANE_CM_MODULE(USA_MD, kDesc)
