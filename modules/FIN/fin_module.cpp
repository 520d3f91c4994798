// Finland and Åland: three letters, a dash and three digits; a reading is verified
// against the templates of the neural symbol and of its confusable partner, and the
// syntax check compares centre distances with the layout row's character models.

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "readchar_partner.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {
    {"NORMAL", "normal series"},         {"EXPORT", "export series"},         {"CUSTOMS", "customs series"},
    {"DIPLOMATIC", "diplomatic series"}, {"TRADE", "trade plates"},           {"MILITARY", "military series"},
    {"PROVISIONAL", "provisional series"}, {"AGRICULTURAL", "agricultural series"}, {"MUSEUM", "museum series"},
    {"MOPED", "moped series"},           {"ALAND", "\xC5land series"}};
// FIN_STYLE writes "NORMAL" as the font of each style, so this id has to stay the same as the
// literal in the macro. The 1 before kFonts in kCountry is the length of this list.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// Nothing checks the index, so it has to lie between 0 and kPictureCount - 1, here 0 to 26. The
// result points into the shared picture table and is not to be freed. Styles without a picture
// pass nullptr instead of calling this.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// The styles below use the indexes 0 to 26 once each, in rising order. A picture added to or
// dropped from the data stops the build here, before Picture(26) can point past the end or the
// later styles can show their neighbour's picture. A mere change of order keeps the count and
// passes, so the order has to be compared by hand.
static_assert(cm_data::kPictureCount == 27, "FIN has 27 example pictures");

// The values are positional and must follow the field order of CmPlateStyle. The macro fills in
// what all styles share: the module code, the font id, two empty picture slots after p0 and the
// closing 1. The series argument has to be spelled like an id in kSeries, because it is a plain
// string that the compiler does not compare.
#define FIN_STYLE(id, description, series, text_colour, background, syntax, mounting, w, h, rows, p0) \
  {id, description, "FIN", series, "NORMAL", {p0, nullptr, nullptr}, text_colour, background, syntax, mounting, w, h, rows, 1}

