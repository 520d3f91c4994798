// Turkey: a province number of two digits, one to three series letters and two to four digits; the syntax-row check with its geometry tables.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}, {"OFFICIAL", "official series"}, {"DIPLOMATIC", "diplomatic series"}, {"DELIVERY", "delivery series"}, {"TEMPORARY", "trade, import and temporary series"}, {"MILITARY", "military series"}};
// The only font id here: each style below names it in its fifth field, and kFontNames repeats it
// behind the module code, so a renamed font has to change in all these places.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// Does no range check, so i must stay below cm_data::kPictureCount. The index counts pictures, not
// styles: P17 and P18 have no picture, so P19, the nineteenth style, takes picture 16.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// The 19 styles less the two without a picture make 17, with 16 as the highest index used. A
// picture table of another length stops the build here, before an index could point past its end.
static_assert(cm_data::kPictureCount == 17, "TR has 17 example pictures");

// Ids have gaps and are out of step with the position: P12 does not exist and P155 stands between
// P15 and P16, so look a style up by its id, not by a number taken from it. The field after the
// plate's width and height is the number of text rows, 2 exactly where the syntax text holds a
// '/'. A comma in that text separates alternatives, as in P5, which takes two or one letters on
// its upper row.
const CmPlateStyle kStyles[] = {
    {"P1", "+1standard plate, one letter [520 x 110 mm, black on white, front and rear]", "TR", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLACK", "WHITE", "DD L DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"P2", "+1standard plate, two letters [520 x 110 mm, black on white, front and rear]", "TR", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLACK", "WHITE", "DD LL DDD",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"P3", "+1standard plate, three letters [520 x 110 mm, black on white, front and rear]", "TR", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLACK", "WHITE", "DD LLL DD",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"P4", "+1standard plate, two letters and four digits [520 x 110 mm, black on white, front and rear]", "TR", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "BLACK", "WHITE", "DD LL DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"P5", "-2square plate [320 x 150 mm, black on white, rear]", "TR", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "BLACK", "WHITE", "DD LL/DDD, DD L/DDDD",
     "REAR", 320, 150, 2, 1},
    {"P6", "-2square plate, three letters [320 x 150 mm, black on white, rear]", "TR", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLACK", "WHITE", "DD LLL/DD",
     "REAR", 320, 150, 2, 1},
    {"P7", "-3motorcycle plate [240 x 150 mm, black on white, rear]", "TR", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLACK", "WHITE", "DD LL/DDD",
     "REAR", 240, 150, 2, 1},
    {"P8", "-3motorcycle plate, one letter [240 x 150 mm, black on white, rear]", "TR", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLACK", "WHITE", "DD L/DDDD",
     "REAR", 240, 150, 2, 1},
    {"P9", "-4official plate [520 x 110 mm, black on white, front and rear]", "TR", "OFFICIAL", "NORMAL", {Picture(8), nullptr, nullptr}, "BLACK", "WHITE", "DD L DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P10", "-5diplomatic plate [520 x 110 mm, white on green, front and rear]", "TR", "DIPLOMATIC", "NORMAL", {Picture(9), nullptr, nullptr}, "WHITE", "GREEN", "DD L DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P11", "-6delivery plate [520 x 110 mm, black on yellow, front and rear]", "TR", "DELIVERY", "NORMAL", {Picture(10), nullptr, nullptr}, "BLACK", "YELLOW", "DD LL DDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P13", "-7temporary plate [520 x 110 mm, red on white, front and rear]", "TR", "TEMPORARY", "NORMAL", {Picture(11), nullptr, nullptr}, "RED", "WHITE", "DD LL DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P14", "-7trade plate [520 x 110 mm, black on white, front and rear]", "TR", "TEMPORARY", "NORMAL", {Picture(12), nullptr, nullptr}, "BLACK", "WHITE", "DD LL DDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P15", "-8small square plate [280 x 200 mm, black on white, rear]", "TR", "NORMAL", "NORMAL", {Picture(13), nullptr, nullptr}, "BLACK", "WHITE", "DD LL/DDD",
     "REAR", 280, 200, 2, 0},
    {"P155", "-1standard plate with a five-digit number [520 x 110 mm, black on white, front and rear]", "TR", "NORMAL", "NORMAL", {Picture(14), nullptr, nullptr}, "BLACK", "WHITE", "DD L DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P16", "-7import plate [520 x 110 mm, black on white, front and rear]", "TR", "TEMPORARY", "NORMAL", {Picture(15), nullptr, nullptr}, "BLACK", "WHITE", "DD LL DDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P17", "-9military plate [520 x 110 mm, white on black, front and rear]", "TR", "MILITARY", "NORMAL", {nullptr, nullptr, nullptr}, "WHITE", "BLACK", "DD L DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P18", "-9military square plate [320 x 150 mm, white on black, rear]", "TR", "MILITARY", "NORMAL", {nullptr, nullptr, nullptr}, "WHITE", "BLACK", "DD L/DDDD",
     "REAR", 320, 150, 2, 0},
    {"P19", "-4official plate, three letters [520 x 110 mm, black on white, front and rear]", "TR", "OFFICIAL", "NORMAL", {Picture(16), nullptr, nullptr}, "BLACK", "WHITE", "DD LLL DD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
};

// The counts 6, 1 and 19 are the lengths of kSeries, kFonts and kStyles, written by hand. Adding
// or removing an entry means changing the count too; one that is too high would send a reader past
// the end of the array.
const CmCountryInfo kCountry = {"Turkey", "TR", "TR", 6, kSeries, 1, kFonts, 19, kStyles};

// ---- Syntax rows and their geometry (1/100 mm) ----
const CmGeometryRow kGeometry[] = {{'1', 1350, 2300, 1350, 7500}, {'0', 350, 4300, 350, 7500}, {'2', 350, 4300, 350, 7500}, {'3', 350, 4300, 350, 7500}, {'4', 350, 4300, 350, 7500}, {'5', 350, 4300, 350, 7500}, {'6', 350, 4300, 350, 7500}, {'7', 350, 4300, 350, 7500}, {'8', 350, 4300, 350, 7500}, {'9', 350, 4300, 350, 7500},
                                   {'_', 0, 2300, 0, 7500}, {0, 350, 4700, 350, 7500}};
// The same with the 'I' of the faces that draw it as a bare stroke, spaced as a letter;
// other faces give it serifs and a letter's width.
const CmGeometryRow kGeometryNarrowI[] = {{'1', 1350, 2300, 1350, 7500}, {'0', 350, 4300, 350, 7500}, {'2', 350, 4300, 350, 7500}, {'3', 350, 4300, 350, 7500}, {'4', 350, 4300, 350, 7500}, {'5', 350, 4300, 350, 7500}, {'6', 350, 4300, 350, 7500}, {'7', 350, 4300, 350, 7500}, {'8', 350, 4300, 350, 7500}, {'9', 350, 4300, 350, 7500},
                                   {'_', 0, 2300, 0, 7500}, {'I', 350, 1100, 350, 7500}, {0, 350, 4700, 350, 7500}};

// The reference checks; spacing that fails at the widths' scale is judged at the centres'.
const CmGeometryVariant kTurkishGeometry = [] {
  // Works on a copy, so that the change below stays with this module and the shared reference
  // keeps its values. The lambda runs once, during initialisation, which lets the finished variant
  // be const.
  CmGeometryVariant v = kCmReferenceGeometry;
  v.pitch_scale = 1;
  return v;
}();

// Each layout set stands here twice, once per geometry table, because an 'I' takes 350 + 1100 +
// 350 = 1800 as a bare stroke but 5400 by the default letter entry. The first two numbers of a
// digit entry and its third add up to 5000, also for '1', so dd_ll_ddd measures 10000 + 2300 +
// 10800 + 2300 + 15000 = 40400, or 404 mm, within the 520 mm given as 52000. The row of nulls must
// stay last, since kDesc passes the table without a count.
const CmSyntaxRow kSyntaxRows[] = {
    {"standard_model", "dd_ll_ddd|dd_ll_dddd|dd_l_dddd|dd_lll_dd|dd_l_ddddd", 0, kGeometry, 52000, 0x147},
    {"standard_square", "dd_ll/ddd|dd_ll/dddd|dd_l/dddd|dd_lll/dd|dd_l/ddddd", 1, kGeometry, 32000, 0x347},
    {"standard_model", "dd_ll_ddd|dd_ll_dddd|dd_l_dddd|dd_lll_dd|dd_l_ddddd", 0, kGeometryNarrowI, 52000, 0x147},
    {"standard_square", "dd_ll/ddd|dd_ll/dddd|dd_l/dddd|dd_lll/dd|dd_l/ddddd", 1, kGeometryNarrowI, 32000, 0x347},
    {nullptr, nullptr, 0, nullptr, 0, 0},
};


// kDesc hands the tables over with the class count alone, without the numbers of states and
// accepting states. Tables regenerated with other dimensions therefore have to be caught here, at
// compile time.
static_assert(cm_data::kClassCount == 37 && cm_data::kStateCount == 25 && cm_data::kAcceptingCount == 3,
              "TR automaton: 37 classes, 25 states, 3 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kA && cm_data::kNet13Variant == CmNetVariant::kA,
              "TR networks are variants A and A");
// Both networks need one output for each character of class_string in kDesc: ten digits and 22
// letters, the alphabet without O, Q, W and X.
static_assert(cm_data::kNet12Outputs == 32 && cm_data::kNet13Outputs == 32, "TR networks have 32 outputs");
// The network records in kDesc name the weight arrays without their lengths, so this sum over both
// arrays is where a table that is cut short or too long shows up.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5404,
              "TR holds 5404 weight and bias ints");

