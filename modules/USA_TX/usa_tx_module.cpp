// Texas: two groups of three letters and digits parted by the state's mark, or a disabled
// veteran's digit, two letters, the wheelchair and two letters. The neural model merges a
// network over the plates' classes with one over all digits and letters; a reading is
// verified against the templates of its neural symbol (the wheelchair is output as it is),
// and the syntax check compares centre distances with one layout row.
#include "usa_tx.h"

#include "cm_data.h"
#include "neural_net.h"
#include "readchar.h"
#include "readchar_partner.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"},           {"COMMERCIAL", "commercial series"},
                                 {"GOVERNMENT", "government series"},   {"RECOGNITION", "military recognition series"},
                                 {"SPECIAL", "special interest series"}, {"OTHER", "other series"}};
// The styles name this font by its id "NORMAL", which is separate from the series id of the same
// spelling. kFontNames joins the id to the module code as "USA_TX:NORMAL", so a change of the id
// has to be made in all three places.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// Gives the address of an entry in the static picture table, with no range check: i must be 0 to
// 33. Pictures are numbered by their place among the styles that have one, not by the style's id,
// so P3 takes picture 2, P7 picture 4 and P39 picture 33.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// Of the 40 styles below six pass nullptr and the other 34 use the indices 0 to 33 once each. A
// table of another length would shift pictures to wrong styles or leave an index outside it, so
// the build stops instead.
static_assert(cm_data::kPictureCount == 34, "USA_TX has 34 example pictures");

// Writes one style record and fills in what all Texas styles share: country code, font, white
// background, one row, flag 0 and two empty picture places after the first. The arguments are not
// in record order: series and text colour come before the syntax, and the picture comes last
// although the record holds it in the middle.
#define TX_STYLE(id, description, series, text_colour, syntax, mounting, w, h, p0) \
  {id, description, "USA_TX", series, "NORMAL", {p0, nullptr, nullptr}, text_colour, "WHITE", syntax, mounting, w, h, 1, 0}