// The order of the entries carries meaning: a description starting with '+' opens a run, and the
// '-' entries after it repeat its digit and its series. The digit alone names no series, as 9
// opens both the museum and the moped run, and 1 both the normal and the Åland run. Millimetres
// and colours stand in the description and again in the fields, so change both. A '/' in the
// syntax goes with 2 rows, a '-' with 1: P4 is LLL/DDD with 2 rows, P1 LLL-DDD with 1.
const CmPlateStyle kStyles[] = {
    FIN_STYLE("P1", "+1normal plate [442 x 118 mm, black on white, front and rear]", "NORMAL", "BLACK", "WHITE", "LLL-DDD", "FRONT_AND_REAR", 442, 118, 1, Picture(0)),
    FIN_STYLE("P2", "-1normal plate, short [340 x 118 mm, black on white, front and rear]", "NORMAL", "BLACK", "WHITE", "LLL-DDD", "FRONT_AND_REAR", 340, 118, 1, Picture(1)),
    FIN_STYLE("P3", "-1normal plate, long [520 x 118 mm, black on white, front and rear]", "NORMAL", "BLACK", "WHITE", "LLL-DDD", "FRONT_AND_REAR", 520, 118, 1, Picture(2)),
    FIN_STYLE("P4", "-1square plate [255 x 200 mm, black on white, rear only]", "NORMAL", "BLACK", "WHITE", "LLL/DDD", "REAR", 255, 200, 2, Picture(3)),
    FIN_STYLE("P5", "-1american size plate [305 x 150 mm, black on white, rear only]", "NORMAL", "BLACK", "WHITE", "LLL/DDD", "REAR", 305, 150, 2, Picture(4)),
    FIN_STYLE("P6", "-1personalised plate [442 x 118 mm, black on white, front and rear]", "NORMAL", "BLACK", "WHITE", "LLL-DDD", "FRONT_AND_REAR", 442, 118, 1, Picture(5)),
    FIN_STYLE("P7", "-1motorcycle plate [200 x 130 mm, black on white, rear only]", "NORMAL", "BLACK", "WHITE", "LLL/DDD", "REAR", 200, 130, 2, Picture(6)),
    FIN_STYLE("P8", "+2export plate [442 x 118 mm, black on white, front and rear]", "EXPORT", "BLACK", "WHITE", "LLL-DDD", "FRONT_AND_REAR", 442, 118, 1, Picture(7)),
    FIN_STYLE("P9", "-2export plate, short [340 x 118 mm, black on white, front and rear]", "EXPORT", "BLACK", "WHITE", "LLL-DDD", "FRONT_AND_REAR", 340, 118, 1, nullptr),
    FIN_STYLE("P10", "-2export square plate [255 x 200 mm, black on white, rear only]", "EXPORT", "BLACK", "WHITE", "LLL/DDD", "REAR", 255, 200, 2, nullptr),
    FIN_STYLE("P11", "+3customs plate [442 x 118 mm, black on white, front and rear]", "CUSTOMS", "BLACK", "WHITE", "LLL-DDD", "FRONT_AND_REAR", 442, 118, 1, Picture(8)),
    FIN_STYLE("P12", "-3customs square plate [255 x 200 mm, black on white, rear only]", "CUSTOMS", "BLACK", "WHITE", "LLL/DDD", "REAR", 255, 200, 2, nullptr),
    FIN_STYLE("P13", "+4diplomatic plate [442 x 118 mm, white on blue, front and rear]", "DIPLOMATIC", "WHITE", "BLUE", "LLL-DDD", "FRONT_AND_REAR", 442, 118, 1, Picture(9)),
    FIN_STYLE("P14", "-4diplomatic plate, short [340 x 118 mm, white on blue, front and rear]", "DIPLOMATIC", "WHITE", "BLUE", "LLL-DDD", "FRONT_AND_REAR", 340, 118, 1, Picture(10)),
    FIN_STYLE("P15", "-4diplomatic square plate [255 x 200 mm, white on blue, rear only]", "DIPLOMATIC", "WHITE", "BLUE", "LLL/DDD", "REAR", 255, 200, 2, nullptr),
    FIN_STYLE("P16", "-4consular plate [442 x 118 mm, white on blue, front and rear]", "DIPLOMATIC", "WHITE", "BLUE", "LLL-DDD", "FRONT_AND_REAR", 442, 118, 1, nullptr),
    FIN_STYLE("P17", "+5trade plate [442 x 118 mm, black on yellow, front and rear]", "TRADE", "BLACK", "YELLOW", "LLL-DDD", "FRONT_AND_REAR", 442, 118, 1, nullptr),
    FIN_STYLE("P18", "-5trade plate, short [340 x 118 mm, black on yellow, front and rear]", "TRADE", "BLACK", "YELLOW", "LLL-DDD", "FRONT_AND_REAR", 340, 118, 1, Picture(11)),
    FIN_STYLE("P19", "-5trade square plate [255 x 200 mm, black on yellow, rear only]", "TRADE", "BLACK", "YELLOW", "LLL/DDD", "REAR", 255, 200, 2, nullptr),
    FIN_STYLE("P20", "+6military plate [442 x 118 mm, black on white, front and rear]", "MILITARY", "BLACK", "WHITE", "LLL-DDD", "FRONT_AND_REAR", 442, 118, 1, Picture(12)),
    FIN_STYLE("P21", "-6military plate, long [520 x 118 mm, black on white, front and rear]", "MILITARY", "BLACK", "WHITE", "LLL-DDD", "FRONT_AND_REAR", 520, 118, 1, Picture(13)),
    FIN_STYLE("P22", "-6military square plate [255 x 200 mm, black on white, rear only]", "MILITARY", "BLACK", "WHITE", "LLL/DDD", "REAR", 255, 200, 2, Picture(14)),
    FIN_STYLE("P23", "-6military motorcycle plate [200 x 130 mm, black on white, rear only]", "MILITARY", "BLACK", "WHITE", "LLL/DDD", "REAR", 200, 130, 2, nullptr),
    FIN_STYLE("P24", "+7provisional plate [442 x 118 mm, black on white, front and rear]", "PROVISIONAL", "BLACK", "WHITE", "LLL-DDD", "FRONT_AND_REAR", 442, 118, 1, Picture(15)),
    FIN_STYLE("P25", "-7provisional plate, short [340 x 118 mm, black on white, front and rear]", "PROVISIONAL", "BLACK", "WHITE", "LLL-DDD", "FRONT_AND_REAR", 340, 118, 1, Picture(16)),
    FIN_STYLE("P26", "-7provisional square plate [255 x 200 mm, black on white, rear only]", "PROVISIONAL", "BLACK", "WHITE", "LLL/DDD", "REAR", 255, 200, 2, nullptr),
    FIN_STYLE("P27", "+8tractor plate [255 x 200 mm, black on yellow, rear only]", "AGRICULTURAL", "BLACK", "YELLOW", "LLL/DDD", "REAR", 255, 200, 2, nullptr),
    FIN_STYLE("P28", "-8tractor plate, one row [340 x 118 mm, black on yellow, rear only]", "AGRICULTURAL", "BLACK", "YELLOW", "LLL-DDD", "REAR", 340, 118, 1, Picture(17)),
    FIN_STYLE("P29", "-8slow vehicle plate [255 x 118 mm, black on yellow, rear only]", "AGRICULTURAL", "BLACK", "YELLOW", "LLL-DDD", "REAR", 255, 118, 1, Picture(18)),
    FIN_STYLE("P30", "-8trailer plate of a tractor [255 x 118 mm, black on yellow, rear only]", "AGRICULTURAL", "BLACK", "YELLOW", "LLL-DDD", "REAR", 255, 118, 1, Picture(19)),
    FIN_STYLE("P31", "+9museum plate [442 x 118 mm, black on white, front and rear]", "MUSEUM", "BLACK", "WHITE", "LLL-DDD", "FRONT_AND_REAR", 442, 118, 1, Picture(20)),
    FIN_STYLE("P32", "-9museum plate, short [340 x 118 mm, black on white, front and rear]", "MUSEUM", "BLACK", "WHITE", "LLL-DDD", "FRONT_AND_REAR", 340, 118, 1, nullptr),
    FIN_STYLE("P33", "-9museum square plate [255 x 200 mm, black on white, rear only]", "MUSEUM", "BLACK", "WHITE", "LLL/DDD", "REAR", 255, 200, 2, nullptr),
    FIN_STYLE("P34", "-9museum motorcycle plate [200 x 130 mm, black on white, rear only]", "MUSEUM", "BLACK", "WHITE", "LLL/DDD", "REAR", 200, 130, 2, nullptr),
    FIN_STYLE("P35", "+9moped plate [100 x 100 mm, black on white, rear only]", "MOPED", "BLACK", "WHITE", "LLL/DDD", "REAR", 100, 100, 2, Picture(21)),
    FIN_STYLE("P36", "-9light quadricycle plate [100 x 100 mm, black on white, rear only]", "MOPED", "BLACK", "WHITE", "LLL/DDD", "REAR", 100, 100, 2, Picture(22)),
    FIN_STYLE("P37", "-9moped plate, small [95 x 95 mm, black on yellow, rear only]", "MOPED", "BLACK", "YELLOW", "LLL/DDD", "REAR", 95, 95, 2, Picture(23)),
    FIN_STYLE("P38", "-9snowmobile plate [95 x 95 mm, black on yellow, rear only]", "MOPED", "BLACK", "YELLOW", "LLL/DDD", "REAR", 95, 95, 2, Picture(24)),
    FIN_STYLE("P39", "+1\xC5land plate [442 x 118 mm, blue on white, front and rear]", "ALAND", "BLUE", "WHITE", "LLL-DDD", "FRONT_AND_REAR", 442, 118, 1, Picture(25)),
    FIN_STYLE("P40", "-1\xC5land plate, short [340 x 118 mm, blue on white, front and rear]", "ALAND", "BLUE", "WHITE", "LLL-DDD", "FRONT_AND_REAR", 340, 118, 1, nullptr),
    FIN_STYLE("P41", "-1\xC5land square plate [255 x 200 mm, blue on white, rear only]", "ALAND", "BLUE", "WHITE", "LLL/DDD", "REAR", 255, 200, 2, nullptr),
    FIN_STYLE("P42", "-1\xC5land motorcycle plate [200 x 130 mm, blue on white, rear only]", "ALAND", "BLUE", "WHITE", "LLL/DDD", "REAR", 200, 130, 2, Picture(26)),
    FIN_STYLE("P43", "-1\xC5land moped plate [100 x 100 mm, blue on white, rear only]", "ALAND", "BLUE", "WHITE", "LLL/DDD", "REAR", 100, 100, 2, nullptr),
};
#undef FIN_STYLE
// kCountry repeats 43 as a bare number. With one entry fewer, a loop over that count would run
// past the table; with one more, the last style would never be reached.
static_assert(sizeof kStyles / sizeof kStyles[0] == 43, "FIN has 43 plate styles");

