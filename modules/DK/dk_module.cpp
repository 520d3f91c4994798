// Denmark: two letters and three to five digits, a blank and a dot between the groups; the first fitting layout row with pair deviations within 15 mm.
#include <cstring>
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}, {"OLDER", "normal series from 1958-1976"}, {"OTHER", "other series"}, {"TOURIST", "temporary tourist plates"}, {"CUSTOMS", "customs plates (for Scandinavia)"}, {"DIPLOMATIC", "diplomatic series"}, {"TRADE", "trade plates"}, {"MILITARY", "military & royal series"}, {"ABNORMAL", "anbnormal vehicles (bulk carriers)"}, {"FIRE", "fire brigade series"}};
// The key "NORMAL" is what the fifth column of each kStyles row repeats, and the same word is a
// series key in kSeries. The two are told apart by column alone, so renaming the font means
// changing the styles' font column and the name in kFontNames, but not their series column.
const CmFontEntry kFonts[] = {{"NORMAL", "normal-font1"}};

// Yields the address of a picture without reading it, so the picture data need not be initialised
// before kStyles is built. The index is used as given and must lie in 0 to 19. Styles without an
// example picture use nullptr instead of calling this.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// Ties the literal indices in kStyles to the picture data. The table uses 0 to 19 once each, in
// ascending order, so a different number of pictures stops the build. Reordered pictures would
// still compile and attach to other styles.
static_assert(cm_data::kPictureCount == 20, "DK has 20 example pictures");