// Ids need not be unique: the two P1 are styles of their own. P31, the classic motorcycle
// plate, has the motorcycle size its description and picture give.
const CmPlateStyle kStyles[] = {
    TX_STYLE("P1", "+1standard plate [307x154 mm, blue on white, front and rear]", "NORMAL", "BLUE", "DLL#LDD, LDD#LLL, DDL#LLD, DDD#DLL, DDD#LLL, LLL#DDL, LLL#DDD, LLD#DDD, DDD#DDD", "FRONT_AND_REAR", 307, 154, Picture(0)),
    TX_STYLE("P1", "-1standard plate [307x154 mm, blue on white, front and rear]", "NORMAL", "BLUE", "XXX#XXX", "FRONT_AND_REAR", 307, 154, Picture(1)),
    TX_STYLE("P2", "-2trailer plate [307x154 mm, blue on white, front and rear]", "COMMERCIAL", "BLUE", "XXX#XXX", "REAR", 307, 154, nullptr),
    TX_STYLE("P3", "-2apportioned plate [307x154 mm, blue on white, front and rear]", "COMMERCIAL", "BLUE", "XXX#XXX", "FRONT_AND_REAR", 307, 154, Picture(2)),
    TX_STYLE("P4", "-2truck plate [307x154 mm, blue on white, front and rear]", "COMMERCIAL", "BLUE", "XXX#XXX", "FRONT_AND_REAR", 307, 154, Picture(3)),
    TX_STYLE("P5", "-2log loader plate", "COMMERCIAL", "BLUE", "", "FRONT_AND_REAR", 307, 154, nullptr),
    TX_STYLE("P6", "-2forestry vehicle plate", "COMMERCIAL", "BLUE", "", "FRONT_AND_REAR", 307, 154, nullptr),
    TX_STYLE("P7", "-2farm vehicle (truck, trailer) plate [307x154 mm, blue on white, front and rear]", "COMMERCIAL", "BLUE", "XXX#XXX", "FRONT_AND_REAR", 307, 154, Picture(4)),
    TX_STYLE("P8", "-2fertilizer truck plate [307x154 mm, blue on white, front and rear]", "COMMERCIAL", "BLUE", "XXX#XXX", "FRONT_AND_REAR", 307, 154, Picture(5)),
    TX_STYLE("P9", "-3standard Texas exempt plate", "GOVERNMENT", "BLUE", "", "FRONT_AND_REAR", 307, 154, nullptr),
    TX_STYLE("P10", "-3honorary consul plate", "GOVERNMENT", "BLUE", "", "FRONT_AND_REAR", 307, 154, nullptr),
    TX_STYLE("P11", "-3senate plate [307x154 mm, blue on white, front and rear]", "GOVERNMENT", "BLUE", "D, DL", "FRONT_AND_REAR", 307, 154, nullptr),
    TX_STYLE("P12", "-4standard military/veterans plate [307x154 mm, blue on white, front and rear]", "RECOGNITION", "BLUE", "X, XX, X.X, XX#, -XX, X X, XXX, ..., X.XX-X, XXX#XX, X XX X, XXXXXX", "FRONT_AND_REAR", 307, 154, Picture(6)),
    TX_STYLE("P13", "-4standard military/veterans motorcycle plate [192x130 mm, blue on white, front and rear]", "RECOGNITION", "BLUE", "X, XX, X.X, XX#, -XX, X X, XXX, ..., XXXX", "FRONT_AND_REAR", 192, 130, Picture(7)),
    TX_STYLE("P14", "-4texas guard plate [307x154 mm, blue on white, front and rear]", "RECOGNITION", "BLUE", "XXX#XXX", "FRONT_AND_REAR", 307, 154, Picture(8)),
    TX_STYLE("P15", "-4left hand military symbol plate [307x154 mm, blue on white, front and rear]", "RECOGNITION", "BLUE", "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXXXX", "FRONT_AND_REAR", 307, 154, Picture(9)),
    TX_STYLE("P16", "-4left hand military image plate [307x154 mm, blue on white, front and rear]", "RECOGNITION", "BLUE", "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXXX", "FRONT_AND_REAR", 307, 154, Picture(10)),
    TX_STYLE("P17", "-4airborne parachutists plate [307x154 mm, blue on white, front and rear]", "RECOGNITION", "BLUE", "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXXX", "FRONT_AND_REAR", 307, 154, Picture(11)),
    TX_STYLE("P18", "-4airborne parachutists motorcycle plate [192x130 mm, blue on white, front and rear]", "RECOGNITION", "BLUE", "#X, #XX, #X-X, #X.X, #X X, #X#X, #X. X, #X-#X, ..., #XXXX", "FRONT_AND_REAR", 192, 130, Picture(12)),
    TX_STYLE("P19", "-4legion of valor plate [307x154 mm, blue on white, front and rear]", "RECOGNITION", "BLUE", "#XXXX", "FRONT_AND_REAR", 307, 154, Picture(13)),
    TX_STYLE("P20", "-4congressional medal of honor plate [307x154 mm, blue on white, front and rear]", "RECOGNITION", "BLUE", "#*D, #*DD", "FRONT_AND_REAR", 307, 154, Picture(14)),
    TX_STYLE("P21", "-4disabled veteran/former prisoner of war plate [307x154 mm, blue on white, front and rear]", "RECOGNITION", "BLUE", "LL#DDDD", "FRONT_AND_REAR", 307, 154, Picture(15)),
    TX_STYLE("P22", "-4old style military plate [307x154 mm, blue on white, front and rear]", "RECOGNITION", "BLUE", "X, XX, X-X, X.X, X X, X#X, X.X X, XX-#X, ..., XXXXXX", "FRONT_AND_REAR", 307, 154, Picture(16)),
    TX_STYLE("P23", "-5collegiate plate [307x154 mm, blue on white, front and rear]", "SPECIAL", "BLUE", "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXXXX", "FRONT_AND_REAR", 307, 154, Picture(17)),
    TX_STYLE("P24", "-5organization plate [307x154 mm, blue on white, front and rear]", "SPECIAL", "BLUE", "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXXX", "FRONT_AND_REAR", 307, 154, Picture(18)),
    TX_STYLE("P25", "-5organization trailer plate [307x154 mm, blue on white, front and rear]", "SPECIAL", "BLUE", "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXXX", "FRONT_AND_REAR", 307, 154, Picture(19)),
    TX_STYLE("P26", "-5organization motorcycle plate [192x130 mm, blue on white, front and rear]", "SPECIAL", "BLUE", "#X, #XX, #X-X, #X.X, #X X, #X#X, #X. X, #X-#X, ..., #XXXX", "FRONT_AND_REAR", 192, 130, Picture(20)),
    TX_STYLE("P27", "-5professional sports team plate [307x154 mm, blue on white, front and rear]", "SPECIAL", "BLUE", "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXXX", "FRONT_AND_REAR", 307, 154, Picture(21)),
    TX_STYLE("P28", "-5state capitol plate [307x154 mm, blue on white, front and rear]", "SPECIAL", "BLUE", "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXXX", "FRONT_AND_REAR", 307, 154, Picture(22)),
    TX_STYLE("P29", "-6antique plate [307x154 mm, red on white, front and rear]", "OTHER", "RED", "XX#XX", "FRONT_AND_REAR", 307, 154, Picture(23)),
    TX_STYLE("P30", "-6classic vehicle plate [307x154 mm, blue on white, front and rear]", "OTHER", "BLUE", "X, XX, X-X, X.X, X X, X#X, X.X X, XX-#X, ..., XXXXXX, X XXX-XX, XXX.X-X, X#XX.XXX", "FRONT_AND_REAR", 307, 154, Picture(24)),
    TX_STYLE("P31", "-6classic motorcycle plate [192x130 mm, blue on white, front and rear]", "OTHER", "BLUE", "LDDDDL, X, XX, X-X, X.X, X X, X#X, X.X X, XX-#X, ..., XXXXXX, X XXX-XX, XXX.X-X, X#XX.XXX", "FRONT_AND_REAR", 192, 130, Picture(25)),
    TX_STYLE("P32", "-6emergency medical service personnel plate [307x154 mm, blue on white, front and rear]", "OTHER", "BLUE", "X, XX, X-X, X.X, X X, X#X, X.X X, XX-#X, ..., XXXXXX", "FRONT_AND_REAR", 307, 154, Picture(26)),
    TX_STYLE("P33", "-6former military vehicle plate [192x130 mm, blue on white, front and rear]", "OTHER", "BLUE", "LDDDDL", "FRONT_AND_REAR", 192, 130, Picture(27)),
    TX_STYLE("P34", "-6parade vehicle plate [307x154 mm, red on white, front and rear]", "OTHER", "RED", "DD#LLL", "FRONT_AND_REAR", 307, 154, Picture(28)),
    TX_STYLE("P35", "-6peace officer plate [307x154 mm, blue on white, front and rear]", "OTHER", "BLUE", "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXX", "FRONT_AND_REAR", 307, 154, Picture(29)),
    TX_STYLE("P36", "-6radio operator plate [307x154 mm, blue on white, front and rear]", "OTHER", "BLUE", "XXXXX", "FRONT_AND_REAR", 307, 154, Picture(30)),
    TX_STYLE("P37", "-6personalized plate [307x154 mm, blue on white, front and rear]", "OTHER", "BLUE", "X, XX, X-X, X.X, X X, X#X, X.X X, XX-#X, ..., XXXXXX, X XXX-XX, XXX.X-X, X#XX.XXX", "FRONT_AND_REAR", 307, 154, Picture(31)),
    TX_STYLE("P38", "-6texas constable plate [307x154 mm, blue on white, front and rear]", "OTHER", "BLUE", "XXX#XXX, X, XX, X-X, X.X, X X, X#X, X.X X, XX-#X, ..., XXXXXX", "FRONT_AND_REAR", 307, 154, Picture(32)),
    TX_STYLE("P39", "-6volunteer firefighter plate [307x154 mm, blue on white, front and rear]", "OTHER", "BLUE", "#XXXXXX", "FRONT_AND_REAR", 307, 154, Picture(33)),
};
#undef TX_STYLE
// kCountry gives the number of styles as a plain 40, which this line ties to the table. The ids
// run from P1 to P39, and the second P1 makes the fortieth row; from index 1 on, a style's index
// equals the number in its id.
static_assert(sizeof kStyles / sizeof kStyles[0] == 40, "USA_TX has 40 plate styles");

