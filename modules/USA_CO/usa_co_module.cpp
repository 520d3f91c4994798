// Colorado: three digits and three letters with a dot between, or seven characters of two layouts; every reading is kept.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// The one font record. The styles below refer to it by the id "NORMAL", and the same id forms the
// second half of "USA_CO:NORMAL" in kFontNames, so renaming it means changing these places
// together.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// Hands out an address inside the static picture table, so nothing has to be freed. The index is
// not range-checked: kStyles passes 0 to 18, and the assertion below holds the table at 19
// entries, which makes 18 the last valid index.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
static_assert(cm_data::kPictureCount == 19, "USA_CO has 19 example pictures");

// Each row takes the picture of its own position, so a row inserted in the middle shifts the
// pictures of those after it. In the layout text D is a digit, L a letter, and a comma separates
// alternatives: "DDD-LLL, LLL-DDD" covers 123-ABC and ABC-123. The bracket in the description
// repeats the size and colour fields, as with 178 x 102 for the motorcycle, and both must be
// edited together.
const CmPlateStyle kStyles[] = {
    {"passenger_0", "+1passenger plate [305 x 152 mm, green on white, front and rear]", "USA_CO", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "GREEN", "WHITE", "DDD-LLL, LLL-DDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"passenger_1", "+1passenger plate, mountains [305 x 152 mm, green on white, front and rear]", "USA_CO", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "GREEN", "WHITE", "DDD-LLL, LLL-DDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"passenger_2", "+1passenger plate, seven characters [305 x 152 mm, green on white, front and rear]", "USA_CO", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "GREEN", "WHITE", "LDLDDDD, LLLDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"passenger_denim", "+1passenger plate, denim [305 x 152 mm, white on blue, front and rear]", "USA_CO", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "WHITE", "BLUE", "DDD-LLL, LLL-DDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"handicapped_0", "-2handicapped plate [305 x 152 mm, green on white]", "USA_CO", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "GREEN", "WHITE", "LLLDDDD",
     "REAR", 305, 152, 1, 1},
    {"handicapped_1", "-2handicapped plate [305 x 152 mm, blue on white]", "USA_CO", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLUE", "WHITE", "LDLDDDD",
     "REAR", 305, 152, 1, 1},
    {"motorcycle", "-3motorcycle plate [178 x 102 mm, green on white, rear]", "USA_CO", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "GREEN", "WHITE", "LLLDDDD",
     "REAR", 178, 102, 1, 1},
    {"handicapped_motorcycle", "-3handicapped motorcycle plate [178 x 102 mm, blue on white, rear]", "USA_CO", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLUE", "WHITE", "LLLDDDD",
     "REAR", 178, 102, 1, 1},
    {"dealer", "-4dealer plate [305 x 152 mm, red on white]", "USA_CO", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "RED", "WHITE", "LLLDDDD",
     "REAR", 305, 152, 1, 1},
    {"truck", "-5truck plate [305 x 152 mm, green on white]", "USA_CO", "NORMAL", "NORMAL", {Picture(9), nullptr, nullptr}, "GREEN", "WHITE", "DDD-LLL, LLL-DDD",
     "REAR", 305, 152, 1, 1},
    {"apportioned", "-5apportioned plate [305 x 152 mm, red on white]", "USA_CO", "NORMAL", "NORMAL", {Picture(10), nullptr, nullptr}, "RED", "WHITE", "LLLDDDD",
     "REAR", 305, 152, 1, 1},
    {"trailer", "-6trailer plate [305 x 152 mm, green on white]", "USA_CO", "NORMAL", "NORMAL", {Picture(11), nullptr, nullptr}, "GREEN", "WHITE", "LLL-DDD",
     "REAR", 305, 152, 1, 1},
    {"recreational", "-6recreational vehicle plate [305 x 152 mm, green on white]", "USA_CO", "NORMAL", "NORMAL", {Picture(12), nullptr, nullptr}, "GREEN", "WHITE", "LLL-DDD",
     "REAR", 305, 152, 1, 1},
    {"farm", "-7farm plate [305 x 152 mm, green on white]", "USA_CO", "NORMAL", "NORMAL", {Picture(13), nullptr, nullptr}, "GREEN", "WHITE", "LLLDDDD",
     "REAR", 305, 152, 1, 1},
    {"gross_vehicle_weight", "-7gross vehicle weight plate [305 x 152 mm, black on white]", "USA_CO", "NORMAL", "NORMAL", {Picture(14), nullptr, nullptr}, "BLACK", "WHITE", "LLLDDDD",
     "REAR", 305, 152, 1, 1},
    {"semi_truck", "-5semi truck plate [305 x 152 mm, green on white]", "USA_CO", "NORMAL", "NORMAL", {Picture(15), nullptr, nullptr}, "GREEN", "WHITE", "LLLDDDD",
     "REAR", 305, 152, 1, 1},
    {"tractor", "-5tractor plate [305 x 152 mm, green on white]", "USA_CO", "NORMAL", "NORMAL", {Picture(16), nullptr, nullptr}, "GREEN", "WHITE", "LLLDDDD",
     "REAR", 305, 152, 1, 1},
    {"vanity", "-8personalised plate [305 x 152 mm, green on white, front and rear]", "USA_CO", "NORMAL", "NORMAL", {Picture(17), nullptr, nullptr}, "GREEN", "WHITE", "DDD-LLL, LLL-DDD, LDLDDDD, LLLDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"amateur_radio", "-8amateur radio plate [305 x 152 mm, green on white, front and rear]", "USA_CO", "NORMAL", "NORMAL", {Picture(18), nullptr, nullptr}, "GREEN", "WHITE", "LDLDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
};

// The counts 1, 1 and 19 are written by hand and not taken from the arrays. A style added to or
// removed from kStyles needs the 19 changed here too; the picture assertion above counts pictures,
// not styles, and would not notice.
const CmCountryInfo kCountry = {"USA_CO", "USA_CO", "USA_CO", 1, kSeries, 1, kFonts, 19, kStyles};


// Stops the build when the automaton tables are replaced by ones of another shape. The state and
// accepting counts are checked only here, since kDesc passes on just the class count and the table
// pointers.
static_assert(cm_data::kClassCount == 47 && cm_data::kStateCount == 22 && cm_data::kAcceptingCount == 1,
              "USA_CO automaton: 47 classes, 22 states, 1 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kA && cm_data::kNet13Variant == CmNetVariant::kA,
              "USA_CO networks are variants A and A");
// Ties the networks to the character list in kDesc: ten digits and 25 letters, the alphabet
// without Q, make 35 outputs. Adding a character means networks with one more output, a longer
// class_string and label_list, and new numbers here and in kDesc.
static_assert(cm_data::kNet12Outputs == 35 && cm_data::kNet13Outputs == 35, "USA_CO networks have 35 outputs");
// Checks the sum only: if one array grew by ten ints and the other shrank by ten, this would still
// pass.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5590,
              "USA_CO holds 5590 weight and bias ints");

