// Delaware: five or six digits, a letter or the commercial or pleasure mark and digits, a dot in the older numbers; the layout row of the first polarity class with pair deviations within -13 .. 12 mm.
#include <cstring>
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// The styles name this record by its id, and kFontNames repeats the id after the colon, so the
// strings have to stay equal.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// Returns a pointer into static data without checking the index; the callers in kStyles use the
// constants 0 to 20.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// Guards the indexes used in kStyles: with one picture fewer, Picture(20) would point just past
// the end of the table.
static_assert(cm_data::kPictureCount == 21, "USA_DE has 21 example pictures");

// Besides D and L the layouts use the lower-case marks c, p and w, which are characters of their
// own and not classes; they are the last three entries of the networks' class_string. The
// descriptions say gold where the colour field says YELLOW. Row order fixes the picture, row n
// using Picture(n), and the personalized row lists two layouts separated by a comma.
const CmPlateStyle kStyles[] = {
    {"Passenger_standard_1", "+1passenger standard plate [305 x 152 mm, gold on blue, front and rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "YELLOW", "BLUE", "DDDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Passenger_standard_2", "+1passenger standard 2 plate [305 x 152 mm, gold on blue, front and rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "YELLOW", "BLUE", "DDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Passenger_standard_3", "+1passenger standard 3 plate [305 x 152 mm, gold on blue, front and rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "YELLOW", "BLUE", "DD-DDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Motorcycle_standard_1", "-5motorcycle standard plate [178 x 102 mm, gold on blue, rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "YELLOW", "BLUE", "DDDDD",
     "REAR", 178, 102, 1, 1},
    {"Motorcycle_personalized_1", "-6motorcycle personalized plate [178 x 102 mm, gold on blue, rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "YELLOW", "BLUE", "LDDDD",
     "REAR", 178, 102, 1, 1},
    {"Passenger_disabled_1", "-7passenger disabled plate [305 x 152 mm, gold on blue, front and rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "YELLOW", "BLUE", "wDDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Passenger_dealer_1", "-8passenger dealer plate [305 x 152 mm, gold on blue, front and rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "YELLOW", "BLUE", "LDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Commercial_standard_1", "-9commercial standard plate [305 x 152 mm, gold on blue, front and rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "YELLOW", "BLUE", "cDDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Commercial_standard_2", "-2commercial standard 2 plate [305 x 152 mm, gold on blue, front and rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "YELLOW", "BLUE", "LDDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Commercial_standard_3", "-3commercial standard 3 plate [305 x 152 mm, gold on blue, front and rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(9), nullptr, nullptr}, "YELLOW", "BLUE", "LDDDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Commercial_apportioned_1", "-4commercial apportioned plate [305 x 152 mm, gold on blue, front and rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(10), nullptr, nullptr}, "YELLOW", "BLUE", "LD-DDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Passenger_amateurradio_1", "-5passenger amateurradio plate [305 x 152 mm, gold on blue, front and rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(11), nullptr, nullptr}, "YELLOW", "BLUE", "LDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Commercial_pleasure_1", "-6commercial pleasure plate [305 x 152 mm, gold on blue, front and rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(12), nullptr, nullptr}, "YELLOW", "BLUE", "pDDDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Commercial_pleasure_2", "-7commercial pleasure 2 plate [305 x 152 mm, gold on blue, front and rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(13), nullptr, nullptr}, "YELLOW", "BLUE", "pD-DDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Commercial_pleasure_3", "-8commercial pleasure 3 plate [305 x 152 mm, gold on blue, front and rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(14), nullptr, nullptr}, "YELLOW", "BLUE", "pDDDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Trailer_recreational_1", "-9trailer recreational plate [305 x 152 mm, gold on blue, front and rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(15), nullptr, nullptr}, "YELLOW", "BLUE", "LDDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Vehicle_recreational_1", "-2vehicle recreational plate [305 x 152 mm, gold on blue, front and rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(16), nullptr, nullptr}, "YELLOW", "BLUE", "LDDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Vehicle_recreational_2", "-3vehicle recreational 2 plate [178 x 102 mm, gold on blue, rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(17), nullptr, nullptr}, "YELLOW", "BLUE", "LDDDD",
     "REAR", 178, 102, 1, 0},
    {"Vehicle_state_1", "-4vehicle state plate [305 x 152 mm, gold on blue, rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(18), nullptr, nullptr}, "YELLOW", "BLUE", "DDDDDD",
     "REAR", 305, 152, 1, 0},
    {"Trailer_standard_1", "-5trailer standard plate [178 x 102 mm, gold on blue, rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(19), nullptr, nullptr}, "YELLOW", "BLUE", "LDDDDD",
     "REAR", 178, 102, 1, 0},
    {"Passenger_personalized_1", "-6passenger personalized plate [305 x 152 mm, gold on blue, front and rear]", "USA_DE", "NORMAL", "NORMAL", {Picture(20), nullptr, nullptr}, "YELLOW", "BLUE", "DDDDD, LDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
};

// The 21 is a literal that must equal the number of rows in kStyles; a larger value would let a
// reader of the record run past the array.
const CmCountryInfo kCountry = {"USA_DE", "USA_DE", "USA_DE", 1, kSeries, 1, kFonts, 21, kStyles};

// ---- Layout rows with their character models (space before, width, space after) ----
const CmSpacingEntry kDe[] = {{'1', 1049, 2439, 1050},
    {'.', 0, 2439, 0},
    {0, 439, 3659, 440}};

// No row count is passed to kDesc, so the row of nulls marks the end and new rows go before it.
// The patterns write the separator as '.', where the styles write '-'. In kDe the '1' takes 1049 +
// 2439 + 1050 = 4538 and the entry with key 0 takes 439 + 3659 + 440 = 4538, so a narrow '1' keeps
// the same pitch as a wide character. The dot has no space of its own: its width of 2439 is all it
// adds.
const CmLayoutRow kLayoutRows[] = {
    {"standard_modern", "dddddd|ddddd|dd.ddd|ldddd|lddddd|ldddddd|ld.ddd", 0, kDe, 1},
    {nullptr, nullptr, 0, nullptr, 0},
};


// A build-time check that the character map, transitions and accepting table still belong to the
// automaton this module was written for. Replacing the tables means updating all three numbers.
static_assert(cm_data::kClassCount == 41 && cm_data::kStateCount == 48 && cm_data::kAcceptingCount == 6,
              "USA_DE automaton: 41 classes, 48 states, 6 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kA && cm_data::kNet13Variant == CmNetVariant::kA,
              "USA_DE networks are variants A and A");
// Thirty outputs are ten digits, 17 letters and the marks c, p and w. F, K, L, Q, U, W, X, Y and Z
// have no output, so the networks cannot report them.
static_assert(cm_data::kNet12Outputs == 30 && cm_data::kNet13Outputs == 30, "USA_DE networks have 30 outputs");
// Adds the lengths of both weight arrays, so it catches a truncated or exchanged table unless the
// two differences cancel out.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5280,
              "USA_DE holds 5280 weight and bias ints");

// Kept in static storage because the readchar record in kDesc stores the pointer and not a copy of
// the array.
const char* const kFontNames[] = {"USA_DE:NORMAL"};

// Unlike a module that keeps every reading, this one checks the geometry against kLayoutRows. The
// pair limits are in hundredths of a millimetre: pair_low -1300 and pair_tolerance 1200 give the
// -13 to 12 mm range, which is not symmetric, so the two values cannot be derived from each other.
// Outputs follow class_string by position: F is absent, so output 15 is 'G', and outputs 27, 28
// and 29 are c, p and w. The outputs in declared_outputs, net12 and net13 have to stay equal to
// that string's length of 30.
const CmModuleDesc kDesc = {
    .code = "USA_DE",
    .version_text = "5.0.4 (built on Jan 26 2009 15:49:21)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "4",
    .version_description = "USA Delaware country module",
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
               .pair_tolerance = 1200,
               .pair_low = -1300,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "USA_DE",
               .description = "Neural font model based on features F12 and F13. The networks are trained on characters from Delaware.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,G,H,I,J,M,N,O,P,R,S,T,V,c,p,w",
               .class_string = "0123456789ABCDEGHIJMNOPRSTVcpw",
               .declared_outputs = 30,
               .net12 = {48, 30, CmNetVariant::kA, cm_data::kNet12Weights},
               .net13 = {64, 30, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "USA_DE",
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

// Takes the code as a bare token, while the records hold it as a quoted string, so a renamed
// module needs both forms changed.
KORVANE_CM_MODULE(USA_DE, kDesc)
