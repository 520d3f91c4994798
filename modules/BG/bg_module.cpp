// Bulgaria: one series, one font, nine plate styles; single-pass reading and the
// syntax-row check with its geometry tables.
#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// The plate styles refer to this font by its id, and kFontNames joins the same id to the country
// code, so a renamed id has to change in those places too. The record describes the font only: kBg
// has no font model, and characters are read by the networks.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// Hands out an address inside the static picture table, so nothing is copied or freed. The index
// is not checked; the assertion below fixes the table at nine pictures, which makes 0 to 8 the
// valid range.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
static_assert(cm_data::kPictureCount == 9, "BG has nine example pictures");

// Each style takes the picture at its own position, so inserting or moving a style means
// renumbering the Picture calls. In the patterns 'l' is a letter, 'd' a digit and '/' a line
// break. Sizes are whole millimetres, unlike the hundredths used by the geometry below, and the
// temporary and military styles carry -1 instead of a size. The patterns that the syntax check
// receives are those of kSyntaxRows, so editing one here does not change what is accepted.
const CmPlateStyle kStyles[] = {
    {"Passenger_standard_1", ":Passenger_standard_1:Standard passenger plate", "BG", "NORMAL", "NORMAL",
     {Picture(0), nullptr, nullptr}, "BLACK", "WHITE", "ll_dddd_ll", "FRONT_AND_REAR", 520, 110, 1, 1},
    {"Passenger_twoline_1", ":Passenger_twoline_1:-Square passenger plate", "BG", "NORMAL", "NORMAL",
     {Picture(1), nullptr, nullptr}, "BLACK", "WHITE", "ll_ll/dddd", "FRONT_AND_REAR", 280, 200, 2, 1},
    {"Motorcycle_standard_1", ":Motorcycle_standard_1:-Motorcycle or moped plate", "BG", "NORMAL", "NORMAL",
     {Picture(2), nullptr, nullptr}, "BLACK", "WHITE", "ll_ldddd", "FRONT_AND_REAR", 199, 154, 2, 1},
    {"Trailer_standard_1", ":Trailer_standard_1:-Standard trailer plate, also issued to tractors", "BG", "NORMAL",
     "NORMAL", {Picture(3), nullptr, nullptr}, "BLACK", "WHITE", "ll_ll/dddd", "FRONT_AND_REAR", 280, 200, 2, 1},
    {"Transit_standard_1", ":Transit_standard_1:-Transit plate", "BG", "NORMAL", "NORMAL",
     {Picture(4), nullptr, nullptr}, "BLACK", "WHITE", "ddd_l_ddd", "FRONT_AND_REAR", 520, 110, 1, 0},
    {"Temporary_standard_1", ":Temporary_standard_1:-Temporarily imported vehicle plate", "BG", "NORMAL", "NORMAL",
     {Picture(5), nullptr, nullptr}, "WHITE", "BLUE", "ll_dddd", "FRONT_AND_REAR", -1, -1, 1, 1},
    {"Diplomatic_standard_1", ":Diplomatic_standard_1:-Diplomat or consular vehicle plate", "BG", "NORMAL", "NORMAL",
     {Picture(6), nullptr, nullptr}, "WHITE", "BLUE", "ll_dddd", "FRONT_AND_REAR", 520, 110, 1, 1},
    {"Military_standard_1", ":Military_standard_1:-Military vehicle plate", "BG", "NORMAL", "NORMAL",
     {Picture(7), nullptr, nullptr}, "RED", "WHITE", "ll_ddddd", "FRONT_AND_REAR", -1, -1, 1, 1},
    {"Military_twoline_1", ":Military_twoline_1:-Military vehicle plate - two-line plate with irregular shape", "BG",
     "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "RED", "WHITE", "ll_ddddd", "FRONT_AND_REAR", -1, -1, 2, 1},
};

// The counts 1, 1 and 9 are written by hand and must follow the array lengths: a larger one would
// let a reader run past the array, a smaller one would hide the last entries.
const CmCountryInfo kCountry = {"BG", "BG", "BG", 1, kSeries, 1, kFonts, 9, kStyles};

// ---- Syntax rows and their geometry (1/100 mm) ----
// Every digit but '1' shares one entry.
#define BG_DIGITS(gap, width, height)                                                                         \
  {'0', gap, width, gap, height}, {'2', gap, width, gap, height}, {'3', gap, width, gap, height},             \
      {'4', gap, width, gap, height}, {'5', gap, width, gap, height}, {'6', gap, width, gap, height},         \
      {'7', gap, width, gap, height}, {'8', gap, width, gap, height}, {'9', gap, width, gap, height}

// An entry holds the symbol, the gap before it, its width, the gap after it and its height.
// Neighbouring gaps add up, and a mark has no gaps of its own. From a letter over '_' to a '1'
// that makes 350 + 1600 + 1350 = 3300, or 33 mm. The '1' keeps the 50 mm place of the other
// digits, since 1350 + 2300 + 1350 equals 350 + 4300 + 350. The closing entry with symbol 0 serves
// the letters, which have no entries of their own.
const CmGeometryRow kGeometryA[] = {{'1', 1350, 2300, 1350, 7500}, BG_DIGITS(350, 4300, 7500),
                                    {'_', 0, 1600, 0, 7500},     {'-', 0, 4300, 0, 7500},
                                    {0, 350, 4700, 350, 7500}};
// The '1' fills a digit's place of 56.5 mm, as in every other table (3350 either side would
// make it a place of 90 mm and reject every square plate whose number holds a '1').
const CmGeometryRow kGeometryB[] = {{'1', 1675, 2300, 1675, 7500}, BG_DIGITS(675, 4300, 7500),
                                    {'_', 0, 1000, 0, 7500},     {'-', 0, 3600, 0, 7500},
                                    {0, 250, 4700, 250, 7500}};
const CmGeometryRow kGeometryC[] = {{'1', 1020, 1530, 1020, 5000}, BG_DIGITS(350, 2870, 5000),
                                    {'_', 0, 2810, 0, 5000},     {'-', 0, 4725, 0, 5000},
                                    {0, 350, 3130, 350, 5000}};
const CmGeometryRow kGeometryD[] = {{'1', 700, 920, 700, 3000}, BG_DIGITS(300, 1720, 3000),
                                    {'_', 0, 1840, 0, 3000},    {'-', 0, 3080, 0, 3000},
                                    {0, 300, 1880, 300, 3000}};
// The one pattern using this table, "dddlddd", holds no marks, so '_' and '-' have no entries. The
// wide letter gaps do the separating: 5 + 22.5 = 27.5 mm between the middle letter and the digit
// on either side.
const CmGeometryRow kGeometryE[] = {{'1', 1500, 2300, 1500, 7500}, BG_DIGITS(500, 4300, 7500),
                                    {0, 2250, 4700, 2250, 7500}};
// The mark sets the distance from prefix to number: 7 + 37 + 6 = 50 mm after two letters with '_',
// but 7 + 67.5 + 6 = 80.5 mm after a single letter with '-'.
const CmGeometryRow kGeometryF[] = {{'1', 1500, 2300, 1500, 7500}, BG_DIGITS(600, 4300, 7500),
                                    {'_', 0, 3700, 0, 7500},     {'-', 0, 6750, 0, 7500},
                                    {0, 700, 4700, 700, 7500}};
const CmGeometryRow kGeometryG[] = {{'1', 1650, 2300, 1650, 7500}, BG_DIGITS(650, 4300, 7500),
                                    {'_', 0, 3700, 0, 7500},     {'-', 0, 6500, 0, 7500},
                                    {0, 450, 4700, 450, 7500}};
#undef BG_DIGITS

// The alternatives cover one or two letters on each side of the number. A single letter is set off
// by '-', a pair by '_', which are the marks the automaton inserts, so "C1234AB" arrives as
// "C-1234_AB" and fits the second alternative.
const char kModel2[] = "ll_dddd_ll|l-dddd_ll|ll_dddd-l|l-dddd-l";
// The reference checks; spacing that fails at the widths' scale is judged at the centres'.
const CmGeometryVariant kBulgarianGeometry = [] {
  // Working on a copy leaves the shared reference untouched and keeps its values for every field
  // not set here.
  CmGeometryVariant v = kCmReferenceGeometry;
  v.pitch_scale = 1;
  return v;
}();

// A reading that fits no row is dropped. On a two-line area the check puts a '/' before the lower
// line, so "CA_AB1234" is compared as "CA_AB/1234" and needs a pattern with '/'; those rows carry
// 0x347, the one-line rows 0x147. The plate width is in 1/100 mm: 52000 is 520 mm, and with both
// edges found a plate over 598 mm (15 % more) loses 200 confidence per character. No row count is
// passed on, so the null row must stay last.
const CmSyntaxRow kSyntaxRows[] = {
    {"model2", kModel2, 0, kGeometryA, 52000, 0x147},
    {"model2", kModel2, 0, kGeometryA, 52000, 0x147},
    {"model3", "ll_ll/dddd|l-ll/dddd|ll-l/dddd|l-l/dddd", 1, kGeometryB, 28000, 0x347},
    {"model4", "ll-l/dddd|l-l/dddd", 2, kGeometryC, 19900, 0x347},
    // "l-l/dddd" is one two-line layout, as in model4 (not the fragments "l-l" and "dddd").
    {"model5", "ll-l/dddd|l-l/dddd", 3, kGeometryD, 13000, 0x347},
    {"model6", "dddlddd", 4, kGeometryE, 52000, 0x147},
    {"model8", "ll_dddd|l-dddd", 6, kGeometryF, 52000, 0x147},
    {"model9", "ll/dddd|l/dddd", 7, kGeometryG, 28000, 0x347},
    // The military plates' five digits after "BA", on one line as the standard plates and on
    // two as the square ones; no row above holds five digits.
    {"military", "ll_ddddd", 7, kGeometryA, 52000, 0x147},
    {"military_twoline", "ll/ddddd", 8, kGeometryB, 28000, 0x347},
    {nullptr, nullptr, 0, nullptr, 0, 0},
};

// kBg passes on the class count but not the number of states or accepting states, so this is where
// a regenerated table of another size is noticed. The 24 classes are ten digits, twelve letters
// and the two marks; 40 states make 960 cells.
static_assert(cm_data::kClassCount == 24 && cm_data::kStateCount == 40 && cm_data::kAcceptingCount == 2,
              "BG automaton: 24 classes, 40 states, 2 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kA && cm_data::kNet13Variant == CmNetVariant::kA,
              "BG networks are variant A");
// The 22 outputs are the ten digits and twelve letters, listed in the same order in label_list and
// class_string. A retrained network with other classes needs both strings, declared_outputs and
// the two network shapes changed together.
static_assert(cm_data::kNet12Outputs == 22 && cm_data::kNet13Outputs == 22, "BG networks have 22 outputs");

// The engine stores its index for this name in the matching slot, and every character read is then
// reported with that index.
const char* const kFontNames[] = {"BG:NORMAL"};

// Reading one character takes three steps: the first requests the networks, the second turns the
// best class into output, the third requests nothing and so ends it. A best class '0' scoring 870
// comes out as '0' and 'O', both with 870, while a best 'O' stays alone. The record mostly holds
// pointers, so the tables above must keep static storage.
const CmModuleDesc kBg = {
    .code = "BG",
    .version_text = "5.0.8 (built on Mar 10 2009 17:37:52)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "8",
    .version_description = "Bulgaria country module",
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
               .geometry_variant = &kBulgarianGeometry,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "BG",
               .description = "Neural omni-font model based on features F12 and F13. The networks are trained on "
                              "characters from B/D/NL.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,E,H,K,M,O,P,T,X,Y",
               .class_string = "0123456789ABCEHKMOPTXY",
               .declared_outputs = 22,
               .net12 = {48, 22, CmNetVariant::kA, cm_data::kNet12Weights},
               .net13 = {64, 22, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "BG",
                 .description = " readchar model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 0,
                 .neural_count = 1,
                 .font_list = "",
                 // The plate letters' 'O' is the digit's shape: a '0' is offered as the
                 // letter too, and the layout takes the one its place wants.
                 .second_alternative = CmSecondAlternative::kZeroAsO,
                 .last_step = 2,
                 .score_tenths = 0},
};

}  // namespace

// Builds the module's four exported entries (initialize, finalize, version and localized) around
// kBg, which itself stays local to this source. A repeated initialize without a finalize between
// succeeds but leaves the caller's output pointers unchanged.
KORVANE_CM_MODULE(BG, kBg)