// The counts 11, 1 and 43 stand before their arrays and must change with them; 11 and 1 are kept
// by hand. \xC5 is the single Latin-1 byte for Å, not UTF-8. A hex escape takes in every hex digit
// that follows, and it ends here only because 'l' is not one.
const CmCountryInfo kCountry = {"Finland and \xC5land", "FIN", "FIN", 11, kSeries, 1, kFonts, 43, kStyles};

// ---- Layout row: character models (before, width, after) ----
const CmSpacingEntry kModels[] = {
    {'0', 62, 500, 62},  {'1', 231, 163, 231}, {'2', 60, 504, 60},  {'3', 44, 536, 44},  {'4', 48, 528, 48},
    {'5', 46, 533, 46},  {'6', 56, 512, 56},   {'7', 65, 494, 65},  {'8', 65, 495, 65},  {'9', 57, 511, 57},
    {'A', 64, 496, 64},  {'B', 63, 499, 63},   {'C', 63, 499, 63},  {'E', 54, 517, 54},  {'F', 83, 458, 83},
    {'G', 63, 498, 63},  {'H', 62, 501, 62},   {'I', 231, 162, 231}, {'J', 64, 497, 64}, {'K', 64, 496, 64},
    {'L', 61, 503, 61},  {'M', 29, 566, 29},   {'N', 53, 519, 53},  {'O', 62, 500, 62},  {'P', 64, 496, 64},
    {'R', 65, 494, 65},  {'S', 76, 473, 76},   {'T', 58, 508, 58},  {'U', 64, 497, 64},  {'V', 73, 479, 73},
    {'W', 41, 542, 41},  {'X', 70, 485, 70},   {'Y', 78, 468, 78},  {'Z', 54, 516, 54},  {'-', 0, 200, 0},
    {0, 25, 200, 25}};

