// Kansas: three letters and three digits, or four to six digits; the syntax-row check with its geometry table.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// Styles name the font by its key NORMAL, not by the second string, so that string can change
// without touching them.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// Returns the address of an entry in the static table, which stays owned by cm_data. Valid values
// of i run from 0 to kPictureCount - 1.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// Each of the 19 styles takes the picture with its own row number, 0 to 18. Inserting a picture in
// the middle would shift the later ones to the wrong styles, which this count alone cannot show if
// one is removed elsewhere.
static_assert(cm_data::kPictureCount == 19, "USA_KS has 19 example pictures");

// Many styles share a format: DDDDD, for instance, stands for highway patrol, antique, handicapped
// and motorcycle plates among others, so the characters alone do not identify the style. Letters
// occur only in the passenger, truck and vanity formats. Three motorcycle styles measure 178 x 102
// mm, while the moped keeps the full 305 x 152 mm. Colour and size are repeated in the description
// text and need to be changed together with it.
const CmPlateStyle kStyles[] = {
    {"Passenger", "+1passenger plate [305 x 152 mm, blue on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLUE", "WHITE", "LLL DDD",
     "REAR", 305, 152, 1, 1},
    {"Truck", "-2truck plate [305 x 152 mm, blue on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLUE", "WHITE", "LLL DDD",
     "REAR", 305, 152, 1, 1},
    {"Trailer", "-3trailer plate [305 x 152 mm, blue on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLUE", "WHITE", "DDDDDD",
     "REAR", 305, 152, 1, 1},
    {"Permanent_trailer", "-3permanent trailer plate [305 x 152 mm, blue on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "BLUE", "WHITE", "DDDDDD",
     "REAR", 305, 152, 1, 1},
    {"Permanent_apportioned_power", "-4permanent apportioned power unit plate [305 x 152 mm, red on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "RED", "WHITE", "DDDDD",
     "REAR", 305, 152, 1, 1},
    {"apportioned", "-4apportioned plate [305 x 152 mm, red on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "RED", "WHITE", "DDDDDD",
     "REAR", 305, 152, 1, 1},
    {"dealer", "-5dealer plate [305 x 152 mm, black on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLACK", "WHITE", "DDDD",
     "REAR", 305, 152, 1, 1},
    {"Firefighter", "-6firefighter plate [305 x 152 mm, red on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "RED", "WHITE", "DDDD",
     "REAR", 305, 152, 1, 1},
    {"highway_patrol", "-6highway patrol plate [305 x 152 mm, blue on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "BLUE", "WHITE", "DDDDD",
     "REAR", 305, 152, 1, 1},
    {"antique", "-7antique plate [305 x 152 mm, black on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(9), nullptr, nullptr}, "BLACK", "WHITE", "DDDDD",
     "REAR", 305, 152, 1, 1},
    {"potawatomi", "-8Potawatomi Nation plate [305 x 152 mm, black on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(10), nullptr, nullptr}, "BLACK", "WHITE", "DDDD",
     "REAR", 305, 152, 1, 1},
    {"handicapped", "-9handicapped plate [305 x 152 mm, blue on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(11), nullptr, nullptr}, "BLUE", "WHITE", "DDDDD",
     "REAR", 305, 152, 1, 1},
    {"motorcycle", "-2motorcycle plate [178 x 102 mm, blue on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(12), nullptr, nullptr}, "BLUE", "WHITE", "DDDDD",
     "REAR", 178, 102, 1, 1},
    {"moped", "-2moped plate [305 x 152 mm, blue on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(13), nullptr, nullptr}, "BLUE", "WHITE", "DDDD",
     "REAR", 305, 152, 1, 1},
    {"handicapped_motorcycle", "-9handicapped motorcycle plate [178 x 102 mm, blue on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(14), nullptr, nullptr}, "BLUE", "WHITE", "DDDD",
     "REAR", 178, 102, 1, 1},
    {"motorcycle_vanity", "-2personalised motorcycle plate [178 x 102 mm, blue on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(15), nullptr, nullptr}, "BLUE", "WHITE", "DDDDD",
     "REAR", 178, 102, 1, 1},
    {"vanity", "-7personalised plate [305 x 152 mm, blue on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(16), nullptr, nullptr}, "BLUE", "WHITE", "LLL DDD, DDDDDD",
     "REAR", 305, 152, 1, 1},
    {"amateur_radio", "-7amateur radio plate [305 x 152 mm, blue on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(17), nullptr, nullptr}, "BLUE", "WHITE", "DDDDDD",
     "REAR", 305, 152, 1, 1},
    {"potawatomi_handicapped", "-9Potawatomi Nation handicapped plate [305 x 152 mm, black on white, rear]", "USA_KS", "NORMAL", "NORMAL", {Picture(18), nullptr, nullptr}, "BLACK", "WHITE", "DDDD",
     "REAR", 305, 152, 1, 1},
};

