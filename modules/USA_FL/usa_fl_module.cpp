// Florida: five to eight letters and digits, or two groups of three. The look-alike groups
// 'B'/'8' and '0'/'D'/'Q' are verified against one template set each and then told apart
// by the shape of the character's left corners and the ink of a 'Q' tail; the syntax check
// compares centre distances with one layout row on dark-on-light plates only.
#include "usa_fl.h"

#include "cm_data.h"
#include "neural_net.h"
#include "readchar.h"
#include "readchar_partner.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"},
                                 {"LEGISLATIVE", "legislative/diplomatic series"},
                                 {"DISABLED", "disabled person series"},
                                 {"COMMERCIAL", "commercial series"},
                                 {"MILITARY", "military series"},
                                 {"HISTORICAL", "historical series"},
                                 {"AUTHENTICATED", "authenticated series"},
                                 {"GOVERNMENTAL", "governmental series"},
                                 {"TEMPORARY", "temporary plates"},
                                 {"OTHER", "other series"}};
// The key "NORMAL" is the same word that FL_STYLE writes after the series in each plate style, and
// kFontNames joins it to the module code as "USA_FL:NORMAL". These are separate string literals,
// so a renamed font has to be changed in all three places.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// Returns a pointer into the static table, so nothing is copied or owned. The index is not
// checked: i must stay within 0 to 45, the range that the assertion on the picture count fixes.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
static_assert(cm_data::kPictureCount == 46, "USA_FL has 46 example pictures");

// Every Florida plate is mounted at the rear only. The group number is one digit: the tenth
// group, OTHER, is 0.
#define FL_STYLE(id, description, series, text_colour, syntax, w, h, p0) \
  {id, description, "USA_FL", series, "NORMAL", {p0, nullptr, nullptr}, text_colour, "WHITE", syntax, "REAR", w, h, 1, 0}