// The name joins the module code and the font id with a colon. font_count in the readchar record
// below is a literal 1 and has to follow the number of entries here.
const char* const kFontNames[] = {"USA_CO:NORMAL"};

// Gathers the tables above by pointer, so everything it names must have static storage. Network
// output n belongs to character n of class_string, and because Q is left out, output 25 is 'P' and
// 26 is 'R'; label_list keeps the same order. With font_model null the module brings no templates,
// and with the keep-all check the layout rows stay null and the pair limits zero. The three
// version numbers are repeated as separate strings and must agree with version_text.
const CmModuleDesc kDesc = {
    .code = "USA_CO",
    .version_text = "5.0.1 (built on Sep 18 2008 12:02:36)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "1",
    .version_description = "USA Colorado country module",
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
    .neural = {.code = "USA_CO",
               .description = "Neural omni-font model based on features F12 and F13. The networks are trained on characters from B/D/NL.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNOPRSTUVWXYZ",
               .declared_outputs = 35,
               .net12 = {48, 35, CmNetVariant::kA, cm_data::kNet12Weights},
               .net13 = {64, 35, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "USA_CO",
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

// Placed after the unnamed namespace closes, so that what the macro defines does not get internal
// linkage from it; kDesc is still visible here because it is the same translation unit.
KORVANE_CM_MODULE(USA_CO, kDesc)
