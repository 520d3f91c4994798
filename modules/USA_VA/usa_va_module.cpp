// Virginia: letters (without 'O') and digits, the groups joined by inserted marks. Every
// alternative of a reading is verified against the templates of its own symbol, the neural
// symbol is output, and the syntax check compares widths and gaps with the character models.
#include <array>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "readchar_partner.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"},
                                 {"COMMERCIAL", "commercial series"},
                                 {"MILITARY", "military series"},
                                 {"SPECIAL", "special interest series"},
                                 {"OTHER", "other series"}};
// VA_STYLE writes this name, "NORMAL", into every style, so the two have to be changed together.
const CmFontEntry kFonts[] = {{"NORMAL", "USA_VA-font1"}};

// The index is not checked, so it must stay below the 36 asserted next. P1 uses pictures 0 and 1,
// and from P2 on each style uses the picture of its own number.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
static_assert(cm_data::kPictureCount == 36, "USA_VA has 36 example pictures");

// The fields are given by position and must follow the order of CmPlateStyle. What all the styles
// share is fixed here: module code, font, colours, the empty third picture and the closing 1 and
// 0.
#define VA_STYLE(id, description, series, syntax, mounting, w, h, p0, p1) \
  {id, description, "USA_VA", series, "NORMAL", {p0, p1, nullptr}, "BLUE", "WHITE", syntax, mounting, w, h, 1, 0}