// A description starts with '+' on the first style of a series and '-' on the following ones, then
// the series' place in kSeries: "+5" opens MILITARY, the fifth. Rows of one series must therefore
// stay together. The picture index follows the row, not the id: there is no P7 or P9, so P8 takes
// Picture(6) and P48 takes Picture(45). The syntax texts are separate from the automaton tables in
// cm_data that kFlDesc uses for checking, so editing a pattern here does not change which readings
// those tables accept.
const CmPlateStyle kStyles[] = {
    FL_STYLE("P1", "+1standard plate [305x152 mm, green on white, rear only]", "NORMAL", "GREEN", "LLL DDL, LLL DDD, LLD DDD, LLD DDL, LDD DDD, LDD DDL, LDD DLL, LDD LLL, DDD LLL", 305, 152, Picture(0)),
    FL_STYLE("P2", "-1standard plate [305x152 mm, green on white, rear only]", "NORMAL", "GREEN", "LLL DDL, LLL DDD, LLD DDD, LLD DDL, LDD DDD, LDD DDL, LDD DLL, LDD LLL, DDD LLL", 305, 152, Picture(1)),
    FL_STYLE("P3", "-1standard plate, county name [305x152 mm, green on white, rear only]", "NORMAL", "GREEN", "LLL DDL, LLL DDD, LLD DDD, LLD DDL, LDD DDD, LDD DDL, LDD DLL, LDD LLL, DDD LLL", 305, 152, Picture(2)),
    FL_STYLE("P4", "-1standard plate, county name [305x152 mm, green on white, rear only]", "NORMAL", "GREEN", "LLL DDL, LLL DDD, LLD DDD, LLD DDL, LDD DDD, LDD DDL, LDD DLL, LDD LLL, DDD LLL", 305, 152, Picture(3)),
    FL_STYLE("P5", "-1standard plate, sunshine state [305x152 mm, green on white, rear only]", "NORMAL", "GREEN", "LLL DDL, LLL DDD, LLD DDD, LLD DDL, LDD DDD, LDD DDL, LDD DLL, LDD LLL, DDD LLL", 305, 152, Picture(4)),
    FL_STYLE("P6", "-1standard motorcycle plate [178x102 mm, green on white, rear only]", "NORMAL", "GREEN", "DDDDD, DDDDL, DDDLL, LDDDD, LDDDL, LDDLL, LLDDD, LLLDD, LLLLD", 178, 102, Picture(5)),
    FL_STYLE("P8", "+2legislative plate [305x152 mm, green on white, rear only]", "LEGISLATIVE", "GREEN", "LLDDDD, DDDDDD", 305, 152, Picture(6)),
    FL_STYLE("P10", "-2consular corps plate [305x152 mm, green on white, rear only]", "LEGISLATIVE", "GREEN", "LLDDDDD", 305, 152, Picture(7)),
    FL_STYLE("P11", "-2senate plate [305x152 mm, green on white, rear only]", "LEGISLATIVE", "GREEN", "LLDDDD, DDDDDD", 305, 152, Picture(8)),
    FL_STYLE("P12", "+3disabled person plate (wheelchair symbol) [305x152 mm, green on white, rear only]", "DISABLED", "GREEN", "LLDDD, LLDDL, LLDLL", 305, 152, Picture(9)),
    FL_STYLE("P13", "-3disabled person motorcycle plate (wheelchair symbol) [178x102 mm, green on white, rear only]", "DISABLED", "GREEN", "LLDDD, LLDDL", 178, 102, Picture(10)),
    FL_STYLE("P14", "+4truck plate [305x152 mm, green on white, rear only]", "COMMERCIAL", "GREEN", "LLDDDDDD, LLLDDDDD", 305, 152, Picture(11)),
    FL_STYLE("P15", "-4apportioned plate [305x152 mm, green on white, rear only]", "COMMERCIAL", "GREEN", "DDDDDDDD, LLDDDDDD", 305, 152, Picture(12)),
    FL_STYLE("P16", "-4trailer plate [305x152 mm, green on white, rear only]", "COMMERCIAL", "GREEN", "LLDDDDDD, LDLDDDDD", 305, 152, Picture(13)),
    FL_STYLE("P17", "-4semitrailer plate [305x152 mm, green on white, rear only]", "COMMERCIAL", "GREEN", "LLLDDDDD, LLLLDDDD", 305, 152, Picture(14)),
    FL_STYLE("P18", "-4dealer plate [305x152 mm, green on white, rear only]", "COMMERCIAL", "GREEN", "LLDDDDD", 305, 152, Picture(15)),
    FL_STYLE("P19", "-4motorcycle dealer plate [178x102 mm, green on white, rear only]", "COMMERCIAL", "GREEN", "LLDDD, LLLDD", 178, 102, Picture(16)),
    FL_STYLE("P20", "+5national guard plate [305x152 mm, green on white, rear only]", "MILITARY", "GREEN", "LLDDD, LLLDD, LLLDL", 305, 152, Picture(17)),
    FL_STYLE("P21", "-5veteran plate [305x152 mm, green on white, rear only]", "MILITARY", "GREEN", "LLDDDD, DDDDDD", 305, 152, Picture(18)),
    FL_STYLE("P22", "-5purple heart plate [305x152 mm, green on white, rear only]", "MILITARY", "GREEN", "LLDDD, LLDDL", 305, 152, Picture(19)),
    FL_STYLE("P23", "-5prisoner of war plate [305x152 mm, green on white, rear only]", "MILITARY", "GREEN", "LLLDD, LLLDL", 305, 152, Picture(20)),
    FL_STYLE("P24", "-5veteran motorcycle plate [178x102 mm, green on white, rear only]", "MILITARY", "GREEN", "LLDDD, LLLDD", 178, 102, Picture(21)),
    FL_STYLE("P25", "+6horseless carriage plate [305x152 mm, green on white, rear only]", "HISTORICAL", "GREEN", "DDDDD, DDDDL, DDDLL", 305, 152, Picture(22)),
    FL_STYLE("P26", "-6antique automobile plate [305x152 mm, green on white, rear only]", "HISTORICAL", "GREEN", "DDDDD, LDDDD, DDDDL", 305, 152, Picture(23)),
    FL_STYLE("P27", "-6antique motorcycle plate [178x102 mm, green on white, rear only]", "HISTORICAL", "GREEN", "DDDDD, DDDDL", 178, 102, Picture(24)),
    FL_STYLE("P28", "+7authenticated plate [305x152 mm, green on white, rear only]", "AUTHENTICATED", "GREEN", "LDDDD, LDDDL", 305, 152, Picture(25)),
    FL_STYLE("P29", "-7authenticated plate [305x152 mm, green on white, rear only]", "AUTHENTICATED", "GREEN", "LDDDD, LDDDL", 305, 152, Picture(26)),
    FL_STYLE("P30", "+8state government plate [305x152 mm, green on white, rear only]", "GOVERNMENTAL", "GREEN", "DDDDDD, LLDDDD", 305, 152, Picture(27)),
    FL_STYLE("P31", "-8county government plate [305x152 mm, green on white, rear only]", "GOVERNMENTAL", "GREEN", "DDDDDD, LLDDDD", 305, 152, Picture(28)),
    FL_STYLE("P32", "-8city government plate [305x152 mm, green on white, rear only]", "GOVERNMENTAL", "GREEN", "DDDDDD, LLDDDD", 305, 152, Picture(29)),
    FL_STYLE("P33", "-8government motorcycle plate [178x102 mm, green on white, rear only]", "GOVERNMENTAL", "GREEN", "DDDDD, LDDDD", 178, 102, Picture(30)),
    FL_STYLE("P34", "+9temporary tag [305x152 mm, black on white, rear only]", "TEMPORARY", "BLACK", "DDDDDDDD, LDLDDDDD, LLDDDDDD", 305, 152, Picture(31)),
    FL_STYLE("P35", "-9temporary tag [305x152 mm, black on white, rear only]", "TEMPORARY", "BLACK", "DDDDDDDD, LDLDDDDD", 305, 152, Picture(32)),
    FL_STYLE("P36", "-9temporary motorcycle tag [178x102 mm, black on white, rear only]", "TEMPORARY", "BLACK", "DDDDD, LDDDD", 178, 102, Picture(33)),
    FL_STYLE("P37", "+0specialty plate [305x152 mm, green on white, rear only]", "OTHER", "GREEN", "LLLLL, LLLLD, LLLDL, LLDLL, LDLLL, LDDLL, LDDDL", 305, 152, Picture(34)),
    FL_STYLE("P38", "-0specialty plate [305x152 mm, green on white, rear only]", "OTHER", "GREEN", "LLLLL, LLLLD, LLLDL, LLDLL, LDLLL, LDDLL, LDDDL", 305, 152, Picture(35)),
    FL_STYLE("P39", "-0specialty plate [305x152 mm, green on white, rear only]", "OTHER", "GREEN", "LDD DDD, LDD DDL, LDD DLL, LDD LLL", 305, 152, Picture(36)),
    FL_STYLE("P40", "-0specialty plate [305x152 mm, green on white, rear only]", "OTHER", "GREEN", "LLD DDD, LLD DDL", 305, 152, Picture(37)),
    FL_STYLE("P41", "-0specialty plate [305x152 mm, green on white, rear only]", "OTHER", "GREEN", "LLLDD, LLLDL, LLLLD", 305, 152, Picture(38)),
    FL_STYLE("P42", "-0specialty motorcycle plate [178x102 mm, green on white, rear only]", "OTHER", "GREEN", "LLLLL, LLLLD, LLLDD", 178, 102, Picture(39)),
    FL_STYLE("P43", "-0personalized plate [305x152 mm, green on white, rear only]", "OTHER", "GREEN", "LLLLL, LLLLD, LLLDD, LLDDD, LDDDD, DDDDD", 305, 152, Picture(40)),
    FL_STYLE("P44", "-0personalized plate [305x152 mm, green on white, rear only]", "OTHER", "GREEN", "LLLLDDDD, LLLDDDDD, LLDDDDDD", 305, 152, Picture(41)),
    FL_STYLE("P45", "-0personalized motorcycle plate [178x102 mm, green on white, rear only]", "OTHER", "GREEN", "LLLLL, LLLLD, LLLDD, LLDDD", 178, 102, Picture(42)),
    FL_STYLE("P46", "-0amateur radio plate [305x152 mm, green on white, rear only]", "OTHER", "GREEN", "LDLLL, LLDLL", 305, 152, Picture(43)),
    FL_STYLE("P47", "-0press plate [305x152 mm, green on white, rear only]", "OTHER", "GREEN", "LLDDDD", 305, 152, Picture(44)),
    FL_STYLE("P48", "-0specialty trailer motorcycle plate [178x102 mm, green on white, rear only]", "OTHER", "GREEN", "LLDDD", 178, 102, Picture(45)),
};
#undef FL_STYLE
// Stops the build when a row is added or removed without a new count. The 46 in kCountry is a
// separate literal that this assertion does not reach, so both numbers must change together, along
// with the picture count if the new style brings its own picture.
static_assert(sizeof kStyles / sizeof kStyles[0] == 46, "USA_FL has 46 plate styles");

