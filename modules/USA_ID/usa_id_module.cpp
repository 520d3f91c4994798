// Idaho: a county code of one or two characters and up to six characters more, with the symbol prefixes of the special plates; every reading is kept.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// The kStyles rows name the id NORMAL, and kFontNames joins it to the module code as
// USA_ID:NORMAL, so a rename has to reach all of them.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// The index is not checked, so the constants in kStyles have to stay below kPictureCount. The
// function is not constexpr, so the language permits kStyles to be filled at program start; static
// initialisers in other source files must not count on finding it filled.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// The pictures 0 to 22 serve one style each. This stops the build when the picture data changes
// size, but it does not count the rows of kStyles.
static_assert(cm_data::kPictureCount == 23, "USA_ID has 23 example pictures");

// Rows are positional, and two swapped strings still compile, so keep the column order. Row n uses
// picture n; a row inserted in the middle means renumbering the Picture calls after it. The syntax
// column lists alternatives split by a comma and a blank, with L for a letter and D for a digit:
// "D DDDDD, L DDDDD" allows either as the county code. The automaton's transitions come from
// cm_data, so editing a text here does not change them. The plate size stands both in the
// description and in the numbers.
const CmPlateStyle kStyles[] = {
    {"passenger_0", "+1passenger plate [305 x 152 mm, red on white, front and rear]", "USA_ID", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "RED", "WHITE", "D DDDDD, L DDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"passenger_1", "+1passenger plate [305 x 152 mm, red on white, front and rear]", "USA_ID", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "RED", "WHITE", "DL DDDDD, DL LDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"passenger_2", "+1passenger plate [305 x 152 mm, red on white, front and rear]", "USA_ID", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "RED", "WHITE", "DDL DDDDD, DDL LDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"passenger_3", "+1passenger plate [305 x 152 mm, red on white, front and rear]", "USA_ID", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "RED", "WHITE", "L DDDDDD, DL DDDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"passenger_4", "+1passenger plate [305 x 152 mm, red on white, front and rear]", "USA_ID", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "RED", "WHITE", "DDL DDDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"passenger_centennial_0", "+1centennial plate [305 x 152 mm, blue on white, front and rear]", "USA_ID", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLUE", "WHITE", "D DDDDD, L DDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"passenger_centennial_1", "+1centennial plate [305 x 152 mm, blue on white, front and rear]", "USA_ID", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLUE", "WHITE", "DL DDDDD, DL LDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"passenger_centennial_2", "+1centennial plate [305 x 152 mm, blue on white, front and rear]", "USA_ID", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLUE", "WHITE", "DDL DDDDD, DDL LDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"passenger_centennial_3", "+1centennial plate [305 x 152 mm, blue on white, front and rear]", "USA_ID", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "BLUE", "WHITE", "L LLDDD, DL LLDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"motorcycle_0", "-2motorcycle plate [178 x 102 mm, red on white, rear]", "USA_ID", "NORMAL", "NORMAL", {Picture(9), nullptr, nullptr}, "RED", "WHITE", "DDDLLL",
     "REAR", 178, 102, 1, 1},
    {"motorcycle_1", "-2motorcycle plate [178 x 102 mm, red on white, rear]", "USA_ID", "NORMAL", "NORMAL", {Picture(10), nullptr, nullptr}, "RED", "WHITE", "LDDDDD",
     "REAR", 178, 102, 1, 1},
    {"motorcycle_vanity", "-2personalised motorcycle plate [178 x 102 mm, red on white, rear]", "USA_ID", "NORMAL", "NORMAL", {Picture(11), nullptr, nullptr}, "RED", "WHITE", "DDDLLL, LDDDDD",
     "REAR", 178, 102, 1, 1},
    {"handicapped_0", "-3handicapped plate [305 x 152 mm, blue on white]", "USA_ID", "NORMAL", "NORMAL", {Picture(12), nullptr, nullptr}, "BLUE", "WHITE", "w LL D, w LL DD, w LL DDD",
     "REAR", 305, 152, 1, 1},
    {"handicapped_1", "-3handicapped plate [305 x 152 mm, blue on white]", "USA_ID", "NORMAL", "NORMAL", {Picture(13), nullptr, nullptr}, "BLUE", "WHITE", "w LL DD",
     "REAR", 305, 152, 1, 1},
    {"handicapped_2", "-3handicapped plate [305 x 152 mm, blue on white]", "USA_ID", "NORMAL", "NORMAL", {Picture(14), nullptr, nullptr}, "BLUE", "WHITE", "w LL D",
     "REAR", 305, 152, 1, 1},
    {"dealer", "-4dealer plate [305 x 152 mm, black on white]", "USA_ID", "NORMAL", "NORMAL", {Picture(15), nullptr, nullptr}, "BLACK", "WHITE", "LL DDDD",
     "REAR", 305, 152, 1, 1},
    {"vanity", "-5personalised plate [305 x 152 mm, red on white, front and rear]", "USA_ID", "NORMAL", "NORMAL", {Picture(16), nullptr, nullptr}, "RED", "WHITE", "LL DDDD, LLL DDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"truck_0", "-6truck plate [305 x 152 mm, red on white]", "USA_ID", "NORMAL", "NORMAL", {Picture(17), nullptr, nullptr}, "RED", "WHITE", "L DD DDD",
     "REAR", 305, 152, 1, 1},
    {"truck_1", "-6truck plate [305 x 152 mm, red on white]", "USA_ID", "NORMAL", "NORMAL", {Picture(18), nullptr, nullptr}, "RED", "WHITE", "s DD DDD, sDDD DDD",
     "REAR", 305, 152, 1, 1},
    {"apportioned", "-6apportioned plate [305 x 152 mm, red on white]", "USA_ID", "NORMAL", "NORMAL", {Picture(19), nullptr, nullptr}, "RED", "WHITE", "k DDDDL",
     "REAR", 305, 152, 1, 1},
    {"commercial", "-6commercial plate [305 x 152 mm, red on white]", "USA_ID", "NORMAL", "NORMAL", {Picture(20), nullptr, nullptr}, "RED", "WHITE", "cLLDDDD, pLLDDDD",
     "REAR", 305, 152, 1, 1},
    {"permanent_trailer", "-7permanent trailer plate [305 x 152 mm, red on white]", "USA_ID", "NORMAL", "NORMAL", {Picture(21), nullptr, nullptr}, "RED", "WHITE", "D DDD-D",
     "REAR", 305, 152, 1, 1},
    {"motorhome", "-7motorhome plate [305 x 152 mm, red on white]", "USA_ID", "NORMAL", "NORMAL", {Picture(22), nullptr, nullptr}, "RED", "WHITE", "LL DDDD",
     "REAR", 305, 152, 1, 1},
};