// The counts 6, 1 and 40 stand before the arrays they belong to and must be changed with them; the
// 40 is checked above, the other two are kept by hand. The first text is the name shown for the
// country, the next two are the module code and the plate country code, both "USA_TX" here.
const CmCountryInfo kCountry = {"USA - Texas Country Module", "USA_TX", "USA_TX", 6, kSeries, 1, kFonts, 40, kStyles};

// ---- Layout row: character models (space before, width, space after) ----
const CmSpacingEntry kTx[] = {{'w', 2100, 6300, 2100}, {'t', 0, 2450, 0}, {0, 525, 3150, 525}};
// One row serves both patterns parted by '|': the wheelchair layout and three characters, mark,
// three characters. Expected centre distances come from kTx, where the entry for 0 is the default.
// Two plain characters are 525 + 3150 + 525 = 4200 apart; across the mark its 2450 is added,
// giving 6650; from a plain character to the wheelchair it is 525 + (3150 + 6300) / 2 + 2100 =
// 7350. The row of null pointers ends the list.
const CmLayoutRow kLayoutRows[] = {{"style_1", "dllwll|xxxtxxx", 0, kTx, 0}, {nullptr, nullptr, 0, nullptr, 0}};

// The description below passes the class count with the transition table but has no field for the
// number of states, so this line is what ties the 53 states to the table. The classes are numbered
// 0 to 39, with 'w' in the last one.
static_assert(cm_data::kClassCount == 40 && cm_data::kStateCount == 53 && cm_data::kAcceptingCount == 1,
              "USA_TX automaton: 40 classes, 53 states, 1 accepting");