// The digit before each description is the place of its series in kSeries, counted from 1, and '+'
// stands at the first style of a series. In the syntax texts ", " separates alternatives, '-'
// matches the automaton's '-' mark and a blank its '_' mark. The automaton is separate data: a new
// text here is not read until the tables accept it.
const CmPlateStyle kStyles[] = {
    VA_STYLE("P1", "+1standard passenger plate [305x152 mm, blue on white, front and rear]", "NORMAL", "LLL-DDDD, LLL-DDD", "FRONT_AND_REAR", 305, 152, Picture(0), Picture(1)),
    VA_STYLE("P2", "-1standard passenger plate [305x152 mm, blue on white, front and rear]", "NORMAL", "LLL-DDDD", "FRONT_AND_REAR", 305, 152, Picture(2), nullptr),
    VA_STYLE("P3", "-1older passenger plate [305x152 mm, blue on white, front and rear]", "NORMAL", "LLL-DDD, DDD-LLL", "FRONT_AND_REAR", 305, 152, Picture(3), nullptr),
    VA_STYLE("P4", "-1personalized plate [305x152 mm, blue on white, front and rear]", "NORMAL", "X, XX, XXX, XXXX, XXXXX, XXXXXX, XXXXXXX, X&X, XX&X, X&XX, XX&XX", "FRONT_AND_REAR", 305, 152, Picture(4), nullptr),
    VA_STYLE("P5", "-1motorcycle plate [178x102 mm, blue on white, rear only]", "NORMAL", "X XXX, LL DDD", "REAR", 178, 102, Picture(5), nullptr),
    VA_STYLE("P6", "-1personalized motorcycle plate [178x102 mm, blue on white, rear only]", "NORMAL", "X, XX, XXX, XXXX, XXXXX", "REAR", 178, 102, Picture(6), nullptr),
    VA_STYLE("P7", "-1plate for the disabled [305x152 mm, blue on white, front and rear]", "NORMAL", "#DDDDD, DDDDD#", "FRONT_AND_REAR", 305, 152, Picture(7), nullptr),
    VA_STYLE("P8", "-1motorcycle plate for the disabled [178x102 mm, blue on white, rear only]", "NORMAL", "#DDDDD", "REAR", 178, 102, Picture(8), nullptr),
    VA_STYLE("P9", "-1passenger plate, front [305x152 mm, blue on white, front only]", "NORMAL", "LLL-DDDD, LLL-DDD", "FRONT", 305, 152, Picture(9), nullptr),
    VA_STYLE("P10", "+2truck plate [305x152 mm, blue on white, front and rear]", "COMMERCIAL", "DD-DDDDD", "FRONT_AND_REAR", 305, 152, Picture(10), nullptr),
    VA_STYLE("P11", "-2trailer plate [305x152 mm, blue on white, rear only]", "COMMERCIAL", "LL-DDDD", "REAR", 305, 152, Picture(11), nullptr),
    VA_STYLE("P12", "-2tractor truck plate [305x152 mm, blue on white, front and rear]", "COMMERCIAL", "DD-DDDDD", "FRONT_AND_REAR", 305, 152, Picture(12), nullptr),
    VA_STYLE("P13", "-2taxi plate [305x152 mm, blue on white, front and rear]", "COMMERCIAL", "LLL-DDDD", "FRONT_AND_REAR", 305, 152, Picture(13), nullptr),
    VA_STYLE("P14", "-2for hire plate [305x152 mm, blue on white, front and rear]", "COMMERCIAL", "LLL-DDDD", "FRONT_AND_REAR", 305, 152, Picture(14), nullptr),
    VA_STYLE("P15", "-2apportioned plate [305x152 mm, blue on white, front and rear]", "COMMERCIAL", "DD-DDDDD", "FRONT_AND_REAR", 305, 152, Picture(15), nullptr),
    VA_STYLE("P16", "-2motorcycle trailer plate [178x102 mm, blue on white, rear only]", "COMMERCIAL", "LL DDD", "REAR", 178, 102, Picture(16), nullptr),
    VA_STYLE("P17", "+3national guard plate [305x152 mm, blue on white, front and rear]", "MILITARY", "LL-DDDD", "FRONT_AND_REAR", 305, 152, Picture(17), nullptr),
    VA_STYLE("P18", "-3veteran plate [305x152 mm, blue on white, front and rear]", "MILITARY", "LLL-DDDD", "FRONT_AND_REAR", 305, 152, Picture(18), nullptr),
    VA_STYLE("P19", "-3purple heart plate [305x152 mm, blue on white, front and rear]", "MILITARY", "LLL-DDD", "FRONT_AND_REAR", 305, 152, Picture(19), nullptr),
    VA_STYLE("P20", "-3pearl harbor survivor plate [305x152 mm, blue on white, front and rear]", "MILITARY", "XXXX, XXXXX, XXXXXX", "FRONT_AND_REAR", 305, 152, Picture(20), nullptr),
    VA_STYLE("P21", "-3former prisoner of war plate [305x152 mm, blue on white, front and rear]", "MILITARY", "LLL-DDD", "FRONT_AND_REAR", 305, 152, Picture(21), nullptr),
    VA_STYLE("P22", "-3military motorcycle plate [178x102 mm, blue on white, rear only]", "MILITARY", "X XXX", "REAR", 178, 102, Picture(22), nullptr),
    VA_STYLE("P23", "+4special interest plate [305x152 mm, blue on white, front and rear]", "SPECIAL", "LLL-DDDD, X, XX, XXX, XXXX, XXXXX, XXXXXX, XXXXXXX, X&X, XX&X, X&XX, XX&XX", "FRONT_AND_REAR", 305, 152, Picture(23), nullptr),
    VA_STYLE("P24", "-4university plate [305x152 mm, blue on white, front and rear]", "SPECIAL", "X, XX, XXX, XXXX, XXXXX, XXXXXX, XXXXXXX, X&X, XX&X, X&XX, XX&XX", "FRONT_AND_REAR", 305, 152, Picture(24), nullptr),
    VA_STYLE("P25", "-4sports plate [305x152 mm, blue on white, front and rear]", "SPECIAL", "X, XX, XXX, XXXX, XXXXX, XXXXXX, XXXXXXX, X&X, XX&X, X&XX, XX&XX", "FRONT_AND_REAR", 305, 152, Picture(25), nullptr),
    VA_STYLE("P26", "-4wildlife plate [305x152 mm, blue on white, front and rear]", "SPECIAL", "X, XX, XXX, XXXX, XXXXX, XXXXXX, XXXXXXX, X&X, XX&X, X&XX, XX&XX", "FRONT_AND_REAR", 305, 152, Picture(26), nullptr),
    VA_STYLE("P27", "-4scenic plate [305x152 mm, blue on white, front and rear]", "SPECIAL", "LLL-DDDD, X, XX, XXX, XXXX, XXXXX, XXXXXX, XXXXXXX, X&X, XX&X, X&XX, XX&XX", "FRONT_AND_REAR", 305, 152, Picture(27), nullptr),
    VA_STYLE("P28", "-4special interest motorcycle plate [178x102 mm, blue on white, rear only]", "SPECIAL", "X, XX, XXX, XXXX, XXXXX", "REAR", 178, 102, Picture(28), nullptr),
    VA_STYLE("P29", "-4organization plate [305x152 mm, blue on white, front and rear]", "SPECIAL", "X, XX, XXX, XXXX, XXXXX, XXXXXX, XXXXXXX, X&X, XX&X, X&XX, XX&XX", "FRONT_AND_REAR", 305, 152, Picture(29), nullptr),
    VA_STYLE("P30", "-4heritage plate [305x152 mm, blue on white, front and rear]", "SPECIAL", "LLL-DDDD, X, XX, XXX, XXXX, XXXXX, XXXXXX, XXXXXXX, X&X, XX&X, X&XX, XX&XX", "FRONT_AND_REAR", 305, 152, Picture(30), nullptr),
    VA_STYLE("P31", "+5antique vehicle plate [305x152 mm, blue on white, rear only]", "OTHER", "DDDDD, X, XX, XXX, XXXX, XXXXX, XXXXXX, XXXXXXX, X&X, XX&X, X&XX, XX&XX", "REAR", 305, 152, Picture(31), nullptr),
    VA_STYLE("P32", "-5dealer plate [305x152 mm, blue on white, front and rear]", "OTHER", "LL-DDDD", "FRONT_AND_REAR", 305, 152, Picture(32), nullptr),
    VA_STYLE("P33", "-5government plate [305x152 mm, blue on white, front and rear]", "OTHER", "DD-DDDDD", "FRONT_AND_REAR", 305, 152, Picture(33), nullptr),
    VA_STYLE("P34", "-5legislative plate [305x152 mm, blue on white, front and rear]", "OTHER", "X, XX, XXX", "FRONT_AND_REAR", 305, 152, Picture(34), nullptr),
    VA_STYLE("P35", "-5temporary plate [305x152 mm, blue on white, rear only]", "OTHER", "LLL-DDDD, DDD-LLL", "REAR", 305, 152, Picture(35), nullptr),
};
#undef VA_STYLE
// The same 35 is written out in kCountry below; a row added or removed must change both, and the
// ids after it.
static_assert(sizeof kStyles / sizeof kStyles[0] == 35, "USA_VA has 35 plate styles");

