// Switzerland: a canton code of two letters and up to six digits, the shields at the ends, the rental and temporary marks; the syntax-row check with the Swiss variant of its geometry checks.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// The name "NORMAL" ties three tables together. Each style below repeats it in its font column,
// right after an identical series name, and kFontNames writes it as "CH:NORMAL". These are plain
// strings that the build does not compare, so a rename must be made in all of those places by
// hand.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// Returns the address of an entry in cm_data, so a style refers to its picture without copying it.
// The index is not checked: it must run from 0 to 13, which is the range the assertion below
// fixes. A style without a picture is given nullptr instead of a call.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
static_assert(cm_data::kPictureCount == 14, "CH has 14 example pictures");

// Descriptive records, filled by position, with plate sizes in whole millimetres, whereas the
// syntax rows further down use hundredths: 300 here is 30000 there. In the layout text L is a
// letter, D a digit and '/' the step to the second line, and the line count is 2 exactly where a
// '/' occurs. The digits show the longest form of a style; the shorter numbers are admitted by
// kSyntaxRows, which has its own notation. The fourteen pictures are each used once, and the last
// three temporary styles have none.
const CmPlateStyle kStyles[] = {
    {"Passenger_standard_1", "+1front plate [300 x 80 mm, black on white, front]", "CH", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLACK", "WHITE", "LL DDDDDD",
     "FRONT", 300, 80, 1, 1},
    {"Passenger_standard_2", "+1rear square plate [300 x 160 mm, black on white, rear]", "CH", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLACK", "WHITE", "LL/DDDDDD",
     "REAR", 300, 160, 2, 1},
    {"Passenger_standard_3", "+1rear long plate [500 x 110 mm, black on white, rear]", "CH", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLACK", "WHITE", "LL DDDDDD",
     "REAR", 500, 110, 1, 1},
    {"Motorcycle_standard_1", "-2motorcycle plate [180 x 140 mm, black on white, rear]", "CH", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "BLACK", "WHITE", "LL/DDDDD",
     "REAR", 180, 140, 2, 1},
    {"Motorcycle_small_1", "-2small motorcycle plate [180 x 140 mm, black on yellow, rear]", "CH", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "BLACK", "YELLOW", "LL/DDDDD",
     "REAR", 180, 140, 2, 1},
    {"Agriculture_1", "-3agricultural vehicle plate [300 x 80 mm, black on green, front and rear]", "CH", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLACK", "GREEN", "LL DDDDD",
     "FRONT_AND_REAR", 300, 80, 1, 0},
    {"Agriculture_2", "-3agricultural vehicle square plate [300 x 160 mm, black on green, rear]", "CH", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLACK", "GREEN", "LL/DDDDD",
     "REAR", 300, 160, 2, 0},
    {"Special_1", "-4industrial vehicle plate [300 x 80 mm, black on blue, front and rear]", "CH", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLACK", "BLUE", "LL DDDDD",
     "FRONT_AND_REAR", 300, 80, 1, 0},
    {"Special_2", "-4industrial vehicle square plate [300 x 160 mm, black on blue, rear]", "CH", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "BLACK", "BLUE", "LL/DDDDD",
     "REAR", 300, 160, 2, 0},
    {"Abnormal_1", "-5plate of an exceptional vehicle [300 x 80 mm, black on brown, front and rear]", "CH", "NORMAL", "NORMAL", {Picture(9), nullptr, nullptr}, "BLACK", "BROWN", "LL DDDDD",
     "FRONT_AND_REAR", 300, 80, 1, 0},
    {"Abnormal_2", "-5square plate of an exceptional vehicle [300 x 160 mm, black on brown, rear]", "CH", "NORMAL", "NORMAL", {Picture(10), nullptr, nullptr}, "BLACK", "BROWN", "LL/DDDDD",
     "REAR", 300, 160, 2, 0},
    {"Snowmobile_1", "-6snowmobile plate [300 x 80 mm, black on white, front and rear]", "CH", "NORMAL", "NORMAL", {Picture(11), nullptr, nullptr}, "BLACK", "WHITE", "LL DDD",
     "FRONT_AND_REAR", 300, 80, 1, 0},
    {"Diplomatic_1", "-7diplomatic plate [300 x 160 mm, white on blue, rear]", "CH", "NORMAL", "NORMAL", {Picture(12), nullptr, nullptr}, "WHITE", "BLUE", "LL/DDDDD",
     "REAR", 300, 160, 2, 0},
    {"Temporary_1", "-8temporary plate [500 x 110 mm, black on white, rear]", "CH", "NORMAL", "NORMAL", {Picture(13), nullptr, nullptr}, "BLACK", "WHITE", "LL DDDt",
     "REAR", 500, 110, 1, 0},
    {"Temporary_2", "-8temporary plate, four digits [500 x 110 mm, black on white, rear]", "CH", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DDDDt",
     "REAR", 500, 110, 1, 0},
    {"Temporary_3", "-8temporary plate, five digits [500 x 110 mm, black on white, rear]", "CH", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DDDDDt",
     "REAR", 500, 110, 1, 0},
    {"Temporary_4", "-8tourist plate [500 x 110 mm, black on white, rear]", "CH", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "LL DDDtZ",
     "REAR", 500, 110, 1, 0},
};

