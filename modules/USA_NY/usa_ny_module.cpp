// New York: three letters and four digits, and the layouts of the taxis, trailers and specials, a dash between the groups; the layout-row check with its character models.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// The single entry is counted by hand as the second 1 in kCountry. Its name NORMAL recurs in the
// styles and in kFontNames, and the strings have to stay equal.
const CmFontEntry kFonts[] = {{"NORMAL", "USA_NY-font1"}};

// Turns a picture number into a pointer for one of the three picture slots of a style. Only an
// address is taken, so it doesn't matter whether the picture table has been filled in by the time
// kStyles is initialised. There is no range check; valid numbers are 0 to 26.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// The 27 pictures come from 29 styles: three have none, which leaves 26, and the military style
// shows two. When a picture is added or dropped, this number and the indexes after it in kStyles
// change together.
static_assert(cm_data::kPictureCount == 27, "USA_NY has 27 example pictures");

// A style's position and its picture number drift apart here. They agree up to position 6; the
// official plate at 7 has no picture, so the style at 8 takes Picture(7). The minor leagues plate
// at 22 has none, so position 23 takes Picture(21). The military plate at 26 uses both 24 and 25,
// which brings position 27 to Picture(26). Unused slots are nullptr, and a reader has to allow for
// a style whose three slots are all null. The layout texts use four forms, and each has its
// lower-case twin in kLayoutRows, so a new form belongs in both tables.
const CmPlateStyle kStyles[] = {
    {"Passenger_standard_1", "+1passenger standard plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Passenger_standard_2", "+1passenger standard 2 plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLUE", "WHITE", "LL-DDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Taxi_limousine_1", "-4taxi limousine plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLUE", "WHITE", "DDDDD-LL",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Commercial_standard_1", "-5commercial standard plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "BLUE", "WHITE", "LDD-DLL",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Passenger_historical_1", "-6passenger historical plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Passenger_personalised_1", "-7passenger personalised plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLUE", "WHITE", "LL-DDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Passenger_personalised_2", "-8passenger personalised 2 plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLUE", "WHITE", "DDDDD-LL",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Passenger_official_1", "-9passenger official plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLUE", "WHITE", "LDD-DLL",
     "FRONT_AND_REAR", 305, 152, 1, 1},
    {"Motorcycle_personalised_1", "-2motorcycle personalised plate [178 x 102 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "REAR", 178, 102, 1, 0},
    {"Bus_1", "-3bus plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "BLUE", "WHITE", "LL-DDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Passenger_dealer_1", "-4passenger dealer plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(9), nullptr, nullptr}, "BLUE", "WHITE", "DDDDD-LL",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Trailer_car_1", "-5trailer car plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(10), nullptr, nullptr}, "BLUE", "WHITE", "LDD-DLL",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Trailer_semi_1", "-6trailer semi plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(11), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Motorcycle_dealer_1", "-7motorcycle dealer plate [178 x 102 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(12), nullptr, nullptr}, "BLUE", "WHITE", "LL-DDDDD",
     "REAR", 178, 102, 1, 0},
    {"Passenger_disabled_1", "-8passenger disabled plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(13), nullptr, nullptr}, "BLUE", "WHITE", "DDDDD-LL",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Motorcycle_standard_1", "-9motorcycle standard plate [178 x 102 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(14), nullptr, nullptr}, "BLUE", "WHITE", "LDD-DLL",
     "REAR", 178, 102, 1, 0},
    {"Taxi_standard", "-2taxi standard plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(15), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Passenger_special_NASCAR_1", "-3passenger special nascar plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(16), nullptr, nullptr}, "BLUE", "WHITE", "LL-DDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Passenger_special_NBA_1", "-4passenger special nba plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(17), nullptr, nullptr}, "BLUE", "WHITE", "DDDDD-LL",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Passenger_special_MLB_1", "-5passenger special mlb plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(18), nullptr, nullptr}, "BLUE", "WHITE", "LDD-DLL",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Passenger_special_NHL_1", "-6passenger special nhl plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(19), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Passenger_special_NFL_1", "-7passenger special nfl plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(20), nullptr, nullptr}, "BLUE", "WHITE", "LL-DDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Passenger_special_minorleagues_1", "-8passenger special minorleagues plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLUE", "WHITE", "DDDDD-LL",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Passenger_special_organizational_1", "-9passenger special organizational plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(21), nullptr, nullptr}, "BLUE", "WHITE", "LDD-DLL",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Passenger_special_regional_1", "-2passenger special regional plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(22), nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Passenger_special_collegiate_1", "-3passenger special collegiate plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(23), nullptr, nullptr}, "BLUE", "WHITE", "LL-DDDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Passenger_special_military_1 ", "-4passenger special military plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(24), Picture(25), nullptr}, "BLUE", "WHITE", "DDDDD-LL",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Passenger_special_emergency_1", "-5passenger special emergency plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {Picture(26), nullptr, nullptr}, "BLUE", "WHITE", "LDD-DLL",
     "FRONT_AND_REAR", 305, 152, 1, 0},
    {"Passenger_special_professional_1", "-6passenger special professional plate [305 x 152 mm, blue on white, rear]", "USA_NY", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLUE", "WHITE", "LLL-DDDD",
     "FRONT_AND_REAR", 305, 152, 1, 0},
};