// One row per plate style. The series and font columns are plain strings that must match keys in
// kSeries and kFonts, which the compiler cannot check. A slash in the format marks the line break,
// so "LL/DD DDD" goes with 280 x 200 mm and a line count of 2, while formats without a slash have
// 1. The final number is 1 for the eight passenger rows and 0 for the others. The digit that opens
// each description cycles from 1 to 9 with the row position: row 10 starts again at 1 and row 49
// has 4, because 49 = 5 * 9 + 4. Only the first row has a plus.
const CmPlateStyle kStyles[] = {
    {"Passenger_standard_1", "+1passenger standard plate [504 x 120 mm, black on white]", "DK", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 1},
    {"Passenger_twoline_1", "-2passenger twoline plate [280 x 200 mm, black on white]", "DK", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLACK", "WHITE", "LL/DD DDD",
     "REAR", 280, 200, 2, 1},
    {"Passenger_personalized_1", "-3passenger personalized plate [504 x 120 mm, black on white]", "DK", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 1},
    {"Passenger_personalized_twoline_1", "-4passenger personalized twoline plate [280 x 200 mm, black on white]", "DK", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "BLACK", "WHITE", "LL/DD DDD",
     "REAR", 280, 200, 2, 1},
    {"Passenger_secondary_1", "-5passenger secondary plate [504 x 120 mm, black on white]", "DK", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 1},
    {"Passenger_secondary_twoline_1", "-6passenger secondary twoline plate [280 x 200 mm, black on white]", "DK", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLACK", "WHITE", "LL/DD DDD",
     "REAR", 280, 200, 2, 1},
    {"Passenger_secondary_personalized_1", "-7passenger secondary personalized plate [504 x 120 mm, black on white]", "DK", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 1},
    {"Passenger_secondary_personalized_twoline_1", "-8passenger secondary personalized twoline plate [280 x 200 mm, black on white]", "DK", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLACK", "WHITE", "LL/DD DDD",
     "REAR", 280, 200, 2, 1},
    {"Tractor_permitted_1", "-9tractor permitted plate [504 x 120 mm, black on white]", "DK", "OTHER", "NORMAL", {Picture(8), nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Tractor_permitted_twoline_1", "-1tractor permitted twoline plate [280 x 200 mm, black on white]", "DK", "OTHER", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL/DD DDD",
     "REAR", 280, 200, 2, 0},
    {"Taxfree_standard_1", "-2taxfree standard plate [504 x 120 mm, black on white]", "DK", "TOURIST", "NORMAL", {Picture(9), nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Taxfree_twoline_1", "-3taxfree twoline plate [280 x 200 mm, black on white]", "DK", "TOURIST", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL/DD DDD",
     "REAR", 280, 200, 2, 0},
    {"Taxfree_standard_2", "-4taxfree standard 2 plate [504 x 120 mm, black on white]", "DK", "TOURIST", "NORMAL", {Picture(10), nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Taxfree_twoline_2", "-5taxfree twoline 2 plate [280 x 200 mm, black on white]", "DK", "TOURIST", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL/DD DDD",
     "REAR", 280, 200, 2, 0},
    {"Trailer_private_standard_1", "-6trailer private standard plate [504 x 120 mm, black on white]", "DK", "OLDER", "NORMAL", {Picture(11), nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Trailer_private_twoline_1", "-7trailer private twoline plate [280 x 200 mm, black on white]", "DK", "OLDER", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL/DD DDD",
     "REAR", 280, 200, 2, 0},
    {"Trailer_commercial_standard_1", "-8trailer commercial standard plate [504 x 120 mm, black on yellow]", "DK", "OTHER", "NORMAL", {Picture(12), nullptr, nullptr}, "BLACK", "YELLOW", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Trailer_commercial_twoline_1", "-9trailer commercial twoline plate [280 x 200 mm, black on yellow]", "DK", "OTHER", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "YELLOW", "LL/DD DDD",
     "REAR", 280, 200, 2, 0},
    {"Trailer_commercial_standard_2", "-1trailer commercial standard 2 plate [504 x 120 mm, black on yellow]", "DK", "OTHER", "NORMAL", {Picture(13), nullptr, nullptr}, "BLACK", "YELLOW", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Trailer_commercial_twoline_2", "-2trailer commercial twoline 2 plate [280 x 200 mm, black on yellow]", "DK", "OTHER", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "YELLOW", "LL/DD DDD",
     "REAR", 280, 200, 2, 0},
    {"Test_permanent_1", "-3test permanent plate [504 x 120 mm, black on white]", "DK", "TRADE", "NORMAL", {Picture(14), nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Test_permanent_twoline_1", "-4test permanent twoline plate [280 x 200 mm, black on white]", "DK", "TRADE", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL/DD DDD",
     "REAR", 280, 200, 2, 0},
    {"Test_permanent_2", "-5test permanent 2 plate [504 x 120 mm, black on white]", "DK", "TRADE", "NORMAL", {Picture(15), nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Tractor_notpermitted_1", "-6tractor notpermitted plate [504 x 120 mm, black on white]", "DK", "OTHER", "NORMAL", {Picture(16), nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Tractor_notpermitted_twoline_1", "-7tractor notpermitted twoline plate [280 x 200 mm, black on white]", "DK", "OTHER", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL/DD DDD",
     "REAR", 280, 200, 2, 0},
    {"Motorcycle_private_1", "-8motorcycle private plate [240 x 130 mm, black on white]", "DK", "OTHER", "NORMAL", {Picture(17), nullptr, nullptr}, "BLACK", "WHITE", "LL DD DD",
     "REAR", 240, 130, 1, 0},
    {"Motorcycle_moped_1", "-9motorcycle moped plate [240 x 130 mm, black on white]", "DK", "OTHER", "NORMAL", {Picture(18), nullptr, nullptr}, "BLACK", "WHITE", "LL DD DD",
     "REAR", 240, 130, 1, 0},
    {"Motorcycle_commercial_1", "-1motorcycle commercial plate [240 x 130 mm, black on white]", "DK", "OTHER", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DD DD",
     "REAR", 240, 130, 1, 0},
    {"Special_fireengines_1", "-2special fireengines plate [504 x 120 mm, black on white]", "DK", "FIRE", "NORMAL", {Picture(19), nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Commercial_standard_1", "-3commercial standard plate [504 x 120 mm, black on yellow]", "DK", "OTHER", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "YELLOW", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Commercial_twoline_1", "-4commercial twoline plate [280 x 200 mm, black on yellow]", "DK", "OTHER", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "YELLOW", "LL/DD DDD",
     "REAR", 280, 200, 2, 0},
    {"Taxi_standard_1", "-5taxi standard plate [504 x 120 mm, black on yellow]", "DK", "OTHER", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "YELLOW", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Taxi_twoline_1", "-6taxi twoline plate [280 x 200 mm, black on yellow]", "DK", "OTHER", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "YELLOW", "LL/DD DDD",
     "REAR", 280, 200, 2, 0},
    {"Temporary_standard_1", "-7temporary standard plate [504 x 120 mm, black on white]", "DK", "TOURIST", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Temporary_twoline_1", "-8temporary twoline plate [280 x 200 mm, black on white]", "DK", "TOURIST", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL/DD DDD",
     "REAR", 280, 200, 2, 0},
    {"Official_customs_1", "-9official customs plate [504 x 120 mm, black on white]", "DK", "CUSTOMS", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Official_diplomatic_1", "-1official diplomatic plate [504 x 120 mm, black on white]", "DK", "DIPLOMATIC", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Test_temporary_standard_1", "-2test temporary standard plate [504 x 120 mm, black on white]", "DK", "TRADE", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Test_temporary_twoline_1", "-3test temporary twoline plate [280 x 200 mm, black on white]", "DK", "TRADE", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL/DD DDD",
     "REAR", 280, 200, 2, 0},
    {"Test_temporary_adhesive_1", "-4test temporary adhesive plate [504 x 120 mm, black on white]", "DK", "TRADE", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Royal_standard_1", "-5royal standard plate [504 x 120 mm, black on white]", "DK", "MILITARY", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Military_civildefense_1", "-6military civildefense plate [504 x 120 mm, black on white]", "DK", "MILITARY", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Military_navy_1", "-7military navy plate [504 x 120 mm, black on white]", "DK", "MILITARY", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Military_army_1", "-8military army plate [504 x 120 mm, black on white]", "DK", "MILITARY", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Military_airforce_1", "-9military airforce plate [504 x 120 mm, black on white]", "DK", "MILITARY", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Military_standby_1", "-1military standby plate [504 x 120 mm, black on white]", "DK", "MILITARY", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Military_provisional_1", "-2military provisional plate [504 x 120 mm, black on white]", "DK", "MILITARY", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Bulk_standard_1", "-3bulk standard plate [504 x 120 mm, black on white]", "DK", "ABNORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
    {"Special_firebrigade_1", "-4special firebrigade plate [504 x 120 mm, black on white]", "DK", "FIRE", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DD DDD",
     "FRONT_AND_REAR", 504, 120, 1, 0},
};

// The arrays are passed as bare pointers, so the counts 10, 1 and 49 are the sole record of their
// lengths and are kept by hand. Adding a style means raising 49 to 50, otherwise the new last row
// stays out of reach; a count above the real length would let a reader run past the array.
const CmCountryInfo kCountry = {"Denmark", "DK", "DK", 10, kSeries, 1, kFonts, 49, kStyles};

// ---- Layout rows with their character models (space before, width, space after) ----
const CmSpacingEntry kDk0[] = {{'1', 1825, 2350, 1825},
    {'5', 750, 4500, 750},
    {'0', 500, 5000, 500},
    {'2', 500, 5000, 500},
    {'3', 500, 5000, 500},
    {'4', 500, 5000, 500},
    {'6', 500, 5000, 500},
    {'7', 500, 5000, 500},
    {'8', 500, 5000, 500},
    {'9', 500, 5000, 500},
    {'_', 0, 2000, 0},
    {'.', 0, 2000, 0},
    {'J', 1000, 4500, 1000},
    {'L', 900, 4700, 900},
    {0, 500, 5500, 500}};
// Differs from kDk0 in the separators alone: the blank is 2500 instead of 2000 and the dot 2300
// instead of 2000. Units are hundredths of a millimetre. The three numbers of a digit add up to
// 6000, as in 1825 + 2350 + 1825 for the narrow '1', and those of a letter to 6500, as in 900 +
// 4700 + 900 for 'L'. A changed width therefore needs its side spaces adjusted to keep the pitch
// of 60 or 65 mm. The entry keyed 0 covers characters without their own entry and stays last,
// since no length accompanies the pointer.
const CmSpacingEntry kDk1[] = {{'1', 1825, 2350, 1825},
    {'5', 750, 4500, 750},
    {'0', 500, 5000, 500},
    {'2', 500, 5000, 500},
    {'3', 500, 5000, 500},
    {'4', 500, 5000, 500},
    {'6', 500, 5000, 500},
    {'7', 500, 5000, 500},
    {'8', 500, 5000, 500},
    {'9', 500, 5000, 500},
    {'_', 0, 2500, 0},
    {'.', 0, 2300, 0},
    {'J', 1000, 4500, 1000},
    {'L', 900, 4700, 900},
    {0, 500, 5500, 500}};
// With just the entry keyed 0, letters and digits share one model: 500 + 5000 + 500 gives 60 mm
// for either. The other two tables give letters 65 mm, so pairs that include a letter are expected
// closer together here.
const CmSpacingEntry kDk2[] = {{0, 500, 5000, 500}};

// In the patterns, l is a letter, d a digit, and the underscore and dot are the separators whose
// widths come from the row's spacing table. The digit count tells the rows apart: AB12345 suits
// the first, AB1234 the second and AB123 the third, which has no dot. For the first row the model
// adds up to 2 * 65 + 20 + 2 * 60 + 20 + 3 * 60 = 470 mm, which fits on a 504 mm plate. Rows are
// tried in order and the first fit wins, so position is priority. The null row ends the list
// because kDesc passes no row count; new rows go before it.
const CmLayoutRow kLayoutRows[] = {
    {"Predominant", "ll_dd.ddd", 0, kDk0, 0},
    {"Predominant_2", "ll_dd.dd", 1, kDk1, 0},
    {"Predominant_3", "ll_ddd", 2, kDk2, 0},
    {nullptr, nullptr, 0, nullptr, 0},
};


// Stops the build if the automaton tables are replaced by ones of another shape. kDesc forwards
// the class count but neither the state count nor the accepting count, so those two are pinned
// here. Only the sizes are checked; altered transitions with the same counts pass.
static_assert(cm_data::kClassCount == 51 && cm_data::kStateCount == 10 && cm_data::kAcceptingCount == 2,
              "DK automaton: 51 classes, 10 states, 2 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kB,
              "DK networks are variants B and B");
// Both networks must have the same output count because they share one label list in kDesc. That
// list has 32 comma-separated labels, the first being "0O", and declared_outputs repeats the
// number. Adding a class means changing the weights, the labels, declared_outputs and this check
// together.
static_assert(cm_data::kNet12Outputs == 32 && cm_data::kNet13Outputs == 32, "DK networks have 32 outputs");
// Compares the sum of the two array lengths, not each length, so it notices a shortened or
// extended table but not entries moved from one network to the other. std::size needs real arrays
// here and would not compile on pointers.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5404,
              "DK holds 5404 weight and bias ints");

// The entry joins the country code and the font key from kFonts with a colon. The readchar part of
// kDesc refers to it through font_count 1 and font_slot 0, so a second name needs a higher count,
// and a reordering needs a new slot.
const char* const kFontNames[] = {"DK:NORMAL"};

const CmModuleDesc kDesc = {
    .code = "DK",
    .version_text = "5.0.21 (built on Feb  5 2009 12:40:15)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "21",
    .version_description = "Danish country module",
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
               .pair_tolerance = 1500,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "DK",
               .description = "Version 1.0.0 Neural model based on features F12 and F13. The networks are trained on characters from set 130 Does not support special symbols ",
               .label_list = "0O,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,H,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFHJKLMNOPRSTUVWXYZ",
               .declared_outputs = 32,
               .net12 = {48, 32, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 32, CmNetVariant::kB, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "DK",
                 .description = "Danish readchar model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 0,
                 .neural_count = 2,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kZeroOrO,
                 .last_step = 3,
                 .score_tenths = 0},
};

}  // namespace

// Comes after kDesc, which must already be declared, and outside the unnamed namespace, where
// whatever the macro declares would otherwise get internal linkage. DK is passed as a bare token,
// while the descriptor carries the same code as a string; keep the two equal.
KORVANE_CM_MODULE(DK, kDesc)