// No row count is handed over in kFin, so the row of null pointers marks the end and must stay
// last. In kModels, before + width + after comes to 624 or 625 for each letter and digit. Modelled
// centres of neighbours therefore lie nearly the same distance apart whatever the characters: '0'
// then '1' gives 250 + 62 + 231 + 81.5 = 624.5. A changed width needs its two margins changed too,
// or that even pitch is lost.
const CmLayoutRow kLayoutRows[] = {{"Predominant", "lll-ddd", 0, kModels, 0}, {nullptr, nullptr, 0, nullptr, 0}};

// Every centre distance within -70 % .. 60 % of the unit width.
int SpacingRule(int32_t, const CmRowSpacing& s) {
  // One pair outside the band rejects the whole reading; good pairs do not make up for it. The
  // band is lopsided: for a unit width of 1000 it runs from -700 to 600.
  for (int32_t k = 0; k < s.pair_count; ++k)
    if (!CmPairWithin(s, k, -70, 60)) return 0;
  // A row with no pairs gets here without a single comparison and is accepted. The first parameter
  // is unnamed and unused, so the same limits hold whatever the caller passes in it.
  return 1;
}

// kFin hands on the class count but not the number of states, so 29 is checked only here. When new
// tables change one of these numbers, check the pattern "lll-ddd" in kLayoutRows as well, since it
// is written separately from the automaton.
static_assert(cm_data::kClassCount == 41 && cm_data::kStateCount == 29 && cm_data::kAcceptingCount == 1,
              "FIN automaton: 41 classes, 29 states, 1 accepting");