// The 19 is the length of kStyles, written by hand. It has to follow when a style is added or
// removed, as a number that is too large would send readers past the end of the array.
const CmCountryInfo kCountry = {"USA_KS", "USA_KS", "USA_KS", 1, kSeries, 1, kFonts, 19, kStyles};

// ---- Syntax rows and their geometry (1/100 mm) ----
const CmGeometryRow kGeometry[] = {{'1', 1350, 1000, 1350, 7000}, {'_', 0, 4500, 0, 7000}, {0, 400, 3000, 400, 7000}};

// One row serves all four formats, separated by '|', with the same geometry. Only lll_ddd contains
// the '_' gap. Taking the first three geometry numbers together, an ordinary character needs 400 +
// 3000 + 400 = 3800 and a '1' needs 1350 + 1000 + 1350 = 3700, so the narrow digit keeps nearly
// the same pitch. Six ordinary characters and the gap of 4500 make 27300, or 273 mm, which fits a
// plate 305 mm wide. The null row ends the table, since kDesc passes no count.
const CmSyntaxRow kSyntaxRows[] = {
    {"standard", "lll_ddd|dddddd|ddddd|dddd", 0, kGeometry, 35000, 0x146},
    {nullptr, nullptr, 0, nullptr, 0, 0},
};


// Ties the module to one set of automaton tables. New tables with other dimensions stop the build
// here, a reminder to compare them with the patterns in kSyntaxRows.
static_assert(cm_data::kClassCount == 39 && cm_data::kStateCount == 13 && cm_data::kAcceptingCount == 3,
              "USA_KS automaton: 39 classes, 13 states, 3 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kA,
              "USA_KS networks are variants B and A");
// The 35 outputs are ten digits and 25 letters, because 0 and O share the label 0O. The number is
// repeated in declared_outputs, net12 and net13, and all of them must agree with the label list.
static_assert(cm_data::kNet12Outputs == 35 && cm_data::kNet13Outputs == 35, "USA_KS networks have 35 outputs");
// Counts both tables together. Pointers to the weights carry no length, so the size has to be
// settled here, while the arrays themselves are still visible.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5590,
              "USA_KS holds 5590 weight and bias ints");

// The entry joins the module code and the font key with a colon. Its length is given separately as
// font_count in kDesc.
const char* const kFontNames[] = {"USA_KS:NORMAL"};

// The syntax check here is the shared CmCheckSyntaxRows, so rows is filled and layout_rows is
// null, with the pair tolerances at 0. Up to two lines are allowed. The second network pair is
// left out of the initialiser and takes its default values, which goes with CmScoreStandard as the
// scoring function. As the networks have a single output for 0 and O, they cannot tell the two
// apart; second_alternative is set to kZeroAsO for this module, whose lll_ddd format has letter
// positions. The three version parts repeat the start of version_text and must be changed with it.
const CmModuleDesc kDesc = {
    .code = "USA_KS",
    .version_text = "5.0.2 (built on Jun 30 2008 11:42:41)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "2",
    .version_description = "USA Kansas country module",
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
               .geometry_variant = nullptr,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "USA_KS",
               .description = "Neural omni-font model based on features F12 and F13. The networks are trained on characters from B/D/NL.",
               .label_list = "0O,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,Q,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ",
               .declared_outputs = 35,
               .net12 = {48, 35, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 35, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "USA_KS",
                 .description = " readchar model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 0,
                 .neural_count = 1,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kZeroAsO,
                 .last_step = 2,
                 .score_tenths = 0},
};

}  // namespace

// The descriptor and its tables have internal linkage, so this line, placed after the namespace
// closes, is where kDesc is handed over under the name USA_KS.
KORVANE_CM_MODULE(USA_KS, kDesc)