// The initialiser is positional, with each count standing directly before its table: 10 for
// kSeries, 1 for kFonts, 46 for kStyles. The counts are written by hand and the tables decay to
// plain pointers here, so a count larger than its table would let a reader run past the end.
const CmCountryInfo kCountry = {"USA - Florida Country Module", "USA_FL", "USA_FL", 10, kSeries, 1, kFonts, 46,
                                kStyles};

// ---- Layout row: character models (space before, width, space after), dark on light ----
const CmSpacingEntry kFl[] = {{'1', 220, 900, 220}, {'I', 220, 900, 220}, {'_', 0, 2680, 0}, {0, 170, 1000, 170}};
// One row covers all layouts: '|' separates the patterns, 'x' is a character and '_' the gap
// between two groups of three. With the models in kFl, two ordinary neighbours have their centres
// 500 + 170 + 170 + 500 = 1340 apart, and a '1' beside an ordinary character gives 450 + 220 + 170
// + 500 = 1340 too, so narrow characters do not shift the grid. Across the gap the distance is
// 1340 + 2680 = 4020, three steps. The descriptor passes no row count, so the null row has to stay
// last.
const CmLayoutRow kLayoutRows[] = {{"All", "xxx_xxx|xxxxxxxx|xxxxxxx|xxxxxx|xxxxx", 0, kFl, 2},
                                   {nullptr, nullptr, 0, nullptr, 0}};