// The counts 1, 1 and 17 are written by hand and stand before the array they measure. Adding a
// style means raising 17 here and in the test, which also expects "Temporary_4" as the last entry.
// A count that is too high lets a reader run past the array, and one that is too low hides the
// rows at the end.
const CmCountryInfo kCountry = {"Switzerland", "CH", "CH", 1, kSeries, 1, kFonts, 17, kStyles};

// ---- Syntax rows and their geometry (1/100 mm) ----
const CmGeometryRow kGeometry0[] = {
    {'1', 600, 2300, 600, 5300},
    {'I', 1000, 1300, 1000, 5300},
    {'M', 0, 3400, 0, 5300},
    {'W', 0, 3400, 0, 5300},
    {'.', 0, 3400, 0, 5300},
    {'s', 0, 4200, 0, 5300},
    {0, 300, 2700, 300, 5300}};
// An entry gives a symbol, the space before it, its width, the space after it and its height. The
// entry for symbol 0 closes the table and serves symbols that have no entry of their own. Here it
// describes letters 53 mm high, so the 70 mm digits must be listed one by one. Widths differ but
// the advance mostly does not: 'S' takes 433 + 3333 + 434 = 4200, '1' takes 600 + 3000 + 600 =
// 4200 and an ordinary letter 300 + 3600 + 300 = 4200.
const CmGeometryRow kGeometry1[] = {
    {'1', 600, 3000, 600, 7000},
    {'0', 300, 3600, 300, 7000},
    {'2', 300, 3600, 300, 7000},
    {'3', 300, 3600, 300, 7000},
    {'4', 300, 3600, 300, 7000},
    {'5', 300, 3600, 300, 7000},
    {'6', 300, 3600, 300, 7000},
    {'7', 300, 3600, 300, 7000},
    {'8', 300, 3600, 300, 7000},
    {'9', 300, 3600, 300, 7000},
    {'I', 1000, 1300, 1000, 5300},
    {'S', 433, 3333, 434, 5300},
    {'M', 0, 4200, 0, 5300},
    {'W', 0, 4200, 0, 5300},
    {'s', 0, 4200, 0, 5300},
    {'.', 0, 2600, 0, 7000},
    {'_', 0, 800, 0, 7000},
    {0, 300, 3600, 300, 5300}};
// Letters and digits share one size here, so the closing entry covers both and only exceptions are
// listed. The dot is just 14 mm wide, which lets the longest pattern fit: "ll.ddddd.l" with
// ordinary symbols takes 8 x 3300 + 2 x 1400 = 29200, inside the 30000 of its row.
const CmGeometryRow kGeometry2[] = {
    {'1', 600, 2300, 600, 5300},
    {'I', 1300, 700, 1300, 5300},
    {'M', 0, 3400, 0, 5300},
    {'W', 0, 3400, 0, 5300},
    {'s', 0, 4200, 0, 5300},
    {'.', 0, 1400, 0, 5300},
    {0, 300, 2700, 300, 5300}};