// ---- Font model ----
static_assert(cm_data::kTemplateCount == 1090 && cm_data::kNetworkCount == 30 && cm_data::kTemplateHeight == 40,
              "USA_TX font model: 1090 templates in 30 networks, height 40");
// The match operation of a reading asks for its range set by this name, so the text must stay
// equal to the one the reading uses. kFontModel gives the number of entries as a plain 1.
const char* const kRangeSets[] = {"DEFAULT_RANGES"};
// The fields are filled by position, each count before its array. kNetworkCount appears twice
// because every network has one character set: entry n of both belongs to the same character. The
// 30 networks cover the digits and 20 letters; 'E' and the wheelchair have none, which is why a
// reading outputs these two without a match.
const CmFontModel kFontModel = {"USA_TX",
                                "USA Texas font model",
                                cm_data::kTemplateCount,
                                cm_data::kTemplateEntries,
                                cm_data::kNetworkCount,
                                cm_data::kNetworks,
                                cm_data::kNetworkCount,
                                cm_data::kCharacterSets,
                                1,
                                kRangeSets,
                                cm_data::kTemplateHeight};

// ---- Neural model: per feature set a 31-output network over the plates' classes, merged with
// a 36-output network over the digits and the letters A to Z. The label list holds the 'E'
// of the "1E" series too, which the syntax accepts second after a first '1': only the wide
// network has an output for it, so one label entry has no output of the first network. ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kB &&
                  cm_data::kNet12SecondVariant == CmNetVariant::kB &&
                  cm_data::kNet13SecondVariant == CmNetVariant::kA,
              "USA_TX networks: B and B for feature set 12, B and A for feature set 13");
// The merge depends on these sizes and on the order behind them. In the wide network a letter's
// output is 10 plus its place in the alphabet, so 'B' is 11 and 'Z' is 35; in the narrow one the
// wheelchair is the last output, 30.
static_assert(cm_data::kNet12Outputs == 31 && cm_data::kNet13Outputs == 31 && cm_data::kNet12SecondOutputs == 36 &&
                  cm_data::kNet13SecondOutputs == 36,
              "USA_TX networks have 31 and 36 outputs");
// A network with 30 hidden units holds 30 + outputs + 30 x inputs + 30 x outputs values. The
// narrow ones have 2431 (48 inputs) and 2911 (64 inputs), the wide ones 2586 and 3066, together
// 10994. Weights of another shape would be read at wrong offsets.
static_assert(sizeof cm_data::kNet12Weights / sizeof(int32_t) + sizeof cm_data::kNet13Weights / sizeof(int32_t) +
                      sizeof cm_data::kNet12SecondWeights / sizeof(int32_t) +
                      sizeof cm_data::kNet13SecondWeights / sizeof(int32_t) ==
                  10994,
              "USA_TX networks hold 10994 weights and biases");