// ---- Font model ----
static_assert(cm_data::kTemplateCount == 204 && cm_data::kNetworkCount == 34 && cm_data::kTemplateHeight == 30,
              "FIN font model: 204 templates in 34 networks, height 30");
// The 1 before kRangeSets in kFontModel is the length of this list and has to grow with it.
const char* const kRangeSets[] = {"DEFAULT_RANGES"};
// The fields are positional, and several neighbours are plain numbers, so two swapped counts could
// still compile. kNetworkCount appears twice on purpose: once for kNetworks and once for
// kCharacterSets, which therefore needs one entry for each of the 34 networks.
const CmFontModel kFontModel = {"FIN",
                                "FIN model containing: FIN_NORMAL",
                                cm_data::kTemplateCount,
                                cm_data::kTemplateEntries,
                                cm_data::kNetworkCount,
                                cm_data::kNetworks,
                                cm_data::kNetworkCount,
                                cm_data::kCharacterSets,
                                1,
                                kRangeSets,
                                cm_data::kTemplateHeight};

// ---- Readchar with template verification ----
// The look-alikes whose sets are matched beside the best class.
const CmPartnerPair kPartners[] = {{'0', 'O'}, {'1', 'I'}, {0, 0}};

// The neural labels "0O" and "1I" put two characters on one output, so the network cannot tell
// them apart. The matching against templates has to decide: with '0' as best class the set of 'O'
// is matched too, while '8' stands in no pair and brings no partner. The character context is left
// unnamed because this procedure does not use it.
int ReadcharFin(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext*,
                  CmReadcharRequest* request) {
  // Nothing is kept here between calls; progress lives in s and request, and the return code goes
  // back unchanged. The {0, 0} entry closes kPartners, so new pairs go before it.
  return CmReadcharWithPartner(kPartners, desc, state, s, request);
}

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kA,
              "FIN networks: B for feature set 12, A for feature set 13");
// kFin writes 32 three times by hand: in declared_outputs, net12 and net13. It is also the number
// of labels in label_list: class_string has 34 characters, and "0O" and "1I" each fold two into
// one, 34 - 2 = 32.
static_assert(cm_data::kNet12Outputs == 32 && cm_data::kNet13Outputs == 32, "FIN networks have 32 outputs");

// The name is the module code, a colon and the font id from kFonts, so renaming the font means
// changing it here too. font_count in kFin gives the length of this list.
const char* const kFontNames[] = {"FIN:NORMAL"};

// Ties the tables above to the shared procedures. Designated initialisers must keep the order in
// which the struct declares its fields. The spacing check works from layout_rows with SpacingRule,
// and rows stays null. The order of label_list has to match the outputs the weights were trained
// for; moving a label would rename characters without any build error. version_text begins with
// the same 1.0.100 that the three separate version fields spell out, so change them together.
const CmModuleDesc kFin = {
    .code = "FIN",
    .version_text = "1.0.100 (built on Aug 17 2007 18:06:22)",
    .version_major = "1",
    .version_minor = "0",
    .version_build = "100",
    .version_description = "Finland and \xC5land country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxLayoutRows,
               .rows = nullptr,
               .max_lines = 1,
               .layout_rows = kLayoutRows,
               .spacing_rule = SpacingRule,
               .geometry_variant = nullptr,
               .rows_by_pattern = 0,
               .pair_tolerance = 0},
    .font_model = &kFontModel,
    .neural = {.code = "FIN",
               .description = "Finland default font",
               .label_list = "0O,1I,2,3,4,5,6,7,8,9,A,B,C,E,F,G,H,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCEFGHIJKLMNOPRSTUVWXYZ",
               .declared_outputs = 32,
               .net12 = {48, 32, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 32, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "FIN",
                 .description = "Finnish model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = ReadcharFin,
                 .font_slot = 0,
                 .neural_count = 2,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 0,
                 .score_tenths = 0},
};

}  // namespace

// kFin sits in the unnamed namespace and cannot be named from other source files; this line is
// what hands it out. It has to stand after the definition of kFin and outside that namespace.
KORVANE_CM_MODULE(FIN, kFin)