// The counts 1, 1 and 23 are literals, not derived from the arrays. A style added without raising
// the 23 stays outside the count, and a count above the number of rows would lead a reader past
// the end of kStyles.
const CmCountryInfo kCountry = {"USA_ID", "USA_ID", "USA_ID", 1, kSeries, 1, kFonts, 23, kStyles};


// The 43 input classes of the automaton are separate from the 37 network outputs. Tables with
// other dimensions fail here at compile time, before kDesc hands them on.
static_assert(cm_data::kClassCount == 43 && cm_data::kStateCount == 102 && cm_data::kAcceptingCount == 4,
              "USA_ID automaton: 43 classes, 102 states, 4 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kA,
              "USA_ID networks are variants B and A");
// 37 has to agree with both net entries, declared_outputs, the labels in label_list and the length
// of class_string: ten digits, 24 letters without O and Q, then d, p and w.
static_assert(cm_data::kNet12Outputs == 37 && cm_data::kNet13Outputs == 37, "USA_ID networks have 37 outputs");
// std::size needs the arrays themselves and would not compile on pointers. The sum alone is
// compared, so ints moved from one network to the other would still pass.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5714,
              "USA_ID holds 5714 weight and bias ints");

// font_count in kDesc states the length of this array and has to grow with it.
const char* const kFontNames[] = {"USA_ID:NORMAL"};

// Designated initialisers have to follow the members' declaration order, and members left out,
// such as pair12 and pair13, take their default values. kCountry is referenced by address, so it
// needs static storage, as it has now. The check is CmCheckSyntaxKeepAll, and the layout rows stay
// null with a pair tolerance of 0. The version is written twice, as text and as the parts 5, 0 and
// 1, so both have to change together.
const CmModuleDesc kDesc = {
    .code = "USA_ID",
    .version_text = "5.0.1 (built on Jun 13 2008 14:29:08)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "1",
    .version_description = "USA Idaho country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxKeepAll,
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
    .neural = {.code = "USA_ID",
               .description = "Neural omni-font model based on features F12 and F13. The networks are trained on characters from B/D/NL.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,Z,d,p,w",
               .class_string = "0123456789ABCDEFGHIJKLMNPRSTUVWXYZdpw",
               .declared_outputs = 37,
               .net12 = {48, 37, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 37, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "USA_ID",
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

// kDesc sits in the unnamed namespace and cannot be named from another source file, so this line
// has to stay here, after the definition. The module name is a bare token here but a string in the
// records, and nothing in this file compares the two.
KORVANE_CM_MODULE(USA_ID, kDesc)