// The wide networks are constants here and not part of the description, whose net12 and net13 hold
// the narrow ones; ScoreTx brings each pair together.
const CmTableNetwork kWide12 = {48, 36, CmNetVariant::kB, cm_data::kNet12SecondWeights};
// The one network of variant A among the four. The variant belongs to the weights and has to
// change together with them; feature set 13 has 64 inputs where set 12 has 48.
const CmTableNetwork kWide13 = {64, 36, CmNetVariant::kA, cm_data::kNet13SecondWeights};

// Scores one character from its two feature sets. For each set the narrow network of the
// description and the wide one above are merged into a single array of 32 outputs, and the two
// arrays are then turned into scores. The context is not used, so the result depends on the
// features, the networks and the module state.
int ScoreTx(const CmModuleDesc& desc, const CmModuleState& state, const int32_t* feature12, const int32_t* feature13,
            CmCharContext*, int32_t* scores) {
  // Each array takes the 32 merged outputs, so kCmMaxOutputs must not be less than that. They are
  // not cleared first, as the merge writes all 32 entries.
  int32_t o1[kCmMaxOutputs], o2[kCmMaxOutputs];
  // The order of arguments matters: the narrow network gives just the wheelchair, the wide one the
  // 31 digits and letters. Both networks of a pair must take the same feature set, here the one
  // with 48 values.
  UsaTxEvaluateMergedNetwork(desc.neural.net12, kWide12, feature12, o1);
  UsaTxEvaluateMergedNetwork(desc.neural.net13, kWide13, feature13, o2);
  // Both arrays are in the order of the label list, so o1[k] and o2[k] speak of the same
  // character: k = 13 is 'E' and k = 31 the wheelchair in each.
  CmMapPairScores(state, o1, o2, scores);
  return 0;
}

// The reading puts the index held in font slot 0 into each alternative it gives, so this single
// name stands for the font of every Texas reading.
const char* const kFontNames[] = {"USA_TX:NORMAL"};

// Ties the tables and procedures above into the record that the export macro takes. The label list
// and the class string must name the same 32 classes in the order of the merged outputs. Of the 32
// declared outputs the narrow networks have 31, and outputs_without_network accounts for the 'E'.
// The row check works with layout_rows, so the other row tables stay null, and pair_tolerance lets
// a centre distance be off by 300 at most: 3900 passes for 4200, 3899 does not. Designated
// initialisers have to follow the order in which the fields are declared.
const CmModuleDesc kTxDesc = {
    .code = "USA_TX",
    .version_text = "2.1.2 (built on Jan 23 2008 16:41:50)",
    .version_major = "2",
    .version_minor = "1",
    .version_build = "2",
    .version_description = "USA - Texas country module",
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
               .pair_tolerance = 300,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = &kFontModel,
    .neural = {.code = "USA_TX",
               .description = "Neural model based on features F12 and F13. The networks are trained on characters "
                              "00118+wheelchair (w)",
               .label_list = "0,1,2,3,4,5,6,7,8,9,B,C,D,E,F,G,H,J,K,L,M,N,P,R,S,T,V,W,X,Y,Z,w",
               .class_string = "0123456789BCDEFGHJKLMNPRSTVWXYZw",
               .declared_outputs = 32,
               .net12 = {48, 31, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 31, CmNetVariant::kB, cm_data::kNet13Weights},
               .second_shapes = nullptr,
               .outputs_without_network = 1},
    .score = ScoreTx,
    .readchar = {.code = "USA_TX",
                 .description = "USA - Texas readchar model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = UsaTxReadchar,
                 .font_slot = 0,
                 .neural_count = 1,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 0,
                 .score_tenths = 0},
};

}  // namespace

// Texas has no localised characters: the module exports no CmGetLocalizedChar_USA_TX.
KORVANE_CM_MODULE_WITHOUT_LOCALIZED_CHAR(USA_TX, kTxDesc)