// Two sizes share this table: digits 36 x 70 mm and letters 27 x 53 mm. Within each size the
// narrow symbol keeps the advance of its neighbours. '1' takes 750 + 3000 + 750 = 4500 like the
// other digits, and 'I' takes 3 x 1300 = 3900 like an ordinary letter.
const CmGeometryRow kGeometry3[] = {
    {'1', 750, 3000, 750, 7000},
    {'0', 450, 3600, 450, 7000},
    {'2', 450, 3600, 450, 7000},
    {'3', 450, 3600, 450, 7000},
    {'4', 450, 3600, 450, 7000},
    {'5', 450, 3600, 450, 7000},
    {'6', 450, 3600, 450, 7000},
    {'7', 450, 3600, 450, 7000},
    {'8', 450, 3600, 450, 7000},
    {'9', 450, 3600, 450, 7000},
    {'I', 1300, 1300, 1300, 5300},
    {'M', 0, 3400, 0, 5300},
    {'W', 0, 3400, 0, 5300},
    {'s', 0, 4200, 0, 5300},
    {0, 600, 2700, 600, 5300}};
// The digits are the same as in the previous table, but letters have only 3 mm on either side
// instead of 6. Six digits on the lower line take 6 x 4500 = 27000, which leaves 30 mm of the 300
// mm plate.
const CmGeometryRow kGeometry4[] = {
    {'1', 750, 3000, 750, 7000},
    {'0', 450, 3600, 450, 7000},
    {'2', 450, 3600, 450, 7000},
    {'3', 450, 3600, 450, 7000},
    {'4', 450, 3600, 450, 7000},
    {'5', 450, 3600, 450, 7000},
    {'6', 450, 3600, 450, 7000},
    {'7', 450, 3600, 450, 7000},
    {'8', 450, 3600, 450, 7000},
    {'9', 450, 3600, 450, 7000},
    {'I', 1000, 1300, 1000, 5300},
    {'M', 0, 3400, 0, 5300},
    {'W', 0, 3400, 0, 5300},
    {'s', 0, 4200, 0, 5300},
    {'_', 0, 1500, 0, 7000},
    {0, 300, 2700, 300, 5300}};
// The long plate prints letters and digits at one size, 36 x 70 mm, so the closing entry serves
// both. '1', 'I', 'M' and 'W' all add up to the same 4500 advance, for example 1800 + 900 + 1800
// for 'I'. The temporary-plate test builds its boxes from the same widths and spaces, so changing
// them in the long-plate tables can make that test fail.
const CmGeometryRow kGeometry5[] = {
    {'1', 750, 3000, 750, 7000},
    {'I', 1800, 900, 1800, 7000},
    {'M', 0, 4500, 0, 7000},
    {'W', 0, 4500, 0, 7000},
    {'s', 0, 4200, 0, 5300},
    {'.', 0, 3800, 0, 7000},
    {0, 450, 3600, 450, 7000}};
// The previous table plus an entry for '_', the 8 mm blank that splits a six-digit number into two
// groups. The longest six-digit pattern, with a shield at both ends, takes 8 x 4500 + 3800 + 800 +
// 2 x 4200 = 49000 of the 50000 available. Three syntax rows point at this table: the straight
// six-digit, the tourist and the temporary one. A change made for one of them changes the other
// two.
const CmGeometryRow kGeometry6[] = {
    {'1', 750, 3000, 750, 7000},
    {'I', 1800, 900, 1800, 7000},
    {'M', 0, 4500, 0, 7000},
    {'W', 0, 4500, 0, 7000},
    {'s', 0, 4200, 0, 5300},
    {'.', 0, 3800, 0, 7000},
    {'_', 0, 800, 0, 7000},
    {0, 450, 3600, 450, 7000}};
