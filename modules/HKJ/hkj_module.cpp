// Jordan: a code of one or two digits and up to five digits, with a dash and blanks between; the syntax-row check with its geometry tables.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// Hands out an address inside the picture table, so nothing is copied and the styles point at the
// data itself. There is no range check: i has to stay between 0 and kPictureCount - 1.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// The styles use the indexes 0 to 6, once each. With fewer pictures in the data, Picture(6) would
// point past the table, so the build stops here instead.
static_assert(cm_data::kPictureCount == 7, "HKJ has 7 example pictures");

// The last two styles have null in all three picture slots, so code that shows pictures has to
// test each slot. The number after the plate size is 2 exactly where the pattern holds a '/', as
// in "D/DDDDD", and 1 elsewhere; keep the two in step when a style is added.
const CmPlateStyle kStyles[] = {
    {"may2007", "+1standard plate since May 2007 [520 x 110 mm, black on white, front and rear]", "HKJ", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLACK", "WHITE", "D-DDDDD, DD-DDDDD",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"may2007_2line", "-1two-line plate since May 2007 [305 x 160 mm, black on white, rear]", "HKJ", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLACK", "WHITE", "D/DDDDD, DD/DDDDD",
     "REAR", 305, 160, 2, 1},
    {"freezones", "-2free zone plate [520 x 110 mm, black on yellow, front and rear]", "HKJ", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLACK", "YELLOW", "D- DDDD, DD- DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"army", "-3army plate [520 x 110 mm, white on black, front and rear]", "HKJ", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "WHITE", "BLACK", "DDDDDD, DDDDDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"airforce", "-3air force plate [520 x 110 mm, white on blue, front and rear]", "HKJ", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "WHITE", "BLUE", "DDDDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"civil_defense", "-4civil defence plate [520 x 110 mm, white on red, front and rear]", "HKJ", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "WHITE", "RED", "D DDDD, DD DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"standard_singleline_1980-2007", "-5standard plate 1980 to 2007 [520 x 110 mm, black on white, front and rear]", "HKJ", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLACK", "WHITE", "D-DDDDD, DD-DDDDD",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"standard_doubleline_1980-2007", "-5two-line plate 1980 to 2007 [305 x 160 mm, black on white, rear]", "HKJ", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "D/DDDDD, DD/DDDDD",
     "REAR", 305, 160, 2, 1},
    {"transit_2001", "-6transit plate since 2001 [520 x 110 mm, black on white, front and rear]", "HKJ", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "DD- DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
};

// The counts are typed by hand: one series, one font, nine styles. A new style row needs the 9
// raised too; a count above the array length would send readers past its end.
const CmCountryInfo kCountry = {"HKJ", "HKJ", "HKJ", 1, kSeries, 1, kFonts, 9, kStyles};

// ---- Syntax rows and their geometry (1/100 mm) ----
const CmGeometryRow kGeometryLong[] = {{'1', 2169, 1112, 2169, 7500}, {'-', 0, 3500, 0, 7500}, {'_', 0, 5550, 0, 7500},
                                       {0, 500, 4450, 500, 7500}};
// For the 305 mm plate. The last column is 5500 in each row, against 7500 in the long table, and
// the digits are narrower, while the '-' and '_' entries keep their 3500 and 5550. The row with
// symbol 0 names no character and stands after those that do.
const CmGeometryRow kGeometrySquare[] = {{'1', 1900, 900, 1900, 5500}, {'-', 0, 3500, 0, 5500},
                                         {'_', 0, 5550, 0, 5500}, {0, 550, 3600, 550, 5500}};

// Alternatives are split by '|', with d for a digit, '_' for a blank and '/' for the line break.
// In model1 and square1 the part after the separator always fills five places: "__ddd", "_dddd" or
// "ddddd", so a short number is padded on the left. The widths 52000 and 30500 are the 520 mm and
// 305 mm of the styles. The row with the null name ends the table and has to stay last.
const CmSyntaxRow kSyntaxRows[] = {
    {"model1", "d-__ddd|dd-__ddd|d-_dddd|dd-_dddd|d-ddddd|dd-ddddd", 0, kGeometryLong, 52000, 0x147},
    {"square1", "d/__ddd|dd/__ddd|d/_dddd|dd/_dddd|d/ddddd|dd/ddddd", 1, kGeometrySquare, 30500, 0x347},
    // The army and air force numbers and the civil defence plates, which the automaton reads
    // and no row above holds.
    {"model2", "dddddd|ddddddd|d_dddd|dd_dddd", 0, kGeometryLong, 52000, 0x147},
    {nullptr, nullptr, 0, nullptr, 0, 0},
};

// The blank of the army and civil defence numbers is a gap of a whole character: five evenly
// spaced digits are the lower line of a square plate, not such a number, and must not stand
// as one (which ends the search before the two-row region around the whole plate is read).
const CmGeometryVariant kGeometryVariant = [] {
  // Starting from a copy keeps every member not set here at its reference value, also when the
  // reference changes.
  CmGeometryVariant v = kCmReferenceGeometry;
  v.strict_rows = 3;
  return v;
}();

// The class count is passed on in kDesc beside the tables; the state and accepting counts are not,
// so this is the one place in the module that ties them to the data.
static_assert(cm_data::kClassCount == 12 && cm_data::kStateCount == 32 && cm_data::kAcceptingCount == 2,
              "HKJ automaton: 12 classes, 32 states, 2 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kB,
              "HKJ networks are variants B and B");
// One output per digit. The same 10 is written by hand in declared_outputs, net12 and net13, and
// has to equal the number of entries in label_list.
static_assert(cm_data::kNet12Outputs == 10 && cm_data::kNet13Outputs == 10, "HKJ networks have 10 outputs");
// The total fits one hidden layer of 30 units with biases in each network: 49 * 30 + 31 * 10 =
// 1780 for 48 inputs and 65 * 30 + 31 * 10 = 2260 for 64, together 4040.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 4040,
              "HKJ holds 4040 weight and bias ints");

const char* const kFontNames[] = {"HKJ:NORMAL"};

// The members have to follow their declaration order, as designated initialisers demand. The row
// check works from rows and geometry_variant, so the tables of the other checks stay null. The
// class string holds digits alone, so there is no letter to offer beside a 0 or a 1: one neural
// class and no second alternative are enough. The version stands twice, as text and as three
// parts, and both have to be changed together.
const CmModuleDesc kDesc = {
    .code = "HKJ",
    .version_text = "5.0.4 (built on Jul  2 2008 08:37:09)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "4",
    .version_description = "Jordan country module",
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
               .geometry_variant = &kGeometryVariant,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "HKJ",
               .description = "Neural omni-font model based on features F12 and F13. The networks are trained on characters from B/D/NL.",
               .label_list = "0,1,2,3,4,5,6,7,8,9",
               .class_string = "0123456789",
               .declared_outputs = 10,
               .net12 = {48, 10, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 10, CmNetVariant::kB, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "HKJ",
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

// kDesc is local to this file, so the macro has to follow it here. It stands outside the unnamed
// namespace, because whatever it defined inside would have internal linkage.
KORVANE_CM_MODULE(HKJ, kDesc)