// kFlDesc hands over the class count but neither the number of states nor that of accepting
// states. Checking them here catches a regenerated table of another size, which the descriptor
// itself would accept silently.
static_assert(cm_data::kClassCount == 38 && cm_data::kStateCount == 195 && cm_data::kAcceptingCount == 9,
              "USA_FL automaton: 38 classes, 195 states, 9 accepting");

// ---- Font model ----
static_assert(cm_data::kTemplateCount == 222 && cm_data::kNetworkCount == 35 && cm_data::kTemplateHeight == 40,
              "USA_FL font model: 222 templates in 35 networks, height 40");
// The match request names its range set by this string, and the reading test expects exactly
// "DEFAULT_RANGES" there. The 1 before kRangeSets in kFontModel is its length and has to grow with
// it.
const char* const kRangeSets[] = {"DEFAULT_RANGES"};
// kNetworkCount appears twice on purpose: once as the length of kNetworks and once as that of
// kCharacterSets, so there must be one character set for each of the 35 networks. The match step
// asks for a set by name, for example "Set_8" whether the neural class was 'B' or '8'.
const CmFontModel kFontModel = {"USA_FL",
                                "USA FL font model containing: NORMAL: edge shaped font, O and 0 mapped on 0",
                                cm_data::kTemplateCount,
                                cm_data::kTemplateEntries,
                                cm_data::kNetworkCount,
                                cm_data::kNetworks,
                                cm_data::kNetworkCount,
                                cm_data::kCharacterSets,
                                1,
                                kRangeSets,
                                cm_data::kTemplateHeight};