// The counts 5, 1 and 35 stand beside the arrays they measure, and users of the record have
// nothing else to tell them where an array ends.
const CmCountryInfo kCountry = {"USA - Virginia", "USA_VA", "USA_VA", 5, kSeries, 1, kFonts, 35, kStyles};

// ---- Syntax check: character models (symbol, before, width, after), unit 125 ----
const CmSpacingEntry kModel[] = {
    {'-', 14, 50, 14},  {'0', 14, 104, 17}, {'1', 45, 72, 33},  {'2', 24, 108, 11}, {'3', 24, 109, 14},
    {'4', 27, 107, 12}, {'5', 25, 115, 11}, {'6', 31, 107, 9},  {'7', 27, 110, 9},  {'8', 23, 109, 12},
    {'9', 22, 108, 12}, {'A', 13, 102, 27}, {'B', 15, 109, 29}, {'C', 11, 112, 30}, {'D', 14, 110, 23},
    {'E', 11, 113, 29}, {'F', 10, 114, 30}, {'G', 13, 105, 25}, {'H', 15, 86, 26},  {'I', 30, 67, 38},
    {'J', 18, 85, 30},  {'K', 14, 111, 27}, {'L', 13, 110, 28}, {'M', 11, 111, 33}, {'N', 10, 108, 42},
    {'O', 10, 110, 19}, {'P', 14, 118, 40}, {'Q', 11, 133, 25}, {'R', 10, 111, 37}, {'S', 3, 121, 40},
    {'T', 7, 117, 38},  {'U', 13, 121, 33}, {'V', 10, 120, 39}, {'W', 9, 129, 40},  {'X', 6, 118, 31},
    {'Y', 9, 106, 11},  {'Z', 4, 118, 20},  {'_', 14, 100, 14}, {0, 84, 100, 84}};
// Widths and close gaps within 50 % of W, gaps across a mark within 100 %; a nominal gap is
// the sum of its model values, converted once.
const CmCharacterModels kCharacterModels = {kModel, 125, 50, 50, 100, 1, nullptr};

// The tables are generated apart from this source, so these assertions stop the build when new
// data has a different shape from the one the module was set up for.
static_assert(cm_data::kClassCount == 39 && cm_data::kStateCount == 39 && cm_data::kAcceptingCount == 17,
              "USA_VA automaton: 39 classes, 39 states, 17 accepting");