// The part before the colon is the module code, the part after it the id from kFonts. The list has
// one entry, which is why kDesc gives a font_count of 1 and a font_slot of 0.
const char* const kFontNames[] = {"TR:NORMAL"};

// Ties the tables above together. Designated initialisers must follow the order in which the
// members are declared, so a new one cannot be put just anywhere. The version stands here twice,
// whole in version_text and split into 5, 0 and 6, and both forms have to agree. In the same way
// label_list and class_string hold the same 32 characters in the same order. max_lines is 2
// because the square rows break their text once, at the '/'.
const CmModuleDesc kDesc = {
    .code = "TR",
    .version_text = "5.0.6 (built on Jul  2 2008 08:47:51)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "6",
    .version_description = "Turkish country module",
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
               .geometry_variant = &kTurkishGeometry,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "TR",
               .description = "Neural font model based on features F12 and F13. The networks are trained on characters from TR.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,R,S,T,U,V,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNPRSTUVYZ",
               .declared_outputs = 32,
               .net12 = {48, 32, CmNetVariant::kA, cm_data::kNet12Weights},
               .net13 = {64, 32, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "TR",
                 .description = "Turkish readchar model",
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

// Stands outside the unnamed namespace so that what the macro defines does not get internal
// linkage from it. kDesc itself is visible in this source file only, so the macro has to be used
// here, after its definition.
KORVANE_CM_MODULE(TR, kDesc)