// 29 is the length of kStyles and has to be raised or lowered with it, since the array reaches the
// reader as a pointer without its size. The two counts of 1 stand in front of kSeries and kFonts
// in the same way.
const CmCountryInfo kCountry = {"USA - New York", "USA_NY", "USA_NY", 1, kSeries, 1, kFonts, 29, kStyles};

// ---- Layout row: character models (space before, width, space after) ----
const CmSpacingEntry kModels[] = {{'1', 667, 1220, 1239}, {'5', 163, 2800, 163}, {'-', 0, 3505, 0}, {0, 343, 2440, 343}};

// Four layouts carry a dash; $Tdddddd$C has none and wants the letters T and C themselves, as in
// T123456C, because $ takes the next character literally. The models in kModels share one advance:
// the default 343 + 2440 + 343, the 5 with 163 + 2800 + 163 and the 1 with 667 + 1220 + 1239 all
// give 3126. The 1 is off centre: its middle lies at 667 + 610 = 1277, while half the advance is
// 1563. Its two side spaces therefore can't be swapped or averaged. The null row marks the end of
// the table.
const CmLayoutRow kLayoutRows[] = {
    {"All", "lll-dddd|ldd-dll|ddddd-ll|$Tdddddd$C|ll-ddddd", 0, kModels, 2},
    {nullptr, nullptr, 0, nullptr, 0},
};


// The five layouts of kLayoutRows are held in these states as well, and the assert stops the build
// when tables of another size are put in. It can't see whether the states still spell the same
// layouts, so a pattern edited above has to be checked against the automaton. The class count
// alone says little, as the Maryland and New Jersey tables have 38 classes too; the 33 states are
// what differs.
static_assert(cm_data::kClassCount == 38 && cm_data::kStateCount == 33 && cm_data::kAcceptingCount == 1,
              "USA_NY automaton: 38 classes, 33 states, 1 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kA && cm_data::kNet13Variant == CmNetVariant::kA,
              "USA_NY networks are variants A and A");
// The 33 are 10 digits and 23 letters, without I, O and Q. That the state count above is 33 too is
// a coincidence, and the two numbers don't have to change together.
static_assert(cm_data::kNet12Outputs == 33 && cm_data::kNet13Outputs == 33, "USA_NY networks have 33 outputs");
// Adds up both tables while their lengths are still known, since kDesc keeps only pointers to
// them. Weights trained for a different number of outputs would change the sum and stop here. The
// New Jersey set has the same total and would pass.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5466,
              "USA_NY holds 5466 weight and bias ints");

// kDesc.readchar points at this array and gives its length as font_count, so a second name needs a
// count of 2. The entries are string literals, which last as long as the module does.
const char* const kFontNames[] = {"USA_NY:NORMAL"};

// Each label stands for one character, so label_list and class_string both have 33 entries in the
// same order and one index serves both: 18 is J and 32 is Z. Adding a class means changing both
// strings, declared_outputs, the output numbers of net12 and net13, and the weights. The
// layout-row check gets its patterns and character models through layout_rows, which is why rows
// is null. pair_tolerance is 400 here against 300 for New Jersey, so it belongs to this module's
// models and isn't a shared constant. The numbers in version_text are repeated in the three
// version parts, which have to be kept equal to it.
const CmModuleDesc kDesc = {
    .code = "USA_NY",
    .version_text = "5.2.6 (built on Jan 26 2009 15:45:41)",
    .version_major = "5",
    .version_minor = "2",
    .version_build = "6",
    .version_description = "USA - New York country module",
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
               .pair_tolerance = 400,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "USA_NY",
               .description = "Trained with old-font only",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHJKLMNPRSTUVWXYZ",
               .declared_outputs = 33,
               .net12 = {48, 33, CmNetVariant::kA, cm_data::kNet12Weights},
               .net13 = {64, 33, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "USA_NY",
                 .description = "USA - New Jersey model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 0,
                 .neural_count = 2,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kZeroOneIO,
                 .last_step = 2,
                 .score_tenths = 0},
};

}  // namespace

// The first argument is a bare name and not a string, and it has to spell the same code as
// kDesc.code. The macro comes last because it needs the finished table, which is visible only
// inside this file.
KORVANE_CM_MODULE(USA_NY, kDesc)