// For the 180 mm motorcycle plate. The gap between two neighbours is the space after the first
// plus the space before the second, 500 + 500 for ordinary symbols. Five ordinary digits therefore
// span 5 x 2700 + 4 x 1000 = 17500 from the first edge to the last, just inside the row's 18000.
const CmGeometryRow kGeometry7[] = {
    {'1', 750, 3000, 750, 7000},
    {'I', 1500, 700, 1500, 5300},
    {'M', 0, 3400, 0, 5300},
    {'W', 0, 3400, 0, 5300},
    {0, 500, 2700, 500, 5300}};
// The single pattern of this row ends in a dot and a letter after five digits. 'U' and 'V' have
// entries at digit size, while other letters keep 27 x 53 mm. With 'V' at the end the lower line
// takes 5 x 4500 + 2700 + 4500 = 29700 of 30000, and with an ordinary letter 29100.
const CmGeometryRow kGeometry8[] = {
    {'1', 750, 3000, 750, 7000},
    {'0', 450, 3600, 450, 7000},
    {'2', 450, 3600, 450, 7000},
    {'3', 450, 3600, 450, 7000},
    {'4', 450, 3600, 450, 7000},
    {'5', 450, 3600, 450, 7000},
    {'6', 450, 3600, 450, 7000},
    {'7', 450, 3600, 450, 7000},
    {'8', 450, 3600, 450, 7000},
    {'9', 450, 3600, 450, 7000},
    {'U', 450, 3600, 450, 7000},
    {'V', 450, 3600, 450, 7000},
    {'I', 1600, 700, 1600, 5300},
    {'M', 0, 3400, 0, 5300},
    {'W', 0, 3400, 0, 5300},
    {'s', 0, 4200, 0, 5300},
    {'.', 0, 2700, 0, 7000},
    {0, 600, 2700, 600, 5300}};
// Serves the rental patterns of one to four digits. The dot is much wider than in the five-digit
// table, 51 mm against 27 mm, because fewer digits share the same 300 mm. Four digits, the dot and
// an ordinary final letter take 4 x 4500 + 5100 + 3900 = 27000.
const CmGeometryRow kGeometry9[] = {
    {'1', 750, 3000, 750, 7000},
    {'0', 450, 3600, 450, 7000},
    {'2', 450, 3600, 450, 7000},
    {'3', 450, 3600, 450, 7000},
    {'4', 450, 3600, 450, 7000},
    {'5', 450, 3600, 450, 7000},
    {'6', 450, 3600, 450, 7000},
    {'7', 450, 3600, 450, 7000},
    {'8', 450, 3600, 450, 7000},
    {'9', 450, 3600, 450, 7000},
    {'I', 1600, 700, 1600, 5300},
    {'U', 1600, 700, 1600, 7000},
    {'V', 1600, 700, 1600, 7000},
    {'M', 0, 3400, 0, 5300},
    {'W', 0, 3400, 0, 5300},
    {'s', 0, 4200, 0, 5300},
    {'.', 0, 5100, 0, 7000},
    {0, 600, 2700, 600, 5300}};