// ---- Font model: the 36 sets of the networks and two sets of look-alikes ----
static_assert(cm_data::kTemplateCount == 380 && cm_data::kNetworkCount == 36 && cm_data::kTemplateHeight == 40,
              "USA_VA font model: 380 templates in 36 networks, height 40");
// This is the number of templates of an ordinary network, one for each width factor. 'M' and 'W'
// hold twice as many, so it must not be used to work out a template's number.
constexpr int32_t kPerNetwork = 10;
// The position of a character here is also the index of its network and of its set in the
// generated data, so the order cannot be changed on its own.
constexpr char kCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A plain search: 'A' gives 10 and 'Q' gives 26. The bound of 36 leaves out the string's closing
// zero.
constexpr int32_t NetworkOf(char c) {
  for (int32_t n = 0; n < 36; ++n)
    if (kCharacters[n] == c) return n;
  // Join uses the result as an index without a test, so it may only be called with characters of
  // kCharacters.
  return -1;
}

// The templates of the sets of a and b, in that order, taken from the generated sets: the
// networks do not all hold the same number of templates ('M' and 'W' have a second cut).
struct Joined {
  // There is room for two ordinary networks, 20 numbers. Only the first count entries are valid;
  // the rest stay zero, which is itself the number of a real template.
  std::array<int32_t, 2 * kPerNetwork> t{};
  int32_t count = 0;
};
// Join('Q', '0') yields 270 to 279 and then 0 to 9, with a count of 20. The numbers are read from
// the generated sets because 'M' lies before 'Q' and shifts it by ten.
Joined Join(char a, char b) {
  Joined j;
  for (char c : {a, b}) {
    const CmCharacterSet& set = cm_data::kCharacterSets[NetworkOf(c)];
    // The second condition keeps the writes inside the array. With 'M' or 'W' as the first
    // character its twenty templates would fill it and the second character would add none, so
    // such a pair needs a larger array.
    for (int32_t k = 0; k < set.template_count && j.count < 2 * kPerNetwork; ++k) j.t[j.count++] = set.templates[k];
  }
  return j;
}

// These two must be defined before kSets: objects of one source file are initialised in the order
// they are written, and MakeSets reads the counts from here.
const Joined kSetQ0 = Join('Q', '0');
const Joined kSetI1 = Join('I', '1');

// The array is wrapped in a struct because a function cannot return a bare array. The 38 places
// are the 36 sets of the networks and the two joined ones.
struct Sets {
  CmCharacterSet sets[38];
};

Sets MakeSets() {
  Sets s{};
  // Set n keeps the index of network n, so the joined sets can only go behind them, at 36 and 37.
  for (int32_t n = 0; n < 36; ++n) s.sets[n] = cm_data::kCharacterSets[n];
  // The set points at the numbers inside kSetQ0 and does not own them. This holds because kSetQ0
  // lives as long as the module; a local Joined would leave the pointer dangling.
  s.sets[36] = {"Set_Q0", kSetQ0.count, kSetQ0.t.data()};
  s.sets[37] = {"Set_I1", kSetI1.count, kSetI1.t.data()};
  return s;
}
const Sets kSets = MakeSets();

const char* const kRangeSets[] = {"DEFAULT_RANGES"};
// The 38 must match the size of Sets, and the 1 the single entry of kRangeSets. The sets are
// reached through a pointer into kSets, so they are not copied here.
const CmFontModel kFontModel = {"USA_VA",
                                "USA Virginia font model",
                                cm_data::kTemplateCount,
                                cm_data::kTemplateEntries,
                                cm_data::kNetworkCount,
                                cm_data::kNetworks,
                                38,
                                kSets.sets,
                                1,
                                kRangeSets,
                                cm_data::kTemplateHeight};