// ---- Neural model: 32 network outputs, the reject class '?' has none ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kA,
              "USA_FL networks: B for feature set 12, A for feature set 13");
// Both networks must have the same number of outputs because one label list serves them both. It
// has 33 labels: 10 that start with a digit, 22 single letters and '?'. Without '?', which has no
// network output, 32 remain. Adding or splitting a label means retraining both networks.
static_assert(cm_data::kNet12Outputs == 32 && cm_data::kNet13Outputs == 32, "USA_FL networks have 32 outputs");
// The total fits 30 hidden units in the layout used by the scoring test: 30 + 32 + 30 x 48 + 30 x
// 32 = 2462 for the 48 inputs and 30 + 32 + 30 x 64 + 30 x 32 = 2942 for the 64 inputs, together
// 5404. Only the sum is compared, not each array's own length.
static_assert(sizeof cm_data::kNet12Weights / sizeof(int32_t) + sizeof cm_data::kNet13Weights / sizeof(int32_t) ==
                  5404,
              "USA_FL networks hold 5404 weights and biases");

// The colon form names the font, while the match request carries the underscore form
// "USA_FL_NORMAL" from font_list; the two are not interchangeable. Position 0 here belongs to
// font_slot 0: in the test the value in font_slots[0] comes back as the font_index of each
// alternative.
const char* const kFontNames[] = {"USA_FL:NORMAL"};

// Holds only pointers to static tables, so they must outlive it. Characters joined in label_list
// share one network output and get equal scores: "8B" gives '8' and 'B' the same value.
// UsaFlReadchar separates them later. It is called repeatedly with the same request, asking for
// the neural step, then the match, then the verified output, and finally for nothing. If the shape
// test stays undecided, every member of the group is output at half score: 901 becomes 450 for
// '0', 'D' and 'Q'. Designated initialisers must keep the declaration order of the members.
const CmModuleDesc kFlDesc = {
    .code = "USA_FL",
    .version_text = "5.5.12 (built on May  6 2008 09:57:54)",
    .version_major = "5",
    .version_minor = "5",
    .version_build = "12",
    .version_description = "USA - Florida country module",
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
               .pair_tolerance = 200,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = &kFontModel,
    .neural = {.code = "USA_FL",
               .description = "Neural model based on features F12 and F13 for USA_FL:NORMAL font",
               .label_list = "0DQ,1,2,3,4,5,6,7,8B,9,A,C,E,F,G,H,I,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,Z,?",
               .class_string = "0123456789ABCDEFGHIJKLMNPQRSTUVWXYZ?",
               .declared_outputs = 33,
               .net12 = {48, 32, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 32, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr,
               .outputs_without_network = 1},
    .score = UsaFlScore,
    .readchar = {.code = "USA_FL",
                 .description = "USA - Florida readchar model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = UsaFlReadchar,
                 .font_slot = 0,
                 .neural_count = 1,
                 .font_list = "USA_FL_NORMAL",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 0,
                 .score_tenths = 0},
};

}  // namespace

// Stands outside the unnamed namespace, since anything defined inside it would be invisible to
// other files. kFlDesc itself has internal linkage, so the macro has to be expanded in the file
// that defines it.
KORVANE_CM_MODULE(USA_FL, kFlDesc)