// In a pattern 'l' is a letter, 'd' a digit, '/' the line change, and '$' makes the next character
// stand for itself: "ll.dddd$t" takes "ZH.2345t". Order matters, because strict_rows = 3 in
// kSwissGeometry covers the three front rows at the top, so a row inserted among them shifts that
// rule. Adjacent string pieces are joined with nothing between them; a '|' missing at a join fuses
// two alternatives into one. The width after each geometry is the plate's in 1/100 mm. The row of
// nulls ends the table and must stay last.
const CmSyntaxRow kSyntaxRows[] = {
    {"model_auto_front_5dig",
     "ll.d|ll.dd|ll.ddd|ll.dddd|ll.ddddd|ll.d.l|ll.dd.l|ll.ddd.l|$sll.d|$sll.dd|$sll.ddd|$sll.dd"
     "dd|$sll.ddddd|$sll.d.l|$sll.dd.l|$sll.ddd.l|ll.d$s|ll.dd$s|ll.ddd$s|ll.dddd$s|ll.ddddd$s|l"
     "l.d.l$s|ll.dd.l$s|ll.ddd.l$s|$sll.d$s|$sll.dd$s|$sll.ddd$s|$sll.dddd$s|$sll.ddddd$s|$sll.d"
     ".l$s|$sll.dd.l$s|$sll.ddd.l$s",
     0, kGeometry0, 30000, 0x147},
    {"model_auto_front_6dig",
     "ll.ddd_ddd|ll.ddd_ddd$s|$sll.ddd_ddd|$sll.ddd_ddd$s",
     1, kGeometry1, 30000, 0x147},
    {"model_rentalauto_front_4dig",
     "ll.dddd.l|ll.ddddd.l|ll.dddd.l|ll.ddddd.l|ll.dddd.l|ll.ddddd.l|ll.dddd.l|ll.ddddd.l",
     2, kGeometry2, 30000, 0x147},
    {"model_auto_back_5dig",
     "ll/d|ll/dd|ll/ddd|ll/dddd|ll/ddddd|ll/dddd.l|ll/ddd.l|ll/dd.l|ll/d.l",
     3, kGeometry3, 30000, 0x347},
    {"model_auto_back_6dig",
     "ll/dddddd|ll/dddd.l",
     4, kGeometry4, 30000, 0x347},
    {"model_auto_back_5dig_straight",
     "ll.d|ll.dd|ll.ddd|ll.dddd|ll.ddddd|ll.d.l|ll.dd.l|ll.ddd.l|ll.dddd.l|ll.ddddd.l|ll.d$s|ll."
     "dd$s|ll.ddd$s|ll.dddd$s|ll.ddddd$s|ll.d.l$s|ll.dd.l$s|ll.ddd.l$s|ll.dddd.l$s|ll.ddddd.l$s|"
     "$sll.d|$sll.dd|$sll.ddd|$sll.dddd|$sll.ddddd|$sll.d.l|$sll.dd.l|$sll.ddd.l|$sll.dddd.l|$sl"
     "l.ddddd.l|$sll.d$s|$sll.dd$s|$sll.ddd$s|$sll.dddd$s|$sll.ddddd$s|$sll.d.l$s|$sll.dd.l$s|$s"
     "ll.ddd.l$s|$sll.dddd.l$s|$sll.ddddd.l$s",
     5, kGeometry5, 50000, 0x147},
    {"model_auto_back_6dig_straight",
     "ll.ddd_ddd|ll.ddd_ddd$s|$sll.ddd_ddd|$sll.ddd_ddd$s",
     6, kGeometry6, 50000, 0x147},
    {"model_motor_5dig",
     "ll/d|ll/dd|ll/ddd|ll/dddd|ll/ddddd",
     7, kGeometry7, 18000, 0x347},
    {"model_rentalauto_back_5dig",
     "ll/ddddd.l",
     8, kGeometry8, 30000, 0x347},
    {"model_rentalauto_back_4dig",
     "ll/d.l|ll/dd.l|ll/ddd.l|ll/dddd.l",
     9, kGeometry9, 30000, 0x347},
    {"model_auto_tourist_3to5dig_straight",
     "ll.ddd$t$Z|ll.ddd$t$Z$s|$sll.ddd$t$Z|$sll.ddd$t$Z$s|ll.dddd$t$Z|ll.dddd$t$Z$s|$sll.dddd$t$"
     "Z|$sll.dddd$t$Z$s|ll.ddddd$t$Z|ll.ddddd$t$Z$s|$sll.ddddd$t$Z|$sll.ddddd$t$Z$s",
     10, kGeometry6, 50000, 0x147},
    {"model_auto_temp_3to5dig_straight",
     // Twelve alternatives as the tourist row's, without its final 'Z'.
     "ll.ddd$t|ll.ddd$t$s|$sll.ddd$t|$sll.ddd$t$s|ll.dddd$t|ll.dddd$t$s|$sll.dddd$t|$sll.dddd$t$s|"
     "ll.ddddd$t|ll.ddddd$t$s|$sll.ddddd$t|$sll.ddddd$t$s",
     10, kGeometry6, 50000, 0x147},
    {nullptr, nullptr, 0, nullptr, 0, 0},
};