// ---- Readchar: each alternative verified against its own set, the neural symbol output ----
int ReadcharVa(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext*,
               CmReadcharRequest* request) {
  // The procedure is called again for each step, and s carries what must outlast a call. On entry
  // the request still holds the operations asked for last time, now with their results, so a step
  // has to read these before it writes new ones.
  switch (s->step) {
    case 0:
      // The count comes from the descriptor below and is 2. With only one class asked for, step 1
      // would have no second reading to set beside a '1' or an 'I'.
      return CmReadcharAskNeural(desc, desc.readchar.neural_count, s, request);
    case 1: {
      const CmReadcharResult& result = request->results[0];
      // The count is tested before classes[0] is touched; with no class at all the character ends
      // here without a template match.
      const int32_t classes = CmReadcharClassCount(result);
      if (classes < 1)
        return CmReadcharNothing(s, request);
      // Both are copies, so they stay valid when the loop below writes the match requests over
      // request->operations.
      const CmReadcharOperation neural = request->operations[0];
      const CmNeuralCandidate best = result.classes[0];
      // The best class goes first, and this order lasts to the output, since compacting does not
      // sort the alternatives again.
      CmReadcharClassCopy(&s->alternatives[0], neural, best);
      s->alternative_count = 1;
      // A '1' and an 'I' look alike: the second class stands beside the best.
      if ((best.symbol == '1' || best.symbol == 'I') && classes > 1) {
        // Only the best symbol decides; the second class is taken whatever it is. '1' at 700 with
        // 'X' at 100 would ask for the sets of '1' and 'X'. The test of classes above keeps
        // classes[1] from being read when there is only one.
        CmReadcharClassCopy(&s->alternatives[1], neural, result.classes[1]);
        s->alternative_count = 2;
      }
      // Operation k belongs to alternative k. For '1' and 'I' the requests name Set_1 and Set_I,
      // so each symbol is compared with its own templates only and not with the joined Set_I1.
      for (int32_t k = 0; k < s->alternative_count; ++k)
        CmReadcharMatchRequest(desc, s->alternatives[k].symbol, &request->operations[k]);
      // This replaces the count of the neural request, and the step is set by hand because the
      // requests were built here one by one. Left at 1, the next call would take the match results
      // for neural classes.
      request->operation_count = s->alternative_count;
      s->step = 2;
      return 0;
    }
    case 2: {
      // Compacting: the alternatives keep their neural symbols and scores in order; the
      // candidates of the operations that found one fill them.
      const int32_t n = CmReadcharCompact(2, s, *request);
      // With '1' at 700 and 'I' at 250, where only Set_I finds a template, n is 1 and the output
      // is '1' with 700, verified by the 'I' template. With kNeural, a 'K' matched by a template
      // for 'X' is still output as 'K'. If no operation found anything, no alternative is left.
      return CmReadcharOutputVerified(desc, state, n, s, request, CmOutputSymbol::kNeural);
    }
    // A call after the last step, or with a step not listed above, ends here.
    default:
      return CmReadcharFinished(request);
  }
}

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kB,
              "USA_VA networks are variant B");
// The 35 outputs stand for 36 characters, as '0' and 'O' share the first one. From 'P' on an
// output's index is therefore one below the character's index in kCharacters: 'P' is 24 here and
// 25 there. Templates have to be requested by symbol, not by output index.
static_assert(cm_data::kNet12Outputs == 35 && cm_data::kNet13Outputs == 35, "USA_VA networks have 35 outputs");

// The name is the module code, a colon and the font's name in kFonts.
const char* const kFontNames[] = {"USA_VA:NORMAL"};

// This record ties the tables above together by pointer, so all of them must live as long as the
// module. The fields have to stay in the order of their declaration, as designated initialisers
// require. Some values depend on each other: the version text repeats major, minor and build;
// label_list and class_string need the same 35 entries in the same order; and the chosen syntax
// check works with character_models.
const CmModuleDesc kVa = {
    .code = "USA_VA",
    .version_text = "1.1.5 (built on Oct 26 2005 11:38:06)",
    .version_major = "1",
    .version_minor = "1",
    .version_build = "5",
    .version_description = "USA - Virginia country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxCharacterModels,
               .rows = nullptr,
               .max_lines = 1,
               .layout_rows = nullptr,
               .spacing_rule = nullptr,
               .geometry_variant = nullptr,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = &kCharacterModels,
               .interval_rows = nullptr},
    .font_model = &kFontModel,
    .neural = {.code = "USA_VA",
               .description = "USA_VA neural font model based on features F12 and F13. The networks are taken from exp_USA_VA_01.",
               .label_list = "0O,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,Q,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNPQRSTUVWXYZ",
               .declared_outputs = 35,
               .net12 = {48, 35, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 35, CmNetVariant::kB, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "USA_VA",
                 .description = "USA - Virginia model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = ReadcharVa,
                 .font_slot = 0,
                 .neural_count = 2,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 0,
                 .score_tenths = 0},
};

}  // namespace

// kVa is in the unnamed namespace and cannot be seen from another source file, so the module has
// to be declared here, after its definition.
KORVANE_CM_MODULE(USA_VA, kVa)
