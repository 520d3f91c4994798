// South Carolina: three digits and three letters or a digit and two letters with the palmetto between, seven-character and five-digit plates; every reading is kept.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// The single font entry matches the count of 1 given in kCountry, so a second entry stays out of
// view until that count is raised.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// Takes an index from 0 to 9 and returns an address inside the shared table without testing the
// range, so a wrong number in a style row would go unnoticed at compile time.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// Ten pictures for ten styles: a new row needs its picture in the data first, then a new figure
// here.
static_assert(cm_data::kPictureCount == 10, "USA_SC has 10 example pictures");

// Colours, size and position are stored as fields and again inside the bracketed text, so a change
// to one needs the other: the taxi row says black on yellow and carries BLACK and YELLOW. The two
// motorcycle rows are 178 x 102, the rest 305 x 152. The pattern strings describe the styles only;
// the syntax block is filled from cm_data, so a new pattern here does not change what the
// automaton accepts.
const CmPlateStyle kStyles[] = {
    {"Standard", "+1standard plate [305 x 152 mm, blue on white, rear]", "USA_SC", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLUE", "WHITE", "DDD LLL, DDD DLL",
     "REAR", 305, 152, 1, 1},
    {"Standard_god", "+1In God We Trust plate [305 x 152 mm, blue on white, rear]", "USA_SC", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLUE", "WHITE", "DDD LLL, DDD DLL",
     "REAR", 305, 152, 1, 1},
    {"Vanity", "-2personalised plate [305 x 152 mm, blue on white, rear]", "USA_SC", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLUE", "WHITE", "DDD LLL, LDDDDDD, LLDDDDD",
     "REAR", 305, 152, 1, 1},
    {"Car_disabled", "-3disabled plate [305 x 152 mm, blue on white, rear]", "USA_SC", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "BLUE", "WHITE", "wDDDDD",
     "REAR", 305, 152, 1, 1},
    {"Standard_motor", "-4motorcycle plate [178 x 102 mm, blue on white, rear]", "USA_SC", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "BLUE", "WHITE", "DDDDD",
     "REAR", 178, 102, 1, 1},
    {"Motor_vanity", "-4personalised motorcycle plate [178 x 102 mm, blue on white, rear]", "USA_SC", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLUE", "WHITE", "DDDDD",
     "REAR", 178, 102, 1, 1},
    {"Truck", "-5truck plate [305 x 152 mm, blue on white, rear]", "USA_SC", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLUE", "WHITE", "LDDDDDD",
     "REAR", 305, 152, 1, 1},
    {"Apportioned", "-5apportioned plate [305 x 152 mm, blue on white, rear]", "USA_SC", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLUE", "WHITE", "LLDDDDD",
     "REAR", 305, 152, 1, 1},
    {"Taxi", "-6taxi plate [305 x 152 mm, black on yellow, rear]", "USA_SC", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "BLACK", "YELLOW", "LLDDDDD",
     "REAR", 305, 152, 1, 1},
    {"Car_dealer", "-7dealer plate [305 x 152 mm, red on white, rear]", "USA_SC", "NORMAL", "NORMAL", {Picture(9), nullptr, nullptr}, "RED", "WHITE", "LDDDDDD",
     "REAR", 305, 152, 1, 1},
};

// The literal 10 is what bounds kStyles for whoever reads this record. Raise it only after the row
// exists, otherwise the last index lies outside the array.
const CmCountryInfo kCountry = {"USA_SC", "USA_SC", "USA_SC", 1, kSeries, 1, kFonts, 10, kStyles};


// The figures belong to one set of tables: character map, transitions and accepting flags have to
// be replaced together, and a set of another size stops the build here.
static_assert(cm_data::kClassCount == 39 && cm_data::kStateCount == 60 && cm_data::kAcceptingCount == 1,
              "USA_SC automaton: 39 classes, 60 states, 1 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kA,
              "USA_SC networks are variants B and A");
// I, O, Q and Z have no label, so the count is 10 digits, 22 letters and the symbols w and b,
// which makes 34. The gaps shift the later positions: J is at 18, directly after H, and w and b
// close the list at 32 and 33. The class string keeps the same order, so edit both together.
static_assert(cm_data::kNet12Outputs == 34 && cm_data::kNet13Outputs == 34, "USA_SC networks have 34 outputs");
// Two outputs fewer than 36 lower the total by 2 * 62, from 5652 to 5528, in line with 3420 + 62 *
// 34. The check covers the sum of both tables and not the size of each.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5528,
              "USA_SC holds 5528 weight and bias ints");

// The array holds pointers to string literals, which live for the whole run, so the descriptor can
// keep its address.
const char* const kFontNames[] = {"USA_SC:NORMAL"};

// The number 34 appears three times below, as declared_outputs and in net12 and net13, and has to
// agree with the label list each time. The first figures, 48 and 64, differ between the two
// networks, so their weight tables cannot be swapped. With CmCheckSyntaxKeepAll the row and
// spacing pointers stay null and the pair fields 0.
const CmModuleDesc kDesc = {
    .code = "USA_SC",
    .version_text = "1.0.1 (built on Sep 18 2008 12:13:14)",
    .version_major = "1",
    .version_minor = "0",
    .version_build = "1",
    .version_description = "USA South Carolina country module",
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
    .neural = {.code = "USA_SC",
               .description = "Neural font model based on features F12 and F13. The networks are trained on characters from USA_SC.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,w,b",
               .class_string = "0123456789ABCDEFGHJKLMNPRSTUVWXYwb",
               .declared_outputs = 34,
               .net12 = {48, 34, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 34, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "USA_SC",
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

// Placed after the closing brace of the unnamed namespace, where kDesc is still visible by its
// plain name.
KORVANE_CM_MODULE(USA_SC, kDesc)