// Tolerances of 13 mm; a misplaced 'I' rejects the row, and so does a pair beyond 19.5 mm
// in the three front rows; 'I' is as narrow as '1'.
const CmGeometryVariant kSwissGeometry = {
    .centre_tolerance = 700,
    .alignment_tolerance = 1300,
    .spacing_tolerance = 1300,
    .line_end_symbol = '8',
    .scale_skip = "1",
    .scale_fallback = "1",
    .narrow_symbols = "1I",
    .tall_symbols = "1",
    .rigid_symbols = "I",
    .wide_rule = CmWideRule::kReject,
    .capped_wide_symbols = "",
    .alignment_flag = kGeoSpacing,
    .pair_rule = CmPairRule::kPenalise,
    .strict_rows = 3,
    .skipped_symbols = "",
    .no_alignment = 0,
    .no_tall_mark = 0,
    .one_line = 0,
    .blank_breaks = 0,
    .pair_scale = 0,
    .line_end_whole = 0,
};


// The descriptor passes the automaton as bare pointers plus the class count, so nothing later
// would notice tables of another shape. New tables stop the build here until the three numbers are
// brought up to date, and the test repeats all three. The 74 states are not the 74 layouts listed
// in the test; the two counts merely coincide.
static_assert(cm_data::kClassCount == 36 && cm_data::kStateCount == 74 && cm_data::kAcceptingCount == 26,
              "CH automaton: 36 classes, 74 states, 26 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kA && cm_data::kNet13Variant == CmNetVariant::kA,
              "CH networks are variants A and A");
// The outputs must match the entries of label_list one for one: "0O" counts once, then come nine
// digits, 25 letters and the marks 's' and 't', which makes 37. The class string has 38
// characters, because there '0' and 'O' stand apart.
static_assert(cm_data::kNet12Outputs == 37 && cm_data::kNet13Outputs == 37, "CH networks have 37 outputs");
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5714,
              "CH holds 5714 weight and bias ints");

// The country code, a colon and the font's name from kFonts. font_count in the descriptor repeats
// the length of this array by hand, so a second name needs that count raised as well.
const char* const kFontNames[] = {"CH:NORMAL"};

// Collects the tables above for the engine; the pointers stay valid because everything they refer
// to has static storage. The syntax check works from two of them together, the patterns in rows
// and the tolerances in geometry_variant. max_lines is 2 because no pattern holds more than one
// '/'. The networks have one output for '0' and 'O', and second_alternative names that same pair.
// Designated initialisers must keep the order in which the struct declares its members. The
// version is stored twice, as one text and as separate numbers, so both need changing together.
const CmModuleDesc kDesc = {
    .code = "CH",
    .version_text = "5.1.14 (built on Feb  5 2009 12:16:59)",
    .version_major = "5",
    .version_minor = "1",
    .version_build = "14",
    .version_description = "Swiss country module",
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
               .geometry_variant = &kSwissGeometry,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "CH",
               .description = "Neural font model based on features F12 and F13. The networks are trained on characters from CH.",
               .label_list = "0O,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,Q,R,S,T,U,V,W,X,Y,Z,s,t",
               .class_string = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZst",
               .declared_outputs = 37,
               .net12 = {48, 37, CmNetVariant::kA, cm_data::kNet12Weights},
               .net13 = {64, 37, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "CH",
                 .description = "Swiss readchar model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 0,
                 .neural_count = 2,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kZeroOrO,
                 .last_step = 2,
                 .score_tenths = 0},
};

}  // namespace

// Placed after the unnamed namespace closes, since names declared inside it have internal linkage;
// kDesc can still be used here because this is the same translation unit. The first argument is a
// bare token, not a string, and should agree with the .code member, because the test opens the
// module as "CH".
KORVANE_CM_MODULE(CH, kDesc)
